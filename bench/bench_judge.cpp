// Judges figures that a script measured, as the benchmark programs judge theirs (judge.h): one figure a line
// on standard input, its fields separated by tabs,
//   FIGURE  VALUE  UNIT  BOUND  BUDGET  REFERENCE  REFERENCE_VALUE  [REFERENCE_UNIT]
// with BOUND one of "<=", ">=", "==", or
//   n/a     FIGURE  WHY
// for a figure this machine cannot make. Prints the verdicts; exits 1 when a budget is missed, 2 for a bad
// line.
//   bench_judge [--budget-scale X] < figures
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "judge.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');)
    fields.push_back(field);
  return fields;
}

bool Number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end != text.c_str() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorlune::bench;
  if (!TakeBudgetScale(argc, argv)) return 2;
  int lineNumber = 0;
  for (std::string line; std::getline(std::cin, line);) {
    ++lineNumber;
    if (line.empty()) continue;
    const std::vector<std::string> f = Fields(line);
    if (f.size() == 3 && f[0] == "n/a") {
      NotMeasured(f[1], f[2]);
      continue;
    }
    double value = 0.0, budget = 0.0, reference = 0.0;
    const bool bounded = f.size() >= 7 && (f[3] == "<=" || f[3] == ">=" || f[3] == "==");
    if (!bounded || !Number(f[1], value) || !Number(f[4], budget) || !Number(f[6], reference)) {
      std::fprintf(stderr, "bench_judge: line %d is not a figure: %s\n", lineNumber, line.c_str());
      return 2;
    }
    const Bound bound = f[3] == "<=" ? Bound::AtMost : f[3] == ">=" ? Bound::AtLeast : Bound::Exactly;
    Judge(f[0], value, f[2], bound, budget, {f[5], reference, f.size() > 7 ? f[7] : std::string()});
  }
  return PrintVerdicts();
}

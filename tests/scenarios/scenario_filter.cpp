// scenario-filter SCRIPT: copies the lines of a trace on standard input that the script's `# checks:` lines
// pick to standard output. Exits 2 with a line on standard error when the script cannot be read or says
// nothing.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "trace_filter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scenario-filter SCRIPT < TRACE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 2;
  }
  const std::string script{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::string error;
  const auto filter = vorlune::scenarios::TraceFilter::FromScript(script, error);
  if (!error.empty()) {
    std::cerr << argv[1] << ": " << error << '\n';
    return 2;
  }
  std::ostringstream trace;
  trace << std::cin.rdbuf();
  std::cout << filter.Apply(trace.str());
  return 0;
}

/*
 * Collects the figures of a run in one function-local record and turns them into verdict lines and
 * an exit status at the end. Judge, NotMeasured and Failed each build an Entry and pass it to
 * Record, while Note stores reference values in a separate list. Nothing is compared when it is
 * recorded: PrintVerdicts applies the scale, resolves the references and decides what was missed.
 * The record has no locking, so calls must not overlap across threads.
 */
#include "judge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorlune::bench {

namespace {

// Only a Judged entry uses value, unit, bound, budget and reference; the other two kinds carry
// just the figure and why.
struct Entry {
  std::string figure;
  enum class Kind { Judged, NotMeasured, Failed } kind = Kind::Judged;
  double value = 0.0;
  std::string unit;
  Bound bound = Bound::AtMost;
  // Kept unscaled; ScaledBudget applies the scale when the verdict is worked out and printed.
  double budget = 0.0;
  Reference reference;
  std::string why;
};

// The run's figures in the order they were first recorded, and its budget scale.
struct Verdicts {
  std::vector<Entry> entries;
  std::vector<std::pair<std::string, double>> notes;  // references noted for other benchmarks' figures
  double scale = 1.0;
};

// The static is built on the first call, so recording needs no set-up step.
Verdicts& TheRun() {
  static Verdicts run;
  return run;
}

// A figure recorded again replaces the earlier record, except that a failure to make it stays.
void Record(Entry entry) {
  for (Entry& e : TheRun().entries) {
    if (e.figure == entry.figure) {
      // Assigning in place keeps the figure's position in the printed list. A Failed entry can
      // itself replace a Judged one, but nothing replaces it.
      if (e.kind != Entry::Kind::Failed) e = std::move(entry);
      return;
    }
  }
  TheRun().entries.push_back(std::move(entry));
}

// A scale above 1 loosens both kinds of limit: with scale 2, at most 100 becomes at most 200, and
// at least 100 becomes at least 50. The division relies on TakeBudgetScale accepting only scales
// above zero.
double ScaledBudget(Bound bound, double budget) {
  switch (bound) {
    case Bound::AtMost:
      return budget * BudgetScale();
    case Bound::AtLeast:
      return budget / BudgetScale();
    case Bound::Exactly:
      break;
  }
  return budget;
}

// A NaN value compares false in each branch, so it counts as a miss.
bool Holds(const Entry& e) {
  const double budget = ScaledBudget(e.bound, e.budget);
  switch (e.bound) {
    case Bound::AtMost:
      return e.value <= budget;
    case Bound::AtLeast:
      return e.value >= budget;
    case Bound::Exactly:
      break;
  }
  return e.value == budget;
}

const char* Sign(Bound bound) {
  switch (bound) {
    case Bound::AtMost:
      return "<=";
    case Bound::AtLeast:
      return ">=";
    case Bound::Exactly:
      break;
  }
  return "==";
}

std::string Number(double v, const std::string& unit) {
  char text[64];
  // Four significant digits, and large values whole rather than with an exponent.
  std::snprintf(text, sizeof text, std::fabs(v) < 1e4 ? "%.4g" : "%.0f", v);
  return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

// A reference's value, looked up among the notes when it was noted by another benchmark; NaN when none was.
double ReferenceValue(const Reference& reference) {
  // NaN is the mark that Reference::Noted leaves. The notes are searched only at printing, so the
  // benchmark that notes a value may run after the one that judges against it.
  if (!std::isnan(reference.value)) return reference.value;
  for (const auto& [what, value] : TheRun().notes) {
    if (what == reference.what) return value;
  }
  return reference.value;
}

}  // namespace

void Note(const std::string& what, double value) {
  for (auto& note : TheRun().notes) {
    if (note.first == what) {
      note.second = value;
      return;
    }
  }
  TheRun().notes.emplace_back(what, value);
}

void Judge(const std::string& figure, double value, const std::string& unit, Bound bound, double budget,
           const Reference& reference) {
  Entry e;
  e.figure = figure;
  e.value = value;
  e.unit = unit;
  e.bound = bound;
  e.budget = budget;
  e.reference = reference;
  Record(std::move(e));
}

namespace {

void RecordUnmade(const std::string& figure, const std::string& why, Entry::Kind kind) {
  Entry e;
  e.figure = figure;
  e.kind = kind;
  e.why = why;
  Record(std::move(e));
}

}  // namespace

void NotMeasured(const std::string& figure, const std::string& why) {
  RecordUnmade(figure, why, Entry::Kind::NotMeasured);
}

void Failed(const std::string& figure, const std::string& why) {
  RecordUnmade(figure, why, Entry::Kind::Failed);
}

// Compacts argv in place: "prog --budget-scale 2 --other" becomes "prog --other" with argc 2. If
// the flag is given several times, the last good value holds.
bool TakeBudgetScale(int& argc, char** argv) {
  static constexpr const char* kFlag = "--budget-scale";
  const std::size_t flagLength = std::strlen(kFlag);
  int kept = 1;
  bool good = true;
  for (int i = 1; i < argc; ++i) {
    const char* value = nullptr;
    if (std::strcmp(argv[i], kFlag) == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a number\n", kFlag);
        return false;
      }
      value = argv[++i];
    } else if (std::strncmp(argv[i], kFlag, flagLength) == 0 && argv[i][flagLength] == '=') {
      value = argv[i] + flagLength + 1;
    } else {
      argv[kept++] = argv[i];
      continue;
    }
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    // Rejects an empty value, trailing characters such as "2x", infinities, NaN, zero and
    // negatives. The loop carries on, so later bad values get their own messages.
    if (end == value || *end != '\0' || !std::isfinite(scale) || scale <= 0.0) {
      std::fprintf(stderr, "%s: '%s' is not a positive number\n", kFlag, value);
      good = false;
    } else {
      TheRun().scale = scale;
    }
  }
  argc = kept;
  // Keeps the convention that argv ends in a null pointer; kept never exceeds the old argc, so the
  // slot exists.
  argv[argc] = nullptr;
  return good;
}

double BudgetScale() {
  return TheRun().scale;
}

int PrintVerdicts() {
  const Verdicts& run = TheRun();
  if (run.entries.empty()) return 0;
  int missed = 0;
  std::printf("\nBudgets%s:\n",
              run.scale == 1.0 ? "" : (" (scaled by " + Number(run.scale, "") + ")").c_str());
  for (const Entry& e : run.entries) {
    switch (e.kind) {
      case Entry::Kind::NotMeasured:
        std::printf("[n/a]    %s: not measured here: %s\n", e.figure.c_str(), e.why.c_str());
        break;
      case Entry::Kind::Failed:
        ++missed;
        std::printf("[MISSED] %s: not measured: %s\n", e.figure.c_str(), e.why.c_str());
        break;
      case Entry::Kind::Judged: {
        const bool holds = Holds(e);
        if (!holds) ++missed;
        // The temporary strings behind these c_str() calls live until the whole printf statement
        // ends.
        std::printf(
            "%-8s %s: %s (budget %s %s; reference, %s: %s)\n", holds ? "[ok]" : "[MISSED]", e.figure.c_str(),
            Number(e.value, e.unit).c_str(), Sign(e.bound),
            Number(ScaledBudget(e.bound, e.budget), e.unit).c_str(), e.reference.what.c_str(),
            std::isnan(ReferenceValue(e.reference))
                ? "not measured in this run"
                : Number(ReferenceValue(e.reference), e.reference.unit.empty() ? e.unit : e.reference.unit)
                      .c_str());
        break;
      }
    }
  }
  std::printf("%d of %zu budgets missed\n", missed, run.entries.size());
  std::fflush(stdout);
  return missed > 0 ? 1 : 0;
}

}  // namespace vorlune::bench

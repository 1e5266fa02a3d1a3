// The main of every judged benchmark program: Google Benchmark's, with --budget-scale taken off the command
// line first and the verdicts printed last (exit status 1 when a budget is missed).
#include <benchmark/benchmark.h>

#include "judge.h"

int main(int argc, char** argv) {
  if (!vorlune::bench::TakeBudgetScale(argc, argv)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return vorlune::bench::PrintVerdicts();
}

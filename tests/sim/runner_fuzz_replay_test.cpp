// Replays the runner fuzzer's seed corpus (fuzz/corpus/runner/): the scripts that once crashed the runner,
// and a few ordinary ones, keep running to a clean end or a clean bad line.
#include <gtest/gtest.h>

#include "fuzz_targets.h"
#include "support/fuzz_corpus.h"

namespace vorlune {
namespace {

TEST(FuzzCorpusTest, RunnerSeedsRunOrStopCleanly) {
  EXPECT_GT(ReplayCorpus("runner", &fuzz::RunnerScript), 0u);
}

}  // namespace
}  // namespace vorlune

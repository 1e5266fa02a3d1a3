// Replays the fuzzers' seed corpus (fuzz/corpus/<target>/) through the same entry functions, so every seed
// and every input once found by fuzzing stays covered by the regular tests.
#include <gtest/gtest.h>

#include "fuzz_targets.h"
#include "support/fuzz_corpus.h"

namespace vorlune {
namespace {

TEST(FuzzCorpusTest, SheetReaderSeedsKeepTheirInvariants) {
  EXPECT_GT(ReplayCorpus("sheet_reader", &fuzz::SheetReader), 0u);
}

TEST(FuzzCorpusTest, HtmlColourSeedsKeepTheirInvariants) {
  EXPECT_GT(ReplayCorpus("html_colour", &fuzz::HtmlColour), 0u);
}

}  // namespace
}  // namespace vorlune

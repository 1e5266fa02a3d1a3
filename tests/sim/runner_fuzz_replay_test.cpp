// Replays the runner fuzzer's seed corpus (fuzz/corpus/runner/): the scripts that once crashed the runner,
// and a few ordinary ones, keep running to a clean end or a clean bad line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_targets.h"

namespace vorlune {
namespace {

TEST(FuzzCorpusTest, RunnerSeedsRunOrStopCleanly) {
  const std::filesystem::path dir = std::filesystem::path(VORLUNE_SOURCE_DIR) / "fuzz" / "corpus" / "runner";
  std::size_t inputs = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzz::RunnerScript(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

}  // namespace
}  // namespace vorlune

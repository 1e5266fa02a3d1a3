// Replays a fuzz target's seed corpus (fuzz/corpus/<target>/) through its entry function, so every seed and
// every input once found by fuzzing stays covered by the regular tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorlune {

// Runs every file of the corpus; each must make the entry return 0. Gives the number of files run.
inline std::size_t ReplayCorpus(const std::string& target, int (*entry)(const std::uint8_t*, std::size_t)) {
  const std::filesystem::path dir = std::filesystem::path(VORLUNE_SOURCE_DIR) / "fuzz" / "corpus" / target;
  std::size_t inputs = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++inputs;
  }
  return inputs;
}

}  // namespace vorlune

// Small helpers for the store tests: a scratch folder and a console log that keeps its lines.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services.h"

namespace vorlune::testing_support {

// Gives a test a folder of its own on disk that lives exactly as long as the object, so a store
// opened in it should be closed first. The free functions take full paths, such as those File()
// builds, and work on raw bytes.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp fills in the six X's in place, so it needs a writable string, and path_ takes the
    // name only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlune-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  // A copy would remove the folder while the other object still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ec;
    // Entries cannot be deleted from a folder without owner write permission, so it is restored
    // first; the error codes keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // Names in the folder that start with `prefix`.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      const std::string name = e.path().filename().string();
      // Searching from position 0 matches only at the start: "store.db" finds "store.db-wal" but
      // not "old-store.db".
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

class RecordingConsole : public ConsoleLog {
 public:
  void Info(std::string_view line) override { info.emplace_back(line); }
  void Error(std::string_view line) override { errors.emplace_back(line); }
  std::vector<std::string> info;
  std::vector<std::string> errors;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size of the write-ahead log beside the store at `path`; 0 when there is none.
inline std::int64_t LogBytes(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path + "-wal", ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace vorlune::testing_support

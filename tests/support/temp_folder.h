// A fresh folder for a test's files under the system's temporary folder, removed with everything in it when
// the helper goes (also after the test made it read-only).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vorlune::testing {

class TempFolder {
 public:
  // The folder is named "vorlune-<name>-" and six characters of its own.
  explicit TempFolder(std::string_view name = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vorlune-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror(("cannot make a temporary folder " + pattern).c_str());
      std::abort();
    }
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& Path() const { return path_; }
  // A file (or folder) in it, which need not exist.
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  // Writes a file under the folder (its parent folders are made as needed).
  void Write(std::string_view relative, std::string_view content) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
  }

  // The names in the folder that start with `prefix`.
  std::vector<std::string> Matching(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(std::move(name));
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vorlune::testing

/*
 * Checks, measures, syncs and removes the database file and those SQLite keeps beside it, straight
 * through the file system and with no state between calls.
 */
#include "platform/store/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vorlune::store {

std::int64_t FileSize(const std::string& path) {
  // Any failed lookup gives -1, not only a missing file.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::string NotARegularFile(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + suffix;
    struct stat st {};
    // stat follows links: a link to a regular file passes, a dangling one counts as absent.
    if (stat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return (*suffix ? file + " beside it" : std::string("it")) + " cannot be looked up (" +
             std::strerror(errno) + ")";
    }
    if (S_ISREG(st.st_mode)) continue;
    const char* what = S_ISFIFO(st.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISDIR(st.st_mode)                        ? "a folder"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file";
    // A folder at "s-wal" gives "s-wal beside it is a folder, not a regular file".
    return (*suffix ? file + " beside it is " : std::string("it is ")) + what + ", not a regular file";
  }
  return {};
}

bool SyncFile(const std::string& path) {
  // Read-only, because a folder, which SyncFolderOf passes, cannot be opened for writing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

void SyncFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare "a.db" has an empty parent, which open would refuse.
  SyncFile(folder.empty() ? std::string(".") : folder.string());
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  // An absent file or a failed removal does not stop the rest.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix, ec);
}

}  // namespace vorlune::store

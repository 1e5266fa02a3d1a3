#include "platform/store/backup.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/store/files.h"
#include "platform/store/sql.h"

namespace vorlune::store {

namespace {

// The temporary name of a copy: the process's and the thread's own.
std::string CopyTempPath(const std::string& backup) {
  return backup + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(gettid());
}

}  // namespace

void RemoveStaleCopies(const std::string& backup) {
  namespace fs = std::filesystem;
  const fs::path full(backup);
  const std::string stem = full.filename().string() + ".tmp";
  std::error_code ec;
  const fs::path folder = full.parent_path().empty() ? fs::path(".") : full.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(stem)) continue;
    const std::string_view rest = std::string_view(name).substr(stem.size());
    bool stale = rest.empty() || rest == "-journal";
    if (rest.starts_with('-')) {
      const std::size_t dash = rest.find('-', 1);
      const auto pid = ParseWhole<int>(rest.substr(1, dash == std::string_view::npos ? dash : dash - 1));
      stale = pid && *pid > 0 && kill(*pid, 0) != 0 && errno == ESRCH;
    }
    std::error_code removeError;
    if (stale) fs::remove(it->path(), removeError);
  }
}

// Written under a temporary name, synced, and renamed over the last copy (the folder synced after).
std::string WriteBackup(sqlite3* db, const std::string& backup, bool& busy) {
  namespace fs = std::filesystem;
  const std::string temp = CopyTempPath(backup);
  std::error_code ec;
  fs::remove(temp, ec);  // left by an earlier process of this number: VACUUM INTO writes only a new file
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    fs::remove(temp, ec);
    busy = IsBusy(rc);
    return Message(db, rc);
  }
  if (!SyncFile(temp)) {
    fs::remove(temp, ec);
    return "cannot sync " + temp;
  }
  fs::rename(temp, backup, ec);
  if (ec) {
    fs::remove(temp, ec);
    return ec.message();
  }
  SyncFolderOf(backup);
  return {};
}

}  // namespace vorlune::store

// Helpers for the store's tests: a console that keeps its lines, files read and written whole, what SQLite
// alone reads in a database, and checks run in a child process (one that drops its privileges, or whose disk
// fills up).
#pragma once

#include <grp.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services.h"
#include "support/temp_folder.h"

namespace vorlune::testing {

class RecordingConsole : public ConsoleLog {
 public:
  void Info(std::string_view line) override { info.emplace_back(line); }
  void Error(std::string_view line) override { errors.emplace_back(line); }
  std::vector<std::string> info;
  std::vector<std::string> errors;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The size of the write-ahead log beside the store at `path`; 0 when there is none.
inline std::int64_t LogBytes(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path + "-wal", ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

inline std::uint32_t Bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// A log that has started over, holding one frame: its header and one page of the default size.
constexpr std::int64_t kOneFrameLog = 32 + 24 + 4096;

// Rows in `table` of the open database `db`; -1 when they cannot be counted.
inline int CountIn(sqlite3* db, const std::string& table) {
  sqlite3_stmt* count = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    n = sqlite3_column_int(count, 0);
  }
  sqlite3_finalize(count);
  return n;
}

// Rows in `table` of the database at `path`, read with SQLite alone; -1 when it cannot be read.
inline int CountRows(const std::string& path, const char* table = "entries") {
  sqlite3* db = nullptr;
  const int n = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                    ? CountIn(db, table)
                    : -1;
  sqlite3_close(db);
  return n;
}

// Entries of the database file alone, as a power loss right now would leave it (the log is not read): a copy
// of the file in `dir` is counted.
inline int EntriesInDatabaseFile(const TempFolder& dir, const std::string& path) {
  const std::string copy = dir.File("alone.db");
  std::filesystem::remove(copy);
  std::filesystem::copy_file(path, copy);
  sqlite3* db = nullptr;
  sqlite3_open(copy.c_str(), &db);
  const int n = CountIn(db, "entries");
  sqlite3_close(db);
  std::filesystem::remove(copy);
  return n;
}

// Everything that comes through `fd` until its writer closes it; `fd` is closed.
inline std::string ReadAll(int fd) {
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Runs `body` in a child process and returns what it reports (empty when every check held). With
// `withoutPrivileges`, a child running as root drops to `nobody`, so file permissions bind it.
inline std::string InChild(bool withoutPrivileges, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    if (withoutPrivileges && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      report = "could not drop privileges";
    } else {
      report = body();
    }
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report = ReadAll(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " [child ended abnormally]";
  return report;
}

// A check in a child process: what failed is added to `failures`, which the child reports.
inline void Check(std::string& failures, bool ok, const char* what, int line) {
  if (!ok) failures += std::string(" failed: ") + what + " (line " + std::to_string(line) + ");";
}
#define CHILD_CHECK(cond) ::vorlune::testing::Check(failures, (cond), #cond, __LINE__)

}  // namespace vorlune::testing

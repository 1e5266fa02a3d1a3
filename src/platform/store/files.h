// The files at the store's place: what is there, syncing it, removing a database with the files beside it.
#pragma once

#include <cstdint>
#include <string>

namespace vorlune::store {

// The size of the file at `path`; -1 when there is none.
std::int64_t FileSize(const std::string& path);

// Why the store may not open `path` (nor its log and index beside it): what is there is no regular file
// (opening a FIFO waits for a writer for ever, a device is no place for a store), or cannot be looked up.
// Empty when each is a regular file or absent.
std::string NotARegularFile(const std::string& path);

bool SyncFile(const std::string& path);
void SyncFolderOf(const std::string& path);

// A database file with its log, index and journal.
void RemoveDatabase(const std::string& path);

}  // namespace vorlune::store

// The store's last known-good copy, "<path>-backup" beside it (SqliteStore::BackupPath). Each idle checkpoint
// and each Checkpoint() that something was written before leaves one: written under a temporary name of the
// process's and the thread's own, synced and renamed over the last one, so that a crash at any moment leaves
// one whole copy and two copies of the game never write (or remove) each other's. A repair reads it as one of
// its sources (salvage.h).
#pragma once

#include <string>

struct sqlite3;

namespace vorlune::store {

// Copies the database that `db` holds into `backup`. The empty result means it worked; otherwise it says
// why, and `busy` says another connection held it up.
std::string WriteBackup(sqlite3* db, const std::string& backup, bool& busy);

// Removes the temporary copies that processes a kill ended halfway left (and the one name all copies had
// before).
void RemoveStaleCopies(const std::string& backup);

}  // namespace vorlune::store

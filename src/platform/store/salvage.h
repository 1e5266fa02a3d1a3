// Salvage: a store file that cannot be used as it stands is moved aside and a fresh one takes its place,
// holding what its sources hold.
//
// - A file that is not a database, fails the integrity check, or cannot take a write of a known key (an
//   `entries` table of another shape, a view, a constraint the store's rows break: a write inside a
//   transaction that is rolled back tries it at open) is moved aside to "<path>.damaged-YYYYMMDD-HHMMSS"
//   (its write-ahead log with it), and so is a file that was there before but comes up empty (a write-ahead
//   log of another database replayed over it) when any source holds entries. A zero-length file is restored
//   in place from the last good copy (a file that is not there at all starts empty: that is how a player
//   starts afresh).
// - The sources, in this order: the file read without its log, the last known-good copy (backup.h), the
//   rows still readable in the file. A record (KeyValueStore::StoredKey::record) keeps its highest value
//   among them, any other key the value of the first source that holds it, so no record is ever lowered.
// - The fresh file is written whole under "<path>.restoring" before the old one goes aside, and an open that
//   finds it without the store (a kill in between) puts it in place. One console line says what was moved
//   and how many entries came from where.
//
// The store's two repairs (SqliteStore::Replace and RestoreInPlace) are in salvage.cpp with these.
#pragma once

#include <string>

#include "platform/store/sql.h"

namespace vorlune::store {

// Where a repair writes the fresh store before it takes the old one's place.
std::string RestoringPath(const std::string& path);

// A repair that a kill interrupted: its fresh store was written whole before the old file went aside, so a
// fresh store without the old file takes its place (the log beside it was the old file's, and is in the fresh
// one already); one beside the old file is dropped, and the repair runs again. True when it put one in place.
bool FinishInterruptedRepair(const std::string& path);

// What a repair brings together, in its order of precedence.
struct Sources {
  Rows alone;     // the file read without the log beside it (which may be another database's)
  Rows copy;      // the last known-good copy
  Rows salvaged;  // the file's rows still readable as it opened (damaged), log and all
};

// The sources of a repair of the store at `path` with its copy at `backup` (empty: none); `damaged` is the
// open connection of a damaged file (null: none, or the file came up empty). Each row whose key is one of
// `kinds` and whose value reads as that kind is taken, and from the copy every other row of the store's own
// shape.
Sources Gather(const std::string& path, const std::string& backup, sqlite3* damaged, const Kinds& kinds,
               const RecordKeys& records);
// The sources merged: a record at its highest among them, any other key from the first that holds it.
Rows Merge(const Sources& sources, const RecordKeys& records);

// Moves the store at `path` aside, with its log; the name it took, or empty (and `error` says why).
std::string MoveAside(const std::string& path, std::string& error);

}  // namespace vorlune::store

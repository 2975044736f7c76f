#pragma once
// Store files of earlier versions, which kept one store for everybody: the first that exists
// becomes the guest's store, any further one is put aside with ".old" appended. Nothing happens
// when the guest's store exists. Names are taken in the working folder (the data folder).
//
// A store moves with what SQLite keeps beside it: each file is opened and closed once first (a
// hot rollback journal is rolled back, a write-ahead log checkpointed), and whatever "-journal",
// "-wal" or "-shm" file is still there is renamed with it, so no committed change is lost and no
// half-written one kept.
//
// An old store that is there but cannot take the guest's name is logged as a warning ("Unable to
// create Qj store from old store.") and left where it is; a data folder without one says nothing.

#include <QStringList>

// "E5-store.jyxdb", then "store.jyxdb".
QStringList const& oldStoreNames();

void renameSqliteStoreToQjStore();

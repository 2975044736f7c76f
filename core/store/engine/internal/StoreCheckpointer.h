#pragma once
// The background copier of a store file's write-ahead log. Engine-private.
//
// A user's store keeps its log beside the file ("-wal"): a commit appends its pages there and
// returns without waiting for the disk. Copying the log into the file, and the two waits for the
// disk that go with it, happen on a thread of this store's own, on a connection of its own, soon
// after each change: the thread that writes (the GUI thread) never waits for the disk. A log that
// grows past AUTO_CHECKPOINT_PAGES without the thread (which never happens while it runs) is
// copied by the writer at its commit, as SQLite does by default.
//
// Every function takes the store's driver as its key and may be called from any thread; the
// thread starts at the first change and ends with the store.


#include <QString>

class QSqlDriver;

namespace StoreCheckpointer {

// Pages of log (4 KiB each, 64 MiB) past which the writer copies the log itself.
int const AUTO_CHECKPOINT_PAGES = 16384;

// The store on `driver`, a file in write-ahead-log mode, gets a copier, which opens `path` (the
// file the store has open, by its absolute name); `fileName` is the store's name for it. The
// copier also takes over the copy that SQLite makes at a commit that leaves the log past
// AUTO_CHECKPOINT_PAGES: one long transaction (a long session imported) would otherwise have the
// writer copy and wait for the disk for seconds before its commit returns. The writer copies it
// itself, as SQLite does, only while the store has no working copier.
void attach(QSqlDriver const* driver, QString const& fileName, QString const& path);
// A statement that may have changed the store ran on `driver`; nothing for other drivers.
void changed(QSqlDriver const* driver);
// Waits for the running copy, if any, and ends the copier of `driver` and closes its connection.
void detach(QSqlDriver const* driver);
// The same for every store on the file, before its connections are closed.
void detachFile(QString const& fileName);
// True for the name of a copier's connection, which belongs to the copier's thread alone.
bool isCopierConnection(QString const& connectionName);

} // namespace StoreCheckpointer

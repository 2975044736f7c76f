#pragma once
// A second writer of a user's store file: a worker thread that writes rows on a connection of
// its own beside the store's thread (the GUI thread), so that the store's thread never waits for
// that work, its commit, nor the disk.
//
// SQLite lets one connection write at a time, and a connection that has begun reading cannot
// wait for the other's write: its own write then fails at once ("database is locked"), and so
// does any write of a reader that began before the other connection committed. The gate keeps
// the two apart by whole transactions:
// - the store's connection holds the gate from its first statement while it has a transaction
//   open (a savepoint, or a read whose statement has not ended), and gives it back on the first
//   turn of the event loop that finds it without one;
// - the worker holds the gate for each of its transactions, and begins one only while the
//   store's connection holds nothing.
// So a statement of the store's thread waits at most for one transaction of the worker, and
// neither side ever meets the other's lock. Every statement of the store runs through
// SqliteStore::Query, which calls beforeStatement and afterStatement.


#include <QSqlDatabase>
#include <QString>

#include <memory>

class QSqlDriver;

class StoreWriteGate
{
public:
    // On the store's thread: a gate for the store's connection, null when two writers cannot be
    // kept apart (a store without a file of its own, or a driver that does not tell whether a
    // connection has a transaction open). Statements of that connection take part from now on.
    static std::shared_ptr<StoreWriteGate> open(QSqlDatabase const& storeConnection);
    ~StoreWriteGate();

    StoreWriteGate(StoreWriteGate const&) = delete;
    StoreWriteGate& operator=(StoreWriteGate const&) = delete;

    // On the worker: opens a connection of the worker's own to the store's file, with the
    // store's settings (foreign keys, synchronous = NORMAL, the size of the log). The name is
    // recognised by isWriterConnection. Throws StoreException when the file cannot be opened.
    QSqlDatabase openWriterConnection(QString const& connectionName) const;
    static QString newWriterConnectionName();
    static bool isWriterConnection(QString const& connectionName);

    // On the worker: waits until the store's connection holds no transaction and takes the
    // gate; false, without the gate, once the gate is closed.
    bool enterWriter();
    // On the worker, after its transaction ended: gives the gate back; `committed` tells the
    // store's log copier that the file changed.
    void leaveWriter(bool committed);
    // Any thread: a worker waiting for the gate gives up, and waits no more.
    void close();
    // Any thread: true while a worker waits in enterWriter.
    bool isWriterWaiting() const;

    // The statement layer, on the store's thread: a statement of `driver`'s connection is about
    // to run (waits while the worker writes), or has run.
    static void beforeStatement(QSqlDriver const* driver);
    static void afterStatement(QSqlDriver const* driver);

    class Private;

private:
    explicit StoreWriteGate(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

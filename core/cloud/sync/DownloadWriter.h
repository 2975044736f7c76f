#pragma once
// The thread that writes downloaded series into a user's store, on a connection of its own, so
// that the GUI thread never runs a series' write, its commit or a wait for the disk. One series
// per transaction, in the order given; the store's own statements and these transactions are
// kept apart by the store's write gate (store/engine/StoreWriteGate.h).
//
// Made, fed and destroyed on the store's thread. Each series' outcome is handed to `done` on the
// thread of `context`, also after the writer is gone (a committed series must reach the store's
// caches); `context` must outlive the writer.
//
// A writer that is no longer needed is let go with finish(): its thread writes what it was given,
// closes its connection and ends on its own, and the store's thread does not wait for it. The
// object is destroyed once finished() came (the destructor then returns at once); until then the
// store's gate stays taken, so no other writer of the store can start.

#include "store/rows/DownloadedSeriesRow.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>

class SqliteStore;
class StoreWriteGate;

class DownloadWriter : public QThread
{
public:
    // `error` is empty when the transaction committed, `result` meaningless otherwise.
    using Done = std::function<void(quint64 tag, DownloadedSeriesRow::Result const& result, QString const& error)>;

    // Null when the store cannot take a second writer (see StoreWriteGate::open).
    static std::unique_ptr<DownloadWriter> create(SqliteStore& store, QObject* context, Done done);
    // Waits for the transaction running, if any; the series still waiting are dropped.
    ~DownloadWriter() override;

    void write(quint64 tag, DownloadedSeriesRow::Series const& series);
    // The thread ends once every series given is written; QThread::finished() tells when. Returns
    // at once.
    void finish();

protected:
    void run() override;

private:
    DownloadWriter(std::shared_ptr<StoreWriteGate> gate, QObject* context, Done done);

    struct Job
    {
        quint64 tag;
        DownloadedSeriesRow::Series series;
    };

    std::shared_ptr<StoreWriteGate> const m_gate;
    QObject* const m_context;
    Done const m_done;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Job> m_jobs;
    bool m_stopping = false;
    bool m_finishing = false;
};

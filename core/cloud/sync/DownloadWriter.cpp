/*
 * Passes series from the store's thread to a worker thread through a job list guarded by one mutex
 * and a wait condition. The worker takes the jobs in order, holds the write gate for one
 * transaction at a time and posts the outcome to the context's event loop. m_finishing lets the
 * list run empty before the loop ends, while m_stopping ends it with the remaining jobs dropped.
 */
#include "cloud/sync/DownloadWriter.h"

#include "store/engine/SqliteStore.h"
#include "store/engine/StoreWriteGate.h"

#include <QMetaObject>
#include <QSqlQuery>

#include <exception>

std::unique_ptr<DownloadWriter> DownloadWriter::create(SqliteStore& store, QObject* context, Done done)
{
    std::shared_ptr<StoreWriteGate> gate = StoreWriteGate::open(store.getConnection());
    if (!gate)
        return nullptr;
    std::unique_ptr<DownloadWriter> writer(new DownloadWriter(std::move(gate), context, std::move(done)));
    writer->start();
    return writer;
}

DownloadWriter::DownloadWriter(std::shared_ptr<StoreWriteGate> gate, QObject* context, Done done)
    : m_gate(std::move(gate))
    , m_context(context)
    , m_done(std::move(done))
{
}

DownloadWriter::~DownloadWriter()
{
    // A writer that waits for the gate gives up; one inside its transaction finishes it.
    m_gate->close();
    {
        QMutexLocker locker(&m_mutex);
        m_stopping = true;
        m_jobs.clear();
        m_wake.wakeAll();
    }
    // The thread uses the gate, the mutex and the job list, so it must have ended before these
    // members are destroyed.
    wait();
}

void DownloadWriter::write(quint64 tag, DownloadedSeriesRow::Series const& series)
{
    QMutexLocker locker(&m_mutex);
    m_jobs.append(Job{tag, series});
    m_wake.wakeAll();
}

void DownloadWriter::finish()
{
    QMutexLocker locker(&m_mutex);
    m_finishing = true;
    m_wake.wakeAll();
}

void DownloadWriter::run()
{
    QString const name = StoreWriteGate::newWriterConnectionName();
    {
        QSqlDatabase db;
        QString openError;
        try {
            db = m_gate->openWriterConnection(name);
        } catch (std::exception const& exception) {
            // A failed open does not end the thread: the text becomes the error of each series
            // taken, so its caller still gets an answer.
            openError = QString::fromUtf8(exception.what());
        }
        forever {
            Job job;
            {
                QMutexLocker locker(&m_mutex);
                while (m_jobs.isEmpty() && !m_stopping && !m_finishing)
                    m_wake.wait(&m_mutex);
                if (m_stopping || m_jobs.isEmpty())
                    break;
                job = m_jobs.takeFirst();
            }
            DownloadedSeriesRow::Result result;
            QString error = openError;
            if (error.isEmpty()) {
                if (!m_gate->enterWriter())
                    break; // closed: the writer is going
                // Stays false unless COMMIT itself returned, so the gate is told of a commit only
                // when the rows are in the store.
                bool committed = false;
                try {
                    SqliteStore::Query(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
                    result = DownloadedSeriesRow::write(db, job.series);
                    SqliteStore::Query(db).exec(QStringLiteral("COMMIT"));
                    committed = true;
                } catch (std::exception const& exception) {
                    error = QString::fromUtf8(exception.what());
                    // A plain QSqlQuery reports failure by its return value, so a ROLLBACK with no
                    // transaction open (BEGIN failed) cannot throw past leaveWriter.
                    QSqlQuery rollback(db);
                    rollback.exec(QStringLiteral("ROLLBACK"));
                }
                m_gate->leaveWriter(committed);
            }
            Done const done = m_done;
            quint64 const tag = job.tag;
            QMetaObject::invokeMethod(
                m_context, [done, tag, result, error] { done(tag, result, error); }, Qt::QueuedConnection);
        }
        db.close();
    }
    // Qt wants no QSqlDatabase handle left when a connection is removed, hence the inner scope
    // around db.
    QSqlDatabase::removeDatabase(name);
}

// The background copier of a store file's write-ahead log: one thread per open user store, on a
// connection of its own (see StoreCheckpointer.h).

#include "store/engine/internal/StoreCheckpointer.h"

#include "store/engine/SqliteStore.h"
#include "store/engine/StoreLog.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlDriver>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The copier rests this long after a copy that caught up, unless a writer waits for it, so that
// a burst of small changes costs one copy, not one per statement.
unsigned long const REST_MS = 100;

QString const CONNECTION_PREFIX = QStringLiteral("store-checkpoint-");

class Copier : public QThread
{
public:
    // On the thread of the store, which also ends it.
    Copier(QString const& fileName, QString const& path)
        : fileName(fileName)
        , path(path)
        , m_relay(new QObject)
    {
    }

    ~Copier() override { stop(); }

    void whenCopied(QObject* context, std::function<void()> then)
    {
        QMutexLocker locker(&m_mutex);
        quint64 const target = ++m_requested;
        m_notices.push_back(Notice{target, context, std::move(then)});
        if (!isRunning() && !m_stopping)
            start(QThread::LowPriority);
        m_wake.wakeAll();
    }

    void changed()
    {
        QMutexLocker locker(&m_mutex);
        ++m_requested;
        if (!isRunning() && !m_stopping)
            start(QThread::LowPriority);
        if (m_idle)
            m_wake.wakeAll();
    }

    // On the store's thread: the notices whose changes are copied.
    void deliver()
    {
        std::vector<Notice> due;
        {
            QMutexLocker locker(&m_mutex);
            for (auto it = m_notices.begin(); it != m_notices.end();) {
                if (it->target <= m_copied) {
                    due.push_back(std::move(*it));
                    it = m_notices.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Notice const& notice : due) {
            if (notice.context)
                notice.then();
        }
    }

    void stop()
    {
        {
            QMutexLocker locker(&m_mutex);
            m_stopping = true;
            m_wake.wakeAll();
        }
        wait();
    }

    // False once the thread could not open its connection: the writer copies the log again.
    bool works() const { return !m_failed; }

    QString const fileName;
    // What the thread opens, when it starts: the current folder may have changed since.
    QString const path;

protected:
    void run() override
    {
        QString const name = CONNECTION_PREFIX + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
            bool const open = db.open();
            if (!open)
                m_failed = true;
            QMutexLocker locker(&m_mutex);
            while (!m_stopping) {
                if (m_copied == m_requested) {
                    m_idle = true;
                    m_wake.wait(&m_mutex);
                    m_idle = false;
                    continue;
                }
                quint64 const target = m_requested;
                locker.unlock();
                if (open) {
                    // Passive: copies what is committed, never waits for the writer nor stops it.
                    QSqlQuery copy(db);
                    copy.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                }
                locker.relock();
                m_copied = target;
                if (!m_notices.empty())
                    QMetaObject::invokeMethod(m_relay.get(), [this] { deliver(); }, Qt::QueuedConnection);
                // Behind a writer that goes on, the next copy follows at once: the log starts
                // again from its beginning only once a copy has caught up with it.
                if (m_copied == m_requested && m_notices.empty() && !m_stopping)
                    m_wake.wait(&m_mutex, REST_MS);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    struct Notice
    {
        quint64 target;
        QPointer<QObject> context;
        std::function<void()> then;
    };

    // Lives on the store's thread, which deletes it after the copier's thread has ended: what
    // the copier posts to it runs there, or is dropped with it.
    std::unique_ptr<QObject> m_relay;
    std::vector<Notice> m_notices;
    QMutex m_mutex;
    QWaitCondition m_wake;
    quint64 m_requested = 0;
    quint64 m_copied = 0;
    bool m_idle = false;
    bool m_stopping = false;
    std::atomic<bool> m_failed{false};
};

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Copiers by the driver of their store. A copier is used outside the lock only by the thread
// that owns its store, which also detaches it.
QHash<QSqlDriver const*, std::shared_ptr<Copier>>& registry()
{
    static QHash<QSqlDriver const*, std::shared_ptr<Copier>> copiers;
    return copiers;
}

std::shared_ptr<Copier> copierOf(QSqlDriver const* driver)
{
    QMutexLocker locker(&registryMutex());
    return registry().value(driver);
}

// SQLite's functions of the library the driver uses (loaded with it).
using WalHook = int (*)(void* context, void* db, char const* name, int pages);
using SetWalHook = void* (*)(void* db, WalHook hook, void* context);
using WalCheckpoint = int (*)(void* db, char const* name);

// Called by SQLite on the store's thread after each commit, with the pages the log holds: the
// copier copies them, or, without one that works, the writer when they pass the bound (what
// SQLite itself does by default).
int afterCommit(void* context, void* db, char const* name, int pages)
{
    auto const driver = static_cast<QSqlDriver const*>(context);
    std::shared_ptr<Copier> const copier = copierOf(driver);
    if (copier && copier->works()) {
        copier->changed();
        return 0;
    }
    static WalCheckpoint const checkpoint
        = reinterpret_cast<WalCheckpoint>(SqliteStore::sqliteFunction("sqlite3_wal_checkpoint"));
    if (pages >= StoreCheckpointer::AUTO_CHECKPOINT_PAGES && checkpoint)
        checkpoint(db, name);
    return 0;
}

} // namespace

namespace StoreCheckpointer {

void attach(QSqlDriver const* driver, QString const& fileName, QString const& path)
{
    {
        QMutexLocker locker(&registryMutex());
        registry().insert(driver, std::make_shared<Copier>(fileName, path));
    }
    static SetWalHook const setHook = reinterpret_cast<SetWalHook>(SqliteStore::sqliteFunction("sqlite3_wal_hook"));
    QVariant const handle = driver->handle();
    if (setHook && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        setHook(*static_cast<void* const*>(handle.constData()), &afterCommit, const_cast<QSqlDriver*>(driver));
}

void changed(QSqlDriver const* driver)
{
    if (std::shared_ptr<Copier> const copier = copierOf(driver))
        copier->changed();
}

void detach(QSqlDriver const* driver)
{
    std::shared_ptr<Copier> copier;
    {
        QMutexLocker locker(&registryMutex());
        copier = registry().take(driver);
    }
    if (copier)
        copier->stop();
}

void detachFile(QString const& fileName)
{
    std::vector<std::shared_ptr<Copier>> copiers;
    {
        QMutexLocker locker(&registryMutex());
        for (auto it = registry().begin(); it != registry().end();) {
            if (it.value()->fileName == fileName) {
                copiers.push_back(it.value());
                it = registry().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::shared_ptr<Copier> const& copier : copiers)
        copier->stop();
}

bool isCopierConnection(QString const& connectionName)
{
    return connectionName.startsWith(CONNECTION_PREFIX);
}

} // namespace StoreCheckpointer

namespace StoreLog {

void whenCopied(QSqlDatabase const& connection, QObject* context, std::function<void()> then)
{
    if (std::shared_ptr<Copier> const copier = copierOf(connection.driver())) {
        copier->whenCopied(context, std::move(then));
        return;
    }
    QTimer::singleShot(0, context, std::move(then));
}

} // namespace StoreLog

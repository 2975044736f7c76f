// The gate between a store's own connection and a worker that writes into the same file (see
// StoreWriteGate.h).

#include "store/engine/StoreWriteGate.h"

#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/internal/StoreCheckpointer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWaitCondition>

#include <atomic>

namespace {

QString const WRITER_PREFIX = QStringLiteral("store-writer-");

// SQLite's sqlite3_txn_state of the library the driver uses (loaded with it): whether a
// connection has a transaction open, a read one included. Null when the library lacks it.
using TxnStateFunction = int (*)(void*, char const*);

TxnStateFunction txnStateFunction()
{
    static TxnStateFunction const function
        = reinterpret_cast<TxnStateFunction>(SqliteStore::sqliteFunction("sqlite3_txn_state"));
    return function;
}

} // namespace

class StoreWriteGate::Private
{
public:
    Private(QSqlDriver const* driver, void* handle, QString const& fileName)
        : driver(driver)
        , handle(handle)
        , fileName(fileName)
        , relay(new QObject)
    {
    }

    // Store's thread: true while its connection has a transaction open.
    bool storeBusy() const { return txnStateFunction()(handle, nullptr) != 0; }

    // Store's thread.
    void enterStore()
    {
        {
            QMutexLocker locker(&mutex);
            while (writerHolds)
                changed.wait(&mutex);
            storeHolds = true;
        }
        armCheck(0);
    }

    // Store's thread: gives the gate back when the connection holds nothing.
    void settleStore()
    {
        if (!storeHolds || storeBusy())
            return;
        QMutexLocker locker(&mutex);
        storeHolds = false;
        changed.wakeAll();
    }

    // Store's thread: the gate is looked at again on a later turn of the event loop, where the
    // statements of the pass that took it have ended.
    void armCheck(int delayMs)
    {
        if (checkArmed)
            return;
        checkArmed = true;
        QTimer::singleShot(delayMs, relay.get(), [this] {
            checkArmed = false;
            settleStore();
            // A statement still running (a caller reading rows across turns): look again soon.
            if (storeHolds)
                armCheck(1);
        });
    }

    QSqlDriver const* const driver;
    void* const handle;
    QString const fileName;
    // On the store's thread; what it is sent goes with it.
    std::unique_ptr<QObject> relay;
    QMutex mutex;
    QWaitCondition changed;
    // Written under the mutex; storeHolds only by the store's thread, which also reads it freely.
    bool storeHolds = false;
    bool writerHolds = false;
    bool writerWaiting = false;
    bool closed = false;
    // Store's thread only.
    bool checkArmed = false;
};

namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QSqlDriver const*, StoreWriteGate::Private*>& registry()
{
    static QHash<QSqlDriver const*, StoreWriteGate::Private*> gates;
    return gates;
}

// Gates open: statements of other stores skip the registry while there is none.
std::atomic<int> g_openGates{0};

StoreWriteGate::Private* gateOf(QSqlDriver const* driver)
{
    if (g_openGates.load(std::memory_order_acquire) == 0 || !driver)
        return nullptr;
    QMutexLocker locker(&registryMutex());
    return registry().value(driver, nullptr);
}

} // namespace

std::shared_ptr<StoreWriteGate> StoreWriteGate::open(QSqlDatabase const& storeConnection)
{
    QString const fileName = storeConnection.databaseName();
    void* const handle = SqliteStore::sqliteHandle(storeConnection);
    if (!txnStateFunction() || !handle || fileName.isEmpty() || fileName == SqliteStore::MEMORY_STORE_FILENAME)
        return nullptr;
    // The worker opens the file the store has open, not the one its name gives in the current
    // folder of the worker's start.
    auto d = std::make_unique<Private>(storeConnection.driver(), handle, SqliteStore::openedFileName(storeConnection));
    // A statement of the store may still be reading.
    if (d->storeBusy()) {
        d->storeHolds = true;
        d->armCheck(0);
    }
    {
        QMutexLocker locker(&registryMutex());
        if (registry().contains(d->driver))
            return nullptr; // one worker per store
        registry().insert(d->driver, d.get());
    }
    g_openGates.fetch_add(1, std::memory_order_release);
    return std::shared_ptr<StoreWriteGate>(new StoreWriteGate(std::move(d)));
}

StoreWriteGate::StoreWriteGate(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

StoreWriteGate::~StoreWriteGate()
{
    close();
    {
        QMutexLocker locker(&registryMutex());
        registry().remove(d->driver);
    }
    g_openGates.fetch_sub(1, std::memory_order_release);
}

QString StoreWriteGate::newWriterConnectionName()
{
    return WRITER_PREFIX + QUuid::createUuid().toString();
}

bool StoreWriteGate::isWriterConnection(QString const& connectionName)
{
    return connectionName.startsWith(WRITER_PREFIX);
}

QSqlDatabase StoreWriteGate::openWriterConnection(QString const& connectionName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(d->fileName);
    if (!db.open()) {
        throw StoreException(
            QStringLiteral("I'm sorry. I was unable to initialize the file at %1.").arg(d->fileName), db.lastError().text());
    }
    // The store's own settings: the log is copied into the file by the store's copier, not by
    // the commits of this connection.
    QStringList const settings = {QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("PRAGMA synchronous = NORMAL"),
        QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(StoreCheckpointer::AUTO_CHECKPOINT_PAGES),
        QStringLiteral("PRAGMA journal_size_limit = %1").arg(qint64(StoreCheckpointer::AUTO_CHECKPOINT_PAGES) * 4096)};
    for (QString const& setting : settings) {
        QSqlQuery query(db);
        if (!query.exec(setting)) {
            throw StoreException(
                QStringLiteral("I'm sorry. There was a problem accessing the file at %1.").arg(d->fileName),
                query.lastError().text());
        }
    }
    return db;
}

bool StoreWriteGate::enterWriter()
{
    QMutexLocker locker(&d->mutex);
    d->writerWaiting = true;
    while (d->storeHolds && !d->closed)
        d->changed.wait(&d->mutex);
    d->writerWaiting = false;
    if (d->closed)
        return false;
    d->writerHolds = true;
    return true;
}

void StoreWriteGate::leaveWriter(bool committed)
{
    {
        QMutexLocker locker(&d->mutex);
        d->writerHolds = false;
        d->changed.wakeAll();
    }
    if (committed)
        StoreCheckpointer::changed(d->driver);
}

bool StoreWriteGate::isWriterWaiting() const
{
    QMutexLocker locker(&d->mutex);
    return d->writerWaiting;
}

void StoreWriteGate::close()
{
    QMutexLocker locker(&d->mutex);
    d->closed = true;
    d->changed.wakeAll();
}

void StoreWriteGate::beforeStatement(QSqlDriver const* driver)
{
    if (Private* const gate = gateOf(driver)) {
        if (!gate->storeHolds)
            gate->enterStore();
    }
}

void StoreWriteGate::afterStatement(QSqlDriver const* driver)
{
    if (Private* const gate = gateOf(driver))
        gate->settleStore();
}

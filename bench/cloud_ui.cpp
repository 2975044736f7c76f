// The cloud account's widgets over a large store.
//
//   ./build-rel/bench/cloud_ui
//
// SyncButtonRefresh: one refresh of the status bar's sync button after a partial sync (the case
// that counts the sessions set aside), over a store of 5,000 runs of which every tenth carries
// the unsyncable mark (dirty flag 3). Baseline: SqlCount, a plain SQL count of those runs on the
// same data (a copy of the file: the store holds its own exclusively). Goal: the refresh at most 2 times the count.
// SyncButtonRefreshAfterChange: a refresh right after the store changed, when the manager counts
// the marked sessions again (through the store's objects).

#include "WidgetBenchMain.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/StoreSyncButton.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/WithDirtyFlag.h"
#include "model/entities/WithProperties.h"
#include "store/engine/SqliteStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

int const MARK_EVERY = 10;

// The guest store file with the runs, written once with plain SQL.
void writeStore(int runs)
{
    QString const name = folder().filePath(QjStore::getStoreName(QString()));
    if (QFile::exists(name))
        QFile::remove(name);
    SqliteStore::getStore(name, nullptr, true);
    QString const connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(name);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        QSqlQuery run(db), mark(db);
        run.prepare(QStringLiteral("INSERT INTO runs (id, name, parserType, updatedOn) VALUES (?, ?, 15, ?)"));
        mark.prepare(QStringLiteral("INSERT INTO runProperties (objectId, key, property) VALUES (?, ?, ?)"));
        for (int r = 1; r <= runs; ++r) {
            run.addBindValue(r);
            run.addBindValue(QStringLiteral("Run %1").arg(r));
            run.addBindValue(qint64(1600000000000LL) + r);
            run.exec();
            if (r % MARK_EVERY == 0) {
                mark.addBindValue(r);
                mark.addBindValue(int(WithProperties::DIRTY_FLAG));
                mark.addBindValue(int(WithDirtyFlag::UNSYNCABLE));
                mark.exec();
            }
        }
        query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QString countFile()
{
    return folder().filePath(QStringLiteral("count.jyxdb"));
}

struct Fixture
{
    JyxReference<QjStore> store;
    std::unique_ptr<StoreSyncButton> button;
};

Fixture* s_fixture = nullptr;

// Run while the application object still exists: the button is a widget, and the store needs
// the database driver, which is gone by the time static objects are destroyed.
void releaseFixture()
{
    s_fixture->button.reset();
    delete JyxApplication::getSyncManager();
    delete s_fixture;
    s_fixture = nullptr;
}

Fixture& fixture(int runs)
{
    static int made = 0;
    if (!s_fixture) {
        s_fixture = new Fixture;
        qAddPostRoutine(releaseFixture);
    }
    Fixture& f = *s_fixture;
    if (made == runs)
        return f;
    f.button.reset();
    delete JyxApplication::getSyncManager();
    f.store = JyxReference<QjStore>();
    QDir::setCurrent(folder().path());
    writeStore(runs);
    // The store holds its file exclusively: the baseline counts in a copy.
    QFile::remove(countFile());
    QFile::copy(folder().filePath(QjStore::getStoreName(QString())), countFile());
    f.store = QjStore::getStore(QString(), QString(), nullptr);
    JyxApplication::createSyncManager(f.store);
    QuorvaneSyncManager* manager = JyxApplication::getSyncManager();
    // The service's test fails at once here (no service): then one request that went through.
    QElapsedTimer wait;
    wait.start();
    while (manager->getConnectionState() == QuorvaneSyncManager::CONNECTION_UNKNOWN && wait.elapsed() < 5000)
        QCoreApplication::processEvents();
    emit Quorvane::Auth::instance().authNetworkRequestFinished(0);
    JyxApplication::setLoginState(JyxApplication::AUTHENTICATED);
    emit f.store->syncingComplete(SYNC_RESULT_OBJECT_ERRORS, {});
    f.button = std::make_unique<StoreSyncButton>();
    made = runs;
    return f;
}

void SyncButtonRefresh(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        f.button->updateUsingCurrentState();
        benchmark::DoNotOptimize(f.button->toolTip());
    }
    state.counters["unsyncable"] = JyxApplication::getSyncManager()->getUnsyncableSessionCount();
    state.SetLabel(f.button->text().left(24).toStdString());
}

// The same refresh right after a change of the store, which has the sessions counted again.
void SyncButtonRefreshAfterChange(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        emit f.store->storeChanged();
        f.button->updateUsingCurrentState();
        benchmark::DoNotOptimize(f.button->toolTip());
    }
}

void SqlCount(benchmark::State& state)
{
    fixture(int(state.range(0)));
    QString const connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(countFile());
        db.open();
        QSqlQuery count(db);
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM runProperties WHERE key = ? AND property = ?"));
        count.bindValue(0, int(WithProperties::DIRTY_FLAG));
        count.bindValue(1, int(WithDirtyFlag::UNSYNCABLE));
        int found = 0;
        for (auto _ : state) {
            count.exec();
            count.next();
            found = count.value(0).toInt();
            benchmark::DoNotOptimize(found);
        }
        state.counters["unsyncable"] = found;
        count.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

BENCHMARK(SqlCount)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncButtonRefresh)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncButtonRefreshAfterChange)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(noMessages);
    installLoggerChannelTables();
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickBenchCloudUi"));
}

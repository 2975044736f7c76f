// A headless client of the cloud for the two-client tests: one process per run, on a data folder
// of its own that later runs reuse, so two of them play two computers of one user.
//
//   pellwick_sync_driver <data folder> <service root> <user id> <handle> <refresh token> <step>...
//
// Steps, in order:
//   sync                      one sync cycle; prints "sync <result> <reasons, comma-separated>"
//   remove:<cloud id>         soft-removes the run with that cloud id
//   edit-in-cycle:<cloud id>:<name>
//                             renames that run during the next cycle, once its client state is
//                             on its way to the service
//   dump:<file>               writes the store's runs (removed ones included) as JSON
// Exits 0 when every step could be carried out, 2 on a usage error, 3 when a step failed.

#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Run.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(std::function<bool()> const& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!condition())
        loop.exec();
    return condition();
}

JyxReference<Run> runWithCloudId(QjStore& store, QString const& id)
{
    for (JyxReference<Run> const& run : store.getRunsWithRemoved()) {
        if (QjStore::getQjId(run.data()) == id)
            return run;
    }
    return JyxReference<Run>();
}

bool dump(QjStore& store, QString const& fileName)
{
    QJsonArray runs;
    for (JyxReference<Run> const& run : store.getRunsWithRemoved()) {
        runs.append(QJsonObject{{QStringLiteral("id"), QjStore::getQjId(run.data())},
            {QStringLiteral("name"), run->getName()}, {QStringLiteral("removed"), run->isRemoved()},
            {QStringLiteral("dirtyFlag"), int(run->getDirtyFlag())},
            {QStringLiteral("rowVersion"), QjStore::getQjRowVersion(run.data())},
            {QStringLiteral("laps"), run->getLapCount()}});
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("runs"), runs}}).toJson());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList const args = app.arguments();
    if (args.size() < 7) {
        fprintf(stderr, "usage: %s <data folder> <root> <user id> <handle> <refresh token> <step>...\n", argv[0]);
        return 2;
    }
    installLoggerChannelTables();
    if (!QDir().mkpath(args.at(1)) || !QDir::setCurrent(args.at(1)))
        return 2;

    Quorvane::Auth& client = Quorvane::Auth::instance();
    client.setConfiguration(pellwick::test::FakeQuorvaneService::configuration(args.at(2)));
    client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    client.login(args.at(5));
    if (!waitFor([&] { return !client.idToken().isEmpty(); }, 20000)) {
        fprintf(stderr, "not signed in\n");
        return 3;
    }

    QTextStream out(stdout);
    int status = 0;
    {
        JyxReference<QjStore> const store = QjStore::getStore(args.at(3), args.at(4), nullptr);
        for (QString const& step : args.mid(6)) {
            QStringList const parts = step.split(QLatin1Char(':'));
            if (parts.first() == QLatin1String("sync")) {
                bool done = false;
                SyncResult result = SYNC_RESULT_NONE;
                QSet<QjStore::SyncFailReason> reasons;
                QMetaObject::Connection const connection = QObject::connect(store.data(), &QjStore::syncingComplete,
                    [&](SyncResult r, QSet<QjStore::SyncFailReason> const& why) {
                        done = true;
                        result = r;
                        reasons = why;
                    });
                if (store->sync())
                    waitFor([&] { return done; }, 60000);
                QObject::disconnect(connection);
                QList<int> sorted;
                for (QjStore::SyncFailReason reason : reasons)
                    sorted.append(int(reason));
                std::sort(sorted.begin(), sorted.end());
                QStringList texts;
                for (int reason : sorted)
                    texts.append(QString::number(reason));
                out << "sync " << int(result) << ' ' << texts.join(QLatin1Char(',')) << '\n';
                out.flush();
                if (!done)
                    status = 3;
            } else if (parts.first() == QLatin1String("remove") && parts.size() == 2) {
                JyxReference<Run> const run = runWithCloudId(*store, parts.at(1));
                if (run)
                    run->remove();
                else
                    status = 3;
            } else if (parts.first() == QLatin1String("edit-in-cycle") && parts.size() == 3) {
                JyxReference<Run> const run = runWithCloudId(*store, parts.at(1));
                if (!run) {
                    status = 3;
                    continue;
                }
                QString const name = parts.at(2);
                auto const connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(store.data(), &QjStore::syncStateChanged, [run, name, connection](QjStore::SyncState state) {
                    if (state == QjStore::SYNC_STATE_TALKING_TO_SERVER) {
                        run->setName(name);
                        QObject::disconnect(*connection);
                    }
                });
            } else if (parts.first() == QLatin1String("dump") && parts.size() == 2) {
                if (!dump(*store, parts.at(1)))
                    status = 3;
            } else {
                fprintf(stderr, "unknown step %s\n", qPrintable(step));
                return 2;
            }
        }
        store->close();
    }
    client.logout();
    return status;
}

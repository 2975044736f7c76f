// A headless client of the cloud for the two-client tests: a process on a data folder of its
// own that later runs reuse, so two of them play two computers of one user.
//
//   pellwick_sync_driver <data folder> <service root> <user id> <handle> <refresh token> <step>...
//
// Steps, in order (each report line is printed and also goes into the next dump):
//   sync                      one sync cycle; reports "sync <result> <reasons, comma-separated>"
//   import:<logger file>      imports the file as the import window does: the import driver
//                             parses it, each run is copied into the store with the user as
//                             owner and a cloud id, and the source files are kept under
//                             "ImportedFiles/<checksum>"; reports "imported <cloud id>" per run
//   rename:<cloud id>:<name>  renames that run
//   add-missed-split:<cloud id>:<lap>:<ms>
//                             the split-time table's "add missed split": a split <ms> into the
//                             lap (index) closes it there, later laps move up
//   fetch-sources:<cloud id>  fetches the run's original data files from the service, as the
//                             run's properties window does on request
//   remove:<cloud id>         soft-removes the run with that cloud id
//   edit-in-cycle:<cloud id>:<name>
//                             renames that run during the next cycle, once its client state is
//                             on its way to the service
//   dump:<file>               writes the store's runs (removed ones included) as JSON: cloud
//                             id, name, flags, row version, unsyncable reason, laps, source-file checksum and every sample of
//                             every channel ("<time> <bits of the value in hex>"); with the
//                             report lines since the last dump; the file appears whole
//   wait:<file>               waits until the file exists, then carries out the steps it
//                             lists (one a line): one process can serve a test's steps batch
//                             by batch; an empty file ends the list
// Exits 0 when every step could be carried out, 2 on a usage error, 3 when a step failed.

#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/OriginalDatafilesDownload.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/values/Data.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The samples of the run's channels by channel type, each "<time> <bits of the value in hex>".
QJsonObject channelSamples(JyxReference<Run> const& run)
{
    QJsonObject channels;
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        JyxReference<Data> const data = run->getData(channel, false);
        if (!data)
            continue;
        QJsonArray samples;
        for (Measurement const& sample : data->getRawValues()) {
            quint64 bits;
            std::memcpy(&bits, &sample.value, sizeof bits);
            samples.append(QStringLiteral("%1 %2").arg(sample.time).arg(bits, 16, 16, QLatin1Char('0')));
        }
        channels.insert(QString::number(int(channel->getType())), samples);
    }
    return channels;
}

QJsonArray lapList(JyxReference<Run> const& run)
{
    QJsonArray laps;
    for (JyxReference<Lap> const& lap : run->getLaps()) {
        laps.append(QJsonObject{{QStringLiteral("ns"), QString::number(lap->getLapTime())},
            {QStringLiteral("hidden"), lap->isHidden()}, {QStringLiteral("type"), int(lap->getLapType())}});
    }
    return laps;
}

bool dump(QjStore& store, QStringList const& reports, QString const& fileName)
{
    QJsonArray runs;
    for (JyxReference<Run> const& run : store.getRunsWithRemoved()) {
        runs.append(QJsonObject{{QStringLiteral("id"), QjStore::getQjId(run.data())},
            {QStringLiteral("name"), run->getName()}, {QStringLiteral("removed"), run->isRemoved()},
            {QStringLiteral("dirtyFlag"), int(run->getDirtyFlag())},
            {QStringLiteral("rowVersion"), QjStore::getQjRowVersion(run.data())},
            {QStringLiteral("unsyncableReason"), run->getUnsyncableReason()},
            {QStringLiteral("laps"), run->getLapCount()}, {QStringLiteral("lapList"), lapList(run)},
            {QStringLiteral("checksum"), run->getSourceFileChecksum()},
            {QStringLiteral("runTimeNs"), QString::number(run->getRunTime())},
            {QStringLiteral("startMs"), QString::number(run->getStartTime().toMSecsSinceEpoch())},
            {QStringLiteral("channels"), channelSamples(run)}});
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("runs"), runs}, {QStringLiteral("reports"), QJsonArray::fromStringList(reports)}}).toJson());
    return file.commit();
}

// The import window's way with one logger file, without the window: parse, copy every run into
// the store as the user's, keep the source files under their checksum. The cloud ids of the
// imported runs; an empty list when nothing was imported.
QStringList importFile(JyxReference<QjStore> const& store, QString const& fileName, QString const& userId)
{
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> scratch;
    try {
        scratch = ImportDriver().parseFile(fileName, sourceFiles, warnings, unmapped, store, nullptr, nullptr);
    } catch (Exception const& e) {
        fprintf(stderr, "import failed: %s\n", qPrintable(e.getMessage()));
        return {};
    }
    if (!scratch)
        return {};
    QStringList ids;
    RunList const runs = scratch->getRuns();
    for (JyxReference<Run> const& run : runs) {
        JyxReference<Run> const imported = store->importRun(run, JyxReference<TrackLayout>(), JyxReference<Vehicle>(), JyxReference<Driver>());
        QjStore::setQjOwnerId(imported.data(), userId);
        ids.append(QjStore::getOrGenerateQjId(imported.data()));
    }
    // Beside the store, in the data folder (the current folder), as the import window keeps them.
    QString const checksum = runs.isEmpty() ? QString() : runs.first()->getSourceFileChecksum();
    if (isValidSourceFileChecksum(checksum)) {
        QString const folder = QDir::current().absoluteFilePath(QStringLiteral("ImportedFiles/") + checksum);
        if (QDir().mkpath(folder)) {
            for (QString const& file : sourceFiles)
                QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName()));
        }
    }
    scratch->close();
    return ids;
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
    QStringList reports;
    auto report = [&](QString const& line) {
        reports.append(line);
        out << line << '\n';
        out.flush();
    };
    int status = 0;
    {
        JyxReference<QjStore> const store = QjStore::getStore(args.at(3), args.at(4), nullptr);
        QStringList steps = args.mid(6);
        while (!steps.isEmpty()) {
            QString const step = steps.takeFirst();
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
                report(QStringLiteral("sync %1 %2").arg(int(result)).arg(texts.join(QLatin1Char(','))).trimmed());
                if (!done)
                    status = 3;
            } else if (parts.first() == QLatin1String("import") && parts.size() == 2) {
                QStringList const ids = importFile(store, parts.at(1), args.at(3));
                for (QString const& id : ids)
                    report(QStringLiteral("imported ") + id);
                if (ids.isEmpty())
                    status = 3;
            } else if (parts.first() == QLatin1String("rename") && parts.size() == 3) {
                JyxReference<Run> const run = runWithCloudId(*store, parts.at(1));
                if (run)
                    run->setName(parts.at(2));
                else
                    status = 3;
            } else if (parts.first() == QLatin1String("add-missed-split") && parts.size() == 4) {
                JyxReference<Run> const run = runWithCloudId(*store, parts.at(1));
                JyxReference<Lap> const lap = run ? run->getLapAt(parts.at(2).toInt()) : JyxReference<Lap>();
                if (lap)
                    lap->addMissedSplit(0, parts.at(3).toLongLong() * TD_ONE_MSECOND);
                else
                    status = 3;
            } else if (parts.first() == QLatin1String("fetch-sources") && parts.size() == 2) {
                JyxReference<Run> const run = runWithCloudId(*store, parts.at(1));
                OriginalDatafilesDownload* const download = run ? store->downloadOriginalDatafiles(run) : nullptr;
                if (!download) {
                    status = 3;
                    continue;
                }
                bool done = !download->errorText.isEmpty();
                QObject::connect(download, &OriginalDatafilesDownload::downloadComplete, [&done] { done = true; });
                if (!waitFor([&] { return done; }, 60000) || !download->errorText.isEmpty()) {
                    fprintf(stderr, "fetching the source files failed: %s\n", qPrintable(download->errorText));
                    status = 3;
                }
                delete download;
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
                if (!dump(*store, reports, parts.at(1)))
                    status = 3;
                reports.clear();
            } else if (parts.first() == QLatin1String("wait") && parts.size() == 2) {
                QFile next(parts.at(1));
                if (!waitFor([&] { return next.exists(); }, 600000) || !next.open(QIODevice::ReadOnly)) {
                    status = 3;
                    break;
                }
                QStringList const more = QString::fromUtf8(next.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                steps = more + steps;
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

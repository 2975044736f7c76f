// Two computers of one user against one fake cloud: each is a process of the headless driver
// (the cloud client is a singleton) on a data folder of its own. The fake keeps the user's
// sessions (those seeded here and those the clients upload; a deleted one stays as a tombstone,
// whose later updates it refuses) and answers a client state by row version:
//   - a session the client does not describe: "add";
//   - one the client describes and the service does not hold: "post" (the client uploads it);
//   - one the client describes as deleted: the service deletes it too (no answer);
//   - one deleted at the service: "delete";
//   - another row version than the service's: "update" (the service's record wins);
//   - the same row version, changed locally: "patch" (the client is asked to upload it).
// An "add" or "update" of a session comes with the same diff of each of its entity files.

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "FakeQuorvaneService.h"
#include "LoopbackHttpsServer.h"
#include "TestSupport.h"
#include "support_DrkImage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using pellwick::test::FakeQuorvaneService;
using pellwick::test::LoopbackHttpsServer;

class SessionService
{
public:
    explicit SessionService(FakeQuorvaneService& cloud)
        : m_cloud(cloud)
    {
        cloud.handleApi("POST", QStringLiteral("synchro"), [this](LoopbackHttpsServer::Request const& request) {
            return LoopbackHttpsServer::Response(200, answer(QJsonDocument::fromJson(request.body).object()));
        });
    }

    QString add(QString const& name, int laps)
    {
        Quorvane::Session record;
        record.id = Quorvane::generateObjectId();
        record.name = name;
        for (int i = 0; i < laps; ++i) {
            Quorvane::Lap lap;
            lap.durationNs = qint64(70 + i) * 1000000000;
            lap.duration = (70 + i) * 1000.0;
            lap.order = i;
            record.laps.append(lap);
        }
        record.rowVersion = nextRowVersion();
        m_sessions.insert(record.id, Quorvane::createJsonSession(record, false));
        m_cloud.holdRecord(QStringLiteral("session"), m_sessions.value(record.id));
        return record.id;
    }

    void rename(QString const& id, QString const& name)
    {
        QJsonObject& record = m_sessions[id];
        record.insert(QStringLiteral("name"), name);
        record.insert(QStringLiteral("rowVersion"), nextRowVersion());
        m_cloud.holdRecord(QStringLiteral("session"), record);
    }

    // Deleted at the service: its tombstone is all that is left.
    bool isDeleted(QString const& id) const
    {
        return m_cloud.records(QStringLiteral("session")).value(id).value(QStringLiteral("deleted")).toBool();
    }

private:
    QString nextRowVersion() { return QString::fromLatin1(QByteArray::number(++m_versions).toBase64()); }

    static QString rowVersion(QJsonObject const& record) { return record.value(QStringLiteral("rowVersion")).toString(); }

    // The sessions the clients uploaded (the fake keeps them) join the served ones; an upload
    // of a served session, or its deletion, replaces its record.
    void takeUploads()
    {
        QMap<QString, QJsonObject> const uploaded = m_cloud.records(QStringLiteral("session"));
        for (auto it = uploaded.cbegin(); it != uploaded.cend(); ++it) {
            QString& taken = m_takenUploads[it.key()];
            if (taken != rowVersion(it.value())) {
                taken = rowVersion(it.value());
                m_sessions[it.key()] = it.value();
            }
        }
    }

    // The diff of a session, followed for "add" and "update" by the same diff of its files.
    void appendDiffs(QJsonArray& diffs, QString const& op, QString const& id) const
    {
        QJsonObject diff{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("session")}, {QStringLiteral("id"), id}};
        bool const withEntity = op == QLatin1String("add") || op == QLatin1String("update");
        if (withEntity)
            diff.insert(QStringLiteral("entity"), m_sessions.value(id));
        diffs.append(diff);
        if (!withEntity)
            return;
        for (QJsonObject const& file : m_cloud.entityFiles()) {
            if (file.value(QStringLiteral("entityId")).toString() == id) {
                diffs.append(QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("entityFile")},
                    {QStringLiteral("id"), file.value(QStringLiteral("id"))}, {QStringLiteral("entity"), file}});
            }
        }
    }

    QByteArray answer(QJsonObject const& state)
    {
        takeUploads();
        QJsonArray diffs;
        QSet<QString> described;
        for (QJsonValue const& value : state.value(QStringLiteral("session")).toArray()) {
            QJsonObject const object = value.toObject();
            QString const id = object.value(QStringLiteral("id")).toString();
            described.insert(id);
            auto served = m_sessions.find(id);
            QString const clientState = object.value(QStringLiteral("state")).toString();
            if (served == m_sessions.end()) {
                if (clientState != QLatin1String("deleted"))
                    appendDiffs(diffs, QStringLiteral("post"), id);
            } else if (isDeleted(id)) {
                if (clientState != QLatin1String("deleted"))
                    appendDiffs(diffs, QStringLiteral("delete"), id);
            } else if (clientState == QLatin1String("deleted")) {
                m_cloud.deleteRecord(QStringLiteral("session"), id);
            } else if (object.value(QStringLiteral("rowVersion")).toString() != rowVersion(*served)) {
                appendDiffs(diffs, QStringLiteral("update"), id);
            } else if (clientState == QLatin1String("modified")) {
                appendDiffs(diffs, QStringLiteral("patch"), id);
            }
        }
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
            if (!isDeleted(it.key()) && !described.contains(it.key()))
                appendDiffs(diffs, QStringLiteral("add"), it.key());
        }
        return QJsonDocument(diffs).toJson(QJsonDocument::Compact);
    }

    FakeQuorvaneService& m_cloud;
    QMap<QString, QJsonObject> m_sessions; // with their "rowVersion"
    QHash<QString, QString> m_takenUploads; // row version of the last upload taken, by id
    int m_versions = 0;
};

class TwoClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_cloud.acceptRefreshToken(QStringLiteral("refresh-token-of-the-user"));
    }

    void TearDown() override
    {
        // A driver left running by a failed test.
        for (auto& driver : m_drivers) {
            driver.second.process->kill();
            driver.second.process->waitForFinished();
        }
    }

    struct Outcome
    {
        QStringList syncs; // "sync <result> <reasons>" lines
        QStringList imported; // cloud ids of the imported runs
        QMap<QString, QJsonObject> runs; // by cloud id
    };

    // Carries out the steps on one computer ("A" or "B"), then dumps its store: by the computer's
    // running driver when it has one, else by a new one, which then waits for further steps
    // (more steps()) or its end (finish()).
    Outcome steps(QString const& computer, QStringList const& list) { return outcomeOf(begin(computer, list)); }

    // The steps under way on one computer: where its dump will appear.
    struct Pending
    {
        QString computer;
        QString dumpFile;
    };

    // Starts the steps on the computer as steps() does, without waiting for them.
    Pending begin(QString const& computer, QStringList const& list)
    {
        int const batch = ++m_batches;
        QString const dumpFile = m_folder.filePath(QStringLiteral("%1-dump-%2.json").arg(computer).arg(batch));
        QString const nextFile = m_folder.filePath(QStringLiteral("%1-steps-%2").arg(computer).arg(batch));
        QStringList const all = list + QStringList{QStringLiteral("dump:") + dumpFile, QStringLiteral("wait:") + nextFile};
        auto running = m_drivers.find(computer);
        if (running == m_drivers.end()) {
            Driver driver{std::make_unique<QProcess>(), nextFile};
            driver.process->setProcessChannelMode(QProcess::SeparateChannels);
            driver.process->start(QStringLiteral(PELLWICK_SYNC_DRIVER),
                QStringList{m_folder.filePath(computer), m_cloud.root(), QStringLiteral("user-1"),
                    QStringLiteral("driver1"), QStringLiteral("refresh-token-of-the-user")}
                    + all);
            running = m_drivers.emplace(computer, std::move(driver)).first;
        } else {
            writeSteps(running->second.nextFile, all);
            running->second.nextFile = nextFile;
        }
        return Pending{computer, dumpFile};
    }

    // Waits for the steps begun on a computer and reads its dump.
    Outcome outcomeOf(Pending const& pending)
    {
        Outcome outcome;
        QString const& computer = pending.computer;
        QString const& dumpFile = pending.dumpFile;
        auto const running = m_drivers.find(computer);
        if (running == m_drivers.end()) {
            ADD_FAILURE() << computer.toStdString() << " has no driver";
            return outcome;
        }
        QProcess& process = *running->second.process;
        // The fake answers from this process's event loop: keep it turning while the driver works.
        bool const done = QTest::qWaitFor([&] { return QFile::exists(dumpFile) || process.state() == QProcess::NotRunning; }, 120000);
        QFile dump(dumpFile);
        if (!done || !dump.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << computer.toStdString() << " did not carry out its steps: "
                          << process.readAllStandardError().toStdString();
            return outcome;
        }
        QJsonObject const dumped = QJsonDocument::fromJson(dump.readAll()).object();
        for (QJsonValue const& value : dumped.value(QStringLiteral("reports")).toArray()) {
            QString const line = value.toString();
            if (line.startsWith(QLatin1String("sync ")))
                outcome.syncs.append(line);
            else if (line.startsWith(QLatin1String("imported ")))
                outcome.imported.append(line.mid(9));
        }
        for (QJsonValue const& value : dumped.value(QStringLiteral("runs")).toArray())
            outcome.runs.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
        return outcome;
    }

    // Ends the computer's driver, which must have carried out every step.
    void finish(QString const& computer)
    {
        auto const running = m_drivers.find(computer);
        ASSERT_NE(running, m_drivers.end());
        std::unique_ptr<QProcess> const process = std::move(running->second.process);
        QString const nextFile = running->second.nextFile;
        m_drivers.erase(running);
        writeSteps(nextFile, {});
        if (!QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, 120000)) {
            process->kill();
            process->waitForFinished();
            ADD_FAILURE() << computer.toStdString() << " did not finish";
            return;
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << computer.toStdString() << ": " << process->readAllStandardError().toStdString();
    }

    // A driver of its own for the steps.
    Outcome run(QString const& computer, QStringList const& list)
    {
        Outcome const outcome = steps(computer, list);
        finish(computer);
        return outcome;
    }

    static void writeSteps(QString const& fileName, QStringList const& steps)
    {
        QSaveFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(steps.join(QLatin1Char('\n')).toUtf8());
        ASSERT_TRUE(file.commit());
    }

    static QString name(Outcome const& outcome, QString const& id)
    {
        return outcome.runs.value(id).value(QStringLiteral("name")).toString();
    }
    static bool removed(Outcome const& outcome, QString const& id)
    {
        return outcome.runs.value(id).value(QStringLiteral("removed")).toBool();
    }

    // The files of a computer's folder of imported source files, by name.
    QMap<QString, QByteArray> importedFiles(QString const& computer, QString const& checksum) const
    {
        QMap<QString, QByteArray> files;
        QDir const folder(m_folder.filePath(computer + QStringLiteral("/ImportedFiles/") + checksum));
        for (QString const& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.insert(name, file.readAll());
        }
        return files;
    }

    struct Driver
    {
        std::unique_ptr<QProcess> process;
        QString nextFile; // where it waits for its next steps
    };

    QTemporaryDir m_folder;
    FakeQuorvaneService m_cloud;
    std::map<QString, Driver> m_drivers;
    int m_batches = 0;
};

namespace drk = pellwick::test::drk;

// A logger's recording of 7.5 s: three channels sampled every 10 ms and three laps, with its
// GPS companion (which holds no fix), as "<name>.drk" and "<name>.gpk".
QMap<QString, QByteArray> loggerFiles()
{
    drk::Session session;
    session.name = "Heat 2";
    drk::Channel rpm, throttle, lambda;
    rpm.name = "RPM";
    throttle.name = "Throttle";
    lambda.name = "Lambda";
    for (int i = 0; i < 750; ++i) {
        rpm.samples.append(qint16(3000 + i * 37 % 5000));
        throttle.samples.append(qint16(i * 7 % 101));
        lambda.samples.append(qint16(90 + i % 20));
    }
    session.channels = {rpm, throttle, lambda};
    session.laps = {{2000, 1, 0}, {3000, 2, 0}, {2500, 3, 0}};
    return {{QStringLiteral("Heat.drk"), drk::drkImage(session)},
        {QStringLiteral("Heat.gpk"), drk::gpkImage(drk::Reference{50.3356, 6.9475, 600.0}, {}, 0)}};
}

QStringList lapDurationsMs(QJsonArray const& laps)
{
    QStringList durations;
    for (QJsonValue const& lap : laps)
        durations.append(QString::number(lap.toObject().value(QStringLiteral("duration")).toDouble(), 'f', 6));
    return durations;
}

QStringList lapDurationsMs(QJsonObject const& run)
{
    QStringList durations;
    for (QJsonValue const& lap : run.value(QStringLiteral("lapList")).toArray())
        durations.append(QString::number(lap.toObject().value(QStringLiteral("ns")).toString().toLongLong() / 1e6, 'f', 6));
    return durations;
}

TEST_F(TwoClientsTest, DeletionsRenamesAndAnEditDuringACycle)
{
    SessionService service(m_cloud);
    QString const heat = service.add(QStringLiteral("Heat 1"), 3);
    QString const final = service.add(QStringLiteral("Final"), 5);
    QString const sync = QStringLiteral("sync");

    // Both computers get the seeded sessions, clean; a second cycle changes nothing.
    for (QString const& computer : {QStringLiteral("A"), QStringLiteral("B")}) {
        Outcome const first = run(computer, {sync, sync});
        EXPECT_EQ(first.syncs, (QStringList{QStringLiteral("sync 1"), QStringLiteral("sync 1")}));
        ASSERT_EQ(first.runs.size(), 2) << computer.toStdString();
        EXPECT_EQ(name(first, heat), QStringLiteral("Heat 1"));
        EXPECT_EQ(first.runs.value(final).value(QStringLiteral("laps")).toInt(), 5);
        for (QJsonObject const& run : first.runs)
            EXPECT_EQ(run.value(QStringLiteral("dirtyFlag")).toInt(), 2) << computer.toStdString();
    }

    // A deletes a seeded session: the service takes the deletion, and B loses the session.
    Outcome const aDeletes = run(QStringLiteral("A"), {QStringLiteral("remove:") + heat, sync});
    EXPECT_EQ(aDeletes.syncs, QStringList{QStringLiteral("sync 1")});
    EXPECT_TRUE(removed(aDeletes, heat));
    EXPECT_TRUE(service.isDeleted(heat));
    Outcome const bLoses = run(QStringLiteral("B"), {sync});
    EXPECT_EQ(bLoses.syncs, QStringList{QStringLiteral("sync 1")});
    EXPECT_TRUE(removed(bLoses, heat));
    EXPECT_FALSE(removed(bLoses, final));

    // A rename at the service reaches both.
    service.rename(final, QStringLiteral("Grand final"));
    for (QString const& computer : {QStringLiteral("A"), QStringLiteral("B")}) {
        Outcome const renamed = run(computer, {sync});
        EXPECT_EQ(renamed.syncs, QStringList{QStringLiteral("sync 1")}) << computer.toStdString();
        EXPECT_EQ(name(renamed, final), QStringLiteral("Grand final")) << computer.toStdString();
        EXPECT_EQ(renamed.runs.value(final).value(QStringLiteral("dirtyFlag")).toInt(), 2);
        EXPECT_EQ(renamed.runs.value(final).value(QStringLiteral("laps")).toInt(), 5);
    }

    // B renames the session while its cycle runs, as the service renames it too: B's edit
    // survives, as a change still to be sent (reason 5, result 4).
    service.rename(final, QStringLiteral("Final (official)"));
    Outcome const bEdits = run(QStringLiteral("B"), {QStringLiteral("edit-in-cycle:%1:B's name").arg(final), sync});
    EXPECT_EQ(bEdits.syncs, QStringList{QStringLiteral("sync 4 5")});
    EXPECT_EQ(name(bEdits, final), QStringLiteral("B's name"));
    EXPECT_EQ(bEdits.runs.value(final).value(QStringLiteral("dirtyFlag")).toInt(), 0);
    // A, which changed nothing, takes the service's name.
    EXPECT_EQ(name(run(QStringLiteral("A"), {sync}), final), QStringLiteral("Final (official)"));
}

// Both computers change one session: B renames it, and B's update reaches the service after A's
// rename, or A's deletion, went through. The service refuses it (412), B's user is told to sync
// again, and after B's next cycle both hold the service's session, or neither holds it.
TEST_F(TwoClientsTest, TheSecondOfTwoChangesToOneSessionIsRefusedAndThenTakesTheFirst)
{
    SessionService service(m_cloud);
    QString const sync = QStringLiteral("sync");
    struct Case
    {
        char const* name;
        QString change; // A's step, %1 the session
        bool deleted;
    };
    for (Case const& c : {Case{"A renames", QStringLiteral("rename:%1:A's name"), false},
             Case{"A deletes", QStringLiteral("remove:%1"), true}}) {
        SCOPED_TRACE(c.name);
        QString const heat = service.add(QStringLiteral("Heat 1"), 3);
        for (QString const& computer : {QStringLiteral("A"), QStringLiteral("B")})
            EXPECT_EQ(steps(computer, {sync}).syncs, QStringList{QStringLiteral("sync 1")}) << computer.toStdString();

        // B's update waits at the service while A changes the session and syncs.
        m_cloud.holdNextUpdate = true;
        Pending const bChanges = begin(QStringLiteral("B"), {QStringLiteral("rename:%1:B's name").arg(heat), sync});
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_cloud.heldUpdates() == 1; }, 120000));
        Outcome const aChanges = steps(QStringLiteral("A"), {c.change.arg(heat), sync});
        EXPECT_EQ(aChanges.syncs, QStringList{QStringLiteral("sync 1")});
        EXPECT_EQ(removed(aChanges, heat), c.deleted);
        EXPECT_EQ(service.isDeleted(heat), c.deleted);

        m_cloud.releaseUpdate();
        Outcome const refused = outcomeOf(bChanges);
        EXPECT_EQ(refused.syncs, QStringList{QStringLiteral("sync 4 12")});
        QJsonObject const kept = refused.runs.value(heat);
        EXPECT_EQ(kept.value(QStringLiteral("name")).toString(), QStringLiteral("B's name"));
        EXPECT_EQ(kept.value(QStringLiteral("dirtyFlag")).toInt(), 3);
        EXPECT_EQ(kept.value(QStringLiteral("unsyncableReason")).toString(), QStringLiteral("Changed while syncing. Please sync again."));
        EXPECT_EQ(kept.value(QStringLiteral("rowVersion")).toString(), QString());
        EXPECT_EQ(m_cloud.records(QStringLiteral("session")).value(heat).value(QStringLiteral("name")).toString(),
            c.deleted ? QStringLiteral("Heat 1") : QStringLiteral("A's name"));

        // B's next cycle takes the service's session; both hold the same.
        Outcome const b = steps(QStringLiteral("B"), {sync});
        Outcome const a = steps(QStringLiteral("A"), {sync});
        EXPECT_EQ(b.syncs, QStringList{QStringLiteral("sync 1")});
        EXPECT_EQ(a.syncs, QStringList{QStringLiteral("sync 1")});
        EXPECT_EQ(service.isDeleted(heat), c.deleted);
        for (Outcome const* outcome : {&a, &b}) {
            QJsonObject const session = outcome->runs.value(heat);
            EXPECT_EQ(session.value(QStringLiteral("removed")).toBool(), c.deleted);
            if (c.deleted)
                continue;
            EXPECT_EQ(session.value(QStringLiteral("name")).toString(), QStringLiteral("A's name"));
            EXPECT_EQ(session.value(QStringLiteral("dirtyFlag")).toInt(), 2);
            EXPECT_EQ(session.value(QStringLiteral("laps")).toInt(), 3);
        }
    }
    finish(QStringLiteral("A"));
    finish(QStringLiteral("B"));
}

TEST_F(TwoClientsTest, AnImportedRunReachesTheOtherComputerWithItsEdits)
{
    SessionService service(m_cloud);
    QString const sync = QStringLiteral("sync");
    QDir const logger(m_folder.filePath(QStringLiteral("logger")));
    ASSERT_TRUE(logger.mkpath(QStringLiteral(".")));
    QMap<QString, QByteArray> const sources = loggerFiles();
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        QFile file(logger.filePath(it.key()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }

    // A imports the recording and syncs; a second cycle finds nothing to do.
    Outcome const imported = steps(QStringLiteral("A"),
        {QStringLiteral("import:") + logger.filePath(QStringLiteral("Heat.drk")), sync, sync});
    EXPECT_EQ(imported.syncs, (QStringList{QStringLiteral("sync 1"), QStringLiteral("sync 1")}));
    ASSERT_EQ(imported.imported.size(), 1);
    QString const id = imported.imported.first();
    QJsonObject const a = imported.runs.value(id);
    EXPECT_EQ(a.value(QStringLiteral("dirtyFlag")).toInt(), 2);
    ASSERT_EQ(a.value(QStringLiteral("laps")).toInt(), 3);
    QJsonObject const channels = a.value(QStringLiteral("channels")).toObject();
    ASSERT_EQ(channels.size(), 3);
    for (QJsonValue const& samples : channels)
        EXPECT_EQ(samples.toArray().size(), 750);
    // The checksum of the logger's files, which name the folder of the kept copies.
    QString const checksum = a.value(QStringLiteral("checksum")).toString();
    EXPECT_EQ(checksum, QString::fromLatin1(QCryptographicHash::hash(sources.value(QStringLiteral("Heat.drk"))
            + sources.value(QStringLiteral("Heat.gpk")), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(importedFiles(QStringLiteral("A"), checksum), sources);

    // The service holds the session's record, one blob per channel and one archive.
    QJsonObject const record = m_cloud.records(QStringLiteral("session")).value(id);
    EXPECT_EQ(record.value(QStringLiteral("ownerId")).toString(), QStringLiteral("user-1"));
    EXPECT_EQ(record.value(QStringLiteral("name")).toString(), a.value(QStringLiteral("name")).toString());
    qint64 const runTimeNs = a.value(QStringLiteral("runTimeNs")).toString().toLongLong();
    EXPECT_GT(runTimeNs, 7 * qint64(1000000000));
    EXPECT_EQ(record.value(QStringLiteral("duration")).toDouble(), double(runTimeNs) / 1e6);
    QDateTime const start = QDateTime::fromString(record.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    QDateTime const end = QDateTime::fromString(record.value(QStringLiteral("finish")).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(start.toMSecsSinceEpoch(), a.value(QStringLiteral("startMs")).toString().toLongLong());
    // The session ends with its last lap as the logger timed it: 7.5 s, one sample step (10 ms at
    // 100 Hz) past the last of its 750 samples.
    EXPECT_EQ(start.msecsTo(end), 7500);
    EXPECT_EQ(lapDurationsMs(record.value(QStringLiteral("laps")).toArray()), lapDurationsMs(a));
    // No speed channel: no speeds, no distance.
    for (char const* key : {"topSpeed", "lowSpeed", "avgSpeed", "distance"})
        EXPECT_EQ(record.value(QLatin1String(key)).toDouble(-1), 0.0) << key;
    QSet<int> channelTypes;
    int archives = 0;
    for (QJsonObject const& file : m_cloud.entityFiles()) {
        ASSERT_EQ(file.value(QStringLiteral("entityId")).toString(), id);
        EXPECT_FALSE(m_cloud.blob(file.value(QStringLiteral("storageFilePath")).toString()).isEmpty());
        if (file.value(QStringLiteral("typeCategoryId")).toInt() == 3000) {
            ++archives;
            // The archive and the session name the same importer.
            EXPECT_EQ(file.value(QStringLiteral("typeSubCategoryId")).toInt(), record.value(QStringLiteral("source")).toInt());
        } else {
            channelTypes.insert(file.value(QStringLiteral("typeSubCategoryId")).toInt());
        }
    }
    EXPECT_EQ(channelTypes.size(), 3);
    EXPECT_EQ(archives, 1);
    EXPECT_EQ(m_cloud.entityFiles().size(), 4);

    // B, a fresh data folder of the same user, gets the run with its laps and every sample bit
    // for bit; the logger's files, which a sync leaves on the service, come on request, under
    // the same checksum. B's later steps run in a new process, which reads the run back from
    // its store file.
    auto expectSameRun = [&](Outcome const& b, QJsonObject const& expected) {
        QJsonObject const run = b.runs.value(id);
        EXPECT_EQ(run.value(QStringLiteral("name")), expected.value(QStringLiteral("name")));
        EXPECT_EQ(run.value(QStringLiteral("lapList")), expected.value(QStringLiteral("lapList")));
        EXPECT_TRUE(run.value(QStringLiteral("channels")) == expected.value(QStringLiteral("channels")));
        EXPECT_EQ(run.value(QStringLiteral("checksum")).toString(), checksum);
        EXPECT_EQ(run.value(QStringLiteral("dirtyFlag")).toInt(), 2);
        EXPECT_EQ(importedFiles(QStringLiteral("B"), checksum), sources);
    };
    Outcome const received = run(QStringLiteral("B"), {sync, QStringLiteral("fetch-sources:") + id, sync});
    EXPECT_EQ(received.syncs, (QStringList{QStringLiteral("sync 1"), QStringLiteral("sync 1")}));
    ASSERT_EQ(received.runs.size(), 1);
    expectSameRun(received, a);
    // Receiving the run and its files is no edit of it: B sends nothing back.
    EXPECT_TRUE(m_cloud.apiRequests("PUT", QStringLiteral("sessions/") + id).isEmpty());

    // A renames the run, then adds a missed split to its first lap, then deletes it; B follows.
    Outcome const renamed = steps(QStringLiteral("A"), {QStringLiteral("rename:%1:Heat 2 (wet)").arg(id), sync});
    EXPECT_EQ(renamed.syncs, QStringList{QStringLiteral("sync 1")});
    EXPECT_EQ(m_cloud.records(QStringLiteral("session")).value(id).value(QStringLiteral("name")).toString(),
        QStringLiteral("Heat 2 (wet)"));
    Outcome const bRenamed = steps(QStringLiteral("B"), {sync});
    EXPECT_EQ(bRenamed.syncs, QStringList{QStringLiteral("sync 1")});
    expectSameRun(bRenamed, renamed.runs.value(id));
    EXPECT_EQ(name(bRenamed, id), QStringLiteral("Heat 2 (wet)"));

    Outcome const split = steps(QStringLiteral("A"), {QStringLiteral("add-missed-split:%1:0:1200").arg(id), sync});
    EXPECT_EQ(split.syncs, QStringList{QStringLiteral("sync 1")});
    QStringList const lapsBefore = lapDurationsMs(a);
    QStringList const lapsAfter = lapDurationsMs(split.runs.value(id));
    EXPECT_EQ(lapsAfter.size(), 4);
    EXPECT_EQ(lapsAfter.mid(0, 2), (QStringList{QStringLiteral("1200.000000"), QStringLiteral("800.000000")}));
    EXPECT_EQ(lapsAfter.mid(2), lapsBefore.mid(1));
    EXPECT_EQ(lapDurationsMs(m_cloud.records(QStringLiteral("session")).value(id).value(QStringLiteral("laps")).toArray()), lapsAfter);
    Outcome const bSplit = steps(QStringLiteral("B"), {sync});
    EXPECT_EQ(bSplit.syncs, QStringList{QStringLiteral("sync 1")});
    expectSameRun(bSplit, split.runs.value(id));

    Outcome const removedOnA = steps(QStringLiteral("A"), {QStringLiteral("remove:") + id, sync});
    EXPECT_EQ(removedOnA.syncs, QStringList{QStringLiteral("sync 1")});
    EXPECT_TRUE(service.isDeleted(id));
    Outcome const bRemoved = steps(QStringLiteral("B"), {sync});
    EXPECT_EQ(bRemoved.syncs, QStringList{QStringLiteral("sync 1")});
    EXPECT_TRUE(removed(bRemoved, id));
    finish(QStringLiteral("A"));
    finish(QStringLiteral("B"));
}

} // namespace

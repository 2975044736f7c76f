// Two computers of one user against one fake cloud: each is a process of the headless driver
// (the cloud client is a singleton) on a data folder of its own. The fake keeps the user's
// sessions and answers a client state by row version:
//   - a session the client does not describe: "add";
//   - one the client describes as deleted: the service deletes it too (no answer);
//   - one deleted at the service: "delete";
//   - another row version than the service's: "update" (the service's record wins);
//   - the same row version, changed locally: "patch" (the client is asked to upload it).

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "FakeQuorvaneService.h"
#include "LoopbackHttpsServer.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using pellwick::test::FakeQuorvaneService;
using pellwick::test::LoopbackHttpsServer;

struct ServedSession
{
    Quorvane::Session record;
    int version = 1;
    bool deleted = false;
};

class SessionService
{
public:
    explicit SessionService(FakeQuorvaneService& cloud)
    {
        cloud.handleApi("POST", QStringLiteral("synchro"), [this](LoopbackHttpsServer::Request const& request) {
            return LoopbackHttpsServer::Response(200, answer(QJsonDocument::fromJson(request.body).object()));
        });
    }

    QString add(QString const& name, int laps)
    {
        ServedSession session;
        session.record.id = Quorvane::generateObjectId();
        session.record.name = name;
        for (int i = 0; i < laps; ++i) {
            Quorvane::Lap lap;
            lap.durationNs = qint64(70 + i) * 1000000000;
            lap.duration = (70 + i) * 1000.0;
            lap.order = i;
            session.record.laps.append(lap);
        }
        m_sessions.insert(session.record.id, session);
        return session.record.id;
    }

    void rename(QString const& id, QString const& name)
    {
        ServedSession& session = m_sessions[id];
        session.record.name = name;
        ++session.version;
    }

    bool isDeleted(QString const& id) const { return m_sessions.value(id).deleted; }

private:
    static QString rowVersion(ServedSession const& session)
    {
        return QString::fromLatin1(QByteArray::number(session.version).toBase64());
    }

    static QJsonObject diff(QString const& op, ServedSession const& session)
    {
        QJsonObject diff{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("session")},
            {QStringLiteral("id"), session.record.id}};
        if (op == QLatin1String("add") || op == QLatin1String("update")) {
            Quorvane::Session record = session.record;
            record.rowVersion = rowVersion(session);
            diff.insert(QStringLiteral("entity"), Quorvane::createJsonSession(record, false));
        }
        return diff;
    }

    QByteArray answer(QJsonObject const& state)
    {
        QJsonArray diffs;
        QSet<QString> described;
        for (QJsonValue const& value : state.value(QStringLiteral("session")).toArray()) {
            QJsonObject const object = value.toObject();
            QString const id = object.value(QStringLiteral("id")).toString();
            described.insert(id);
            auto served = m_sessions.find(id);
            if (served == m_sessions.end())
                continue; // sessions of this client's own making are not part of these tests
            QString const clientState = object.value(QStringLiteral("state")).toString();
            if (served->deleted) {
                if (clientState != QLatin1String("deleted"))
                    diffs.append(diff(QStringLiteral("delete"), *served));
            } else if (clientState == QLatin1String("deleted")) {
                served->deleted = true;
                ++served->version;
            } else if (object.value(QStringLiteral("rowVersion")).toString() != rowVersion(*served)) {
                diffs.append(diff(QStringLiteral("update"), *served));
            } else if (clientState == QLatin1String("modified")) {
                diffs.append(diff(QStringLiteral("patch"), *served));
            }
        }
        for (ServedSession const& served : qAsConst(m_sessions)) {
            if (!served.deleted && !described.contains(served.record.id))
                diffs.append(diff(QStringLiteral("add"), served));
        }
        return QJsonDocument(diffs).toJson(QJsonDocument::Compact);
    }

    QMap<QString, ServedSession> m_sessions;
};

class TwoClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_cloud.acceptRefreshToken(QStringLiteral("refresh-token-of-the-user"));
    }

    struct Outcome
    {
        int exitCode = -1;
        QStringList syncs; // "sync <result> <reasons>" lines
        QMap<QString, QJsonObject> runs; // by cloud id
    };

    // Runs the driver of one computer ("A" or "B") with the steps, then dumps its store.
    Outcome run(QString const& computer, QStringList const& steps)
    {
        Outcome outcome;
        QString const dumpFile = m_folder.filePath(computer + QStringLiteral("-dump.json"));
        QFile::remove(dumpFile);
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(PELLWICK_SYNC_DRIVER),
            QStringList{m_folder.filePath(computer), m_cloud.root(), QStringLiteral("user-1"),
                QStringLiteral("driver1"), QStringLiteral("refresh-token-of-the-user")}
                + steps + QStringList{QStringLiteral("dump:") + dumpFile});
        // The fake answers from this process's event loop: keep it turning while the driver runs.
        bool const ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << computer.toStdString() << " did not finish";
            return outcome;
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        for (QByteArray const& line : process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("sync "))
                outcome.syncs.append(QString::fromUtf8(line.trimmed()));
        }
        QByteArray const errors = process.readAllStandardError();
        EXPECT_EQ(outcome.exitCode, 0) << computer.toStdString() << ": " << errors.toStdString();
        QFile dump(dumpFile);
        if (dump.open(QIODevice::ReadOnly)) {
            for (QJsonValue const& value : QJsonDocument::fromJson(dump.readAll()).object().value(QStringLiteral("runs")).toArray())
                outcome.runs.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
        }
        return outcome;
    }

    static QString name(Outcome const& outcome, QString const& id)
    {
        return outcome.runs.value(id).value(QStringLiteral("name")).toString();
    }
    static bool removed(Outcome const& outcome, QString const& id)
    {
        return outcome.runs.value(id).value(QStringLiteral("removed")).toBool();
    }

    QTemporaryDir m_folder;
    FakeQuorvaneService m_cloud;
};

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

} // namespace

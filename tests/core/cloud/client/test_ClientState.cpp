// The client-state exchange: the request, the answer file and the dispatch of the diffs.

#include "support_ClientFixture.h"

#include "LoopTurns.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QThreadPool>
#include <QtTest/QTest>

namespace pellwick::test {
namespace {

using Quorvane::Auth;
using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

// Both ids have the form of a UUID. DiffsThatAreOnlyNoted expects a diff with the id
// "not-a-cloud-id" to be ignored as invalid, so keep these well formed when changing them.
QString const SESSION_ID = QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-92b3c4d5e6f7");
QString const LAYOUT_ID = QStringLiteral("11111111-2222-4333-8444-555555555555");

// The fixture turns the signals of Auth into short texts, so that a test can compare a whole
// exchange with one list of strings. A change of a text in SetUp() has to be made in the expected
// lists of the tests too.
class ClientState : public CloudClientTest
{
protected:
    void SetUp() override
    {
        CloudClientTest::SetUp();
        // The login comes before the connections, so nothing it emits gets into noted. If it
        // fails, the assertion leaves SetUp() and GoogleTest skips the body of the test.
        ASSERT_TRUE(logIn());
        // Every signal of the exchange, in order, with the pass of the event loop it came on.
        auto note = [this](QString const& what) { noted.append({what, turns.count}); };
        // The connected lambdas hold their own copies of note, which itself captures just the
        // fixture pointer, so they still work after SetUp() has returned.
        QObject::connect(auth.get(), &Auth::processingServerSyncStateResponse, [note] { note(QStringLiteral("processing")); });
        QObject::connect(auth.get(), &Auth::clientStateResponseHandled, [note] { note(QStringLiteral("handled")); });
        QObject::connect(auth.get(), &Auth::clientStateSendError,
            [note](JyxOAuth::Error const& e) { note(QStringLiteral("error %1 %2").arg(e.httpStatus).arg(e.networkError)); });
        // Operation and type are printed as numbers: ThreeDiffsOnThreeTurns expects add 1, delete
        // 3, patch 5, session 5 and layout 2. Renumbering either of them breaks the expected
        // strings.
        QObject::connect(auth.get(), &Auth::diffProcessed, [this, note](SyncStateProcessor::Diff const& d) {
            note(QStringLiteral("diff %1 %2").arg(d.op).arg(d.type));
        });
        // The number of laps is part of the text to show that the entity was read along with the
        // id of the diff.
        QObject::connect(auth.get(), &Auth::addSessionRequested,
            [note](Quorvane::Session const& s) { note(QStringLiteral("add session %1 laps %2").arg(s.id).arg(s.laps.size())); });
        QObject::connect(auth.get(), &Auth::updateSessionRequested,
            [note](Quorvane::Session const& s) { note(QStringLiteral("update session ") + s.name); });
        QObject::connect(auth.get(), &Auth::deleteSessionRequested, [note](QString const& id) { note(QStringLiteral("delete session ") + id); });
        QObject::connect(auth.get(), &Auth::postSessionRequested, [note](QString const& id) { note(QStringLiteral("post session ") + id); });
        QObject::connect(auth.get(), &Auth::patchSessionRequested, [note](QString const& id) { note(QStringLiteral("patch session ") + id); });
        QObject::connect(auth.get(), &Auth::addLayoutRequested, [note](Quorvane::Layout const& l) {
            note(QStringLiteral("add layout %1 magnets %2").arg(l.name).arg(l.magnetCount));
        });
        QObject::connect(auth.get(), &Auth::updateLayoutRequested, [note](Quorvane::Layout const& l) { note(QStringLiteral("update layout ") + l.id); });
        QObject::connect(auth.get(), &Auth::deleteLayoutRequested, [note](QString const& id) { note(QStringLiteral("delete layout ") + id); });
        QObject::connect(auth.get(), &Auth::postLayoutRequested, [note](QString const& id) { note(QStringLiteral("post layout ") + id); });
        QObject::connect(auth.get(), &Auth::patchLayoutRequested, [note](QString const& id) { note(QStringLiteral("patch layout ") + id); });
    }

    // Sends a client state and waits for the exchange to end. Each event is then "what @N": N
    // counts, from 0, the events of the loop during which something was noted, so what one event
    // delivered shares N and what came after a return to the loop has a higher one.
    void exchange(QJsonObject const& state = QJsonObject())
    {
        // An end left over from an earlier exchange would satisfy the wait below at once, before
        // the new answer is in.
        noted.clear();
        auth->sendClientState(QJsonDocument(state));
        // An exchange ends in one of two ways, handled or error. Looking at the last note alone
        // keeps the wait going while diffs are still coming in.
        waitFor([this] {
            return !noted.isEmpty()
                && (noted.last().first.startsWith(QLatin1String("handled")) || noted.last().first.startsWith(QLatin1String("error")));
        });
        // Jobs still running in the global thread pool finish here, so a test that reads the
        // answer file afterwards does not race with them.
        QThreadPool::globalInstance()->waitForDone();
        events.clear();
        // Starting at -1 makes the first note open pass 0 whatever its turn is, even a turn of 0,
        // which equals the initial value of last. Notes on turns 7, 7 and 9 become @0, @0 and @1.
        int pass = -1;
        quint64 last = 0;
        for (auto const& [what, turn] : noted) {
            if (pass < 0 || turn != last) {
                ++pass;
                last = turn;
            }
            events.append(QStringLiteral("%1 @%2").arg(what).arg(pass));
        }
    }

    QByteArray answerFile() const
    {
        QFile file(dataPath(QStringLiteral("SyncStateResponse.json")));
        // A file that cannot be opened gives "(none)", which keeps it apart from a file that
        // exists but is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    LoopTurns turns;
    // The raw notes with their turn counts. exchange() renders them into events; a test that sends
    // a state without exchange() has to clear and read this list itself.
    QList<QPair<QString, quint64>> noted;
    QList<QString> events;
};

TEST_F(ClientState, AnEmptyAnswer)
{
    exchange(QJsonObject{{"session", QJsonArray()}});
    EXPECT_EQ(events, (QList<QString>{QStringLiteral("processing @0"), QStringLiteral("handled @0")}));
    QList<Request> const sent = cloud->apiRequests("POST", QStringLiteral("synchro"));
    ASSERT_EQ(sent.size(), 1);
    // Both states sent in this test hold an empty array, so it is the key "entityfile", not the
    // number of entries, that turns useEntityFiles to true.
    EXPECT_EQ(sent.first().url.query(), QStringLiteral("edition=5&useEntityFiles=false"));
    EXPECT_EQ(sent.first().body, QByteArray("{\"session\":[]}"));
    EXPECT_EQ(answerFile(), QByteArray("[\n]\n"));

    exchange(QJsonObject{{"entityfile", QJsonArray()}});
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("synchro")).last().url.query(),
        QStringLiteral("edition=5&useEntityFiles=true"));
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Client state response received")));
}

TEST_F(ClientState, ThreeDiffsOnThreeTurns)
{
    cloud->syncAnswer = QStringLiteral(R"([
        {"op": "add", "type": "session", "id": "%1", "entity": {"id": "%1", "name": "Heat 1", "laps": [{"order": 2}, {"order": 1}]}},
        {"op": "delete", "type": "layout", "id": "%2"},
        {"op": "patch", "type": "session", "id": "%1"}
    ])").arg(SESSION_ID, LAYOUT_ID).toUtf8();
    exchange();
    // The typed request shares the pass of its diff, and the next diff waits for a later one. The
    // end gets a pass of its own after the last diff, hence @3 for three diffs, whereas an empty
    // answer ends on @0.
    EXPECT_EQ(events, (QList<QString>{
                          QStringLiteral("processing @0"),
                          QStringLiteral("diff 1 5 @0"),
                          QStringLiteral("add session %1 laps 2 @0").arg(SESSION_ID),
                          QStringLiteral("diff 3 2 @1"),
                          QStringLiteral("delete layout %1 @1").arg(LAYOUT_ID),
                          QStringLiteral("diff 5 5 @2"),
                          QStringLiteral("patch session %1 @2").arg(SESSION_ID),
                          QStringLiteral("handled @3"),
                      }));
    // The answer, indented, in the data folder.
    EXPECT_EQ(QJsonDocument::fromJson(answerFile()), QJsonDocument::fromJson(cloud->syncAnswer));
    // The comparison of the parsed documents ignores white space, so the indentation needs this
    // check of its own.
    EXPECT_TRUE(answerFile().startsWith("[\n    {\n"));
}

TEST_F(ClientState, EveryOperationOfSessionsAndLayouts)
{
    QJsonObject const layout{{"id", LAYOUT_ID}, {"name", "Short"}};
    QJsonObject const session{{"id", SESSION_ID}, {"name", "Heat 2"}};
    QJsonArray answer;
    for (QString const& op : {QStringLiteral("add"), QStringLiteral("update"), QStringLiteral("delete"),
             QStringLiteral("post"), QStringLiteral("patch")}) {
        answer.append(QJsonObject{{"op", op}, {"type", "layout"}, {"id", LAYOUT_ID}, {"entity", layout}});
        // The session diffs are written in upper case, "ADD" and "SESSION", and must be handled
        // just like the lower-case layout diffs.
        answer.append(QJsonObject{{"op", op.toUpper()}, {"type", "SESSION"}, {"id", SESSION_ID}, {"entity", session}});
    }
    cloud->syncAnswer = QJsonDocument(answer).toJson();
    exchange();
    QStringList typed;
    for (QString const& event : events) {
        // What remains are the typed requests without their pass: "add layout Short magnets 1 @0"
        // becomes "add layout Short magnets 1".
        if (!event.startsWith(QLatin1String("diff")) && !event.startsWith(QLatin1String("processing"))
            && !event.startsWith(QLatin1String("handled")))
            typed.append(event.section(QLatin1String(" @"), 0, 0));
    }
    // The entities name neither magnets nor laps, so the first two entries also fix the defaults:
    // one magnet for a layout, no laps for a session.
    EXPECT_EQ(typed, (QStringList{QStringLiteral("add layout Short magnets 1"), QStringLiteral("add session %1 laps 0").arg(SESSION_ID),
                         QStringLiteral("update layout ") + LAYOUT_ID, QStringLiteral("update session Heat 2"),
                         QStringLiteral("delete layout ") + LAYOUT_ID, QStringLiteral("delete session ") + SESSION_ID,
                         QStringLiteral("post layout ") + LAYOUT_ID, QStringLiteral("post session ") + SESSION_ID,
                         QStringLiteral("patch layout ") + LAYOUT_ID, QStringLiteral("patch session ") + SESSION_ID}));
}

TEST_F(ClientState, DiffsThatAreOnlyNoted)
{
    cloud->syncAnswer = QStringLiteral(R"([
        {"op": "add", "type": "session", "id": "%1", "entity": {}},
        {"op": "update", "type": "layout", "id": "%2", "entity": {"id": "%2", "removed": true}},
        {"op": "delete", "type": "session", "id": "not-a-cloud-id"},
        {"op": "delete", "type": "invitation", "id": "%1"},
        {"op": "remove", "type": "session", "id": "%1"},
        {"op": "post", "type": "share", "id": "%1"}
    ])").arg(SESSION_ID, LAYOUT_ID).toUtf8();
    exchange();
    QStringList kinds;
    for (QString const& event : events)
        kinds.append(event.section(QLatin1Char(' '), 0, 0));
    // Six diffs are announced and none leads to a typed request, which would show up here as an
    // extra word such as "add" or "delete".
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("processing"), QStringLiteral("diff"), QStringLiteral("diff"), QStringLiteral("diff"),
                         QStringLiteral("diff"), QStringLiteral("diff"), QStringLiteral("diff"), QStringLiteral("handled")}));
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring request to add/update entity with empty entity field")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring request to add/update a removed entity")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring diff with an invalid id: not-a-cloud-id")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected diff object type")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected diff op code")));
}

TEST_F(ClientState, FailedAnswers)
{
    // The service refuses the state: its record, and no file.
    cloud->handleApi("POST", QStringLiteral("synchro"), [](Request const&) { return Response(412, "{\"code\":3}"); });
    exchange();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first().startsWith(QLatin1String("error 412 ")));
    EXPECT_EQ(answerFile(), QByteArray("(none)"));

    // A 200 answer that is not a list of diffs is not "nothing to do".
    for (QByteArray const& body : {QByteArray("{\"diffs\":[]}"), QByteArray("<html>maintenance</html>"), QByteArray()}) {
        // A default-constructed QByteArray still returns a valid empty C string, so the third case
        // can be traced too.
        SCOPED_TRACE(body.constData());
        cloud->handleApi("POST", QStringLiteral("synchro"), [body](Request const&) { return Response(200, body); });
        exchange();
        // The error is the sole event: "processing" is not announced for a body that is refused.
        // The HTTP status stays 200, so the second number is what marks the failure.
        EXPECT_EQ(events, QList<QString>{QStringLiteral("error 200 299 @0")});
    }

    // A new login while the state is on its way cancels it.
    cloud->handleApi("POST", QStringLiteral("synchro"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    // exchange() does not fit here, since it would wait for an end while the server holds its
    // answer. The error of the last loop pass has to be cleared by hand.
    noted.clear();
    auth->sendClientState(QJsonDocument(QJsonObject()));
    // The login must not come before the server has the request, or the test would not cover a
    // state that is already on its way.
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));
    auth->login(QStringLiteral("saved-refresh-token"));
    // The event loop does not run between login() and this check, so the cancellation has to be
    // reported from within login(). Its status is 0 because no answer had arrived.
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted.first().first, QStringLiteral("error 0 5"));
}

} // namespace
} // namespace pellwick::test

// The client's operations on users, handles, teams, tracks, layouts, vehicles and invitations
// against the fake cloud: the requests it sends, paging, the answers and the faults it reports.

#include "support_ClientFixture.h"

#include "ImageFixtures.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QUrlQuery>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::quorvane_entities_test {
namespace {

using Quorvane::Auth;
using Response = LoopbackHttpsServer::Response;
using Request = LoopbackHttpsServer::Request;

// Both ids are fixed so that request paths and echoed records can be compared literally. They
// differ only in the first group, enough to show when a layout id is used where a track id
// belongs.
QString const ID = QStringLiteral("11111111-2222-4333-8444-555555555555");
QString const TRACK_ID = QStringLiteral("22222222-2222-4333-8444-555555555555");

using QuorvaneEntities = CloudClientTest;

// Builds one complete header line, closing CRLF included, because the text is handed to Response
// as raw extra header data. The numbers are taken as given and not checked against each other,
// which lets tests state contradictions such as 0 records on 4 pages.
QByteArray pagingHeader(int currentPage, int pageSize, int totalCount, int totalPages)
{
    return QStringLiteral("X-Pagination: {\"currentPage\":%1,\"pageSize\":%2,\"totalCount\":%3,\"totalPages\":%4}\r\n")
        .arg(currentPage)
        .arg(pageSize)
        .arg(totalCount)
        .arg(totalPages)
        .toLatin1();
}

// Picks the logged requests with this method and exact path, in log order. Unlike the paths given
// to apiRequests, the path here includes the "/api/" prefix.
QList<Request> requestsTo(LoopbackHttpsServer& server, QByteArray const& method, QString const& encodedPath)
{
    QList<Request> matching;
    for (Request const& request : server.log()) {
        // The comparison uses the fully encoded path: decoded, "a%2Fb" would read "a/b", and a
        // handle split into two segments could not be told from one kept whole.
        if (request.method == method && request.url.path(QUrl::FullyEncoded) == encodedPath)
            matching.append(request);
    }
    return matching;
}

TEST_F(QuorvaneEntities, PathsBodiesAndQueries)
{
    ASSERT_TRUE(logIn());
    // The 404 is the service's way of saying that a handle is free, so the three handles that are
    // sent end in handleDoesNotExist and not in the error signal.
    cloud->handleApi("GET", QStringLiteral("handles/*"), [](Request const&) { return Response(404, "missing"); });
    QSignalSpy missing(auth.get(), &Auth::handleDoesNotExist);
    QSignalSpy refused(auth.get(), &Auth::handleExistCheckError);
    // Each handle stays one segment under "handles/"; one of dots only is refused unsent.
    for (QString const& handle : {QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("?x"), QStringLiteral("a b")})
        auth->checkHandleExists(handle);
    // Four handles are checked but only three answers are awaited, because ".." never reaches the
    // server and ends in the error signal instead.
    ASSERT_TRUE(waitFor([&] { return missing.size() == 3; }));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().first().toString(), QStringLiteral(".."));
    EXPECT_EQ(requestsTo(cloud->server(), "GET", QStringLiteral("/api/handles/a%2Fb")).size(), 1);
    EXPECT_EQ(requestsTo(cloud->server(), "GET", QStringLiteral("/api/handles/%3Fx")).size(), 1);
    EXPECT_EQ(requestsTo(cloud->server(), "GET", QStringLiteral("/api/handles/a%20b")).size(), 1);
    // Checks that no lookup escaped its directory: a ".." sent as a path segment could be resolved
    // away and show up outside "/api/handles/". Requests with other methods, such as the login's,
    // are left out.
    for (Request const& request : cloud->server().log()) {
        if (request.method == "GET") {
            EXPECT_TRUE(request.url.path(QUrl::FullyEncoded).startsWith(QStringLiteral("/api/handles/")))
                << request.url.toString().toStdString();
        }
    }

    // A membership: team id first, no body at all.
    cloud->handleApi("PUT", QStringLiteral("teams/*"), [](Request const&) { return Response(200, "ok"); });
    QSignalSpy added(auth.get(), &Auth::userAddedToTeam);
    auth->addUserToTeam(QStringLiteral("user-1"), QStringLiteral("team-1"));
    ASSERT_TRUE(added.wait(30000));
    QList<Request> const puts = cloud->apiRequests("PUT", QStringLiteral("teams/team-1/members/user-1"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.first().body.isEmpty());
    // The body of a successful answer plays no part in the result. It is written to the log, and
    // userAddedToTeam is emitted although "ok" is not JSON.
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Ignoring add user result: ok")));

    // A layout is created under its track and replaced under its own id.
    cloud->handleApi("POST", QStringLiteral("tracks/*"), [](Request const& request) { return Response(201, request.body); });
    cloud->handleApi("PUT", QStringLiteral("layouts/*"), [](Request const& request) { return Response(200, request.body); });
    QSignalSpy layoutDone(auth.get(), &Auth::layoutUploadFinished);
    Quorvane::Layout layout;
    layout.id = ID;
    layout.ownerId = QStringLiteral("o");
    layout.trackId = TRACK_ID;
    layout.startingPointAngle = 87.5;
    auth->addLayout(layout);
    ASSERT_TRUE(layoutDone.wait(30000));
    auth->updateLayout(layout);
    // A spy's wait needs a new emission while it waits, so the signal from the creation cannot
    // satisfy it. This holds as long as answers arrive through the event loop and not inside the
    // call.
    ASSERT_TRUE(layoutDone.wait(30000));
    EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("tracks/%1/layouts").arg(TRACK_ID)).size(), 1);
    EXPECT_EQ(cloud->apiRequests("PUT", QStringLiteral("layouts/%1").arg(ID)).size(), 1);
    // 87.5 is exactly representable in binary, so plain equality is enough after the trip through
    // JSON. The value read is the one from the PUT, the last of the two signals.
    EXPECT_EQ(layoutDone.last().first().value<Quorvane::Layout>().startingPointAngle, 87.5);

    // The invitation list's query items, in order.
    cloud->handleApi("GET", QStringLiteral("invitations"), [](Request const&) {
        return Response(200, R"([{"recipientType": "user", "recipientObject": {"email": "a@b.org"}, "targetId": "s"},
                                 {"recipientType": "team", "recipientObject": {"handle": "blue"}}])");
    });
    QSignalSpy invitations(auth.get(), &Auth::invitationDownloaded);
    // The space in the target id checks the encoding: it has to come back as "s 1" when the
    // server's copy of the query is parsed.
    auth->getInvitations(QStringLiteral("s 1"));
    ASSERT_TRUE(waitFor([&] { return invitations.size() == 2; }));
    QList<Request> const gets = cloud->apiRequests("GET", QStringLiteral("invitations"));
    ASSERT_EQ(gets.size(), 1);
    // The caller passes only the target id; the client adds the targetType item itself. Comparing
    // lists and not maps makes the order count.
    EXPECT_EQ(QUrlQuery(gets.first().url).queryItems(),
        (QList<QPair<QString, QString>>{{"targetId", "s 1"}, {"targetType", "session"}}));
    EXPECT_EQ(invitations.at(0).first().value<Quorvane::Invitation>().recipientSpec, QStringLiteral("a@b.org"));
    EXPECT_EQ(invitations.at(1).first().value<Quorvane::Invitation>().recipientSpec, QStringLiteral("blue"));
}

TEST_F(QuorvaneEntities, TeamPaging)
{
    ASSERT_TRUE(logIn());
    // Pages of two teams; the answer to page 3 claims to be page 1 again.
    cloud->handleApi("GET", QStringLiteral("teams"), [](Request const& request) {
        // A request without a query gives page 0, since an empty text converts to 0. This is how
        // the first request is told apart: its teams are named "p0a" and "p0b".
        int const page = QUrlQuery(request.url).queryItemValue(QStringLiteral("page")).toInt();
        QByteArray const body = QStringLiteral(R"([{"id": "p%1a"}, {"id": "p%1b"}])").arg(page).toLatin1();
        // The header reports page 1 for the query-less request, since qMax(0, 1) is 1, and page 2
        // for the second. For page 3 it goes back to 1; a client relying on that alone would ask
        // for page 2 again and never finish.
        return Response(200, body, pagingHeader(page == 3 ? 1 : qMax(page, 1), 2, 6, 3));
    });
    QSignalSpy teams(auth.get(), &Auth::teamDownloaded);
    QSignalSpy complete(auth.get(), &Auth::teamsDownloadComplete);
    // Page 0 and size 0 leave the choice to the server, so the first request carries no query at
    // all.
    auth->getTeams(0, 0);
    ASSERT_TRUE(complete.wait(30000));
    QStringList ids;
    for (QList<QVariant> const& signal : teams)
        ids.append(signal.first().value<Quorvane::Team>().id);
    // The order matters: pages are fetched one after the other and their teams are announced in
    // list order.
    EXPECT_EQ(ids, QStringList({"p0a", "p0b", "p2a", "p2b", "p3a", "p3b"}));
    QList<Request> const pages = cloud->apiRequests("GET", QStringLiteral("teams"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages.at(0).url.query().isEmpty());
    // The caller gave no page size, so the 2 in this query comes from the header of the first
    // answer.
    EXPECT_EQ(pages.at(1).url.query(), QStringLiteral("page=2&pageSize=2"));
    // Completion is announced once for the whole list, not once per page.
    EXPECT_EQ(complete.size(), 1);

    struct Case
    {
        char const* name;
        // Both headers must end the list after one page. The second claims 4 pages but a total of
        // 0, and the total wins; the member in the body is delivered all the same.
        QByteArray header;
    } const single[] = {{"no header", QByteArray()}, {"total 0", pagingHeader(1, 50, 0, 4)}};
    for (Case const& c : single) {
        // The log is emptied for each case because the request count below must be exactly one;
        // the first case's request would otherwise be counted in the second.
        cloud->server().clearLog();
        // A lambda can capture a variable by name but not a member such as c.header, so the value
        // gets a local of its own.
        QByteArray const header = c.header;
        cloud->handleApi("GET", QStringLiteral("teams/t1/members"),
            [header](Request const&) { return Response(200, R"([{"id": "m", "user": {"id": "u"}}])", header); });
        QSignalSpy members(auth.get(), &Auth::teamMemberDownloaded);
        QSignalSpy membersDone(auth.get(), &Auth::teamMembersDownloadComplete);
        auth->getTeamMembers(QStringLiteral("t1"), 1, 50);
        ASSERT_TRUE(membersDone.wait(30000)) << c.name;
        EXPECT_EQ(members.size(), 1) << c.name;
        // The completion signal names the team, so that a receiver can match it to its request.
        EXPECT_EQ(membersDone.first().first().toString(), QStringLiteral("t1"));
        EXPECT_EQ(cloud->apiRequests("GET", QStringLiteral("teams/t1/members")).size(), 1) << c.name;
    }

    // A page that is not a list is an error, not the end of the list.
    cloud->handleApi("GET", QStringLiteral("teams"), [](Request const&) { return Response(200, "{\"oops\""); });
    QSignalSpy failed(auth.get(), &Auth::teamsDownloadError);
    auth->getTeams(1, 50);
    ASSERT_TRUE(failed.wait(30000));
    // Still the one completion from the three-page run above: the failed download must not add
    // another.
    EXPECT_EQ(complete.size(), 1);

    struct PageCase
    {
        // The page the client requested, which may differ from the current page that the answer
        // reports in paging.
        int asked;
        Quorvane::PaginationData paging;
        // The page to request next, or 0 when there is none.
        int next;
    } const next[] = {
        {1, {1, 50, 120, 3}, 2}, {2, {1, 50, 120, 3}, 3}, {3, {3, 50, 120, 3}, 0}, {0, {1, 50, 120, 3}, 2},
        {1, {1, 50, 0, 3}, 0}, {1, {-1, -1, -1, -1}, 0}, {1000, {1000, 1, 5000, 5000}, 0}, {999, {7, 1, 5000, 5000}, 1000},
    };
    // A stale page number in the answer must not hold paging back: asked for 2 and told 1, the
    // next is 3; asked for 999 and told 7, it is 1000. Asking for 0 with an answer of 1 leads to
    // 2. Paging ends on the last page, on a total of 0, on paging data of -1, and after page 1000
    // even if 5000 are reported.
    for (PageCase const& c : next)
        EXPECT_EQ(Auth::nextPage(c.asked, c.paging), c.next) << c.asked;
}

TEST_F(QuorvaneEntities, HandlesAndProfile)
{
    ASSERT_TRUE(logIn());
    cloud->handleApi("GET", QStringLiteral("handles/*"), [](Request const& request) {
        QString const handle = request.url.path().mid(QStringLiteral("/api/handles/").size());
        if (handle == QLatin1String("nobody"))
            return Response(404, "missing");
        if (handle == QLatin1String("broken"))
            return Response(500, "down");
        // The handle comes back in lower case, so "ana" is confirmed while "Ana" receives a handle
        // that differs from the one asked for.
        return Response(200, QStringLiteral("{\"handle\": \"%1\"}").arg(handle.toLower()).toUtf8());
    });
    QSignalSpy exists(auth.get(), &Auth::handleExists);
    QSignalSpy notFound(auth.get(), &Auth::handleDoesNotExist);
    QSignalSpy failed(auth.get(), &Auth::handleExistCheckError);
    // One handle per outcome: found, missing, found under another spelling, and a server fault.
    for (char const* handle : {"ana", "nobody", "Ana", "broken"})
        auth->checkHandleExists(QString::fromLatin1(handle));
    // The sum over the three spies is awaited because the order of the answers is open; waiting on
    // a single spy could return too early.
    ASSERT_TRUE(waitFor([&] { return exists.size() + notFound.size() + failed.size() == 4; }));
    EXPECT_EQ(exists.size(), 1);
    EXPECT_EQ(notFound.first().first().toString(), QStringLiteral("nobody"));
    ASSERT_EQ(failed.size(), 2);
    QMap<QString, JyxOAuth::Error> errors; // the answers come in any order
    for (QList<QVariant> const& signal : failed)
        errors.insert(signal.at(0).toString(), signal.at(1).value<JyxOAuth::Error>());
    // A 200 answer is not enough for handleExists: the returned handle must equal the requested
    // one, case included. A mismatch is reported as an error, not as a missing handle.
    EXPECT_EQ(describe(errors.value(QStringLiteral("Ana"))), QStringLiteral("-1/299/Handle exists check returned unexpected handle."));
    EXPECT_EQ(errors.value(QStringLiteral("broken")).httpStatus, 500);

    // Two searches, two ids, each answer with its own; the filter is encoded once.
    cloud->handleApi("GET", QStringLiteral("handles"), [](Request const& request) {
        // Decodes exactly one level. An "&" encoded twice would arrive as "c%26d", and one not
        // encoded at all would cut the filter to "c"; either would show in the echoed handle.
        QString const filter = QUrlQuery(request.url).queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
        return Response(200, QStringLiteral("[{\"handle\": \"%1\", \"type\": \"user\"}]").arg(filter).toUtf8());
    });
    QSignalSpy found(auth.get(), &Auth::handleInfosDownloaded);
    // The id is returned before any answer has come in, and the signal repeats it as its second
    // argument. That is the caller's means of pairing answers with searches.
    QUuid const first = auth->getFilteredHandles(QStringLiteral("a+b"));
    QUuid const second = auth->getFilteredHandles(QStringLiteral("c&d"));
    EXPECT_NE(first, second);
    ASSERT_TRUE(waitFor([&] { return found.size() == 2; }));
    QMap<QUuid, QString> answers;
    for (QList<QVariant> const& signal : found)
        answers.insert(signal.at(1).toUuid(), signal.at(0).value<QList<Quorvane::HandleInfo>>().first().handle);
    EXPECT_EQ(answers.value(first), QStringLiteral("a+b"));
    EXPECT_EQ(answers.value(second), QStringLiteral("c&d"));

    // A profile answer that is not JSON ends in the error signal.
    cloud->handleApi("GET", QStringLiteral("profile"), [](Request const&) { return Response(200, "<html>"); });
    QSignalSpy profile(auth.get(), &Auth::profileReady);
    QSignalSpy profileFailed(auth.get(), &Auth::profileFetchError);
    {
        // The catcher lives only in this block, so the exact comparison of its messages covers the
        // faulty profile answer and nothing that follows.
        MessageCatcher catcher;
        auth->getProfile(QStringLiteral("pass"));
        ASSERT_TRUE(profileFailed.wait(30000));
        EXPECT_EQ(catcher.problems(), QStringList{QStringLiteral("Invalid JSON response from API /profile")});
    }
    // The error keeps the status of the answer: 200 here, as the request succeeded and only its
    // body was unusable.
    EXPECT_EQ(profileFailed.first().first().value<JyxOAuth::Error>().httpStatus, 200);
    // Besides ruling out a success signal, this makes the first entry read further down belong to
    // the second profile request.
    EXPECT_TRUE(profile.isEmpty());

    // A profile is followed by its avatar (none here: an empty picture).
    cloud->handleApi("GET", QStringLiteral("profile"),
        [](Request const&) { return Response(200, R"({"id": "u1", "handle": "ana", "unitMeasure": "Imperial"})"); });
    QSignalSpy avatar(auth.get(), &Auth::avatarReady);
    auth->getProfile(QStringLiteral("pass"));
    ASSERT_TRUE(profile.wait(30000));
    // The text given to getProfile is passed through unchanged as the second argument of the
    // signal.
    EXPECT_EQ(profile.first().at(1).toString(), QStringLiteral("pass"));
    EXPECT_EQ(profile.first().at(0).value<Quorvane::User>().unitMeasure, UNIT_SCHEME_IMPERIAL);
    // No further wait is needed: a profile without a picture address leads to avatarReady in the
    // same turn of the event loop as profileReady.
    ASSERT_EQ(avatar.size(), 1);
    EXPECT_EQ(avatar.first().at(0).toString(), QStringLiteral("u1"));
    EXPECT_TRUE(avatar.first().at(1).value<QPixmap>().isNull());
}

TEST_F(QuorvaneEntities, Avatars)
{
    ASSERT_TRUE(logIn());
    QByteArray const png = pellwick::test::encodedPicture("PNG");
    cloud->server().setResponse(QStringLiteral("/avatars/a.png"), Response(200, png));
    cloud->server().setResponse(
        QStringLiteral("/avatars/a.jpg"), Response(200, pellwick::test::encodedPicture("JPEG")));
    // Other formats are never decoded, nor a picture declaring more pixels than the cap.
    cloud->server().setResponse(QStringLiteral("/avatars/a.bmp"), Response(200, pellwick::test::encodedPicture("BMP")));
    // The declared size is 20000 x 20000, or 400 million pixels. The limit has to act on the
    // declared dimensions, before memory for the picture is allocated.
    cloud->server().setResponse(
        QStringLiteral("/avatars/vast.png"), Response(200, pellwick::test::pngDeclaring(20000, 20000)));
    // A valid PNG followed by 6 << 20 = 6291456 zero bytes. As the picture at its start could be
    // decoded, an empty result points to the limit on the download's size.
    cloud->server().setResponse(QStringLiteral("/avatars/huge.png"), Response(200, png + QByteArray(6 << 20, '\0')));
    cloud->server().setResponse(QStringLiteral("/avatars/gone.png"), Response(404, "missing"));
    QSignalSpy ready(auth.get(), &Auth::avatarReady);
    struct Case
    {
        QString url;
        // Whether a non-null picture is expected; in the other cases avatarReady still comes, with
        // a null one.
        bool picture;
        // Whether the server should have seen a request for this address.
        bool requested;
    } const cases[] = {
        {cloud->root() + QStringLiteral("/avatars/a.png?sig=secret"), true, true},
        {cloud->root() + QStringLiteral("/avatars/a.jpg?sig=secret"), true, true},
        {cloud->root() + QStringLiteral("/avatars/a.bmp?sig=secret"), false, true},
        {cloud->root() + QStringLiteral("/avatars/vast.png?sig=secret"), false, true},
        // Not https: never fetched.
        {QStringLiteral("http://127.0.0.1:%1/avatars/a.png?sig=secret").arg(cloud->server().serverPort()), false, false},
        // Over 5 MiB: refused before it is decoded.
        {cloud->root() + QStringLiteral("/avatars/huge.png?sig=secret"), false, true},
        {cloud->root() + QStringLiteral("/avatars/gone.png?sig=secret"), false, true},
    };
    for (Case const& c : cases) {
        cloud->server().clearLog();
        int const before = ready.size();
        auth->getAvatar(QStringLiteral("u1"), c.url);
        // Counts are compared because the spy is shared by the cases and because a refused address
        // may be answered inside the call, where a spy's own wait would miss it.
        ASSERT_TRUE(waitFor([&] { return ready.size() == before + 1; })) << c.url.toStdString();
        QPixmap const picture = ready.last().at(1).value<QPixmap>();
        EXPECT_EQ(picture.isNull(), !c.picture) << c.url.toStdString();
        if (c.picture) {
            EXPECT_EQ(picture.size(), QSize(8, 6));
        }
        EXPECT_EQ(cloud->server().log().isEmpty(), !c.requested) << c.url.toStdString();
    }
    // The failures are logged without the addresses' access tokens.
    QString const log = takeSyncLog();
    // Five of the seven cases give no picture, but only three of them write this line, so a new
    // failing case does not necessarily raise the number.
    EXPECT_EQ(log.count(QStringLiteral("Error getting avatar image for object u1")), 3) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << log.toStdString();
}

TEST_F(QuorvaneEntities, UploadAnswersAndLocalErrors)
{
    ASSERT_TRUE(logIn());
    QSignalSpy trackDone(auth.get(), &Auth::trackUploadFinished);
    QSignalSpy trackFailed(auth.get(), &Auth::trackUploadError);
    QSignalSpy layoutDone(auth.get(), &Auth::layoutUploadFinished);
    // Official records are answered at once, without a request.
    Quorvane::Track official;
    official.id = TRACK_ID;
    official.isOfficial = true;
    auth->addTrack(official);
    auth->updateTrack(official);
    // Checked without waiting: both signals must have been emitted before addTrack and updateTrack
    // returned.
    EXPECT_EQ(trackDone.size(), 2);
    Quorvane::Layout layout;
    layout.id = ID;
    layout.ownerId = QStringLiteral("o");
    layout.isOfficial = true;
    auth->addLayout(layout);
    EXPECT_EQ(layoutDone.size(), 1);
    EXPECT_TRUE(cloud->server().log().size() <= 1); // the login's token request only

    // A 2xx answer without a record with an id is an error that keeps its status.
    cloud->handleApi("POST", QStringLiteral("tracks"), [](Request const&) { return Response(201, "{}"); });
    Quorvane::Track track;
    track.id = TRACK_ID;
    track.ownerId = QStringLiteral("o");
    auth->addTrack(track);
    ASSERT_TRUE(trackFailed.wait(30000));
    // The error signal carries the id of the track that was sent, as the answer "{}" has none to
    // offer.
    EXPECT_EQ(trackFailed.first().at(0).toString(), TRACK_ID);
    EXPECT_EQ(trackFailed.first().at(1).value<JyxOAuth::Error>().httpStatus, 201);
    // The two successes are those of the official track; the rejected answer must not add a third.
    EXPECT_EQ(trackDone.size(), 2);

    cloud->handleApi("POST", QStringLiteral("vehicles"), [](Request const& request) { return Response(201, request.body); });
    QSignalSpy vehicleDone(auth.get(), &Auth::vehicleUploadFinished);
    Quorvane::Vehicle vehicle;
    vehicle.id = ID;
    vehicle.ownerId = QStringLiteral("o");
    vehicle.name = QStringLiteral("Kart");
    auth->addVehicle(vehicle);
    ASSERT_TRUE(vehicleDone.wait(30000));
    EXPECT_EQ(vehicleDone.first().first().value<Quorvane::Vehicle>().name, QStringLiteral("Kart"));

    // Operations the service does not offer answer at once.
    QSignalSpy teamFailed(auth.get(), &Auth::teamUploadError);
    QSignalSpy userFailed(auth.get(), &Auth::userUploadError);
    QSignalSpy joinFailed(auth.get(), &Auth::teamJoinError);
    Quorvane::Team team;
    team.id = ID;
    auth->updateTeam(team);
    auth->addUser(Quorvane::User());
    auth->updateUser(Quorvane::User());
    auth->joinTeam(ID);
    EXPECT_EQ(teamFailed.size(), 1);
    // One error each for addUser and updateUser. None of these four calls is followed by a wait,
    // so their signals must come before the calls return.
    EXPECT_EQ(userFailed.size(), 2);
    EXPECT_EQ(joinFailed.size(), 1);
    // With no HTTP answer behind it, a local error has the status -1, which tells it apart from
    // the errors above that keep 201 or 500.
    EXPECT_EQ(teamFailed.first().at(1).value<JyxOAuth::Error>().httpStatus, -1);

    // The same team, now without an id, is turned down by addTeam itself; the error signal then
    // carries an empty id.
    team.id.clear();
    auth->addTeam(team);
    ASSERT_EQ(teamFailed.size(), 2);
    EXPECT_TRUE(teamFailed.last().at(0).toString().isEmpty());
    EXPECT_EQ(describe(teamFailed.last().at(1).value<JyxOAuth::Error>()), QStringLiteral("-1/299/Every team must have an id."));
}

TEST_F(QuorvaneEntities, TypedDiffSignals)
{
    ASSERT_TRUE(logIn());
    // One answer with eleven commands, all for the same id: arg replaces every "%1" at once. It
    // must be set before the client state is sent, as it is the reply to that request.
    cloud->syncAnswer = QStringLiteral(R"([
        {"op": "add", "type": "team", "id": "%1", "entity": {"id": "%1", "name": "Blue"}},
        {"op": "add", "type": "share", "id": "%1", "entity": {}},
        {"op": "update", "type": "track", "id": "%1", "entity": {"id": "%1", "removed": true}},
        {"op": "post", "type": "share", "id": "%1"},
        {"op": "patch", "type": "share", "id": "%1"},
        {"op": "delete", "type": "share", "id": "%1"},
        {"op": "update", "type": "vehicle", "id": "%1", "entity": {"id": "%1", "name": "Kart"}},
        {"op": "patch", "type": "user", "id": "%1"},
        {"op": "add", "type": "entityfile", "id": "%1", "entity": {"id": "%1", "typeCategoryId": 3000}},
        {"op": "add", "type": "entityfile", "id": "%1", "entity": {"id": "%1", "typeCategoryId": 2000}},
        {"op": "add", "type": "gadget", "id": "%1", "entity": {"id": "%1"}}])")
                             .arg(ID)
                             .toUtf8();
    QSignalSpy processed(auth.get(), &Auth::diffProcessed);
    QSignalSpy handled(auth.get(), &Auth::clientStateResponseHandled);
    QSignalSpy teams(auth.get(), &Auth::addTeamRequested);
    QSignalSpy shareAdds(auth.get(), &Auth::addShareRequested);
    QSignalSpy shareDeletes(auth.get(), &Auth::deleteShareRequested);
    QSignalSpy tracks(auth.get(), &Auth::updateTrackRequested);
    QSignalSpy vehicles(auth.get(), &Auth::updateVehicleRequested);
    QSignalSpy userPatches(auth.get(), &Auth::patchUserRequested);
    QSignalSpy files(auth.get(), &Auth::addEntityFileRequested);
    // The state itself is empty, since only the handling of the prepared answer is under test.
    auth->sendClientState(QJsonDocument(QJsonObject()));
    ASSERT_TRUE(handled.wait(30000));
    // Every command is counted, including the ignored ones and the unknown type "gadget", so one
    // that leads to no typed signal does not stop those after it. All are done by the time
    // clientStateResponseHandled arrives.
    EXPECT_EQ(processed.size(), 11);
    ASSERT_EQ(files.size(), 1);
    // Of the two entity files only the one with category 2000 is announced; the one with 3000 is
    // dropped without a typed signal.
    EXPECT_EQ(files.first().first().value<Quorvane::EntityFileInfo>().typeCategoryId, 2000);
    EXPECT_EQ(teams.size(), 1);
    EXPECT_EQ(teams.first().first().value<Quorvane::Team>().name, QStringLiteral("Blue"));
    // The share to add has an empty entity, so there is nothing to announce.
    EXPECT_EQ(shareAdds.size(), 0);
    // The track's entity is marked as removed, and such an update is not passed on.
    EXPECT_EQ(tracks.size(), 0);
    // A deletion needs no entity; the id alone is enough.
    EXPECT_EQ(shareDeletes.size(), 1);
    EXPECT_EQ(vehicles.size(), 1);
    EXPECT_EQ(userPatches.size(), 1);
    QString const log = takeSyncLog();
    // POST and PATCH are logged as ignored for shares. PATCH is not ignored in general: the one
    // for the user did reach its signal.
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring POST share command")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ignoring PATCH share command")));
}

} // namespace
} // namespace pellwick::test::quorvane_entities_test

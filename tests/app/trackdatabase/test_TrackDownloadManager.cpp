// The online track database client against a loopback HTTPS server: the list and its rules, each
// track's status, the bounds on what arrives, aborts and the trust of the server.

#include "support_TrackDatabase.h"

#include "TestSupport.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/entities/Track.h"
#include "settings/JyxSettings.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace pellwick::test;

// Every test gets a new fixture object, so its store handle, its server and the server's list of
// requests start afresh. The helpers put canned answers on the server, and fetch() drives a
// manager through one whole run and gathers its signals into a plain Run value that the tests can
// inspect.
class TrackDownloadManagerTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp(), so the channel tables are installed by the time any
    // test opens a store.
    static void SetUpTestSuite() { installLoggerChannelTables(); }

    void SetUp() override
    {
        // The static counter lives as long as the process, so the first test runs as
        // PellwickTrackDatabaseTest1, the second as PellwickTrackDatabaseTest2 and so on. Whatever
        // Qt derives from the application name, such as the standard data folders, therefore
        // differs from test to test.
        static int number = 0;
        QCoreApplication::setApplicationName(QStringLiteral("PellwickTrackDatabaseTest%1").arg(++number));
        JyxSettings::setMode(Jyx::MODE_KART);
        store = SqliteStore::getStore(true);
    }

    void TearDown() override
    {
        // deleteLater() only posts an event, and no event loop runs once the test body has ended.
        // The pending deletions are delivered here, for all receivers, while the store is still
        // open; after close() such objects would be destroyed against a closed store.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store->close();
    }

    // Makes one Belgian track with a single kart layout and gives both the same name, so that a
    // list entry with that name has a local counterpart to be matched with.
    JyxReference<TrackLayout> localLayout(QString const& name)
    {
        JyxReference<Track> const track = store->newTrack();
        track->setName(name);
        track->setCountry(QLocale::Belgium);
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(name);
        layout->setType(TrackLayout::KART);
        return layout;
    }

    void serveList(QByteArray const& body) { server.setResponse(QStringLiteral("/v2/tracks/kart"), answer(200, body)); }

    void serveTrack(QString const& name, QByteArray const& file)
    {
        // Builds the same path that the manager asks for: lower case and without spaces, so "New"
        // is served at /v2/trackfiles/new.otrack. A track that is never passed to this helper gets
        // the server's answer for unknown paths.
        server.setResponse("/v2/trackfiles/" + name.toLower().remove(' ') + ".otrack", answer(200, file));
    }

    // Runs one fetch to its (first) finished signal.
    struct Run
    {
        QList<CloudTrack> listed;
        QStringList listErrors;
        QList<CloudTrack> downloaded;
        QList<QPair<CloudTrack, QString>> failed;
        // A count and not a flag, so that a run that signals its end twice fails the tests that
        // expect exactly 1.
        int finished = 0;
    };

    // Connects recording lambdas, starts the fetch, spins the event loop until the first finished
    // signal and then cuts the connections. A fetch that is refused or never ends is reported as a
    // failed expectation, and the caller still gets what was recorded so far.
    Run fetch(TrackDownloadManager& manager)
    {
        Run run;
        QObject::connect(&manager, &TrackDownloadManager::trackListFetched, [&](QList<CloudTrack> tracks) {
            // The list has to arrive before the end of the run is announced.
            EXPECT_EQ(run.finished, 0);
            run.listed = tracks;
        });
        QObject::connect(&manager, &TrackDownloadManager::trackListFetchError,
            [&](QString message) { run.listErrors.append(message); });
        QObject::connect(
            &manager, &TrackDownloadManager::trackDownloaded, [&](CloudTrack track) { run.downloaded.append(track); });
        QObject::connect(&manager, &TrackDownloadManager::trackDownloadError, [&](CloudTrack track, QString message) {
            run.failed.append({track, message});
        });
        QObject::connect(&manager, &TrackDownloadManager::finished, [&] { ++run.finished; });
        EXPECT_TRUE(manager.fetch());
        EXPECT_TRUE(waitUntil([&] { return run.finished > 0; }));
        // One more round of events gives a surplus finished signal the chance to be counted before
        // the connections are cut.
        QCoreApplication::processEvents();
        // The lambdas refer to the local run, so none of them may be called after the return.
        // Without arguments this removes everything connected to the manager's signals, including
        // connections a caller made beforehand.
        manager.disconnect();
        return run;
    }

    // The pointer leads into the list that was passed, so that list must outlive it unchanged. The
    // first match wins, and null means that no track has the name.
    CloudTrack const* find(QList<CloudTrack> const& tracks, QString const& name)
    {
        for (CloudTrack const& track : tracks) {
            if (track.name == name)
                return &track;
        }
        return nullptr;
    }

    JyxReference<Store> store;
    LoopbackHttpsServer server;
};

TEST_F(TrackDownloadManagerTest, ListFailuresAreReportedInTheirOwnWords)
{
    struct Case
    {
        QByteArray body;
        char const* message;
    };
    // Text that cannot be parsed has neither magic nor version, and the expected message names the
    // magic: it is looked at before the version. The last case has the right magic but no version,
    // which reads as 0.
    QList<Case> const cases = {
        {"this is not JSON", "Track list magic is incorrect. Expected: \"TrackListMagic\", received: \"\""},
        {listBody({}, QStringLiteral("<b>Other</b>")),
            "Track list magic is incorrect. Expected: \"TrackListMagic\", received: \"<b>Other</b>\""},
        {listBody({}, QStringLiteral("TrackListMagic"), 2),
            "Track list version is incorrect. Expected: 1, received: 2"},
        {R"({"magic": "TrackListMagic"})", "Track list version is incorrect. Expected: 1, received: 0"},
    };
    for (Case const& c : cases) {
        serveList(c.body);
        TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
        Run const run = fetch(manager);
        EXPECT_EQ(run.listErrors, QStringList{c.message});
        EXPECT_TRUE(run.listed.isEmpty());
        EXPECT_EQ(run.finished, 1);
        // A failed list must leave the manager ready for another fetch, not stuck in its busy
        // state.
        EXPECT_TRUE(manager.isIdle());
    }
    // A server error: the network layer's text.
    server.setResponse(QStringLiteral("/v2/tracks/kart"), answer(500, "broken"));
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    Run const run = fetch(manager);
    // The next line takes the first element, which must not be done on an empty list, so the test
    // stops here if no error came.
    ASSERT_EQ(run.listErrors.size(), 1);
    // Only this fragment of Qt's message is matched, because the full text also carries the
    // address with its changing port.
    EXPECT_TRUE(run.listErrors.first().contains("server replied")) << run.listErrors.first().toStdString();
}

TEST_F(TrackDownloadManagerTest, AnEmptyListFinishesWithoutDownloads)
{
    // An empty array of tracks and no array at all must behave alike: no error, an empty list, and
    // no request beyond the one for the list.
    for (QByteArray const& body : {listBody({}), QByteArray(R"({"magic": "TrackListMagic", "version": 1})")}) {
        serveList(body);
        TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
        // The server and its log outlive each pass, so the requests are counted from here: the
        // first pass goes from 0 to 1, the second from 1 to 2.
        int const before = server.requests().size();
        Run const run = fetch(manager);
        EXPECT_TRUE(run.listErrors.isEmpty());
        EXPECT_TRUE(run.listed.isEmpty());
        EXPECT_EQ(run.finished, 1);
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().path(), "/v2/tracks/kart");
    }
}

TEST_F(TrackDownloadManagerTest, ListEntriesFollowTheRules)
{
    // The two local layouts differ only in case. The entry "Genk" has to be linked to this one and
    // not to "GENK".
    JyxReference<TrackLayout> const first = localLayout(QStringLiteral("Genk"));
    localLayout(QStringLiteral("GENK"));
    // The three country variants end differently: a JSON null drops the entry, while a missing
    // code or a number keeps it with an empty country code.
    QJsonObject nullCountry = listEntry(QStringLiteral("Null country"));
    nullCountry.insert(QStringLiteral("countryCode"), QJsonValue());
    QJsonObject noCountry = listEntry(QStringLiteral("No country"));
    noCountry.remove(QStringLiteral("countryCode"));
    QJsonObject numberCountry = listEntry(QStringLiteral("Number country"));
    numberCountry.insert(QStringLiteral("countryCode"), 12);
    // Five of these nine entries survive. The one without a name, the one with the null country,
    // the bare number 7 and the empty object are left out, and the others keep their order.
    QJsonArray tracks{listEntry(QStringLiteral("Genk")), listEntry(QString()), nullCountry, noCountry, numberCountry,
        listEntry(QStringLiteral("Karting"), QStringLiteral("NL"), QStringLiteral("Karting")),
        listEntry(QStringLiteral("Car track"), QStringLiteral("NL"), QStringLiteral("Car")), QJsonValue(7),
        QJsonObject()};
    for (QString const& path : {QStringLiteral("@evil.example/x"), QStringLiteral("//evil.example/x"),
             QStringLiteral(".evil.example/x"), QStringLiteral("x/y"), QString()}) {
        QJsonObject hostile = listEntry("Hostile " + path);
        hostile.insert(QStringLiteral("accessPath"), path);
        tracks.append(hostile);
    }
    serveList(listBody(tracks));
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    Run const run = fetch(manager);
    QStringList names;
    for (CloudTrack const& track : run.listed) {
        names.append(track.name);
        // The list only tells what exists. Status and file contents come later, with each track's
        // own download.
        EXPECT_EQ(track.status, CloudTrack::UnknownStatus);
        EXPECT_TRUE(track.data.isEmpty());
        EXPECT_EQ(track.url.host(), "127.0.0.1");
        EXPECT_EQ(track.url.port(), QUrl(server.baseUrl()).port());
    }
    EXPECT_EQ(names, (QStringList{"Genk", "No country", "Number country", "Karting", "Car track"}));
    EXPECT_EQ(run.listed.at(0).localLayout, first);
    EXPECT_EQ(run.listed.at(0).type, TrackLayout::KART);
    EXPECT_EQ(run.listed.at(0).url.path(), "/v2/trackfiles/genk.otrack");
    EXPECT_EQ(run.listed.at(1).countryCode, "");
    EXPECT_EQ(run.listed.at(2).countryCode, "");
    EXPECT_EQ(run.listed.at(3).type, 5);
    EXPECT_EQ(run.listed.at(4).type, TrackLayout::CAR);
    // Nothing went anywhere but the server.
    for (QUrl const& url : server.requests())
        EXPECT_EQ(url.host(), "127.0.0.1");
}

TEST_F(TrackDownloadManagerTest, EachTrackGetsItsStatus)
{
    JyxReference<TrackLayout> const same = localLayout(QStringLiteral("Same"));
    JyxReference<TrackLayout> const changed = localLayout(QStringLiteral("Changed"));
    localLayout(QStringLiteral("Damaged"));
    serveList(listBody({listEntry(QStringLiteral("Same")), listEntry(QStringLiteral("Changed")),
        listEntry(QStringLiteral("New")), listEntry(QStringLiteral("Missing")), listEntry(QStringLiteral("Damaged"))}));
    serveTrack(QStringLiteral("Same"), trackFileOf(same));
    // The file is taken before the split point is set, so the server offers the layout's earlier
    // state and the comparison must find a difference. Taken afterwards, it would equal the local
    // layout and the track would count as up to date.
    QByteArray const changedFile = trackFileOf(changed);
    changed->setSplitPoints({Location2D(50.0, 5.0)});
    serveTrack(QStringLiteral("Changed"), changedFile);
    serveTrack(QStringLiteral("New"), trackFile(QStringLiteral("New")));
    // The text begins like a track file but holds none, so the download itself succeeds and the
    // failure has to come from reading it.
    serveTrack(QStringLiteral("Damaged"), "JyxBinaryTrackFile but not really");

    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    Run const run = fetch(manager);
    EXPECT_EQ(run.finished, 1);
    // Same, Changed and New arrive. Missing fails because no file was set for it, Damaged because
    // of its contents, which makes the two failures below.
    ASSERT_EQ(run.downloaded.size(), 3);
    ASSERT_TRUE(find(run.downloaded, "Same"));
    EXPECT_EQ(find(run.downloaded, "Same")->status, CloudTrack::UpToDateStatus);
    EXPECT_EQ(find(run.downloaded, "Changed")->status, CloudTrack::DownloadableStatus);
    EXPECT_EQ(find(run.downloaded, "New")->status, CloudTrack::DownloadableStatus);
    EXPECT_FALSE(find(run.downloaded, "New")->data.isEmpty());
    // The failures come with the track as listed, so the list's followers find it.
    ASSERT_EQ(run.failed.size(), 2);
    for (auto const& failure : run.failed) {
        CloudTrack const* listed = find(run.listed, failure.first.name);
        ASSERT_TRUE(listed);
        EXPECT_TRUE(*listed == failure.first) << failure.first.name.toStdString();
        EXPECT_FALSE(failure.second.isEmpty());
    }
    // The scratch store's layouts were removed before each comparison.
    EXPECT_TRUE(manager.isIdle());
}

TEST_F(TrackDownloadManagerTest, FetchRefusesWhileBusyAndAbortFinishes)
{
    serveList(listBody({listEntry(QStringLiteral("Slow")), listEntry(QStringLiteral("Slower"))}));
    // Announces more than it sends and keeps the connection: the download stays open.
    LoopbackHttpsServer::Response held = answer(200, "JyxB");
    held.announcedLength = 1000;
    held.holdOpen = true;
    server.setResponse(QStringLiteral("/v2/trackfiles/slow.otrack"), held);
    server.setResponse(QStringLiteral("/v2/trackfiles/slower.otrack"), held);

    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    QSignalSpy listed(&manager, &TrackDownloadManager::trackListFetched);
    QSignalSpy finished(&manager, &TrackDownloadManager::finished);
    QSignalSpy failed(&manager, &TrackDownloadManager::trackDownloadError);
    ASSERT_TRUE(manager.fetch());
    EXPECT_FALSE(manager.fetch()); // fetching
    // The list and both held downloads make three requests. Waiting for all of them ensures that
    // abort() meets two open downloads.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
    EXPECT_EQ(listed.size(), 1);
    EXPECT_FALSE(manager.fetch()); // downloading
    EXPECT_EQ(finished.size(), 0);
    manager.abort();
    // No event loop runs between abort() and these checks, so the signals must have been sent
    // before it returned. At least one finished is required; a repeated one is tolerated here.
    EXPECT_GE(finished.size(), 1);
    EXPECT_EQ(failed.size(), 2);
    EXPECT_TRUE(manager.isIdle());
    // Delivers the deletions that the abort may have left pending. Neither the abort nor this
    // cleanup may start another download, so the request count stays at 3.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(TrackDownloadManagerTest, AtMostFourDownloadsRunAtOnce)
{
    QJsonArray tracks;
    // Six tracks are two more than may run at once, so some have to wait for a free place.
    for (int i = 0; i < 6; ++i) {
        tracks.append(listEntry(QStringLiteral("Track %1").arg(i)));
        LoopbackHttpsServer::Response slow = answer(200, trackFile(QStringLiteral("Track %1").arg(i)));
        slow.delayMs = 1500;
        server.setResponse(QStringLiteral("/v2/trackfiles/track%1.otrack").arg(i), slow);
    }
    serveList(listBody(tracks));
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    QSignalSpy downloaded(&manager, &TrackDownloadManager::trackDownloaded);
    QSignalSpy finished(&manager, &TrackDownloadManager::finished);
    // What the service had seen when the first track came (each is held back 1.5 s): a fifth
    // download at once would have been asked for long before.
    int seenAtFirstTrack = -1;
    // The count is read inside the first signal, because a finished download makes room for the
    // next one and a later reading could already include it.
    QObject::connect(&manager, &TrackDownloadManager::trackDownloaded, [&] {
        if (seenAtFirstTrack < 0)
            seenAtFirstTrack = server.requests().size();
    });
    ASSERT_TRUE(manager.fetch());
    ASSERT_TRUE(waitUntil([&] { return seenAtFirstTrack >= 0; }));
    EXPECT_EQ(seenAtFirstTrack, 5); // the list and four tracks
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(downloaded.size(), 6);
    // One request for the list and six for the tracks: those that had to wait were asked for once
    // each and none was lost.
    EXPECT_EQ(server.requests().size(), 7);
}

TEST_F(TrackDownloadManagerTest, OversizedAnswersAreCutOff)
{
    // A list of more than 4 MiB.
    serveList(QByteArray(4 * 1024 * 1024 + 10, ' '));
    {
        TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
        Run const run = fetch(manager);
        // The limit is 4 * 1024 * 1024 = 4194304 bytes and the body is ten bytes longer. Blanks
        // are no valid list either, so this text shows that the size is reported and not the
        // contents.
        EXPECT_EQ(run.listErrors, QStringList{"The answer of the track database is larger than 4194304 bytes."});
    }
    // A track file of more than 1 MiB.
    serveList(listBody({listEntry(QStringLiteral("Huge"))}));
    // A single byte above the limit of 1024 * 1024 = 1048576. Only this track fails; the list
    // before it was accepted.
    serveTrack(QStringLiteral("Huge"), QByteArray(1024 * 1024 + 1, 'x'));
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    Run const run = fetch(manager);
    ASSERT_EQ(run.failed.size(), 1);
    EXPECT_EQ(run.failed.first().second, "The answer of the track database is larger than 1048576 bytes.");
    EXPECT_EQ(run.finished, 1);
}

TEST_F(TrackDownloadManagerTest, ListsOfMoreThanFiveThousandTracksAreCut)
{
    QJsonArray tracks;
    // One entry more than the limit, so exactly one has to be dropped.
    for (int i = 0; i < 5001; ++i)
        tracks.append(listEntry(QStringLiteral("T%1").arg(i)));
    serveList(listBody(tracks));
    MessageCatcher catcher;
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(server));
    QList<CloudTrack> listed;
    QObject::connect(&manager, &TrackDownloadManager::trackListFetched, [&](QList<CloudTrack> l) {
        listed = l;
        // Aborting from within the signal keeps the test from downloading 5000 files, none of
        // which the server has.
        manager.abort();
    });
    ASSERT_TRUE(manager.fetch());
    ASSERT_TRUE(waitUntil([&] { return !listed.isEmpty(); }));
    EXPECT_EQ(listed.size(), 5000);
    // The cut is reported once for the whole list, not once per dropped track.
    EXPECT_EQ(catcher.texts(QtWarningMsg).size(), 1);
}

TEST_F(TrackDownloadManagerTest, AnUntrustedCertificateFailsTheList)
{
    // The answer set below is a valid empty list, which finishes without an error on the trusted
    // server. The certificate is thus the only cause left for the failure.
    LoopbackHttpsServer untrusted(LoopbackHttpsServer::Certificate::Untrusted);
    untrusted.setResponse(QStringLiteral("/v2/tracks/kart"), answer(200, listBody({})));
    TrackDownloadManager manager(store->getTrackLayouts(), nullptr, endpointOf(untrusted));
    Run const run = fetch(manager);
    ASSERT_EQ(run.listErrors.size(), 1);
    EXPECT_TRUE(run.listed.isEmpty());
    EXPECT_EQ(run.finished, 1);
}

} // namespace

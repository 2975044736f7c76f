// Property lookups of the SQLite store: values compare as stored, removed objects are found, and
// the lists of objects without a property hold each object once.

#include "TestSupport.h"
#include "model/entities/Invitation.h"
#include "model/entities/Share.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pellwick::test;

namespace {

// These tests write object rows and property rows with plain SQL, then ask the store's property
// lookups for them and compare ids. Object rows come first, because each insert hands back the id
// that the property rows and the expected lists are built from. Lookups that return a list are
// reduced to sorted ids, so no test depends on the order the store lists them in. The store is
// opened before each test and closed after it.
class SqliteStorePropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { store = SqliteStore::getStore(true); }
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    // Values bind to the question marks in list order. The returned id means something only after
    // an INSERT.
    int sql(QString const& text, QVariantList const& values = {})
    {
        SqliteStore::Query query = store->makeQuery(text);
        for (QVariant const& value : values)
            query.addBindValue(value);
        query.exec();
        return query.lastInsertId().toInt();
    }
    // The table name is put into the text because SQL cannot bind an identifier. The value is
    // bound as a QVariant, so the number 5 and the text "5" reach the database as different types,
    // which the first test relies on.
    void property(QString const& table, int objectId, int key, QVariant const& value)
    {
        sql(QStringLiteral("INSERT INTO %1 (objectId, key, property) VALUES (?, ?, ?)").arg(table), {objectId, key, value});
    }
    template <class T> static int idOf(JyxReference<T> const& object) { return object->getId(); }
    // Data is cast to SqliteData to reach its id. As a non-template overload it is preferred over
    // the template above for a Data reference, so ids() works for both.
    static int idOf(JyxReference<Data> const& data) { return JyxReference<SqliteData>(data)->getId(); }
    // Duplicates are kept, so an object listed twice makes a comparison fail.
    template <class T> static QList<int> ids(QList<JyxReference<T>> const& objects)
    {
        QList<int> result;
        for (auto const& object : objects)
            result.append(idOf(object));
        std::sort(result.begin(), result.end());
        return result;
    }

    JyxReference<SqliteStore> store;
};

// Two runs hold 5 under key 28, one as a number and one as text, and a third holds the number
// under key 27. Each query must find exactly one of them, so both the type of the value and the
// key have to match.
TEST_F(SqliteStorePropertiesTest, RunsWithPropertyCompareValuesAsStored)
{
    int const integer = sql(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    int const text = sql(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    int const other = sql(QStringLiteral("INSERT INTO runs DEFAULT VALUES"));
    QString const table = QStringLiteral("runProperties");
    property(table, integer, 28, 5);
    property(table, text, 28, QStringLiteral("5"));
    property(table, other, 27, 5);

    EXPECT_EQ(ids(store->getRunsWithProperty(WithProperties::PropertyKey(28), 5)), QList<int>{integer});
    EXPECT_EQ(ids(store->getRunsWithProperty(WithProperties::PropertyKey(28), QStringLiteral("5"))), QList<int>{text});
    EXPECT_EQ(ids(store->getRunsWithProperty(WithProperties::PropertyKey(28), 6)), QList<int>{});
    EXPECT_EQ(store->getRunWithProperty(WithProperties::PropertyKey(28), QStringLiteral("5"))->getId(), text);
    // A single lookup without a match gives a null reference, where the list lookup gives an empty
    // list.
    EXPECT_FALSE(store->getRunWithProperty(WithProperties::PropertyKey(28), QStringLiteral("6")));
    // Asked again: the cached statement gives the same answer.
    EXPECT_EQ(ids(store->getRunsWithProperty(WithProperties::PropertyKey(28), 5)), QList<int>{integer});
}

// An object counts as lacking a property when it has no row under the key, or when that row holds
// NULL or empty text. Removal plays no part in it.
TEST_F(SqliteStorePropertiesTest, ObjectsWithoutPropertyAreListedOnce)
{
    QList<int> runs;
    // Only the last run, i == 4, is inserted as removed.
    for (int i = 0; i < 5; ++i)
        runs.append(sql(QStringLiteral("INSERT INTO runs (removed) VALUES (?)"), {i == 4 ? 1 : 0}));
    QString const table = QStringLiteral("runProperties");
    // runs[0]: no row under 28 (another key only); [1]: NULL; [2]: ''; [3]: a value; [4] removed, no row.
    property(table, runs[0], 27, QStringLiteral("x"));
    // A second row under another key. A query that produced one result for each property row would
    // list runs[0] twice here.
    property(table, runs[0], 29, QStringLiteral(""));
    property(table, runs[1], 28, QVariant());
    property(table, runs[2], 28, QStringLiteral(""));
    // The number 0 is a value, not an absence, so runs[3] must stay out of the list below.
    property(table, runs[3], 28, 0);
    EXPECT_EQ(ids(store->getRunsWithoutProperty(WithProperties::PropertyKey(28))),
        (QList<int>{runs[0], runs[1], runs[2], runs[4]}));

    int const channel = sql(QStringLiteral("INSERT INTO channels (displayName, type) VALUES ('c', 2)"));
    QList<int> data;
    for (int i = 0; i < 3; ++i)
        data.append(sql(QStringLiteral("INSERT INTO data (runId, channelId) VALUES (?, ?)"), {runs[0], channel}));
    // The same three situations for data: a number, empty text, and no row under the key that is
    // asked for. Only data[0] has a row version, so the other two are listed.
    property(QStringLiteral("dataProperties"), data[0], WithProperties::ROW_VERSION, 3);
    property(QStringLiteral("dataProperties"), data[1], WithProperties::ROW_VERSION, QStringLiteral(""));
    property(QStringLiteral("dataProperties"), data[2], WithProperties::CLOUD_ID, QStringLiteral("d"));
    EXPECT_EQ(ids(store->getDataWithoutProperty(WithProperties::ROW_VERSION)), (QList<int>{data[1], data[2]}));
    EXPECT_EQ(idOf(store->getDataWithProperty(WithProperties::CLOUD_ID, QStringLiteral("d"))), data[2]);
    EXPECT_FALSE(store->getDataWithProperty(WithProperties::CLOUD_ID, QStringLiteral("e")));
}

// The property rows are written with the literal key 0 and looked up through CLOUD_ID, so the
// lookups succeed only while that constant is 0. Track, layout and vehicle are marked removed, and
// the driver keeps the column's default.
TEST_F(SqliteStorePropertiesTest, SingleLookupsFindRemovedObjectsByCloudId)
{
    int const track = sql(QStringLiteral("INSERT INTO tracks (name, removed) VALUES ('T', 1)"));
    int const layout = sql(QStringLiteral("INSERT INTO trackLayouts (trackId, removed) VALUES (?, 1)"), {track});
    int const vehicle = sql(QStringLiteral("INSERT INTO vehicles (name, removed) VALUES ('V', 1)"));
    int const driver = sql(QStringLiteral("INSERT INTO drivers (name) VALUES ('D')"));
    property(QStringLiteral("trackProperties"), track, 0, QStringLiteral("cloud-t"));
    property(QStringLiteral("trackLayoutProperties"), layout, 0, QStringLiteral("cloud-l"));
    property(QStringLiteral("vehicleProperties"), vehicle, 0, QStringLiteral("cloud-v"));
    property(QStringLiteral("driverProperties"), driver, 0, QStringLiteral("cloud-d"));

    QString const missing = QStringLiteral("cloud-x");
    auto const key = WithProperties::CLOUD_ID;
    JyxReference<Track> const foundTrack = store->getTrackWithProperty(key, QStringLiteral("cloud-t"));
    // Stops the test here on a null reference, since the next lines dereference it.
    ASSERT_TRUE(foundTrack);
    EXPECT_EQ(foundTrack->getId(), track);
    // The removed mark has to come through on the object, so that a caller can tell it from a live
    // one.
    EXPECT_TRUE(foundTrack->isRemoved());
    EXPECT_EQ(store->getTrackLayoutWithProperty(key, QStringLiteral("cloud-l"))->getId(), layout);
    EXPECT_EQ(store->getVehicleWithProperty(key, QStringLiteral("cloud-v"))->getId(), vehicle);
    EXPECT_EQ(store->getDriverWithProperty(key, QStringLiteral("cloud-d"))->getId(), driver);
    // An unknown cloud id gives a null reference for each of the four types.
    EXPECT_FALSE(store->getTrackWithProperty(key, missing));
    EXPECT_FALSE(store->getTrackLayoutWithProperty(key, missing));
    EXPECT_FALSE(store->getVehicleWithProperty(key, missing));
    EXPECT_FALSE(store->getDriverWithProperty(key, missing));
    // Another object type's table is not searched.
    EXPECT_FALSE(store->getDriverWithProperty(key, QStringLiteral("cloud-v")));
}

// The same lookup for three more object types, each with its own property table. Only the team is
// marked removed.
TEST_F(SqliteStorePropertiesTest, TeamsSharesAndInvitationsAreFoundByCloudId)
{
    int const team = sql(QStringLiteral("INSERT INTO teams (name, removed) VALUES ('T', 1)"));
    int const share = sql(QStringLiteral("INSERT INTO shares DEFAULT VALUES"));
    int const invitation = sql(QStringLiteral("INSERT INTO invitations DEFAULT VALUES"));
    property(QStringLiteral("teamProperties"), team, 0, QStringLiteral("cloud-team"));
    property(QStringLiteral("shareProperties"), share, 0, QStringLiteral("cloud-share"));
    property(QStringLiteral("invitationProperties"), invitation, 0, QStringLiteral("cloud-invitation"));

    auto const key = WithProperties::CLOUD_ID;
    JyxReference<Team> const foundTeam = store->getTeamWithProperty(key, QStringLiteral("cloud-team"));
    ASSERT_TRUE(foundTeam);
    EXPECT_EQ(foundTeam->getId(), team);
    EXPECT_TRUE(foundTeam->isRemoved());
    JyxReference<Share> const foundShare = store->getShareWithProperty(key, QStringLiteral("cloud-share"));
    ASSERT_TRUE(foundShare);
    EXPECT_EQ(foundShare->getId(), share);
    JyxReference<Invitation> const foundInvitation =
        store->getInvitationWithProperty(key, QStringLiteral("cloud-invitation"));
    ASSERT_TRUE(foundInvitation);
    EXPECT_EQ(foundInvitation->getId(), invitation);
    // Each looks in its own table only.
    EXPECT_FALSE(store->getTeamWithProperty(key, QStringLiteral("cloud-share")));
    // Each failing lookup uses a cloud id that does exist under another type: team asks for the
    // share's, share for the invitation's, invitation for the team's. A lookup that read a
    // neighbouring table would find a row.
    EXPECT_FALSE(store->getShareWithProperty(key, QStringLiteral("cloud-invitation")));
    EXPECT_FALSE(store->getInvitationWithProperty(key, QStringLiteral("cloud-team")));
}

} // namespace

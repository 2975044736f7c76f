// What the fake cloud refuses, as the service does, when a client sends a record that does not
// fit what the service holds: a PUT whose path and body name different records, a POST of a
// record held already, a PUT of an unknown or deleted record or with a stale row version, a
// layout below another track, an invitation of nobody or to no session held, and entity-file
// records that do not describe their blob (files seeded in the fake are ones it would take).

#include "support_ClientFixture.h"

#include "QStringPrinter.h"

#include "cloud/client/QuorvaneIds.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace service_refusals_test {

namespace {

using pellwick::test::CloudClientTest;
using Quorvane::Auth;

class ServiceRefusals : public CloudClientTest
{
protected:
    // Sends the request through the client's request functions; the HTTP status of the answer.
    int send(QByteArray const& method, QString const& path, QJsonObject const& body)
    {
        QNetworkReply* const reply = method == "PUT" ? auth->httpPut(path, QJsonDocument(body))
                                                     : auth->httpPost(path, QJsonDocument(body), QUrlQuery());
        if (!reply)
            return -1;
        bool const finished = waitFor([reply] { return reply->isFinished(); });
        int const status = finished ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
        reply->deleteLater();
        return status;
    }

    static QJsonObject record(QString const& id, QString const& rowVersion, QString const& name)
    {
        QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
        if (!rowVersion.isNull())
            object.insert(QStringLiteral("rowVersion"), rowVersion);
        return object;
    }

    static QJsonObject invitation(QString const& recipient, QString const& recipientType, QString const& target,
        QString const& targetType = QStringLiteral("session"))
    {
        return QJsonObject{{QStringLiteral("recipientSpec"), recipient}, {QStringLiteral("recipientType"), recipientType},
            {QStringLiteral("targetSpec"), target}, {QStringLiteral("targetType"), targetType},
            {QStringLiteral("message"), QString()}, {QStringLiteral("role"), QString()}};
    }
};

TEST_F(ServiceRefusals, RecordUploadsThatDoNotFitTheHeldRecordsAreRefused)
{
    ASSERT_TRUE(logIn());
    QString const held = Quorvane::generateObjectId();
    QString const other = Quorvane::generateObjectId();
    QString const track = Quorvane::generateObjectId();
    cloud->holdRecord(QStringLiteral("session"), record(held, QStringLiteral("v7"), QStringLiteral("held")));
    cloud->holdRecord(QStringLiteral("session"), record(other, QStringLiteral("v3"), QStringLiteral("other")));
    cloud->holdRecord(QStringLiteral("track"), record(track, QStringLiteral("t1"), QStringLiteral("Lonato")));
    // Deleted by another client: a tombstone with a new row version.
    QString const gone = Quorvane::generateObjectId();
    cloud->holdRecord(QStringLiteral("session"), record(gone, QStringLiteral("v1"), QStringLiteral("gone")));
    cloud->deleteRecord(QStringLiteral("session"), gone);
    QJsonObject const tombstone = cloud->records(QStringLiteral("session")).value(gone);
    EXPECT_TRUE(tombstone.value(QStringLiteral("deleted")).toBool());
    QString const tombstoneVersion = tombstone.value(QStringLiteral("rowVersion")).toString();
    EXPECT_NE(tombstoneVersion, QStringLiteral("v1"));

    struct Case
    {
        char const* what;
        QByteArray method;
        QString path;
        QJsonObject body;
        int status;
    };
    QJsonObject layoutOfTheTrack = record(Quorvane::generateObjectId(), QString(), QStringLiteral("Short"));
    layoutOfTheTrack.insert(QStringLiteral("trackId"), track);
    QJsonObject layout = layoutOfTheTrack;
    layout.insert(QStringLiteral("trackId"), Quorvane::generateObjectId());
    for (Case const& c : {
             Case{"another record's body on the path", "PUT", "sessions/" + other, record(held, "v7", "changed"), 400},
             Case{"a record without id", "POST", "sessions", record(QString(), QString(), "nameless"), 400},
             Case{"a record held already", "POST", "sessions", record(held, QString(), "again"), 409},
             Case{"a stale row version", "PUT", "sessions/" + held, record(held, "v6", "changed"), 412},
             Case{"no row version", "PUT", "sessions/" + held, record(held, QString(), "changed"), 412},
             Case{"a layout of another track", "POST", "tracks/" + track + "/layouts", layout, 400},
             Case{"something else below a track", "POST", "tracks/" + track + "/corners", layoutOfTheTrack, 404},
             Case{"an update of a deleted record", "PUT", "sessions/" + gone, record(gone, "v1", "back"), 412},
             Case{"an update at the tombstone's version", "PUT", "sessions/" + gone, record(gone, tombstoneVersion, "back"), 412},
             Case{"an invitation of nobody", "POST", "invitations", invitation(" ", "user", held), 400},
             Case{"an invitation of an unknown kind", "POST", "invitations", invitation("@friend", "robot", held), 400},
             Case{"an invitation to a track", "POST", "invitations", invitation("@friend", "user", track, "track"), 400},
             Case{"an invitation to a session not held", "POST", "invitations",
                 invitation("@friend", "user", Quorvane::generateObjectId()), 404},
             Case{"an invitation to a deleted session", "POST", "invitations", invitation("@friend", "team", gone), 404},
         }) {
        EXPECT_EQ(send(c.method, c.path, c.body), c.status) << c.what;
    }
    // A PUT of a record the service never held, with its own id in the path.
    QString const unknown = Quorvane::generateObjectId();
    EXPECT_EQ(send("PUT", "sessions/" + unknown, record(unknown, "v1", "new")), 404);
    EXPECT_FALSE(cloud->records(QStringLiteral("session")).contains(unknown));

    // Nothing refused changed what the service holds.
    EXPECT_EQ(cloud->records(QStringLiteral("session")).value(held), record(held, "v7", "held"));
    EXPECT_EQ(cloud->records(QStringLiteral("session")).value(other), record(other, "v3", "other"));
    EXPECT_TRUE(cloud->records(QStringLiteral("layout")).isEmpty());
    EXPECT_EQ(cloud->records(QStringLiteral("session")).value(gone), tombstone);
    EXPECT_TRUE(cloud->records(QStringLiteral("invitation")).isEmpty());

    // The held row version is taken, and moves on: the same PUT again is stale.
    EXPECT_EQ(send("PUT", "sessions/" + held, record(held, "v7", "changed")), 200);
    QJsonObject const changed = cloud->records(QStringLiteral("session")).value(held);
    EXPECT_EQ(changed.value(QStringLiteral("name")).toString(), QStringLiteral("changed"));
    EXPECT_NE(changed.value(QStringLiteral("rowVersion")).toString(), QStringLiteral("v7"));
    EXPECT_EQ(send("PUT", "sessions/" + held, record(held, "v7", "changed twice")), 412);
    EXPECT_EQ(send("POST", "tracks/" + track + "/layouts", layoutOfTheTrack), 200);
    EXPECT_EQ(cloud->records(QStringLiteral("layout")).size(), 1);
    EXPECT_EQ(send("POST", "invitations", invitation("dad@example.org", "User", held)), 201);
    ASSERT_EQ(cloud->records(QStringLiteral("invitation")).size(), 1);
    EXPECT_EQ(cloud->records(QStringLiteral("invitation")).first().value(QStringLiteral("targetSpec")).toString(), held);
}

// An entity-file record must describe the blob written for it: its size, its entity, and a path
// in that entity's folder.
TEST_F(ServiceRefusals, EntityFileRecordsThatDoNotDescribeTheirBlobAreRefused)
{
    ASSERT_TRUE(logIn());
    QString const session = Quorvane::generateObjectId();
    QString const otherSession = Quorvane::generateObjectId();
    QByteArray const bytes(300, 'd');
    struct Case
    {
        char const* what;
        QString entityId;
        QString folder; // of the blob's path
        int size;
        int status; // 0: kept
    };
    for (Case const& c : {
             Case{"a size other than the blob's", session, session, 299, 400},
             Case{"the blob in another session's folder", session, otherSession, 300, 400},
             Case{"no entity", QString(), session, 300, 400},
             Case{"a record that fits", session, session, 300, 0},
         }) {
        Quorvane::EntityFileInfo file;
        file.id = Quorvane::generateObjectId();
        file.ownerId = QStringLiteral("owner");
        file.entityId = c.entityId;
        file.typeCategoryId = 2000;
        file.typeSubCategoryId = 2001;
        file.storageFilePath = QStringLiteral("Sessions/%1/%2").arg(c.folder, file.id);
        file.size = c.size;
        QSignalSpy done(auth.get(), &Auth::entityFileUploadFinished);
        QSignalSpy failed(auth.get(), &Auth::entityFileUploadError);
        auth->addEntityFile(file, bytes);
        ASSERT_TRUE(waitFor([&] { return !done.isEmpty() || !failed.isEmpty(); })) << c.what;
        if (c.status == 0) {
            EXPECT_TRUE(failed.isEmpty()) << c.what;
            EXPECT_TRUE(cloud->entityFiles().contains(file.id)) << c.what;
        } else {
            ASSERT_EQ(failed.size(), 1) << c.what;
            EXPECT_EQ(failed.first().at(1).value<JyxOAuth::Error>().httpStatus, c.status) << c.what;
            EXPECT_FALSE(cloud->entityFiles().contains(file.id)) << c.what;
        }
    }

    // A file seeded in the fake is one it would take: its record, sent under a new id, is taken.
    QJsonObject seeded = cloud->entityFiles().value(cloud->storeEntityFile(session, 2000, bytes));
    seeded.insert(QStringLiteral("id"), Quorvane::generateObjectId());
    EXPECT_EQ(send("POST", "entityFiles", seeded), 201);
}

} // namespace

} // namespace service_refusals_test

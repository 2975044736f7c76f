// Entity files against the fake cloud: the listing, a storage token per file, the blob store
// (which refuses a bearer token), the upload chain and its faults.

#include "support_ClientFixture.h"

#include "QStringPrinter.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest/QTest>

namespace pellwick::test {
namespace {

using Quorvane::Auth;
using Quorvane::EntityFilesDownload;
using Response = LoopbackHttpsServer::Response;
using Request = LoopbackHttpsServer::Request;

class QuorvaneEntityFiles : public CloudClientTest
{
protected:
    // 120 files of the session at 50 a page, a token per file and the blob store.
    void serveFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            fileIds.append(Quorvane::generateObjectId());
        QStringList const ids = fileIds;
        cloud->handleApi("GET", QStringLiteral("entityfiles"), [ids](Request const& request) {
            QUrlQuery const query(request.url);
            int const page = query.queryItemValue(QStringLiteral("page")).toInt();
            int const size = query.queryItemValue(QStringLiteral("pageSize")).toInt();
            QJsonArray files;
            for (int i = (page - 1) * size; i < qMin(ids.size(), page * size); ++i)
                files.append(QJsonObject{{"id", ids.at(i)}, {"entityId", "s"}, {"size", 3}, {"typeCategoryId", 2000}});
            int const pages = (ids.size() + size - 1) / size;
            QByteArray const header = QStringLiteral("X-Pagination: {\"currentPage\":%1,\"pageSize\":%2,\"totalCount\":%3,\"totalPages\":%4}\r\n")
                                          .arg(page).arg(size).arg(ids.size()).arg(pages).toLatin1();
            return Response(200, QJsonDocument(files).toJson(), header);
        });
        QString const root = cloud->root();
        cloud->handleApi("GET", QStringLiteral("storagesecurity/*"), [root](Request const& request) {
            QString const id = request.url.path().section(QLatin1Char('/'), -1);
            return Response(200, QJsonDocument(QJsonObject{{"blobUrl", root + "/blob/c/" + id}, {"sasToken", "?sig=secret&se=1"},
                                                  {"container", "c"}})
                                     .toJson());
        });
        cloud->handleApi("POST", QStringLiteral("storagesecurity"), [root](Request const&) {
            return Response(200, QJsonDocument(QJsonObject{{"blobUrl", root + "/blob/c/up"}, {"sasToken", "?sig=secret"},
                                                  {"container", "c"}})
                                     .toJson());
        });
        cloud->server().handle(QByteArray(), QStringLiteral("/blob/*"), [](Request const& request) {
            if (!request.header("Authorization").isEmpty())
                return Response(403, "no bearer tokens here");
            if (request.method == "PUT")
                return Response(request.header("x-ms-blob-type") == "BlockBlob" ? 201 : 400);
            return Response(200, request.url.path().right(3).toLatin1());
        });
        cloud->handleApi("POST", QStringLiteral("entityFiles"), [](Request const& request) {
            QJsonObject record = QJsonDocument::fromJson(request.body).object();
            record.insert(QStringLiteral("rowVersion"), QStringLiteral("v1"));
            return Response(201, QJsonDocument(record).toJson());
        });
    }

    int count(QByteArray const& method, QString const& prefix) const
    {
        int n = 0;
        for (Request const& request : cloud->server().log())
            n += request.method == method && request.url.path().startsWith(prefix);
        return n;
    }

    QStringList fileIds;
};

TEST_F(QuorvaneEntityFiles, ListsAndDownloadsEveryPage)
{
    ASSERT_TRUE(logIn());
    serveFiles(120);
    cloud->server().clearLog();
    EntityFilesDownload* download = auth->getEntityFiles(QStringLiteral("s"), 2000, {fileIds.at(7)}, nullptr, 1, 50);
    QSignalSpy complete(download, &EntityFilesDownload::downloadComplete);
    QSignalSpy failed(download, &EntityFilesDownload::downloadError);
    ASSERT_TRUE(complete.wait(20000));
    EXPECT_EQ(count("GET", QStringLiteral("/api/entityfiles")), 3);
    EXPECT_EQ(count("GET", QStringLiteral("/api/storagesecurity/")), 119);
    EXPECT_EQ(count("GET", QStringLiteral("/blob/")), 119);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(download->downloads.size(), 119);
    for (auto const& entry : download->downloads)
        EXPECT_TRUE(entry.done && entry.data == entry.data.right(3) && entry.data.size() == 3);
    EXPECT_DOUBLE_EQ(download->totalProgress(), 1.0);
    QTest::qWait(50);
    EXPECT_EQ(complete.size(), 1);
    EXPECT_TRUE(takeSyncLog().contains(QStringLiteral("Skipping skippable entity file with id ") + fileIds.at(7)));
    delete download;

    // A listing that is not a list is an error of the listing.
    cloud->handleApi("GET", QStringLiteral("entityfiles"), [](Request const&) { return Response(200, "{\"files\": []}"); });
    EntityFilesDownload* damaged = auth->getEntityFiles(QStringLiteral("s"), 2000, {}, nullptr, 1, 50);
    QSignalSpy damagedComplete(damaged, &EntityFilesDownload::downloadComplete);
    ASSERT_TRUE(damagedComplete.wait(5000));
    EXPECT_NE(damaged->error.networkError, 0);
    delete damaged;
}

TEST_F(QuorvaneEntityFiles, UploadChainAndItsFaults)
{
    ASSERT_TRUE(logIn());
    serveFiles(0);
    Quorvane::EntityFileInfo file;
    file.id = Quorvane::generateObjectId();
    file.ownerId = QStringLiteral("o");
    file.entityId = QStringLiteral("s");
    file.storageFilePath = QStringLiteral("Sessions/s/") + file.id;
    QSignalSpy finished(auth.get(), &Auth::entityFileUploadFinished);
    QSignalSpy failed(auth.get(), &Auth::entityFileUploadError);
    auth->addEntityFile(file, QByteArray(1000, 'x'));
    ASSERT_TRUE(finished.wait(5000));
    Quorvane::EntityFileInfo const answer = finished.first().first().value<Quorvane::EntityFileInfo>();
    EXPECT_EQ(answer.rowVersion, QStringLiteral("v1"));
    EXPECT_EQ(answer.storageContainerName, QStringLiteral("c"));
    QList<Request> const tokens = cloud->apiRequests("POST", QStringLiteral("storagesecurity"));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(tokens.first().body).object().value("FileName").toString(), file.storageFilePath);
    EXPECT_EQ(count("PUT", QStringLiteral("/blob/")), 1);

    // Each step answered 503: the error, and no later step.
    struct Case
    {
        QByteArray method;
        QString path;
        bool api;
        int blobPuts;
        int metadataPosts;
    } const steps[] = {
        {"POST", QStringLiteral("storagesecurity"), true, 0, 0},
        {"PUT", QStringLiteral("/blob/*"), false, 1, 0},
        {"POST", QStringLiteral("entityFiles"), true, 1, 1},
    };
    for (Case const& c : steps) {
        serveFiles(0);
        if (c.api)
            cloud->handleApi(c.method, c.path, [](Request const&) { return Response(503, "busy"); });
        else
            cloud->server().handle(c.method, c.path, [](Request const&) { return Response(503, "busy"); });
        cloud->server().clearLog();
        int const failures = failed.size();
        auth->addEntityFile(file, QByteArray(10, 'y'));
        ASSERT_TRUE(failed.wait(5000)) << c.path.toStdString();
        EXPECT_EQ(failed.size(), failures + 1);
        JyxOAuth::Error const error = failed.last().at(1).value<JyxOAuth::Error>();
        EXPECT_EQ(error.httpStatus, 503) << c.path.toStdString();
        EXPECT_FALSE(error.errorString.contains(QStringLiteral("secret"))) << error.errorString.toStdString();
        EXPECT_EQ(count("PUT", QStringLiteral("/blob/")), c.blobPuts);
        EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("entityFiles")).size(), c.metadataPosts);
    }
    EXPECT_EQ(finished.size(), 1);

    // A metadata answer without a record is an error too.
    serveFiles(0);
    cloud->handleApi("POST", QStringLiteral("entityFiles"), [](Request const&) { return Response(200, ""); });
    auth->addEntityFile(file, QByteArray(10, 'y'));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(finished.size(), 1);

    auth->updateEntityFile(file, QByteArray());
    EXPECT_EQ(failed.last().at(1).value<JyxOAuth::Error>().networkError, 299);
}

} // namespace
} // namespace pellwick::test

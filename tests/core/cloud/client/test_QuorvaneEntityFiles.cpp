// Entity files against the fake cloud: the listing, a signed storage token per file, the blob
// store (which refuses a bearer token), single downloads, deletion, the upload chain, and the
// faults of each step (503, a damaged body, a connection dropped midway, a stop).

#include "support_ClientFixture.h"

#include "QStringPrinter.h"

#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest/QTest>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::quorvane_entity_files_test {
namespace {

using Quorvane::Auth;
using Quorvane::EntityFilesDownload;
using Fault = FakeQuorvaneService::Fault;
using Response = LoopbackHttpsServer::Response;
using Request = LoopbackHttpsServer::Request;

QString const SESSION = QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-000000000001");

class QuorvaneEntityFiles : public CloudClientTest
{
protected:
    // Files of the session, each with bytes of its own (the index in them).
    void storeFiles(int count, int size = 40)
    {
        for (int i = 0; i < count; ++i) {
            QByteArray data = QByteArray::number(i).rightJustified(size, '.');
            fileIds.append(cloud->storeEntityFile(SESSION, 2000, data));
        }
    }

    int count(QByteArray const& method, QString const& prefix) const
    {
        int n = 0;
        for (Request const& request : cloud->server().log())
            n += request.method == method && request.url.path().startsWith(prefix);
        return n;
    }

    // Lists and downloads the session's files; the tracker once it reported completion.
    std::unique_ptr<EntityFilesDownload> download(QStringList const& skip = {})
    {
        std::unique_ptr<EntityFilesDownload> tracker(auth->getEntityFiles(SESSION, 2000, skip, nullptr, 1, 50));
        QSignalSpy complete(tracker.get(), &EntityFilesDownload::downloadComplete);
        EXPECT_TRUE(complete.wait(60000)); // 120 files take seconds on a busy machine
        EXPECT_TRUE(waitForQuietService());
        EXPECT_EQ(complete.size(), 1);
        return tracker;
    }

    // A record for a blob of the size, in the folder of its session (as the service wants it).
    Quorvane::EntityFileInfo newFile(int size = 300000) const
    {
        Quorvane::EntityFileInfo file;
        file.id = Quorvane::generateObjectId();
        file.ownerId = QStringLiteral("o");
        file.entityId = SESSION;
        file.typeCategoryId = 2000;
        file.size = size;
        file.storageFilePath = QStringLiteral("Sessions/%1/%2").arg(SESSION, file.id);
        return file;
    }

    QStringList fileIds;
};

TEST_F(QuorvaneEntityFiles, ListsAndDownloadsEveryPage)
{
    ASSERT_TRUE(logIn());
    storeFiles(120);
    cloud->server().clearLog();
    auto const all = download();
    // 3 listings, a token and a blob per file, nothing else.
    EXPECT_EQ(count("GET", QStringLiteral("/api/entityfiles")), 3);
    EXPECT_EQ(count("GET", QStringLiteral("/api/storagesecurity/")), 120);
    EXPECT_EQ(count("GET", QStringLiteral("/blob/")), 120);
    EXPECT_EQ(cloud->server().log().size(), 243);
    for (Request const& request : cloud->server().log()) {
        if (request.url.path().startsWith(QLatin1String("/blob/"))) {
            EXPECT_TRUE(request.header("Authorization").isEmpty());
        }
    }
    EXPECT_EQ(all->error.networkError, 0);
    ASSERT_EQ(all->downloads.size(), 120);
    for (auto entry = all->downloads.cbegin(); entry != all->downloads.cend(); ++entry) {
        EXPECT_TRUE(entry->done);
        EXPECT_EQ(entry->data, cloud->blob(entry.key().storageFilePath));
    }
    EXPECT_DOUBLE_EQ(all->totalProgress(), 1.0);

    // The skip list: those files are neither asked for a token nor fetched.
    cloud->server().clearLog();
    auto const skipped = download({fileIds.at(7), fileIds.at(99)});
    EXPECT_EQ(skipped->downloads.size(), 118);
    EXPECT_EQ(count("GET", QStringLiteral("/blob/")), 118);
    QString const log = takeSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping skippable entity file with id ") + fileIds.at(99)));
}

TEST_F(QuorvaneEntityFiles, EmptyAndDamagedListings)
{
    ASSERT_TRUE(logIn());
    auto const empty = download();
    EXPECT_TRUE(empty->downloads.isEmpty());
    EXPECT_EQ(empty->error.networkError, 0);
    EXPECT_EQ(count("GET", QStringLiteral("/api/storagesecurity/")), 0);

    // A listing that is not a list is an error of the listing, not "no files".
    storeFiles(3);
    cloud->setFault("GET", QStringLiteral("/api/entityfiles"), Fault::DamagedBody);
    auto const damaged = download();
    EXPECT_NE(damaged->error.networkError, 0);
    EXPECT_TRUE(damaged->downloads.isEmpty());
    cloud->setFault("GET", QStringLiteral("/api/entityfiles"), Fault::ServerError);
    auto const unavailable = download();
    EXPECT_EQ(unavailable->error.httpStatus, 503);
}

TEST_F(QuorvaneEntityFiles, BlobFaultsFailTheirFileOnly)
{
    ASSERT_TRUE(logIn());
    // Files larger than the client's read-ahead: their bytes must be taken as they arrive.
    storeFiles(3, 2 * 1024 * 1024 + 7);
    QString const cutPath = cloud->entityFiles().value(fileIds.at(1)).value(QStringLiteral("storageFilePath")).toString();
    cloud->setFault("GET", QStringLiteral("/blob/%1/%2").arg(FakeQuorvaneService::CONTAINER, cutPath), Fault::CutAnswer, 1000);
    auto const tracker = download();
    ASSERT_EQ(tracker->downloads.size(), 3);
    for (auto entry = tracker->downloads.cbegin(); entry != tracker->downloads.cend(); ++entry) {
        bool const cut = entry.key().id == fileIds.at(1);
        EXPECT_EQ(entry->done, !cut);
        EXPECT_EQ(entry->error.networkError != 0, cut) << describe(entry->error).toStdString();
        if (cut) {
            // The error names the blob but never its access token.
            EXPECT_FALSE(entry->error.errorString.contains(QLatin1String("sig="))) << entry->error.errorString.toStdString();
            EXPECT_FALSE(entry->error.errorString.contains(QLatin1String("se="))) << entry->error.errorString.toStdString();
        } else {
            EXPECT_EQ(entry->data, cloud->blob(entry.key().storageFilePath));
        }
    }
    EXPECT_LT(tracker->totalProgress(), 1.0);

    // Expired tokens: the blob store refuses every file.
    cloud->setFault("GET", QStringLiteral("/blob/%1/%2").arg(FakeQuorvaneService::CONTAINER, cutPath), Fault::None);
    cloud->tokenLifetimeSeconds = -60;
    auto const expired = download();
    for (auto const& entry : expired->downloads)
        EXPECT_EQ(entry.error.httpStatus, 403);
}

// A client without a service address (a guest's store, a build without addresses) asks
// nothing: the listing fails at once, in its own words.
TEST_F(QuorvaneEntityFiles, NoListingIsRequestedWithoutAServiceAddress)
{
    ASSERT_TRUE(logIn());
    storeFiles(1);
    Auth::Environment const environment = auth->environment;
    auth->environment = Auth::ENVIRONMENT_NONE;
    std::unique_ptr<EntityFilesDownload> tracker(auth->getEntityFiles(SESSION, 2000, {}, nullptr, 1, 50));
    EXPECT_TRUE(tracker->error.failed());
    EXPECT_EQ(tracker->error.errorString, QStringLiteral("Can't get entity file without a service address."));

    // With its address back the same client lists and fetches the file.
    auth->environment = environment;
    cloud->server().clearLog();
    EXPECT_EQ(download()->downloads.size(), 1);
    EXPECT_EQ(count("GET", QStringLiteral("/api/entityfiles")), 1);
}

TEST_F(QuorvaneEntityFiles, StoppedAbortsEveryTransfer)
{
    ASSERT_TRUE(logIn());
    storeFiles(4);
    cloud->server().handle("GET", QStringLiteral("/blob/*"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    std::unique_ptr<EntityFilesDownload> tracker(auth->getEntityFiles(SESSION, 2000, {}, nullptr, 1, 50));
    QSignalSpy complete(tracker.get(), &EntityFilesDownload::downloadComplete);
    ASSERT_TRUE(waitFor([&] { return cloud->server().heldCount() == 4; }));
    tracker->stopRequested = true;
    emit tracker->stopped();
    ASSERT_TRUE(waitFor([&] { return complete.size() == 1; }));
    ASSERT_EQ(tracker->downloads.size(), 4);
    for (auto const& entry : tracker->downloads) {
        EXPECT_FALSE(entry.done);
        EXPECT_EQ(entry.error.networkError, int(QNetworkReply::OperationCanceledError));
    }
    cloud->server().releaseHeld(Response(200, "late"));
    ASSERT_TRUE(waitForQuietService());
    EXPECT_EQ(complete.size(), 1);
}

TEST_F(QuorvaneEntityFiles, SingleDownloadAndDelete)
{
    ASSERT_TRUE(logIn());
    storeFiles(2, 3 * 1024 * 1024);
    Quorvane::EntityFileInfo const file = Quorvane::parseJsonEntityFileInfo(cloud->entityFiles().value(fileIds.at(0)));
    QSignalSpy parts(auth.get(), &Auth::entityFilePartDownloaded);
    QSignalSpy downloaded(auth.get(), &Auth::entityFileDownloaded);
    QSignalSpy failed(auth.get(), &Auth::entityFileDownloadError);
    auth->getEntityFile(file);
    ASSERT_TRUE(downloaded.wait(60000));
    QByteArray received;
    for (QList<QVariant> const& part : parts)
        received += part.at(1).toByteArray();
    EXPECT_EQ(received, cloud->blob(file.storageFilePath));
    // Each part with the bytes received so far and the announced total.
    ASSERT_GT(parts.size(), 1);
    EXPECT_EQ(parts.last().at(2).toLongLong(), received.size());
    EXPECT_EQ(parts.last().at(3).toLongLong(), received.size());
    EXPECT_TRUE(failed.isEmpty());

    // Deleting: "entityFiles/<id>" beside the listing's "entityfiles".
    QSignalSpy deleted(auth.get(), &Auth::entityFileDeleted);
    QSignalSpy deleteFailed(auth.get(), &Auth::entityFileDeleteError);
    auth->deleteEntityFile(file);
    ASSERT_TRUE(deleted.wait(30000));
    EXPECT_EQ(cloud->apiRequests("DELETE", QStringLiteral("entityFiles/") + file.id).size(), 1);
    EXPECT_FALSE(cloud->entityFiles().contains(file.id));
    EXPECT_TRUE(cloud->blob(file.storageFilePath).isEmpty());
    auth->deleteEntityFile(file);
    ASSERT_TRUE(deleteFailed.wait(30000));
    EXPECT_EQ(deleteFailed.first().at(1).value<JyxOAuth::Error>().httpStatus, 404);

    // The deleted file has no token any more; a bad id goes nowhere.
    auth->getEntityFile(file);
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_EQ(failed.last().at(1).value<JyxOAuth::Error>().httpStatus, 404);
    Quorvane::EntityFileInfo bad = file;
    bad.id = QStringLiteral("../profile");
    int const requests = cloud->server().log().size();
    auth->getEntityFile(bad);
    auth->deleteEntityFile(bad);
    EXPECT_EQ(failed.size(), 2);
    EXPECT_EQ(deleteFailed.size(), 2);
    EXPECT_EQ(cloud->server().log().size(), requests);
}

TEST_F(QuorvaneEntityFiles, UploadChain)
{
    ASSERT_TRUE(logIn());
    Quorvane::EntityFileInfo const file = newFile();
    QByteArray const data(300000, 'x');
    QSignalSpy finished(auth.get(), &Auth::entityFileUploadFinished);
    QSignalSpy failed(auth.get(), &Auth::entityFileUploadError);
    cloud->server().clearLog();
    auth->addEntityFile(file, data);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(failed.isEmpty());
    // Token, then the blob with its type and no bearer, then the metadata: the service's record.
    QList<Request> const& log = cloud->server().log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0).url.path(), QStringLiteral("/api/storagesecurity"));
    EXPECT_EQ(QJsonDocument::fromJson(log.at(0).body).object().value("FileName").toString(), file.storageFilePath);
    EXPECT_EQ(log.at(1).method, QByteArray("PUT"));
    EXPECT_EQ(log.at(1).header("x-ms-blob-type"), QByteArray("BlockBlob"));
    EXPECT_TRUE(log.at(1).header("Authorization").isEmpty());
    EXPECT_EQ(log.at(2).url.path(), QStringLiteral("/api/entityFiles"));
    EXPECT_EQ(cloud->blob(file.storageFilePath), data);
    Quorvane::EntityFileInfo const answer = finished.first().first().value<Quorvane::EntityFileInfo>();
    EXPECT_EQ(answer.id, file.id);
    EXPECT_EQ(answer.rowVersion, cloud->entityFiles().value(file.id).value(QStringLiteral("rowVersion")).toString());
    EXPECT_EQ(answer.storageContainerName, FakeQuorvaneService::CONTAINER);

    auth->updateEntityFile(file, data);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.last().at(1).value<JyxOAuth::Error>().networkError, 299);
}

TEST_F(QuorvaneEntityFiles, EachUploadStepFailsAlone)
{
    ASSERT_TRUE(logIn());
    QSignalSpy finished(auth.get(), &Auth::entityFileUploadFinished);
    QSignalSpy failed(auth.get(), &Auth::entityFileUploadError);
    // Each step answered 503, cut midway through the request or the answer, or answered with a
    // damaged body: the error, and no later step.
    struct Case
    {
        QByteArray method;
        QString path;
        Fault fault;
        qint64 bytes;
        int blobPuts;
        int metadataPosts;
    } const cases[] = {
        {"POST", QStringLiteral("/api/storagesecurity"), Fault::ServerError, 0, 0, 0},
        {"POST", QStringLiteral("/api/storagesecurity"), Fault::CutRequest, 10, 0, 0},
        {"POST", QStringLiteral("/api/storagesecurity"), Fault::CutAnswer, 20, 0, 0},
        {"POST", QStringLiteral("/api/storagesecurity"), Fault::DamagedBody, 0, 0, 0},
        {"PUT", QStringLiteral("/blob/*"), Fault::ServerError, 0, 1, 0},
        {"PUT", QStringLiteral("/blob/*"), Fault::CutRequest, 100000, 1, 0},
        {"POST", QStringLiteral("/api/entityFiles"), Fault::ServerError, 0, 1, 1},
        {"POST", QStringLiteral("/api/entityFiles"), Fault::CutRequest, 20, 1, 1},
        {"POST", QStringLiteral("/api/entityFiles"), Fault::CutAnswer, 20, 1, 1},
        {"POST", QStringLiteral("/api/entityFiles"), Fault::DamagedBody, 0, 1, 1},
    };
    for (Case const& c : cases) {
        std::string const name = c.path.toStdString() + " fault " + std::to_string(int(c.fault));
        Quorvane::EntityFileInfo const file = newFile();
        cloud->setFault(c.method, c.path, c.fault, c.bytes);
        cloud->server().clearLog();
        int const failures = failed.size();
        auth->addEntityFile(file, QByteArray(300000, 'y'));
        ASSERT_TRUE(failed.wait(10000)) << name;
        ASSERT_TRUE(waitForQuietService()) << name;
        EXPECT_EQ(failed.size(), failures + 1) << name;
        JyxOAuth::Error const error = failed.last().at(1).value<JyxOAuth::Error>();
        EXPECT_NE(error.networkError, 0) << name;
        if (c.fault == Fault::ServerError) {
            EXPECT_EQ(error.httpStatus, 503) << name;
        }
        EXPECT_FALSE(error.errorString.contains(QStringLiteral("sig="))) << error.errorString.toStdString();
        // A cut request may be sent again by the network layer; it never gets further.
        EXPECT_EQ(count("PUT", QStringLiteral("/blob/")) > 0, c.blobPuts > 0) << name;
        EXPECT_EQ(cloud->apiRequests("POST", QStringLiteral("entityFiles")).size() > 0, c.metadataPosts > 0) << name;
        cloud->setFault(c.method, c.path, Fault::None);
    }
    EXPECT_TRUE(finished.isEmpty());
}

} // namespace
} // namespace pellwick::test::quorvane_entity_files_test

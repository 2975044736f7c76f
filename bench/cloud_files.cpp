// Entity files over loopback HTTPS against the fake cloud, against plain transfers of the same
// bytes on the same server.
//
//   ./build-rel/bench/cloud_files
//
// BlobDown: one 50 MB file of an entity listed and fetched through the client (listing, storage
// token, blob GET, the bytes gathered by EntityFilesDownload) (Client), against one GET of the
// same signed blob address read into one buffer (Baseline).
// BlobUp: a 50 MB file uploaded through the client (storage token, blob PUT, metadata) (Client),
// against one PUT of the same bytes to a signed address (Baseline).
// Goals, in the same run: Client time at most 2 times Baseline; bytes on the wire (heads and
// bodies both ways, without TLS) at most 1.1 times the blob ("wire/blob"); the growth of this
// process's peak resident memory during one transfer at most 2 times the blob ("peak/blob"). The
// fake cloud runs in a child process (this program with --serve), so that its buffers do not
// count.
// ManyFiles: 120 files of 2 kB at 50 a page: "requests" must be 243 (3 listings, 120 tokens,
// 120 blob GETs).

#include "BenchSupport.h"
#include "FakeQuorvaneService.h"
#include "ServedCommands.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneEntityFiles.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>


namespace {

using pellwick::test::FakeQuorvaneService;
using pellwick::test::LoopbackHttpsServer;

void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

QString const ENTITY = QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-000000000001");
QString const MANY = QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-000000000002");

void runUntil(std::function<bool()> const& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

QByteArray makeBlob()
{
    QByteArray blob(bySize(50'000'000, 1'000'000), Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 131 + (i >> 12));
    return blob;
}

// The fake cloud of the measurements, in this program started with --serve: it holds the big
// file and 120 small ones, writes "<root> <storage path of the big file>" on a line, then answers
// each line of its input with one line: "counters" with "<bytes read> <bytes written>
// <requests logged>", "clear" (the request log) with "ok". It ends at the end of its input.
int serve()
{
    FakeQuorvaneService cloud;
    cloud.acceptRefreshToken(QStringLiteral("refresh"));
    QString const bigId = cloud.storeEntityFile(ENTITY, 2000, makeBlob());
    for (int i = 0; i < 120; ++i)
        cloud.storeEntityFile(MANY, 2000, QByteArray(2000, char('a' + i % 26)));
    QByteArray const greeting = cloud.root().toUtf8() + ' '
        + cloud.entityFiles().value(bigId).value(QStringLiteral("storageFilePath")).toString().toUtf8();
    return serveCommands(greeting, [&](QByteArray const& command) {
        if (command == "counters") {
            LoopbackHttpsServer const& server = cloud.server();
            return QByteArray::number(server.bytesRead()) + ' ' + QByteArray::number(server.bytesWritten()) + ' '
                + QByteArray::number(server.log().size());
        }
        if (command == "clear") {
            cloud.server().clearLog();
            return QByteArray("ok");
        }
        return QByteArray();
    });
}

// The client's side: the child process that serves, and the client logged in to it.
struct Cloud
{
    Cloud()
    {
        QList<QByteArray> const ready = server.answer().split(' ');
        root = QString::fromUtf8(ready.value(0));
        bigPath = QString::fromUtf8(ready.value(1));
        auth = std::make_unique<Quorvane::Auth>(FakeQuorvaneService::configuration(root));
        auth->environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        bool authenticated = false;
        QObject::connect(auth.get(), &Quorvane::Auth::authenticated, [&authenticated] { authenticated = true; });
        auth->login(QStringLiteral("refresh"));
        runUntil([&] { return authenticated; });
        blob = makeBlob();
    }

    ~Cloud()
    {
        // The client goes before the server.
        auth.reset();
    }

    QList<QByteArray> ask(QByteArray const& command)
    {
        server.write(command + '\n');
        return server.answer().split(' ');
    }

    // Bytes read and written by the server so far (heads and bodies, without TLS).
    qint64 wireBytes()
    {
        QList<QByteArray> const counters = ask("counters");
        return counters.value(0).toLongLong() + counters.value(1).toLongLong();
    }

    int requestsLogged() { return ask("counters").value(2).toInt(); }

    // A signed address of the blob at the path, from the service's token answer.
    QUrl signedUrl(QString const& path)
    {
        QNetworkRequest request(QUrl(root + QStringLiteral("/api/storagesecurity")));
        request.setRawHeader("Authorization", "Bearer " + auth->idToken().toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() + pellwick::test::LoopbackHttpsServer::trustedCas());
        request.setSslConfiguration(tls);
        QNetworkReply* reply = getNetwork()->post(request, QJsonDocument(QJsonObject{{"FileName", path}}).toJson());
        runUntil([reply] { return reply->isFinished(); });
        QJsonObject const token = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return QUrl(token.value("blobUrl").toString() + token.value("sasToken").toString());
    }

    QNetworkRequest plainRequest(QUrl const& url) const
    {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() + pellwick::test::LoopbackHttpsServer::trustedCas());
        request.setSslConfiguration(tls);
        return request;
    }

    ServingProcess server{{}, 60000};
    QString root;
    QString bigPath;
    std::unique_ptr<Quorvane::Auth> auth;
    QByteArray blob;
};

std::unique_ptr<Cloud> s_cloud;

Cloud& cloud()
{
    if (!s_cloud)
        s_cloud = std::make_unique<Cloud>();
    return *s_cloud;
}

// Runs one transfer per iteration and sets the wire and memory counters from the last one.
void measure(benchmark::State& state, std::function<void()> const& transfer)
{
    Cloud& c = cloud();
    double wire = 0;
    double peak = 0;
    for (auto _ : state) {
        qint64 const before = c.wireBytes();
        resetPeakResident();
        double const resident = statusKiB("VmRSS:");
        transfer();
        peak = (statusKiB("VmHWM:") - resident) * 1024.0;
        wire = double(c.wireBytes() - before);
    }
    state.counters["wire/blob"] = wire / double(c.blob.size());
    state.counters["peak/blob"] = peak / double(c.blob.size());
}

void BM_BlobDown_Baseline(benchmark::State& state)
{
    Cloud& c = cloud();
    QUrl const url = c.signedUrl(c.bigPath);
    measure(state, [&] {
        QByteArray received;
        QNetworkReply* reply = getNetwork()->get(c.plainRequest(url));
        QObject::connect(reply, &QNetworkReply::readyRead, [&received, reply] { received += reply->readAll(); });
        runUntil([reply] { return reply->isFinished(); });
        received += reply->readAll();
        delete reply;
        if (received.size() != c.blob.size())
            state.SkipWithError("The plain GET lost bytes");
    });
}

void BM_BlobDown_Client(benchmark::State& state)
{
    Cloud& c = cloud();
    measure(state, [&] {
        std::unique_ptr<Quorvane::EntityFilesDownload> download(c.auth->getEntityFiles(ENTITY, 2000, {}, nullptr, 1, 50));
        bool complete = false;
        QObject::connect(download.get(), &Quorvane::EntityFilesDownload::downloadComplete, [&complete] { complete = true; });
        runUntil([&complete] { return complete; });
        if (download->downloads.size() != 1 || download->downloads.first().data.size() != c.blob.size())
            state.SkipWithError("The client lost bytes");
    });
}

void BM_BlobUp_Baseline(benchmark::State& state)
{
    Cloud& c = cloud();
    QUrl const url = c.signedUrl(QStringLiteral("upload/plain"));
    measure(state, [&] {
        QNetworkRequest request = c.plainRequest(url);
        request.setRawHeader("x-ms-blob-type", "BlockBlob");
        QNetworkReply* reply = getNetwork()->put(request, c.blob);
        runUntil([reply] { return reply->isFinished(); });
        if (reply->error() != QNetworkReply::NoError)
            state.SkipWithError("The plain PUT failed");
        delete reply;
    });
}

void BM_BlobUp_Client(benchmark::State& state)
{
    Cloud& c = cloud();
    Quorvane::EntityFileInfo file;
    file.id = Quorvane::generateObjectId();
    file.ownerId = QStringLiteral("owner");
    file.entityId = ENTITY;
    file.typeCategoryId = 2000;
    file.size = c.blob.size();
    // As the service asks: the blob in its entity's folder, and a new record each time.
    file.storageFilePath = QStringLiteral("Sessions/%1/client").arg(ENTITY);
    measure(state, [&] {
        file.id = Quorvane::generateObjectId();
        bool finished = false;
        bool failed = false;
        QMetaObject::Connection const ok = QObject::connect(c.auth.get(), &Quorvane::Auth::entityFileUploadFinished, [&finished] { finished = true; });
        QMetaObject::Connection const error = QObject::connect(c.auth.get(), &Quorvane::Auth::entityFileUploadError, [&failed] { failed = true; });
        c.auth->addEntityFile(file, c.blob);
        runUntil([&] { return finished || failed; });
        QObject::disconnect(ok);
        QObject::disconnect(error);
        if (failed)
            state.SkipWithError("The upload failed");
    });
}

void BM_ManyFiles_Client(benchmark::State& state)
{
    Cloud& c = cloud();
    int requests = 0;
    for (auto _ : state) {
        c.ask("clear");
        std::unique_ptr<Quorvane::EntityFilesDownload> download(c.auth->getEntityFiles(MANY, 2000, {}, nullptr, 1, 50));
        bool complete = false;
        QObject::connect(download.get(), &Quorvane::EntityFilesDownload::downloadComplete, [&complete] { complete = true; });
        runUntil([&complete] { return complete; });
        requests = c.requestsLogged();
        if (download->downloads.size() != 120)
            state.SkipWithError("Files are missing");
    }
    state.counters["requests"] = requests;
}

BENCHMARK(BM_BlobDown_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlobDown_Client)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlobUp_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlobUp_Client)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManyFiles_Client)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The client's settings and sync log go to a folder of their own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    QCoreApplication application(argc, argv);
    QDir::setCurrent(home.path());
    qInstallMessageHandler(noMessages);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s_cloud.reset();
    return 0;
}

// Storing the channel data of one downloaded cloud session: 40 channels of 36,000 samples.
//
//   ./build-rel/bench/session_download --benchmark_repetitions=5
//
// StoreSession: SessionDataDownloadDialog::storeSessionFiles over the 40 fetched files (the
// session's data rows exist and get the new samples, metadata and dirty flag), against
// DecodeAndSetRawValues: ChannelDataCodec::decode and Data::setRawValues of the same files alone,
// in one savepoint as well. Goal: StoreSession at most 1.5 times DecodeAndSetRawValues (wall time).
// Wire: the whole download dialog on that session against the tests' fake cloud on loopback
// HTTPS; counter "wire/payload" = bytes the service answered (HTTP heads and bodies: listing,
// storage tokens, blobs) per payload byte. Goal: at most 1.1.

#include "BenchSupport.h"
#include "FakeQuorvaneService.h"
#include "WidgetBenchMain.h"

#include "cloud/SessionDataDownloadDialog.h"
#include "cloud/client/QuorvaneAuth.h"
#include "cloud/data/ChannelDataCodec.h"
#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/values/Data.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace pellwick::test;
using Files = QMap<Quorvane::EntityFileInfo, Quorvane::EntityFilesDownload::DownloadInfo>;

namespace {

int const CHANNELS = 40;
int const SAMPLES = bySize(36000, 1000);
QString const RUN_ID = QStringLiteral("9c4e7a10-0000-4000-8000-000000000001");

// Valid channel types that travel under a sub-category of their own.
QList<Channel::Type> channelTypes()
{
    QList<Channel::Type> types;
    for (int number = 1; number < 256 && types.size() < CHANNELS; ++number) {
        auto const type = Channel::Type(number);
        int const sub = Channel::getQuorvaneIdByType(type);
        if (Channel::isValidType(number) && sub != 2000 && Channel::getTypeByQuorvaneId(sub) == type)
            types.append(type);
    }
    return types;
}

QVector<Measurement> series(int channel)
{
    QVector<Measurement> samples;
    samples.reserve(SAMPLES);
    for (int i = 0; i < SAMPLES; ++i) // 20 Hz for half an hour
        samples.append(Measurement(qint64(i) * 50000000, channel + (i % 997) * 0.0625));
    return samples;
}

// A cloud-backed store in a folder of its own with one session whose data rows carry the cloud
// ids of its files; the fake cloud holds the files and lists them with their sub-category.
struct Fixture
{
    Fixture()
    {
        installLoggerChannelTables();
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        store = QjStore::getStore(QStringLiteral("bench"), QStringLiteral("bench"), nullptr);
        run = store->newRun();
        QjStore::setQjId(run.data(), RUN_ID);
        for (Channel::Type type : channelTypes()) {
            QByteArray const bytes = ChannelDataCodec::measurementsToProtobuf(
                series(int(type)), type, QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC));
            QString const id = cloud.storeEntityFile(RUN_ID, 2000, bytes);
            subCategories.insert(id, Channel::getQuorvaneIdByType(type));
            JyxReference<Data> data = run->newData(store->getChannelByType(type), false);
            QjStore::setQjId(data.data(), id);
            Quorvane::EntityFileInfo file;
            file.id = id;
            file.typeCategoryId = 2000;
            file.typeSubCategoryId = Channel::getQuorvaneIdByType(type);
            file.rowVersion = QStringLiteral("v1");
            Quorvane::EntityFilesDownload::DownloadInfo result;
            result.data = bytes;
            result.progress = 1.0;
            result.done = true;
            files.insert(file, result);
            payload += bytes.size();
        }
        cloud.handleApi("GET", QStringLiteral("entityfiles"), [this](LoopbackHttpsServer::Request const& request) {
            QString const entity = QUrlQuery(request.url).queryItemValue(QStringLiteral("entityid"));
            QJsonArray rows;
            for (QJsonObject record : cloud.entityFiles())
                if (record.value("entityId").toString() == entity) {
                    record.insert("typeSubCategoryId", subCategories.value(record.value("id").toString()));
                    rows.append(record);
                }
            return LoopbackHttpsServer::Response(200, QJsonDocument(rows).toJson());
        });
    }
    ~Fixture()
    {
        Quorvane::Auth::instance().logout();
        store->close();
        QDir::setCurrent(previous);
    }

    void logIn()
    {
        Quorvane::Auth& client = Quorvane::Auth::instance();
        client.setConfiguration(cloud.configuration());
        client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
        cloud.acceptRefreshToken(QStringLiteral("bench"));
        QSignalSpy authenticated(&client, &Quorvane::Auth::authenticated);
        client.login(QStringLiteral("bench"));
        authenticated.wait(10000);
    }

    QTemporaryDir folder;
    QString previous;
    FakeQuorvaneService cloud;
    JyxReference<QjStore> store;
    JyxReference<Run> run;
    QMap<QString, int> subCategories;
    Files files;
    qint64 payload = 0;
};

void BM_StoreSession(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        bool const stored = SessionDataDownloadDialog::storeSessionFiles(*fixture.store, fixture.run, fixture.files, {});
        benchmark::DoNotOptimize(stored);
    }
    state.SetBytesProcessed(state.iterations() * fixture.payload);
}
BENCHMARK(BM_StoreSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeAndSetRawValues(benchmark::State& state)
{
    Fixture fixture;
    QList<JyxReference<Data>> rows;
    for (auto it = fixture.files.cbegin(); it != fixture.files.cend(); ++it)
        rows.append(fixture.store->getDataWithProperty(WithProperties::CLOUD_ID, it.key().id));
    for (auto _ : state) {
        fixture.store->beginTransaction(QStringLiteral("Baseline"), 1);
        int row = 0;
        for (auto it = fixture.files.cbegin(); it != fixture.files.cend(); ++it, ++row) {
            ChannelDataCodec::Decoded const decoded
                = ChannelDataCodec::decode(it.value().data, Channel::getTypeByQuorvaneId(it.key().typeSubCategoryId));
            rows.at(row)->setRawValues(decoded.measurements);
        }
        fixture.store->commit(QStringLiteral("Baseline"), 1);
    }
    state.SetBytesProcessed(state.iterations() * fixture.payload);
}
BENCHMARK(BM_DecodeAndSetRawValues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Wire(benchmark::State& state)
{
    Fixture fixture;
    fixture.logIn();
    double ratio = 0;
    for (auto _ : state) {
        for (auto it = fixture.files.cbegin(); it != fixture.files.cend(); ++it) // fetched again
            fixture.store->getDataWithProperty(WithProperties::CLOUD_ID, it.key().id)->setProperty(WithProperties::ROW_VERSION, QString());
        qint64 const before = fixture.cloud.server().bytesWritten();
        SessionDataDownloadDialog dialog(fixture.store, RunSet{fixture.run}, nullptr);
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        loop.exec();
        ratio = double(fixture.cloud.server().bytesWritten() - before) / fixture.payload;
    }
    state.counters["wire/payload"] = ratio;
    state.counters["payloadMiB"] = fixture.payload / 1048576.0;
}
BENCHMARK(BM_Wire)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bySize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("session_download"));
}

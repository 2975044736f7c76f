// The session data download dialog against the fake cloud: sessions in turn, what is written and
// marked, what failures, skips and Cancel leave behind, and the memory given back at its end.
#include "support_CloudUiFixture.h"

#include "cloud/SessionDataDownloadDialog.h"
#include "cloud/client/QuorvaneAuth.h"
#include "cloud/data/ChannelDataCodec.h"
#include "model/platform/LargeBuffers.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>

namespace pellwick::test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;
using Fault = FakeQuorvaneService::Fault;

QVector<Measurement> series(double base)
{
    return {{0, base}, {100 * 1000000LL, base + 1}, {200 * 1000000LL, base + 2}};
}

class SessionDataDownloadTest : public CloudUiTest
{
protected:
    void SetUp() override
    {
        CloudUiTest::SetUp();
        ASSERT_TRUE(logIn());
        // The listing: the fake's stored files of the session, with their channel sub-category.
        cloud->handleApi("GET", QStringLiteral("entityfiles"), [this](Request const& request) {
            QString const entity = QUrlQuery(request.url).queryItemValue(QStringLiteral("entityid"));
            if (dialog)
                labels << dialog->form()->label->text();
            QJsonArray rows;
            for (QJsonObject record : cloud->entityFiles()) {
                if (record.value("entityId").toString() != entity)
                    continue;
                record.insert("typeSubCategoryId", subCategories.value(record.value("id").toString()));
                rows.append(record);
            }
            return Response(200, QJsonDocument(rows).toJson());
        });
    }

    // A channel-data file of the session on the cloud; its id.
    QString cloudData(QString const& runId, Channel::Type type, QVector<Measurement> const& samples,
        QByteArray bytes = QByteArray())
    {
        if (bytes.isEmpty())
            bytes = ChannelDataCodec::measurementsToProtobuf(samples, type, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        QString const id = cloud->storeEntityFile(runId, 2000, bytes);
        subCategories.insert(id, Channel::getQuorvaneIdByType(type));
        return id;
    }
    // Runs the dialog on the sessions until it closes; its result.
    int run(RunSet const& runs)
    {
        dialog = std::make_unique<SessionDataDownloadDialog>(store, runs, nullptr);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        EXPECT_TRUE(finished.wait(10000));
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }
    static bool marked(JyxReference<::Run> const& session)
    {
        return session->getProperty(WithProperties::DATA_DOWNLOADED, false).toBool();
    }
    QVector<Measurement> samples(JyxReference<::Run> const& session, Channel::Type type)
    {
        JyxReference<Data> const data = session->getData(store->getChannelByType(type), false);
        return data ? data->getRawValues() : QVector<Measurement>();
    }

    std::unique_ptr<SessionDataDownloadDialog> dialog;
    QMap<QString, int> subCategories;
    QStringList labels;
};

QString runId(int n)
{
    return QStringLiteral("5a0d9c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

TEST_F(SessionDataDownloadTest, SessionsInTurnAreWrittenAndMarked)
{
    JyxReference<::Run> first = cloudRun(runId(1), USER_ID);
    JyxReference<::Run> second = cloudRun(runId(2), USER_ID);
    JyxReference<::Run> third = cloudRun(runId(3), USER_ID);
    cloudData(runId(1), Channel::TYPE_GPS_SPEED, series(10));
    cloudData(runId(1), Channel::TYPE_RPM, series(3000));
    // A file out of time order, one time given twice: stored in time order, that time with its
    // lesser value, as a stored series keeps it.
    cloudData(runId(1), Channel::TYPE_SPEED, {{200 * 1000000LL, 52}, {0, 50}, {100 * 1000000LL, 51}, {0, 49}});
    // The second session's data was fetched before (it carries a row version): skipped.
    QString const fetched = cloudData(runId(2), Channel::TYPE_RPM, series(1));
    JyxReference<Data> held = second->newData(store->getChannelByType(Channel::TYPE_RPM), false);
    held->setRawValues(series(77));
    held->setPropertiesAndMetadata({{WithProperties::CLOUD_ID, fetched}, {WithProperties::ROW_VERSION, "v0"}},
        QDateTime::currentDateTimeUtc(), false, QDateTime::currentDateTimeUtc());
    cloudData(runId(3), Channel::TYPE_GPS_SPEED, series(30));
    // Fetching data is no edit of a session.
    QDateTime const updatedOn = QDateTime::fromMSecsSinceEpoch(1600000000000LL, Qt::UTC);
    for (JyxReference<::Run> const& session : {first, second, third}) {
        session->setUpdatedOn(updatedOn);
        session->setDirtyFlag(WithDirtyFlag::CLEAN);
    }
    cloud->server().clearLog();

    EXPECT_EQ(run(RunSet{first, second, third}), QDialog::Accepted);
    QStringList expectedLabels{"Downloading session 1 of 3", "Downloading session 2 of 3", "Downloading session 3 of 3"};
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(samples(first, Channel::TYPE_GPS_SPEED), series(10));
    EXPECT_EQ(samples(first, Channel::TYPE_RPM), series(3000));
    EXPECT_EQ(samples(first, Channel::TYPE_SPEED), (QVector<Measurement>{{0, 49}, {100 * 1000000LL, 51}, {200 * 1000000LL, 52}}));
    EXPECT_EQ(samples(second, Channel::TYPE_RPM), series(77)) << "skipped, not fetched again";
    EXPECT_EQ(samples(third, Channel::TYPE_GPS_SPEED), series(30));
    int blobGets = 0;
    for (Request const& request : cloud->server().log())
        blobGets += request.method == "GET" && request.url.path().startsWith("/blob/");
    EXPECT_EQ(blobGets, 4);
    for (JyxReference<::Run> const& session : {first, second, third}) {
        EXPECT_TRUE(marked(session));
        EXPECT_EQ(session->getDirtyFlag(), WithDirtyFlag::CLEAN);
        EXPECT_EQ(session->getUpdatedOn(), updatedOn);
    }
    JyxReference<Data> const written = first->getData(store->getChannelByType(Channel::TYPE_RPM), false);
    EXPECT_EQ(written->getDirtyFlag(), WithDirtyFlag::CLEAN);
    EXPECT_EQ(QjStore::getQjRowVersion(written.data()), QStringLiteral("v0"));
    EXPECT_EQ(QjStore::getQjOwnerId(written.data(), QString()), QStringLiteral("owner"));

    // The download over, what it freed goes back to the system.
    int const releases = freedMemoryReleases();
    dialog.reset();
    EXPECT_TRUE(waitFor([releases] { return freedMemoryReleases() > releases; }));
}

TEST_F(SessionDataDownloadTest, AnIncompleteSessionStaysUnmarked)
{
    JyxReference<::Run> partial = cloudRun(runId(1), USER_ID);
    JyxReference<::Run> damaged = cloudRun(runId(2), USER_ID);
    JyxReference<::Run> whole = cloudRun(runId(3), USER_ID);
    // A file whose blob cannot be fetched, beside one that arrives.
    QString const lost = cloudData(runId(1), Channel::TYPE_RPM, series(1));
    cloudData(runId(1), Channel::TYPE_GPS_SPEED, series(11));
    cloud->setFault("GET", QStringLiteral("/api/storagesecurity/%1").arg(lost), Fault::ServerError);
    // A damaged message for data held locally (as the cloud has it: clean): the held samples stay.
    QString const broken = cloudData(runId(2), Channel::TYPE_RPM, {}, QByteArray("\xff\xff\xff", 3));
    JyxReference<Data> held = damaged->newData(store->getChannelByType(Channel::TYPE_RPM), false);
    held->setRawValues(series(5));
    QjStore::setQjId(held.data(), broken);
    held->setDirtyFlag(WithDirtyFlag::CLEAN);
    cloudData(runId(3), Channel::TYPE_RPM, series(33));
    // A small file that declares a million samples: refused before they are made.
    JyxReference<::Run> swollen = cloudRun(runId(4), USER_ID);
    QByteArray const empties = ChannelDataCodec::measurementsToProtobuf({}, Channel::TYPE_RPM, QDateTime())
        + QByteArray::fromHex("1A00").repeated(1000000);
    QString const bloated = cloudData(runId(4), Channel::TYPE_RPM, {}, empties);
    JyxReference<Data> kept = swollen->newData(store->getChannelByType(Channel::TYPE_RPM), false);
    kept->setRawValues(series(6));
    QjStore::setQjId(kept.data(), bloated);
    kept->setDirtyFlag(WithDirtyFlag::CLEAN);

    EXPECT_EQ(run(RunSet{partial, damaged, whole, swollen}), QDialog::Accepted);
    EXPECT_FALSE(marked(partial));
    EXPECT_EQ(samples(partial, Channel::TYPE_GPS_SPEED), series(11)) << "the other files are still written";
    EXPECT_TRUE(samples(partial, Channel::TYPE_RPM).isEmpty());
    EXPECT_FALSE(marked(damaged));
    EXPECT_EQ(samples(damaged, Channel::TYPE_RPM), series(5));
    EXPECT_TRUE(marked(whole));
    EXPECT_FALSE(marked(swollen));
    EXPECT_EQ(samples(swollen, Channel::TYPE_RPM), series(6));
}

// Existing data is replaced as the sync replaces it: a series edited here keeps the edit, and one
// of another session is not touched; the session stays unmarked. An unchanged series of the
// same session is replaced.
TEST_F(SessionDataDownloadTest, LocalEditsAndOtherSessionsSeriesStay)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    JyxReference<::Run> other = cloudRun(runId(2), USER_ID);
    // Series that came from the cloud (clean) and whose files are listed again (no row version).
    auto const held = [this](JyxReference<::Run> const& owner, Channel::Type type, QString const& id, double base) {
        JyxReference<Data> data = owner->newData(store->getChannelByType(type), false);
        data->setRawValues(series(base));
        QjStore::setQjId(data.data(), id);
        data->setDirtyFlag(WithDirtyFlag::CLEAN);
        return data;
    };
    JyxReference<Data> const edited = held(session, Channel::TYPE_RPM, cloudData(runId(1), Channel::TYPE_RPM, series(1000)), 1);
    JyxReference<Data> const foreign = held(other, Channel::TYPE_SPEED, cloudData(runId(1), Channel::TYPE_SPEED, series(2000)), 2);
    JyxReference<Data> const unchanged
        = held(session, Channel::TYPE_GPS_SPEED, cloudData(runId(1), Channel::TYPE_GPS_SPEED, series(3000)), 3);
    // The user edits the session's series here.
    edited->setRawValues(series(7));
    ASSERT_EQ(edited->getDirtyFlag(), WithDirtyFlag::MODIFIED);

    EXPECT_EQ(run(RunSet{session}), QDialog::Accepted);
    EXPECT_EQ(edited->getRawValues(), series(7));
    EXPECT_EQ(edited->getDirtyFlag(), WithDirtyFlag::MODIFIED) << "the edit still goes up with the next sync";
    EXPECT_EQ(foreign->getRawValues(), series(2));
    EXPECT_EQ(foreign->getRun(), other);
    EXPECT_EQ(unchanged->getRawValues(), series(3000));
    EXPECT_FALSE(marked(session));
}

// A session of many files: only a few transfers run at once, and all of them are written.
TEST_F(SessionDataDownloadTest, ASessionOfManyFilesRunsAFewTransfersAtATime)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    // Ten channel types with a cloud sub-category of their own.
    QList<Channel::Type> types;
    for (int i = 1; i < Channel::TYPE_COUNT && types.size() < 10; ++i) {
        auto const type = static_cast<Channel::Type>(i);
        int const id = Channel::getQuorvaneIdByType(type);
        if (Channel::isValidType(i) && id != 2000 && Channel::getTypeByQuorvaneId(id) == type)
            types.append(type);
    }
    ASSERT_EQ(types.size(), 10);
    for (int i = 0; i < types.size(); ++i)
        cloudData(runId(1), types.at(i), series(i * 10));
    cloud->answerDelayMs = 20;
    int most = 0;
    QObject guard;
    dialog = std::make_unique<SessionDataDownloadDialog>(store, RunSet{session}, nullptr);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ASSERT_TRUE(waitFor([&] { return dialog->currentDownload() != nullptr || !finished.isEmpty(); }));
    QPointer<Quorvane::EntityFilesDownload> const download = dialog->currentDownload();
    ASSERT_TRUE(download);
    QObject::connect(download.data(), &Quorvane::EntityFilesDownload::downloadProgress, &guard,
        [&] { most = qMax(most, download->transfersRunning()); });
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_GE(most, 2);
    EXPECT_LE(most, Quorvane::EntityFilesDownload::MAX_TRANSFERS);
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(samples(session, types.at(i)), series(i * 10)) << int(types.at(i));
    EXPECT_TRUE(marked(session));
}

// Decoded series wait for their session's write only up to the dialog's limit: past it they are
// written as they come, so that the dialog holds no more while the rest of the session is on its
// way; the session is marked once the last file is written.
TEST_F(SessionDataDownloadTest, DecodedSeriesPastTheLimitAreWrittenAsTheyCome)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    cloudData(runId(1), Channel::TYPE_GPS_SPEED, series(10));
    cloudData(runId(1), Channel::TYPE_RPM, series(3000));
    QString const last = cloudData(runId(1), Channel::TYPE_SPEED, series(50));
    // The last file's blob is held back until the others are written.
    QString const blob = QStringLiteral("/blob/%1/%2")
                             .arg(FakeQuorvaneService::CONTAINER,
                                 cloud->entityFiles().value(last).value(QStringLiteral("storageFilePath")).toString());
    cloud->server().handle("GET", blob, [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    dialog = std::make_unique<SessionDataDownloadDialog>(store, RunSet{session}, nullptr);
    dialog->heldSeriesLimit = 0;
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));
    ASSERT_TRUE(waitFor([&] {
        return samples(session, Channel::TYPE_GPS_SPEED) == series(10)
            && samples(session, Channel::TYPE_RPM) == series(3000);
    })) << "written while the last file is on its way";
    EXPECT_EQ(dialog->heldSeriesBytes(), 0);
    EXPECT_FALSE(marked(session));
    EXPECT_TRUE(samples(session, Channel::TYPE_SPEED).isEmpty());

    cloud->server().releaseHeld(Response(200,
        ChannelDataCodec::measurementsToProtobuf(
            series(50), Channel::TYPE_SPEED, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_EQ(samples(session, Channel::TYPE_SPEED), series(50));
    EXPECT_EQ(samples(session, Channel::TYPE_RPM), series(3000));
    EXPECT_TRUE(marked(session));
    JyxReference<Data> const written = session->getData(store->getChannelByType(Channel::TYPE_RPM), false);
    EXPECT_EQ(written->getDirtyFlag(), WithDirtyFlag::CLEAN);
}

// A file written early (the decoded series past the limit) that could not be stored leaves the
// session unmarked, though the session's last write has nothing left that fails; a later download
// fetches that file alone.
TEST_F(SessionDataDownloadTest, AFailedEarlyWriteLeavesTheSessionUnmarkedForALaterDownload)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    JyxReference<::Run> other = cloudRun(runId(2), USER_ID);
    cloudData(runId(1), Channel::TYPE_GPS_SPEED, series(10));
    // A series of another session holds the id of this session's RPM file: the file is not
    // stored over it.
    QString const mixedUp = cloudData(runId(1), Channel::TYPE_RPM, series(3000));
    JyxReference<Data> const foreign = other->newData(store->getChannelByType(Channel::TYPE_RPM), false);
    foreign->setRawValues(series(2));
    QjStore::setQjId(foreign.data(), mixedUp);
    foreign->setDirtyFlag(WithDirtyFlag::CLEAN);

    dialog = std::make_unique<SessionDataDownloadDialog>(store, RunSet{session}, nullptr);
    dialog->heldSeriesLimit = 0;
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_EQ(samples(session, Channel::TYPE_GPS_SPEED), series(10));
    EXPECT_TRUE(samples(session, Channel::TYPE_RPM).isEmpty());
    EXPECT_EQ(foreign->getRawValues(), series(2));
    EXPECT_FALSE(marked(session)) << "a file of the session was not stored";

    // Once the other series no longer holds that id, the next download fetches that file only.
    QjStore::setQjId(foreign.data(), QStringLiteral("5a0d9c1e-0000-4000-8000-0000000000ff"));
    cloud->server().clearLog();
    EXPECT_EQ(run(RunSet{session}), QDialog::Accepted);
    EXPECT_EQ(samples(session, Channel::TYPE_RPM), series(3000));
    EXPECT_EQ(samples(session, Channel::TYPE_GPS_SPEED), series(10));
    EXPECT_EQ(foreign->getRawValues(), series(2));
    EXPECT_TRUE(marked(session));
    int blobGets = 0;
    for (Request const& request : cloud->server().log())
        blobGets += request.method == "GET" && request.url.path().startsWith("/blob/");
    EXPECT_EQ(blobGets, 1);
}

TEST_F(SessionDataDownloadTest, AFailedListingLeavesTheSessionUnmarked)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    cloudData(runId(1), Channel::TYPE_RPM, series(1));
    cloud->setFault("GET", QStringLiteral("/api/entityfiles"), Fault::ServerError);
    EXPECT_EQ(run(RunSet{session}), QDialog::Accepted);
    EXPECT_FALSE(marked(session)) << "nothing was listed: the files may all be missing";
    EXPECT_TRUE(samples(session, Channel::TYPE_RPM).isEmpty());
}

TEST_F(SessionDataDownloadTest, WithoutLoginEverySessionIsSkipped)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    Quorvane::Auth::instance().logout();
    EXPECT_EQ(run(RunSet{session}), QDialog::Accepted);
    EXPECT_FALSE(marked(session));
    EXPECT_EQ(run(RunSet{}), QDialog::Accepted) << "an empty set closes at once";
}

TEST_F(SessionDataDownloadTest, CancelWritesNothingOfTheRunningSession)
{
    JyxReference<::Run> session = cloudRun(runId(1), USER_ID);
    cloudData(runId(1), Channel::TYPE_RPM, series(1));
    cloud->server().handle("GET", QStringLiteral("/blob/*"), [](Request const&) { return Response::faulty(Response::Fault::Hold); });
    dialog = std::make_unique<SessionDataDownloadDialog>(store, RunSet{session}, nullptr);
    ASSERT_TRUE(waitFor([this] { return cloud->server().heldCount() == 1; }));
    QPointer<Quorvane::EntityFilesDownload> download = dialog->currentDownload();
    ASSERT_TRUE(download);
    dialog->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog.reset(); // the caller destroys it: the download stops
    EXPECT_TRUE(download.isNull() || download->stopRequested);
    ASSERT_TRUE(waitFor([&download] { return download.isNull(); }));
    cloud->server().releaseHeld(Response(200, "late"));
    EXPECT_FALSE(marked(session));
    EXPECT_TRUE(session->getChannelsWithData().isEmpty());
}

} // namespace
} // namespace pellwick::test

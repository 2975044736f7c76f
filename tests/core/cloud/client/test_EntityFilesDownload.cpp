// The tracker of an entity-file listing's downloads: progress and the one completion signal.

#include "support_CloudFixture.h"

#include "cloud/client/QuorvaneEntityFiles.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

namespace pellwick::test {
namespace {

using Quorvane::EntityFilesDownload;
using EntityFilesDownloadTest = CloudFolderTest;

Quorvane::EntityFileInfo file(char const* id)
{
    Quorvane::EntityFileInfo info;
    info.id = QString::fromLatin1(id);
    return info;
}

TEST_F(EntityFilesDownloadTest, CompletesOnceAfterTheListingAndTheLastFile)
{
    EntityFilesDownload download;
    QSignalSpy complete(&download, &EntityFilesDownload::downloadComplete);
    QSignalSpy failed(&download, &EntityFilesDownload::downloadError);
    EXPECT_TRUE(download.areAllDownloadsComplete());
    EXPECT_EQ(download.totalProgress(), 0.0);

    download.addDownload(file("a"));
    download.addDownload(file("b"));
    download.updateData(file("a"), "12", 0.5);
    download.updateData(file("a"), "34", 1.0);
    download.completeDownload(file("a"));
    download.errorDownload(file("b"), JyxOAuth::Error(503, 403, QStringLiteral("busy")));
    // Every file of page 1 finished, but page 2 is still coming.
    EXPECT_TRUE(complete.isEmpty());
    download.addDownload(file("c"));
    download.doneAddingDownloads();
    EXPECT_TRUE(complete.isEmpty());
    download.updateData(file("c"), "x", 0.5);
    // a done (1), b failed (its progress, 0), c half.
    EXPECT_DOUBLE_EQ(download.totalProgress(), 0.5);
    download.completeDownload(file("c"));
    EXPECT_EQ(complete.size(), 1);
    download.completeDownload(file("c"));
    download.doneAddingDownloads();
    EXPECT_EQ(complete.size(), 1);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(download.downloads.value(file("a")).data, QByteArray("1234"));

    EntityFilesDownload empty;
    QSignalSpy emptyComplete(&empty, &EntityFilesDownload::downloadComplete);
    empty.doneAddingDownloads();
    EXPECT_EQ(emptyComplete.size(), 1);
}

// A listing of many files runs only a few transfers at once; each one that ends, done or
// failed, lets the next start; after a stop nothing more starts.
TEST_F(EntityFilesDownloadTest, TransfersRunAFewAtATime)
{
    EntityFilesDownload download;
    QStringList started;
    QList<QByteArray> const ids = {"a", "b", "c", "d", "e", "f", "g"};
    for (QByteArray const& id : ids) {
        download.addDownload(file(id.constData()));
        download.queueTransfer(file(id.constData()), [&started, id] { started.append(QString::fromLatin1(id)); });
    }
    ASSERT_EQ(EntityFilesDownload::MAX_TRANSFERS, 4);
    EXPECT_EQ(started, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(download.transfersRunning(), 4);
    download.completeDownload(file("b"));
    EXPECT_EQ(started.size(), 5);
    download.errorDownload(file("a"), JyxOAuth::Error(503, 403, QStringLiteral("busy")));
    EXPECT_EQ(started.size(), 6);
    EXPECT_EQ(download.transfersRunning(), 4);
    download.stopRequested = true;
    download.completeDownload(file("c"));
    EXPECT_EQ(started.size(), 6);
    EXPECT_EQ(download.transfersRunning(), 3);
}

// Another transfer starts only while the listed bytes held (transfers running, files arrived and
// not yet taken by their receiver) stay within the budget; a file larger than the budget goes
// alone in its turn, and the files behind it wait.
TEST_F(EntityFilesDownloadTest, TransfersStayWithinTheBudgetOfBytes)
{
    auto const sized = [](char const* id, qint64 size) {
        Quorvane::EntityFileInfo info = file(id);
        info.size = size;
        return info;
    };
    QList<Quorvane::EntityFileInfo> const files
        = {sized("a", 40), sized("b", 40), sized("c", 40), sized("d", 500), sized("e", 10)};
    EntityFilesDownload download;
    download.budgetBytes = 100;
    QStringList started;
    for (Quorvane::EntityFileInfo const& info : files) {
        download.addDownload(info);
        download.queueTransfer(info, [&started, id = info.id] { started.append(id); });
    }
    EXPECT_EQ(started, (QStringList{"a", "b"}));
    EXPECT_EQ(download.bytesHeld(), 80);

    // Arrived, its bytes still count until the receiver takes them.
    download.updateData(files.at(0), QByteArray(40, 'x'), 1.0);
    download.completeDownload(files.at(0));
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(download.bytesHeld(), 80);
    download.releaseData(files.at(0));
    EXPECT_TRUE(download.downloads.value(files.at(0)).data.isEmpty());
    EXPECT_EQ(started, (QStringList{"a", "b", "c"}));

    // A failed file holds nothing; the large one waits until nothing runs, the small one behind it.
    download.updateData(files.at(1), QByteArray(20, 'x'), 0.5);
    download.errorDownload(files.at(1), JyxOAuth::Error(503, 403, QStringLiteral("busy")));
    EXPECT_TRUE(download.downloads.value(files.at(1)).data.isEmpty());
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(download.bytesHeld(), 40);
    download.completeDownload(files.at(2));
    EXPECT_EQ(started, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(download.bytesHeld(), 500);
    download.updateData(files.at(3), QByteArray(500, 'x'), 1.0);
    download.completeDownload(files.at(3));
    download.releaseData(files.at(3));
    EXPECT_EQ(started.size(), 5);
    EXPECT_EQ(download.bytesHeld(), 10);
}

TEST_F(EntityFilesDownloadTest, ProgressOfATransfer)
{
    struct Case
    {
        qint64 received;
        qint64 total;
        qint64 listed;
        double progress;
    } const cases[] = {
        {75, 100, 0, 0.75}, {75, -1, 100, 0.75}, {75, 0, 100, 0.75}, {75, -1, 0, 0.0}, {75, 0, 0, 0.0},
        {0, 0, 0, 0.0}, {150, -1, 100, 1.0},
    };
    for (Case const& c : cases) {
        double const progress = EntityFilesDownload::progressOf(c.received, c.total, c.listed);
        EXPECT_TRUE(std::isfinite(progress));
        EXPECT_DOUBLE_EQ(progress, c.progress) << c.received << "/" << c.total << " listed " << c.listed;
    }
    EntityFilesDownload download;
    for (char const* id : {"a", "b", "c", "d"})
        download.addDownload(file(id));
    download.completeDownload(file("a"));
    download.completeDownload(file("b"));
    download.updateData(file("c"), "x", 1.0);
    EXPECT_DOUBLE_EQ(download.totalProgress(), 0.75);
}

} // namespace
} // namespace pellwick::test

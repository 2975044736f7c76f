#include "import/framework/Parser.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace parser_test {

namespace {

// Records the reports of a FileWithProgressReport; cancels from the given report on.
class ProgressReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> reports;
    int cancelAt = -1;

    Q_INVOKABLE void updateProgress(int progress, bool* cancel)
    {
        reports.append(progress);
        if (cancelAt >= 0 && reports.size() > cancelAt)
            *cancel = true;
    }
};

class ParserTest : public ::testing::Test
{
protected:
    QString write(QString const& name, QByteArray const& content)
    {
        QString const path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ParserTest, ProgressOfAnEmptyFileIsZero)
{
    ProgressReceiver receiver;
    Parser::FileWithProgressReport file(write("empty", QByteArray()), &receiver, "updateProgress");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.reportProgress();
    EXPECT_EQ(receiver.reports, QList<int>{0});
}

TEST_F(ParserTest, ProgressComesAtMostEveryIntervalAndAlwaysAtTheEnd)
{
    ProgressReceiver receiver;
    Parser::FileWithProgressReport file(write("data", QByteArray(1000, 'x')), &receiver, "updateProgress");
    qint64 now = 1000;
    file.setProgressClock([&now] { return now; });
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    char buffer[500];
    now += Parser::PROGRESS_INTERVAL_MS - 1;
    EXPECT_EQ(file.read(buffer, 250), 250); // within the interval of the start: no report
    EXPECT_TRUE(receiver.reports.isEmpty());
    now += 1;
    EXPECT_EQ(file.read(buffer, 250), 250);
    EXPECT_EQ(receiver.reports, QList<int>{32768});
    EXPECT_EQ(file.read(buffer, 500), 500); // the end, right after the last report
    EXPECT_EQ(receiver.reports, (QList<int>{32768, 65536}));

    // Work between reads reports only once the interval has passed, also at the end.
    now += Parser::PROGRESS_INTERVAL_MS - 1;
    file.reportProgressIfDue();
    EXPECT_EQ(receiver.reports, (QList<int>{32768, 65536}));
    now += 1;
    receiver.cancelAt = 2;
    EXPECT_THROW(file.reportProgressIfDue(), ParsingCancelledException);
    EXPECT_EQ(receiver.reports, (QList<int>{32768, 65536, 65536}));

    // No receiver or no member: nothing is reported, reading works.
    Parser::FileWithProgressReport silent(file.fileName(), nullptr, "updateProgress");
    ASSERT_TRUE(silent.open(QIODevice::ReadOnly));
    EXPECT_EQ(silent.readAll().size(), 1000);
}

TEST_F(ParserTest, CancelThrowsOutOfTheReadOrSeek)
{
    ProgressReceiver receiver;
    receiver.cancelAt = 0;
    Parser::FileWithProgressReport file(write("data", QByteArray(100, 'x')), &receiver, "updateProgress");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    char buffer[100];
    EXPECT_THROW(file.read(buffer, 100), ParsingCancelledException);
    EXPECT_THROW(file.seek(100), ParsingCancelledException); // at the end: reported at once
    EXPECT_EQ(receiver.reports, (QList<int>{65536, 65536}));
}

// Steps of a longer piece of work fill their parts of the range: nested parts map into the part
// around them, a file fills the part it was opened in wherever it is read again, and while parts
// are held nothing goes back. Outside any part reports pass as they are.
TEST_F(ParserTest, ProgressPartsFillTheirShareAndNeverGoBack)
{
    ProgressReceiver receiver;
    Parser::ProgressReport report(&receiver, "updateProgress");
    report.report(65536 / 4);
    EXPECT_EQ(receiver.reports, QList<int>{16384});
    receiver.reports.clear();

    QString const path = write("data", QByteArray(1000, 'x'));
    {
        Parser::ProgressPart const whole(0.5, 1.0); // the second half of the range
        std::optional<Parser::ProgressPart> step(std::in_place, 0.0, 0.5); // its first half
        Parser::FileWithProgressReport file(path, &receiver, "updateProgress");
        file.setProgressClock([] { return qint64(0); }); // reports only at the end of the file
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        char buffer[1000];
        file.read(buffer, 1000); // read whole: the end of its part, 3/4 of the range
        step.emplace(0.5, 1.0);
        report.report(0); // the next step starts where the file's ended
        report.report(65536 / 2);
        file.seek(0); // read again in a later step: it stays within its own part, below
        file.read(buffer, 1000);
        report.report(65536 / 4); // a step that reports less than it did: no going back
        report.report(65536);
    }
    EXPECT_EQ(receiver.reports, (QList<int>{49152, 49152, 57344, 57344, 57344, 65536}));

    // Without parts again: as reported, also below what the parts reached.
    receiver.reports.clear();
    report.report(100);
    EXPECT_EQ(receiver.reports, QList<int>{100});
}

TEST_F(ParserTest, ChecksumsCoverTheFilesInOrderAndRestorePositions)
{
    QString const a = write("a", "first file\n");
    QString const b = write("b", QByteArray(3 << 20, 'b')); // several blocks
    QFile fileA(a);
    QFile fileB(b);
    ASSERT_TRUE(fileA.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fileB.open(QIODevice::ReadOnly));
    fileA.seek(3);
    fileB.seek(1000);

    JyxReference<Store> const store(new MemoryStore);
    JyxReference<::Run> const run = store->newRun();
    Parser::setChecksums({&fileA, &fileB}, store);
    QString const both = run->getSourceFileChecksum();
    EXPECT_EQ(fileA.pos(), 3);
    EXPECT_EQ(fileB.pos(), 1000);

    QProcess sha;
    sha.start("sha256sum", {a, b});
    ASSERT_TRUE(sha.waitForFinished());
    QList<QByteArray> const lines = sha.readAllStandardOutput().split('\n');
    QString const expectedA = QString::fromLatin1(lines.at(0).left(64));
    QString const expectedB = QString::fromLatin1(lines.at(1).left(64));

    struct Any : Parser
    {
        JyxReference<Store> parseFile(QString const&, QList<QString>&, QMap<int, JyxReference<Channel>> const&,
            QMap<QString, QStringList>&, QMap<JyxReference<::Run>, ParserUnmappedData>&, QObject*,
            char const*) const override
        {
            return {};
        }
        QList<QPair<QString, QString>> getFileTypes() const override { return {}; }
        bool parsesExtension(QString const&) const override { return false; }
        ParserType getType() const override { return PARSER_TYPE_NONE; }
        QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const&) const override { return {}; }
    } parser;
    EXPECT_EQ(parser.predictChecksum(a), expectedA);
    EXPECT_EQ(parser.predictChecksum(b), expectedB);
    EXPECT_TRUE(parser.predictChecksum(m_dir.filePath("missing")).isNull());

    Parser::setChecksum(&fileA, store);
    EXPECT_EQ(run->getSourceFileChecksum(), expectedA);
    EXPECT_NE(both, expectedA);
    EXPECT_NE(both, expectedB);
    // Both files as one: the digest of their concatenation.
    QFile joined(write("ab", QByteArray("first file\n") + QByteArray(3 << 20, 'b')));
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    Parser::setChecksum(&joined, store);
    EXPECT_EQ(run->getSourceFileChecksum(), both);
}

TEST_F(ParserTest, AnUnreadableFileHasNoChecksum)
{
    // The process's memory file opens, but its first page cannot be read.
    QFile unreadable("/proc/self/mem");
    ASSERT_TRUE(unreadable.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<::Run> const run = store->newRun();
    run->setSourceFileChecksum("before");
    EXPECT_THROW(Parser::setChecksum(&unreadable, store), DataException);
    EXPECT_EQ(run->getSourceFileChecksum(), "before");
}

TEST_F(ParserTest, NameHelpers)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<::Run> const run = store->newRun();

    Parser::setDriver(store, run, QString());
    Parser::setVehicle(store, run, QString());
    Parser::setTrack(store, run, QString());
    EXPECT_FALSE(run->getDriver());
    EXPECT_FALSE(run->getVehicle());
    EXPECT_FALSE(run->getTrackLayout());
    EXPECT_TRUE(store->getTracks().isEmpty());

    JyxReference<Driver> const anna = store->newDriver();
    anna->setName("Anna Müller");
    Parser::setDriver(store, run, "anna muller"); // accents and case ignored
    EXPECT_EQ(run->getDriver(), anna);
    Parser::setDriver(store, run, "Ben");
    EXPECT_EQ(run->getDriver()->getName(), "Ben");
    EXPECT_EQ(store->getDrivers().size(), 2);
    Parser::setVehicle(store, run, "Kart");
    Parser::setVehicle(store, run, "KART");
    EXPECT_EQ(store->getVehicles().size(), 1);
    EXPECT_EQ(run->getVehicle()->getName(), "Kart");

    // Every call makes a new layout, on the track of that name.
    Parser::setTrack(store, run, "Lonato");
    JyxReference<TrackLayout> const first = run->getTrackLayout();
    Parser::setTrack(store, run, "Lonato");
    JyxReference<TrackLayout> const second = run->getTrackLayout();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(store->getTracks().size(), 1);
    EXPECT_EQ(first->getTrack(), second->getTrack());
    EXPECT_EQ(second->getName(), "Lonato");
    EXPECT_EQ(second->getTrack()->getName(), "Lonato");
}

TEST_F(ParserTest, OffsetChannelTime)
{
    JyxReference<Store> const store(new MemoryStore);
    JyxReference<::Run> const run = store->newRun();
    JyxReference<Channel> const channel = store->getChannelByType(Channel::TYPE_RPM);
    JyxReference<Channel> const other = store->getChannelByType(Channel::TYPE_GPS_SPEED);
    run->newData(channel, false)->setRawValues({{0, 1.0}, {100, 2.0}, {250, 3.0}, {400, 4.0}});

    Parser::offsetChannelTime(run, channel, -250);
    EXPECT_EQ(run->getData(channel, false)->getRawValues(), (QVector<Measurement>{{0, 3.0}, {150, 4.0}}));
    Parser::offsetChannelTime(run, channel, 50);
    EXPECT_EQ(run->getData(channel, false)->getRawValues(), (QVector<Measurement>{{50, 3.0}, {200, 4.0}}));
    Parser::offsetChannelTime(run, channel, std::numeric_limits<qint64>::min());
    EXPECT_TRUE(run->getData(channel, false)->getRawValues().isEmpty());

    Parser::offsetChannelTime(run, other, 10); // no series: nothing happens
    EXPECT_FALSE(run->getData(other, false));
}

} // namespace

} // namespace parser_test

#include "test_Parser.moc"

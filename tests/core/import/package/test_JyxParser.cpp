// Session packages written by the system's writer and read back by its parser, and the parser's
// answers to files that are not packages, are too new or are damaged.

#include "support_GzipFiles.h"
#include "support_LapPackage.h"
#include "support_PackageFixture.h"

#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ParserRegistry.h"
#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

using namespace pellwick::test;

namespace {

// The open check is an EXPECT because an ASSERT cannot return from a function that has a result.
// If the file does not open, the test is marked as failed and the caller gets an empty array.
QByteArray readAll(QString const& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Replaces whatever the file held. A failed ASSERT leaves just this helper, not the calling test.
// The bytes are flushed when the QFile goes out of scope, so a caller can read the file as soon as
// this returns.
void writeAll(QString const& fileName, QByteArray const& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A parser that counts the scratch stores it makes.
class CountingParser : public JyxParser
{
public:
    // Mutable because the two overrides that raise it are const.
    mutable int storesMade = 0;

protected:
    // Both overrides count first and then hand over to the base class, so parsing goes on as with
    // a plain JyxParser and the count covers either kind of scratch store.
    JyxReference<Store> newScratchStore() const override
    {
        ++storesMade;
        return JyxParser::newScratchStore();
    }
    JyxReference<Store> newFileScratchStore() const override
    {
        ++storesMade;
        return JyxParser::newFileScratchStore();
    }
};

// An exportable whose record fails half-way.
class FailingRecord : public JyxExportableObject
{
public:
    // The package refers to this very object, so the object has to be on the heap and held by a
    // JyxReference before the call, as FailedExportLeavesTheExistingFile does.
    ExportablePackage getExportablePackage() override
    {
        ExportablePackage package;
        package.addExportable(1, JyxReference<JyxExportableObject>(this), ExportablePackage::RUN);
        return package;
    }
    // One integer goes out before the throw, so the writer meets the failure with part of a record
    // already in the stream, not before the first byte.
    void writeToStream(JyxDataStream& stream) override
    {
        stream << qint32(1);
        throw DataException(QStringLiteral("disk full"));
    }
};

class JyxParserTest : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        source.store = SqliteStore::getStore(true);
    }

    ClosingStore source;
};

TEST_F(JyxParserTest, EmptyPackageIsMagicVersionAndSevenZeroCounts)
{
    QString const fileName = writePackage({});
    // The first four bytes are a length of 0x1a = 26 bytes, then come 13 big-endian UTF-16
    // characters, then the version 0x27 = 39 in four bytes. The version thus lies at offsets 30 to
    // 33, which DriverReportsNewerAndDamagedFiles relies on.
    QByteArray expected = QByteArray::fromHex("0000001a004a0079007800420069006e00610072007900460069006c006500000027");
    // Seven counts of four bytes each make 28 zero bytes, and 4 + 26 + 4 + 28 gives the 62 checked
    // below.
    expected.append(QByteArray(28, '\0'));
    EXPECT_EQ(readAll(fileName), expected);
    EXPECT_EQ(expected.size(), 62);
}

TEST_F(JyxParserTest, RunWithTwoLapsRoundTripsEveryField)
{
    Session const session = buildSession(source.store);
    QString const fileName = writePackage({session.run});
    Parsed const parsed = parse(fileName);

    EXPECT_EQ(parsed.sourceFiles, QList<QString>{fileName});
    EXPECT_TRUE(parsed.warnings.isEmpty());
    RunList const runs = parsed.store->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), 1);
    JyxReference<::Run> const run = runs.first();

    // The run's own fields, and its references rebuilt in the scratch store.
    EXPECT_EQ(run->getName(), QStringLiteral("Morning"));
    EXPECT_EQ(run->getStartTime(), session.run->getStartTime());
    EXPECT_EQ(run->getSortedTags(), session.run->getSortedTags());
    EXPECT_EQ(run->getNotes(), QStringLiteral("notes"));
    EXPECT_TRUE(run->getPreferGPSDistance());
    EXPECT_EQ(run->getSplitSource(), session.run->getSplitSource());
    EXPECT_EQ(run->getParserType(), PARSER_TYPE_AIM_CSV);
    EXPECT_EQ(run->getVisibility(), SessionVisibility(2));
    EXPECT_EQ(run->getCreatedOn(), session.run->getCreatedOn());
    QByteArray const file = readAll(fileName);
    // The checksum expected is that of the package file just read, as lower-case SHA-256 hex, not
    // one carried over from the original session.
    EXPECT_EQ(run->getSourceFileChecksum(),
        QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()));
    ASSERT_TRUE(run->getDriver());
    EXPECT_EQ(record(run->getDriver(), 4), record(session.run->getDriver(), 4));
    ASSERT_TRUE(run->getVehicle());
    EXPECT_EQ(record(run->getVehicle(), 4), record(session.run->getVehicle(), 4));
    ASSERT_TRUE(run->getTrackLayout());
    EXPECT_EQ(record(run->getTrackLayout(), 8), record(session.layout, 8));
    JyxReference<Track> const track = run->getTrackLayout()->getTrack();
    ASSERT_TRUE(track);
    // The reader clears the official flag; everything else of the track comes back.
    EXPECT_FALSE(track->isOfficial());
    // The package is already written, so changing the source track here cannot affect what was
    // read. It removes the one expected difference before the whole records are compared.
    session.track->setOfficial(false);
    EXPECT_EQ(record(track, 4), record(session.track, 4));

    // The scratch store's own channels are gone (the time channel is made again on demand); the
    // package's come back, each with its record and series.
    for (JyxReference<Channel> const& channel : parsed.store->getChannels()) {
        // This loop allows the time channel without requiring it. That both package channels are
        // really there is checked by the count of channels with data below.
        EXPECT_TRUE(channel->getType() == Channel::TYPE_TIME || channel->getDisplayName() == QLatin1String("Water")
            || channel->getDisplayName() == QLatin1String("Engine"))
            << channel->getDisplayName().toStdString();
    }
    ASSERT_EQ(run->getChannelsWithData().size(), 2);
    for (JyxReference<Channel> const& original : session.channels) {
        // The copy is looked up by type, which finds the right one as long as the channels of the
        // built session differ in type.
        JyxReference<Channel> const copy = run->getChannelsWithData().getFirstChannelWithType(original->getType());
        ASSERT_TRUE(copy) << original->getDisplayName().toStdString();
        EXPECT_EQ(record(copy, 4), record(original, 4));
        EXPECT_EQ(run->getData(copy, false)->getRawValues(), session.run->getData(original, false)->getRawValues());
    }

    VideoMultiMap const videos = run->getVideos();
    // Must stop the test on a wrong count, since the next line dereferences the first element and
    // an empty map has none.
    ASSERT_EQ(videos.size(), 1);
    JyxReference<Video> const video = *videos.cbegin();
    JyxReference<Video> const originalVideo = *session.run->getVideos().cbegin();
    EXPECT_EQ(video->getPath().absoluteFilePath(), QStringLiteral("/videos/onboard.mp4"));
    EXPECT_EQ(video->getAngle(), originalVideo->getAngle());
    EXPECT_EQ(video->getDuration(), originalVideo->getDuration());
    EXPECT_EQ(video->getOffset(), originalVideo->getOffset());
    EXPECT_EQ(video->getQuality(), originalVideo->getQuality());
    EXPECT_EQ(video->getProperties(), originalVideo->getProperties());

    LapList const laps = run->getLaps();
    LapList const originalLaps = session.run->getLaps();
    ASSERT_EQ(laps.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(record(laps[i], 4), record(originalLaps[i], 4)) << i;
}

TEST_F(JyxParserTest, SingleLaterLapKeepsItsPlace)
{
    // Three laps of 40 s each: the second starts at 40 s and the third at 80 s, the starts
    // expected below.
    Session const session = buildSession(source.store, 3);
    JyxReference<Lap> const second = session.run->getLaps()[1];
    JyxReference<Lap> const third = session.run->getLaps()[2];
    Parsed const one = parse(writePackage({second}, "second.jyx"));
    // The laps are handed over in reverse order, yet the starts are expected in ascending order:
    // the place in the session counts, not the order of the export list.
    Parsed const both = parse(writePackage({third, second}, "both.jyx"));

    struct Case
    {
        Parsed const* parsed;
        QList<qint64> starts; // start of each visible lap in the run
    };
    for (Case const& c : {Case{&one, {40 * SECOND_NS}}, Case{&both, {40 * SECOND_NS, 80 * SECOND_NS}}}) {
        JyxReference<::Run> const run = c.parsed->store->getRunsOfAllParsers().first();
        QList<qint64> starts;
        for (JyxReference<Lap> const& lap : run->getLaps()) {
            if (!lap->isHidden()) {
                starts.append(run->getLapStartInRun(lap));
                // The third lap is compared with the second one's splits too, which holds because
                // the built laps have equal splits.
                EXPECT_EQ(lap->getSplitTimes(), second->getSplitTimes());
            }
        }
        // Comparing the whole list also catches a chosen lap that came back hidden, or a lap not
        // chosen that came back visible.
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(JyxParserTest, LayoutWithoutTrackIsLeftOut)
{
    JyxReference<Store> const memory(new MemoryStore);
    JyxReference<Track> const track = memory->newTrack();
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    // The layout is made through a track and then cut off from it, which gives a layout whose
    // track reference is null.
    layout->setTrack(JyxReference<Track>());
    JyxReference<::Run> const run = memory->newRun();
    run->setTrackLayout(layout);
    run->newLap()->setSplitTimes({SECOND_NS});
    // Confirms the starting point: the run itself still offers the layout, so its absence below is
    // the work of makePackage.
    ASSERT_EQ(run->getExportablePackage().count(ExportablePackage::TRACK_LAYOUT), 1);
    ExportablePackage const package = JyxPackageWriter::makePackage({run});
    EXPECT_EQ(package.count(ExportablePackage::TRACK_LAYOUT), 0);
    EXPECT_EQ(package.count(ExportablePackage::RUN), 1);
    memory->close();
}

// From the threshold on a package is read into a scratch file in the data folder's Temp (which
// the program empties at start, should the import be killed), never in the system's temporary
// folder; the file goes with its store, and the series come back as from a read into memory.
TEST_F(JyxParserTest, LargePackageIsReadIntoAScratchFileOfTheDataFolder)
{
    QTemporaryDir temp;
    QByteArray const previous = qgetenv("TMPDIR");
    // On Unix, Qt takes the system's temporary folder from TMPDIR. Pointing it at a fresh, empty
    // folder means that a scratch file made there by mistake would show up in the listing below.
    qputenv("TMPDIR", temp.path().toUtf8());
    QDir const systemTemp(temp.path());
    QDir const importTemp(importTemporaryFolder());
    Session const session = buildSession(source.store);
    QString const fileName = writePackage({session.run});
    // Gathers the series by channel name, so that two reads can be compared although each has its
    // own store and channel objects.
    auto const series = [](Parsed const& parsed) {
        QMap<QString, QVector<Measurement>> byName;
        RunList const runs = parsed.store->getRunsOfAllParsers();
        EXPECT_EQ(runs.size(), 1);
        for (JyxReference<::Run> const& run : runs) {
            for (JyxReference<Channel> const& channel : run->getChannelsWithData())
                byName.insert(channel->getDisplayName(), run->getData(channel, false)->getRawValues());
        }
        return byName;
    };
    {
        Parsed const inMemory = parse(fileName);
        EXPECT_TRUE(importTemp.entryList(QDir::Files).isEmpty());
        // A threshold of 1 is below the size of any package, so even this small one goes into a
        // scratch file.
        Parsed const onDisk = parse(fileName, 1);
        // Has to be checked while onDisk is alive, because the file disappears with its store. The
        // check after the block relies on just that.
        EXPECT_EQ(importTemp.entryList(QDir::Files).size(), 1);
        EXPECT_TRUE(systemTemp.entryList(QDir::Files).isEmpty());
        QMap<QString, QVector<Measurement>> const expected = series(inMemory);
        // Without this, two reads that both lost their series would compare as equal.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(series(onDisk), expected);
    }
    EXPECT_TRUE(importTemp.entryList(QDir::Files).isEmpty()) << importTemp.entryList(QDir::Files).join(" ").toStdString();
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that run later.
    qputenv("TMPDIR", previous);
}

TEST_F(JyxParserTest, FailedExportLeavesTheExistingFile)
{
    QString const fileName = path("kept.jyx");
    writeAll(fileName, "old contents");
    EXPECT_THROW(JyxPackageWriter::writeFile(fileName, {JyxReference<JyxExportableObject>(new FailingRecord)}),
        DataException);
    EXPECT_EQ(readAll(fileName), QByteArray("old contents"));
    // Here the failure comes from the target itself, whose folder does not exist, and it is
    // reported with the same exception type as a failing record.
    EXPECT_THROW(JyxPackageWriter::writeFile(path("no/such/folder/x.jyx"), {}), DataException);
}

TEST_F(JyxParserTest, RefusesWhatIsNotItsFile)
{
    CountingParser parser;
    EXPECT_FALSE(parser.parsesExtension(".jyz"));
    EXPECT_FALSE(parser.parsesExtension(".jy"));

    QString const otherName = path("session.jyz");
    // The contents are a valid package, so the name alone can be the cause of the refusal.
    writeAll(otherName, readAll(writePackage({})));
    QString const otherMagic = path("other.jyx");
    // A well-formed header with a different magic, the four bytes of "AB" in UTF-16, followed by
    // the right version, so that the magic alone decides.
    writeAll(otherMagic, QByteArray::fromHex("0000000400410042") + QByteArray::fromHex("00000027"));

    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    auto run = [&](QString const& name) { parser.parseFile(name, sources, {}, warnings, unmapped, nullptr, nullptr); };

    Thrown const name = expectThrows<DataException>([&] { run(otherName); });
    EXPECT_EQ(name.message, QStringLiteral("Filename must end with .jyx."));
    expectThrows<WrongFileFormatException>([&] { run(otherMagic); });
    // Both refusals come before a scratch store is made. The check stands ahead of the missing
    // file because it speaks for the first two calls.
    EXPECT_EQ(parser.storesMade, 0);
    Thrown const missing = expectThrows<DataException>([&] { run(path("missing.jyx")); });
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("I could not open that file. Error code: ")));
    // A file that cannot be opened is still listed among the sources. The list is shared by the
    // three calls, hence contains and not a comparison of the whole list.
    EXPECT_TRUE(sources.contains(path("missing.jyx")));
}

// A package named in capitals, as some systems and cards write names, is offered (canParseFile)
// and read, plain and compressed, whatever the letter case of ".jyx" and of ".gz".
TEST_F(JyxParserTest, NamesAreReadInAnyLetterCase)
{
    JyxReference<::Run> const run = buildSession(source.store).run;
    QByteArray const bytes = readAll(writePackage({run}));
    JyxParser parser;
    EXPECT_TRUE(parser.parsesExtension(".jyx"));
    EXPECT_TRUE(parser.parsesExtension(".JYX"));
    for (QString const name : {"session.JYX", "Session.Jyx", "SESSION.JYX.GZ", "session.jyx.Gz", "session.JYX.gz"}) {
        SCOPED_TRACE(name.toStdString());
        QString const fileName = path(name);
        if (Parser::hasExtension(name, ".gz"))
            ASSERT_TRUE(writeGzipRepeating(fileName, bytes, QByteArray(), 0));
        else
            writeAll(fileName, bytes);
        EXPECT_TRUE(canParseFile(QFileInfo(fileName), {&parser}));
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        ClosingStore const read(ImportDriver({&parser}).parseFile(
            fileName, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr));
        ASSERT_TRUE(read.store);
        ASSERT_EQ(read->getRunsOfAllParsers().size(), 1);
        EXPECT_EQ(read->getRunsOfAllParsers().first()->getName(), QStringLiteral("Morning"));
        // For a compressed package too, the source reported is the file as named by the caller,
        // not an unpacked copy.
        EXPECT_EQ(sources, QList<QString>{fileName});
    }
}

// Through the import driver, as the import window reads a file.
TEST_F(JyxParserTest, DriverReportsNewerAndDamagedFiles)
{
    // The driver is given a pointer to this parser, so the parser is declared first and outlives
    // it.
    JyxParser parser;
    ImportDriver const driver({&parser});
    QString const newer = path("newer.jyx");
    QByteArray bytes = readAll(writePackage({}));
    // Offset 33 is the lowest byte of the big-endian version, so this turns 39 into 40 and leaves
    // the rest of the package valid.
    bytes[33] = 40;
    writeAll(newer, bytes);
    // Two sessions of one id: the laps, which name their session by id, cannot be told apart.
    QString const twice = path("twice.jyx");
    // Session 9 stands between the two sessions 7, so comparing each session with its neighbour
    // would not be enough to find the repeated id.
    writeAll(twice,
        lapPackage(JyxParser::VERSION, {{7, {SECOND_NS}}, {7, {2 * SECOND_NS}}},
            {{7, QStringLiteral("First")}, {9, QStringLiteral("Other")}, {7, QStringLiteral("Second")}}));

    struct Case
    {
        QString file;
        QString message;
    };
    QList<Case> const cases{
        {newer, "This is a newer file than I can read. Please update your version of Jyx and try again."},
        {fixture("package_huge_count.jyx"), "This file is damaged: the channel section lists more records than the file holds."},
        {fixture("package_lap_without_run.jyx"), "This file is damaged: a lap belongs to session 7, which the file does not contain."},
        {fixture("package_huge_variant.jyx"), "The channel record holds a value of an unexpected kind (11)."},
        {fixture("package_huge_property.jyx"), "The run record holds a value of an unexpected kind (9)."},
        {twice, "This file is damaged: it lists session 7 twice."},
    };
    for (Case const& c : cases) {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        Thrown const thrown = expectThrows<DataException>([&] {
            driver.parseFile(c.file, sources, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
        });
        // The full text is compared, so a change of wording in the parser has to be made here as
        // well.
        EXPECT_EQ(thrown.message.toStdString(), c.message.toStdString()) << c.file.toStdString();
    }
}

} // namespace

// A series longer than the reader's conversion pieces, with negative times in the first and a
// later piece (dropped, the samples after them moving forward across the piece boundary), and
// one with two samples out of order far into it (sorted on the way in).
TEST_F(JyxParserTest, LongSeriesKeepTheirSamplesAcrossReadPieces)
{
    // STEP is 64-bit so that i * STEP is too: the last times are near 40,000,000,000 ns, far
    // beyond a 32-bit int. As it is no whole number of microseconds, times rounded on the way
    // would not match.
    constexpr int COUNT = 40000;
    constexpr qint64 STEP = 1000003;
    JyxReference<::Run> const run = source->newRun();
    run->setParserType(PARSER_TYPE_AIM_CSV);
    JyxReference<Channel> const channel = source->newChannel();
    channel->setType(Channel::TYPE_OTHER);
    channel->setDisplayName(QStringLiteral("Long"));
    QVector<Measurement> original;
    // Each value is the index of its sample, so a wrong result shows which sample went astray.
    for (int i = 0; i < COUNT; ++i)
        original.append(Measurement(i * STEP, double(i)));
    run->newData(channel, false)->setRawValues(original);
    run->newLap()->setSplitTimes({COUNT * STEP});
    QByteArray const written = readAll(writePackage({run}, "long.jyx"));

    // Sample i of the series in the file: big-endian time, then value.
    QByteArray marker(16, '\0');
    // Sample 5 serves as the landmark because sample 0, with time 0 and value 0.0, is 16 zero
    // bytes and could match elsewhere in the file.
    qToBigEndian<qint64>(5 * STEP, marker.data());
    qToBigEndian<double>(5.0, marker.data() + 8);
    int const fifth = written.indexOf(marker);
    // indexOf gives -1 when the pattern is absent, and the offsets computed from it would then be
    // meaningless.
    ASSERT_GT(fifth, 0);
    auto const setTime = [&](QByteArray& bytes, int sample, qint64 time) {
        // Samples are 16 bytes apart and the time comes first. Sample 20000 lies 19995 * 16 =
        // 319920 bytes after sample 5, and sample 0 lies 80 bytes before it.
        qToBigEndian<qint64>(time, bytes.data() + fifth + (sample - 5) * 16);
    };

    struct Case
    {
        char const* name;
        QList<QPair<int, qint64>> times; // sample, new time
        QVector<Measurement> expected;
    };
    QVector<Measurement> withoutNegatives;
    for (int i = 0; i < COUNT; ++i) {
        // Leaves out samples 0, 1, 2, 20000 and 20001, the ones given negative times below, so
        // 39995 of the 40000 remain.
        if (i > 2 && i != 20000 && i != 20001)
            withoutNegatives.append(original[i]);
    }
    QVector<Measurement> swapped = original;
    // Only the times are exchanged in the file, so after sorting, the time of sample 30000 carries
    // the value 30001 and the other way round.
    swapped[30000] = Measurement(30000 * STEP, 30001.0);
    swapped[30001] = Measurement(30001 * STEP, 30000.0);
    for (Case const& c : {Case{"negative", {{0, -1}, {1, -STEP}, {2, -2}, {20000, -5}, {20001, -6}}, withoutNegatives},
             Case{"swapped", {{30000, 30001 * STEP}, {30001, 30000 * STEP}}, swapped}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy; setTime changes that copy and leaves written as it
        // was.
        QByteArray bytes = written;
        for (auto const& change : c.times)
            setTime(bytes, change.first, change.second);
        QString const fileName = path(QStringLiteral("%1.jyx").arg(QLatin1String(c.name)));
        writeAll(fileName, bytes);
        // The same file is read with the usual threshold and with 1, which forces the scratch
        // file, and both must give the same series.
        for (qint64 const threshold : {JyxParser::DEFAULT_FILE_STORE_THRESHOLD, qint64(1)}) {
            Parsed const parsed = parse(fileName, threshold);
            JyxReference<::Run> const read = parsed.store->getRunsOfAllParsers().first();
            // The run was written with a single series, so the first channel with data is the one
            // to compare.
            JyxReference<Channel> const readChannel = read->getChannelsWithData().values().first();
            EXPECT_EQ(read->getData(readChannel, false)->getRawValues(), c.expected);
        }
    }
}

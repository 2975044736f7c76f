// Zipped CSV exports of a Torvix lap timer, written as hand-built ZIP archives: metadata and laps,
// data files in sequence order, channels by column name, unmapped columns, series in the store's
// encoding, the archive's checksum, the CSV dialect, damaged archives, the unpacking limits, the
// progress of the archive stage and of the storing, the memory a long column takes, and exports
// of deep folders and of many entries imported through the import driver.

#include "QStringPrinter.h"
#include "HeapCount.h"
#include "TestSupport.h"
#include "WithoutFileAccessOverride.h"
#include "support_GzipFiles.h"
#include "support_RecordingShapes.h"
#include "support_TorvixFiles.h"
#include "support_TorvixParse.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/torvix/TorvixCSVParser.h"
#include "import/torvix/ZipExtraction.h"
#include "model/entities/Lap.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace pellwick::test::torvix;
using pellwick::test::MessageCatcher;

namespace {

constexpr qint64 TENTH = TD_ONE_SECOND / 10;

using MemoryTorvixCSVParser = InMemory<TorvixCSVParser>;

// A parser whose progress reports are due at every check: its clock moves on a second each time it
// is read. It keeps the last scratch store it made, to be looked at while it parses.
class SteppingTorvixCSVParser : public MemoryTorvixCSVParser
{
public:
    mutable JyxReference<Store> made;

protected:
    std::function<qint64()> progressClock() const override
    {
        return [now = std::make_shared<qint64>(0)] { return *now += 1000; };
    }
    JyxReference<Store> newScratchStore() const override { return made = MemoryTorvixCSVParser::newScratchStore(); }
};

// Receives the reports of a parse as the import window does; runs `onReport` at each and cancels
// the report numbered `cancelAt` (counting from 1) and any at which `cancelWhen` holds.
class CsvProgressReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> reports;
    int cancelAt = 0;
    std::function<void()> onReport;
    std::function<bool()> cancelWhen;

    Q_INVOKABLE void updateProgressBar(int progress, bool* cancel)
    {
        reports.append(progress);
        if (onReport)
            onReport();
        if (reports.size() == cancelAt || (cancelWhen && cancelWhen()))
            *cancel = true;
    }
};

// The folders this process has made. Every folder the program makes goes through the system's
// mkdir, and this program's definition of it comes before the C library's, for Qt's libraries too.
std::atomic<int> s_foldersMade{0};

} // namespace

extern "C" int mkdir(char const* path, mode_t mode)
{
    using Mkdir = int (*)(char const*, mode_t);
    static Mkdir const system = reinterpret_cast<Mkdir>(dlsym(RTLD_NEXT, "mkdir"));
    int const result = system(path, mode);
    if (result == 0)
        ++s_foldersMade;
    return result;
}

namespace {

// Every path below the folder, relative to it.
QStringList everythingBelow(QString const& folder)
{
    QStringList paths;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    return paths;
}

// The metadata of a recording at Genk with the given lap rows (CRLF line ends, as exported): by
// default two laps of 0.1 s together, as long as two rows of data.
QByteArray metadata(QList<QByteArray> const& lapRows = {"1,64", "2,36"})
{
    QByteArray text = "17-05-2024,14:30,SN 4711,1.2,Genk\r\nLap,Time\r\n";
    for (QByteArray const& row : lapRows)
        text += row + "\r\n";
    return text;
}

class TorvixCSVParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override { QSettings().remove(ImportDriver::INFLATE_LIMIT_KEY); }

    QString write(QList<ZipEntry> const& entries)
    {
        QString const path = m_folder.filePath("Export.ZIP");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zipArchive(entries));
        return path;
    }

    void parse(Parsed& parsed, QList<ZipEntry> const& entries)
    {
        QString const path = write(entries);
        parsed.store
            = m_parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        EXPECT_TRUE(parsed.warnings.isEmpty());
        RunList const runs = parsed.store->getRuns();
        ASSERT_EQ(runs.size(), 1);
        parsed.run = runs.first();
    }

    QString failure(QList<ZipEntry> const& entries)
    {
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            m_parser.parseFile(write(entries), sources, {}, warnings, unmapped, nullptr, nullptr)->close();
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
            return e.getMessage();
        }
        return QStringLiteral("no failure");
    }

    // Nothing left in the system's temporary folder nor in the data folder's Temp.
    bool nothingLeft() const { return m_temp.left().isEmpty() && everythingBelow(importTemporaryFolder()).isEmpty(); }

    MemoryTorvixCSVParser m_parser;
    QTemporaryDir m_folder;
    TemporaryFolderRedirect m_temp{m_folder.filePath("tmp")};
};

QString const COULD_NOT_READ = "I'm sorry. I could not read that file.";
QString const FORMATTING = "I'm sorry. There is a formatting problem in this file.";

TEST_F(TorvixCSVParserTest, ExportBecomesOneRun)
{
    EXPECT_TRUE(m_parser.parsesExtension(".ZiP"));
    EXPECT_EQ(m_parser.getType(), PARSER_TYPE_TORVIX_CSV);
    QByteArray const data = "RPM,Lat.,Probe 7,Gas\r\n"
                            "1000000,1000000,0.5,12\r\n"
                            "1100,50335600,0.25,13\r\n";
    QList<ZipEntry> const entries = {{"export/SN4711.csv", metadata()}, {"export/LAP_1_A.csv", data, true}};
    Parsed parsed;
    parse(parsed, entries);

    EXPECT_EQ(parsed.run->getStartTime(), QDateTime(QDate(2024, 5, 17), QTime(14, 30), Qt::LocalTime));
    ASSERT_TRUE(parsed.run->getTrackLayout());
    EXPECT_EQ(parsed.run->getTrackLayout()->getName(), "Genk");
    LapList const laps = parsed.run->getLaps();
    ASSERT_EQ(laps.size(), 2);
    EXPECT_EQ(laps.at(0)->getSplitTimes(), QList<qint64>{64 * TD_ONE_MSECOND});
    EXPECT_EQ(laps.at(0)->getLapType(), Lap::OUT_LAP);
    EXPECT_TRUE(laps.at(0)->isHidden());
    EXPECT_FALSE(laps.at(0)->isFullLap());
    EXPECT_EQ(laps.at(1)->getSplitTimes(), QList<qint64>{36 * TD_ONE_MSECOND});
    EXPECT_EQ(laps.at(1)->getLapType(), Lap::IN_LAP);
    EXPECT_TRUE(laps.at(1)->isHidden());

    // Micro-degrees become degrees; the same number elsewhere stays.
    EXPECT_EQ(parsed.values(Channel::TYPE_LATITUDE), (QList<double>{1.0, 50.3356}));
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1000000, 1100}));
    EXPECT_EQ(parsed.values(Channel::TYPE_THROTTLE_POSITION), (QList<double>{12, 13}));
    EXPECT_EQ(parsed.samples(Channel::TYPE_RPM).last().time, TENTH);

    ParserUnmappedData const unmapped = parsed.runUnmapped();
    EXPECT_EQ(unmapped.parserType, PARSER_TYPE_TORVIX_CSV);
    ASSERT_EQ(unmapped.channels.keys(), QStringList{"Probe 7"});
    ParserSrcChannelInfo const probe = unmapped.channels.value("Probe 7");
    EXPECT_EQ(probe.description, "Probe 7");
    EXPECT_EQ(probe.values, (QVector<Measurement>{{0, 0.5}, {TENTH, 0.25}}));

    // The archive's own checksum, as the driver predicts it for a re-import.
    QString const path = m_folder.filePath("Export.ZIP");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const bytes = file.readAll();
    ASSERT_TRUE(bytes.contains('\r'));
    QString const checksum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(parsed.run->getSourceFileChecksum(), checksum);
    EXPECT_EQ(m_parser.predictChecksum(path), checksum);
    EXPECT_EQ(parsed.sourceFiles, QList<QString>{path});
    EXPECT_TRUE(nothingLeft());
}

TEST_F(TorvixCSVParserTest, DataFilesFollowTheirSequenceNumbers)
{
    QList<ZipEntry> const entries = {{"LAP_10_A.csv", "RPM\n3\n4\n"}, {"SN1.csv", metadata()},
        {"LAP_2_A.csv", "RPM\n1\n2\n"}};
    Parsed parsed;
    parse(parsed, entries);
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1, 2, 3, 4}));
    EXPECT_EQ(parsed.samples(Channel::TYPE_RPM).last().time, 3 * TENTH);

    EXPECT_TRUE(TorvixCSVParser::compareNames("x/LAP_2_A.csv", "y/LAP_10_A.csv"));
    EXPECT_FALSE(TorvixCSVParser::compareNames("LAP_10_A.csv", "LAP_2_A.csv"));
    EXPECT_EQ(failure({{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM,Gas\n1,2\n"}, {"LAP_2_A.csv", "RPM\n2\n"}}),
        COULD_NOT_READ);

    // A number no lap count reaches, beside other lap files, is refused naming its file; alone,
    // its number orders nothing and it is read.
    EXPECT_EQ(failure({{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"LAP_2_A.csv", "RPM\n2\n"},
                  {"LAP_99999999999_A.csv", "RPM\n3\n"}}),
        FORMATTING + " The lap number in the name 'LAP_99999999999_A.csv' is too large.");
    Parsed alone;
    parse(alone, {{"SN1.csv", metadata()}, {"LAP_99999999999_A.csv", "RPM\n3\n4\n"}});
    EXPECT_EQ(alone.values(Channel::TYPE_RPM), (QList<double>{3, 4}));
}

// The metadata file is "SN<...>csv" and the data files "LAP_<n>_<...>.csv", in any letter case;
// other files beside them (a read-me, names like a lap file's without its number) are left alone.
TEST_F(TorvixCSVParserTest, FilesAreKnownByTheirNamesInAnyLetterCase)
{
    Parsed parsed;
    parse(parsed, {{"sn4711.CSV", metadata()}, {"lap_2_b.CSV", "RPM\n2\n"}, {"LAPTIMER-README.txt", "Read me\n"},
                      {"LAP_1_A.csv", "RPM\n1\n"}, {"LAP_3.csv", "RPM\n9\n"}, {"LAP3_A.csv", "RPM\n9\n"},
                      {"Lap_notes.csv", "x\n"}});
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), (QList<double>{1, 2}));
    EXPECT_EQ(parsed.run->getLapCount(), 2);
    EXPECT_TRUE(nothingLeft());
}

TEST_F(TorvixCSVParserTest, LapTimesPastTheLastRowEndNoLap)
{
    // Three laps of 1 s listed; rows every 0.1 s up to the last row's time.
    struct Case
    {
        char const* what;
        int rows;
        QList<qint64> splits; // ms, one per lap
        QList<int> types;
        char const* shortBy; // null: no warning
    };
    Case const cases[] = {
        {"cut inside the second lap", 15, {1000, 400}, {Lap::OUT_LAP, Lap::IN_LAP}, "1.600"},
        {"cut inside the first lap", 5, {400}, {Lap::OUT_LAP}, "2.600"},
        // The export stopped between two rows: the in lap ends a step after the last, as the lap
        // timer timed it.
        {"whole", 30, {1000, 1000, 1000}, {Lap::OUT_LAP, Lap::NORMAL_LAP, Lap::IN_LAP}, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray data = "RPM\r\n";
        for (int i = 0; i < c.rows; ++i)
            data += QByteArray::number(1000 + i) + "\r\n";
        QString const path = write({{"SN1.csv", metadata({"1,1000", "2,1000", "3,1000"})}, {"LAP_1_A.csv", data}});
        Parsed parsed;
        parsed.store
            = m_parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store);
        parsed.run = parsed.store->getRuns().first();
        LapList const laps = parsed.run->getLaps();
        ASSERT_EQ(laps.size(), c.splits.size());
        for (int i = 0; i < laps.size(); ++i) {
            EXPECT_EQ(laps.at(i)->getSplitTimes(), QList<qint64>{c.splits.at(i) * TD_ONE_MSECOND}) << "lap " << i;
            EXPECT_EQ(laps.at(i)->getLapType(), c.types.at(i)) << "lap " << i;
        }
        if (c.shortBy) {
            QString const expected = QString("This file ends %1 s before its lap times.").arg(c.shortBy);
            EXPECT_EQ(parsed.warnings, (QMap<QString, QStringList>{{path, {expected}}}));
        } else {
            EXPECT_TRUE(parsed.warnings.isEmpty());
        }
    }
}

TEST_F(TorvixCSVParserTest, LapRows)
{
    struct Case
    {
        char const* name;
        QList<QByteArray> rows;
        QList<qint64> splits; // one per lap, -1 for a lap without a split
        QList<int> types;
    };
    Case const cases[] = {
        {"no lap rows: one hidden out lap", {}, {-1}, {Lap::OUT_LAP}},
        {"one lap row stays the out lap", {"1,65432"}, {65432}, {Lap::OUT_LAP}},
        {"empty lines are skipped", {"1,1000", "", "2,2000", "x", "3,3000"}, {1000, 2000, 3000},
            {Lap::OUT_LAP, Lap::NORMAL_LAP, Lap::IN_LAP}},
        {"a short first row gives no laps", {"1", "2,2000"}, {-1}, {Lap::OUT_LAP}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed;
        parse(parsed, {{"SN1.csv", metadata(c.rows)}, {"LAP_1_A.csv", "RPM\n1\n"}});
        LapList const laps = parsed.run->getLaps();
        ASSERT_EQ(laps.size(), c.splits.size());
        for (int i = 0; i < laps.size(); ++i) {
            QList<qint64> const expected
                = c.splits.at(i) < 0 ? QList<qint64>() : QList<qint64>{c.splits.at(i) * TD_ONE_MSECOND};
            EXPECT_EQ(laps.at(i)->getSplitTimes(), expected) << i;
            EXPECT_EQ(int(laps.at(i)->getLapType()), c.types.at(i)) << i;
        }
        EXPECT_TRUE(laps.first()->isHidden());
    }
    EXPECT_EQ(failure({{"SN1.csv", metadata({"1,12.5"})}, {"LAP_1_A.csv", "RPM\n1\n"}}), FORMATTING);

    // As many laps as a run of the lap timer holds, made at once.
    QList<QByteArray> rows;
    for (int i = 1; i <= 255; ++i)
        rows.append(QByteArray::number(i) + "," + QByteArray::number(60000 + i));
    Parsed most;
    parse(most, {{"SN1.csv", metadata(rows)}, {"LAP_1_A.csv", "RPM\n1\n"}});
    LapList const laps = most.run->getLaps();
    ASSERT_EQ(laps.size(), 255);
    EXPECT_EQ(laps.at(1)->getSplitTimes(), QList<qint64>{60002 * TD_ONE_MSECOND});
    EXPECT_EQ(laps.last()->getSplitTimes(), QList<qint64>{60255 * TD_ONE_MSECOND});
    EXPECT_EQ(laps.first()->getLapType(), Lap::OUT_LAP);
    EXPECT_EQ(laps.at(1)->getLapType(), Lap::NORMAL_LAP);
    EXPECT_FALSE(laps.at(1)->isHidden());
    EXPECT_EQ(laps.last()->getLapType(), Lap::IN_LAP);
}

TEST_F(TorvixCSVParserTest, MetadataCandidates)
{
    MessageCatcher catcher;
    // The first candidate's first line is too short: passed over with a warning in the log.
    QList<ZipEntry> const entries = {{"SN1.csv", "17-05-2024,14:30\n"}, {"README.txt", "hello"},
        {"SN2.csv", metadata({"1,1000", "2,2000"})}, {"SN3.csv", "notes\n"}, {"LAP_1_A.csv", "RPM\n1\n"}};
    Parsed parsed;
    parse(parsed, entries);
    EXPECT_EQ(parsed.run->getLapCount(), 2);
    EXPECT_EQ(catcher.problems(), QStringList{"TORVIX.CSV - unexpected metadata file first line: 17-05-2024,14:30"});

    EXPECT_EQ(failure({{"SN1.csv", "32-05-2024,14:30,a,b,Genk\n"}, {"LAP_1_A.csv", "RPM\n1\n"}}), FORMATTING);
    EXPECT_EQ(failure({{"SN1.csv", "17-05-2024,25:30,a,b,Genk\n"}, {"LAP_1_A.csv", "RPM\n1\n"}}), FORMATTING);
    EXPECT_EQ(failure({{"SN1.csv", "17-05-2024,14:30\n"}, {"LAP_1_A.csv", "RPM\n1\n"}}), COULD_NOT_READ);
}

// An archive of more than one export is refused with a message that says so, rather than merged:
// the two sessions of the files' folders, two files of one name, or two metadata files side by
// side. Nothing is left behind.
TEST_F(TorvixCSVParserTest, MoreThanOneExportIsRefused)
{
    struct Case
    {
        char const* what;
        QList<ZipEntry> entries;
        QString message;
    };
    Case const cases[] = {
        {"two sessions",
            {{"Session1/SN4711.csv", metadata()}, {"Session1/LAP_1_A.csv", "RPM\n1\n"},
                {"Session1/LAP_2_A.csv", "RPM\n2\n"}, {"Session2/SN4711.csv", metadata({"1,39900"})},
                {"Session2/LAP_1_A.csv", "RPM\n3\n"}},
            "I'm sorry. I could not read that file. It holds more than one export ('Session1/SN4711.csv' and "
            "'Session2/SN4711.csv' lie in different folders); import each export on its own."},
        {"a lap file twice", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"lap_1_a.csv", "RPM\n3\n"}},
            "I'm sorry. I could not read that file. It holds two files named 'lap_1_a.csv', so it is more than one "
            "export."},
        {"two metadata files", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"SN2.csv", metadata()}},
            "I'm sorry. I could not read that file. It holds two metadata files ('SN1.csv' and 'SN2.csv'), so it is "
            "more than one export."},
        // Their rows would be joined, the data running past the laps listed.
        {"a lap number twice, written two ways",
            {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"LAP_01_A.csv", "RPM\n3\n"},
                {"LAP_2_A.csv", "RPM\n2\n"}},
            "I'm sorry. I could not read that file. It holds two data files of lap 1 ('LAP_1_A.csv' and "
            "'LAP_01_A.csv'), so it is more than one export."},
        {"a lap number twice, in two series",
            {{"SN1.csv", metadata()}, {"LAP_2_B.csv", "RPM\n2\n"}, {"LAP_1_A.csv", "RPM\n1\n"},
                {"lap_2_a.CSV", "RPM\n3\n"}},
            "I'm sorry. I could not read that file. It holds two data files of lap 2 ('LAP_2_B.csv' and "
            "'lap_2_a.CSV'), so it is more than one export."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Refused before a file is unpacked.
        GzipInflater::Budget budget{qint64(1) << 40, 0};
        Parser::CompanionScope const import(budget);
        EXPECT_EQ(failure(c.entries), c.message);
        EXPECT_TRUE(nothingLeft());
        if (c.message.contains("data files of lap")) {
            EXPECT_EQ(budget.used, 0);
        }
    }
}

TEST_F(TorvixCSVParserTest, DamagedArchivesAndRows)
{
    struct Case
    {
        char const* name;
        QList<ZipEntry> entries;
        QString message;
    };
    Case const cases[] = {
        {"a single entry", {{"LAP_1_A.csv", "RPM\n1\n"}}, COULD_NOT_READ},
        {"no archive", {}, COULD_NOT_READ},
        {"an empty field", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM,Gas\n,1\n"}}, FORMATTING},
        {"not a number", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1e\n"}}, FORMATTING},
        {"an empty line among several columns", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM,Gas\n1,2\n\n3,4\n"}},
            COULD_NOT_READ},
        {"a row too long", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM,Gas\n1,2,3\n"}}, COULD_NOT_READ},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.entries), c.message);
        EXPECT_TRUE(nothingLeft());
    }
}

TEST_F(TorvixCSVParserTest, LongLinesAreReadWhole)
{
    // A header and a row of 400 columns, over 2048 characters each.
    QByteArray header = "RPM";
    QByteArray row = "1";
    for (int i = 0; i < 400; ++i) {
        header += ",Sensor number " + QByteArray::number(i);
        row += "," + QByteArray::number(i) + ".125";
    }
    ASSERT_GT(header.size(), 4096);
    Parsed parsed;
    parse(parsed, {{"SN1.csv", metadata()}, {"LAP_1_A.csv", header + "\n" + row + "\n"}});
    ParserUnmappedData const unmapped = parsed.runUnmapped();
    EXPECT_EQ(unmapped.channels.size(), 400);
    EXPECT_EQ(unmapped.channels.value("Sensor number 399").values, (QVector<Measurement>{{0, 399.125}}));
}

TEST_F(TorvixCSVParserTest, ExportsOfMoreThanALapTimerRecordsAreRefused)
{
    // Stored entries (deflated, such runs of one character unpack to more than an export's entry
    // may). The metadata's two lap rows are four values of the export's 11,665,408; the data rows
    // of two values each then pass the bound by two.
    QByteArray const longName(1048577, 'x');
    QByteArray const longLap = "1," + QByteArray(1048575, '1');
    QByteArray const manyValues = "RPM,Gas\n" + QByteArray("0,0\n").repeated((11665408 - 4) / 2 + 1);
    QString const longLine = "I'm sorry. A line of this file is longer than 1,048,576 characters.";
    // 256 lap rows, an empty line among them.
    QList<QByteArray> laps;
    for (int i = 1; i <= 256; ++i)
        laps.append(QByteArray::number(i) + ",60000");
    laps.insert(100, "");
    struct Case
    {
        char const* name;
        QList<ZipEntry> entries;
        QString message;
    };
    Case const cases[] = {
        {"a data line", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM," + longName + "\n1,2\n"}}, longLine},
        {"a lap line", {{"SN1.csv", metadata({longLap})}, {"LAP_1_A.csv", "RPM\n1\n"}}, longLine},
        {"too many values", {{"SN1.csv", metadata()}, {"LAP_1_A.csv", manyValues}},
            "I'm sorry. This file holds more than 11,665,408 values, more than a lap timer records."},
        {"too many laps", {{"SN1.csv", metadata(laps)}, {"LAP_1_A.csv", "RPM\n1\n"}},
            "I'm sorry. This file holds more than 255 laps, more than a lap timer records."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.entries), c.message);
        EXPECT_TRUE(nothingLeft());
    }
    // A line of the bound's length is read.
    Parsed parsed;
    parse(parsed, {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM," + longName.left(1048572) + "\n1,2\n"}});
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), QList<double>{1});
}

TEST_F(TorvixCSVParserTest, EntriesOutsideTheFolderAreSkipped)
{
    // A link to a file of the system is unpacked as a plain file holding the link's text: a data
    // file with one column and no rows (following the link would read the file's lines as rows).
    ZipEntry link{"LAP_9_link.csv", "/etc/passwd"};
    link.unixMode = 0120777;
    QList<ZipEntry> const entries = {{"../SN0.csv", metadata({"1,9"})}, {"../../LAP_0_up.csv", "RPM\n9\n"},
        {"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, link};
    Parsed parsed;
    parse(parsed, entries);
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), QList<double>{1});
    EXPECT_EQ(parsed.run->getLapCount(), 2);
    EXPECT_TRUE(nothingLeft());
    EXPECT_FALSE(QFile::exists(m_folder.filePath("SN0.csv")));
    EXPECT_FALSE(QFile::exists(m_folder.filePath("LAP_0_up.csv")));
}

// What the archive unpacks is bounded by the import's budget, and a file stopped there ends the
// parse with the bound's message.
TEST_F(TorvixCSVParserTest, UnpackingIsBoundedByTheImportBudget)
{
    QSettings().setValue(ImportDriver::INFLATE_LIMIT_KEY, 1 << 20);
    QByteArray rows = "RPM\n";
    while (rows.size() < (2 << 20))
        rows += "1000\n";
    QString const pastTheLimit
        = "I'm sorry. I could not read that file. It unpacks to more than 1 MB, the most this program imports.";
    EXPECT_EQ(failure({{"SN1.csv", metadata()}, {"LAP_1_A.csv", rows, true}}), pastTheLimit);
    EXPECT_TRUE(nothingLeft());

    // Entries that the parser never opens cost nothing.
    Parsed parsed;
    parse(parsed, {{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"video.bin", rows, true}});
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM), QList<double>{1});

    // Within an import the archive's entries share the import's budget: what is left of it.
    QByteArray half = "RPM\n";
    while (half.size() < 600000)
        half += "1000\n";
    GzipInflater::Budget budget{1 << 20, 600000};
    {
        Parser::CompanionScope import(budget);
        EXPECT_EQ(failure({{"SN1.csv", metadata()}, {"LAP_1_A.csv", half, true}}), pastTheLimit);
    }
    EXPECT_EQ(budget.used, (1 << 20) + 1);
    budget.used = 0;
    {
        Parser::CompanionScope import(budget);
        Parsed fits;
        parse(fits, {{"SN1.csv", metadata()}, {"LAP_1_A.csv", half, true}});
    }
    EXPECT_EQ(budget.used, metadata().size() + half.size());
}

// Unpacking and reading the archive's files report progress as the checksum pass after them does,
// each stage rising from 0; a cancel at any report ends the parse and leaves nothing behind. The
// entries are unpacked into a private folder in the data folder's Temp, flat, and an entry that is
// neither metadata nor data is not even given a name there.
TEST_F(TorvixCSVParserTest, ArchiveStageReportsProgressAndCanBeCancelled)
{
    QByteArray rows = "RPM,Gas\n";
    for (int i = 0; i < 3000; ++i)
        rows += QByteArray::number(8000 + i * 37 % 4000) + "," + QByteArray::number(i * 13 % 100) + "\n";
    QString const path = write(
        {{"export/SN1.csv", metadata(), true}, {"export/notes.txt", "not read"}, {"export/LAP_1_A.csv", rows, true},
            {"export/LAP_2_A.csv", rows, true}});
    SteppingTorvixCSVParser parser;
    CsvProgressReceiver receiver;
    // What the temporary folders held at the reports: the system's, and the data folder's Temp
    // beyond "torvix-csv-XXXXXX" and the files in it; the files seen there.
    QStringList elsewhere;
    QStringList seen;
    receiver.onReport = [&] {
        elsewhere += m_temp.left();
        for (QString const& below : everythingBelow(importTemporaryFolder())) {
            if (!below.startsWith("torvix-csv-") || below.count('/') > 1)
                elsewhere.append(below);
            else if (below.contains('/'))
                seen.append(below.section('/', 1));
        }
    };
    auto parse = [&] {
        Parsed parsed;
        parsed.store = parser.parseFile(
            path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, &receiver, "updateProgressBar");
        parsed.run = parsed.store->getRuns().first();
        EXPECT_EQ(parsed.values(Channel::TYPE_RPM).size(), 6000);
    };
    parse();
    EXPECT_TRUE(nothingLeft());
    elsewhere.removeDuplicates();
    EXPECT_EQ(elsewhere, QStringList());
    seen.removeDuplicates();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"LAP_1_A.csv", "LAP_2_A.csv", "SN1.csv"}));

    // The archive stage, rising over many reports, then the checksum pass from 0 to the end.
    QList<int> const reports = receiver.reports;
    int const checksumPass = int(std::is_sorted_until(reports.begin(), reports.end()) - reports.begin());
    ASSERT_GT(checksumPass, 100);
    ASSERT_LT(checksumPass, reports.size());
    QList<int> const archive = reports.mid(0, checksumPass);
    EXPECT_EQ(archive.first(), 0);
    EXPECT_GT(archive.last(), 65536 * 9 / 10);
    EXPECT_EQ(reports.at(checksumPass), 0);
    EXPECT_TRUE(reports.mid(checksumPass).contains(65536));

    // A cancel while the metadata is unpacked, while a data file is unpacked, while one is read,
    // and in the checksum pass.
    int const cancels[] = {1,
        int(std::find_if(archive.begin(), archive.end(), [](int value) { return value > 65536 / 3; }) - archive.begin())
            + 1,
        checksumPass / 2, checksumPass + 1};
    for (int cancelAt : cancels) {
        SCOPED_TRACE(cancelAt);
        receiver.reports.clear();
        receiver.cancelAt = cancelAt;
        EXPECT_THROW(parse(), ParsingCancelledException);
        EXPECT_EQ(receiver.reports.size(), cancelAt);
        EXPECT_TRUE(nothingLeft());
    }
}

// Each file goes as soon as it is read or passed over: while the last data file is unpacked and
// read, the parse's folder holds it alone.
TEST_F(TorvixCSVParserTest, FilesGoOnceRead)
{
    QByteArray rows = "RPM\n";
    for (int i = 0; i < 10; ++i)
        rows += QByteArray::number(8000 + i) + "\n";
    QString const path = write({{"SN1.csv", metadata()}, {"LAP_1_A.csv", rows}, {"SN2.csv", "notes\r\n"},
        {"LAP_2_A.csv", rows, true}, {"notes.txt", "never laid out"}});
    SteppingTorvixCSVParser parser;
    CsvProgressReceiver receiver;
    QStringList heldWithTheLast;
    receiver.onReport = [&] {
        QStringList const held = everythingBelow(importTemporaryFolder()).filter("/");
        for (QString const& file : held) {
            if (file.endsWith("/LAP_2_A.csv") && QFileInfo(QDir(importTemporaryFolder()).filePath(file)).size() > 0) {
                for (QString const& other : held)
                    heldWithTheLast.append(other.section('/', 1));
            }
        }
    };
    Parsed parsed;
    parsed.store = parser.parseFile(
        path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, &receiver, "updateProgressBar");
    parsed.run = parsed.store->getRuns().first();
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM).size(), 20);
    ASSERT_FALSE(heldWithTheLast.isEmpty());
    heldWithTheLast.removeDuplicates();
    EXPECT_EQ(heldWithTheLast, QStringList{"LAP_2_A.csv"});
    EXPECT_TRUE(nothingLeft());
}

// Exports of as many empty lap files as an archive may hold, zipped and then gzipped: files of a few
// KiB that would make 122 folders, or over 100,000, if unpacked as they stand. Imported as the import
// window imports a file, each is refused with a message (the one in one deep folder has no metadata;
// the one in trees of their own holds more than one export); no folder is made, nothing is left in
// the temporary folders and the user's store is as it was. A flat export of the same road imports.
TEST_F(TorvixCSVParserTest, ADeepExportThroughTheImportDriverIsRefusedAndLeavesNothing)
{
    JyxReference<Store> const user(new MemoryStore);
    user->newTrack()->setName("Genk");
    JyxReference<::Run> const stored = user->newRun();
    stored->setName("stored");
    int const channels = user->getChannels().size();
    ImportDriver const driver;
    CsvProgressReceiver receiver;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    // The data folder's Temp is made at its first use in the process, whichever test that is:
    // made here, it is not counted against the import.
    ASSERT_FALSE(importTemporaryFolder().isEmpty());

    for (bool const oneFolder : {true, false}) {
        SCOPED_TRACE(oneFolder ? "one folder 123 deep" : "trees of their own");
        QList<ZipEntry> const entries = deepEntries(ZipExtraction::MAX_ENTRIES, 123, "LAP_", oneFolder, "_A.csv");
        QString const message = oneFolder
            ? COULD_NOT_READ
            : QString("I'm sorry. I could not read that file. It holds more than one export ('%1' and '%2' lie in "
                      "different folders); import each export on its own.")
                  .arg(QString(entries.at(0).name), QString(entries.at(1).name));
        QByteArray const deep = zipArchive(entries);
        QString const file = m_folder.filePath("deep.zip.gz");
        ASSERT_TRUE(pellwick::test::writeGzipRepeating(file, deep, QByteArray(), 0));
        EXPECT_GT(deep.size(), 400000);
        EXPECT_LT(QFileInfo(file).size(), 20000);
        int const foldersBefore = s_foldersMade;
        try {
            driver.parseFile(file, sources, warnings, unmapped, user, &receiver, "updateProgressBar")->close();
            ADD_FAILURE() << "no failure";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), message);
        }
        // The driver's folder for the inflated copy and the parser's for the entries, no more.
        EXPECT_LE(s_foldersMade - foldersBefore, 2);
        EXPECT_TRUE(nothingLeft());
        EXPECT_TRUE(warnings.isEmpty());
        EXPECT_TRUE(unmapped.isEmpty());
        EXPECT_EQ(user->getRuns(), RunList{stored});
        EXPECT_EQ(stored->getName(), "stored");
        EXPECT_EQ(user->getTracks().size(), 1);
        EXPECT_EQ(user->getChannels().size(), channels);
    }

    // The same road for a flat export.
    QString const flat = m_folder.filePath("flat.zip.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(
        flat, zipArchive({{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1000\n1100\n"}}), QByteArray(), 0));
    JyxReference<Store> const scratch
        = driver.parseFile(flat, sources, warnings, unmapped, user, &receiver, "updateProgressBar");
    ASSERT_EQ(scratch->getRuns().size(), 1);
    EXPECT_EQ(scratch->getRuns().first()->getLapCount(), 2);
    EXPECT_EQ(sources, QList<QString>{flat});
    scratch->close();
    EXPECT_TRUE(nothingLeft());
    EXPECT_EQ(user->getRuns(), RunList{stored});
}

// The archive's own refusals reach the user through the import driver, with the store unchanged
// and nothing left: more entries than an archive may hold, a directory whose end record
// under-states its count (read in part, the export would lose files without a word), and more
// than one export.
TEST_F(TorvixCSVParserTest, RefusalsOfTheArchiveReachTheUser)
{
    QList<ZipEntry> export1{{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}, {"LAP_2_A.csv", "RPM\n2\n"}};
    QList<ZipEntry> many{{"SN1.csv", metadata()}};
    for (int i = 1; i <= ZipExtraction::MAX_ENTRIES; ++i)
        many.append(ZipEntry{"LAP_" + QByteArray::number(i) + "_A.csv", "RPM\n1\n"});
    struct Case
    {
        char const* what;
        QByteArray archive;
        QString message;
    };
    Case const cases[] = {
        {"too many entries", zipArchive(many), "I'm sorry. I could not read that file. It holds more than 990 files."},
        {"a count under-stated", zipArchive(export1, 2),
            "I'm sorry. I could not read that file. Its directory lists 3 files where its end says 2."},
        {"two exports", zipArchive({{"a/SN1.csv", metadata()}, {"a/LAP_1_A.csv", "RPM\n1\n"}, {"b/SN1.csv", metadata()}}),
            "I'm sorry. I could not read that file. It holds more than one export ('a/SN1.csv' and 'b/SN1.csv' lie in "
            "different folders); import each export on its own."},
    };
    JyxReference<Store> const user(new MemoryStore);
    JyxReference<::Run> const stored = user->newRun();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const path = m_folder.filePath("export.zip");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.archive);
        file.close();
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            ImportDriver().parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr)->close();
            ADD_FAILURE() << "no failure";
        } catch (DataException const& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
        EXPECT_TRUE(nothingLeft());
        EXPECT_EQ(user->getRuns(), RunList{stored});
    }
}

// An archive within a ".gz" is charged, with the ".gz", against the bytes of the file chosen: one
// budget of 1,024 times its size for the whole import, not that much again for the archive's
// entries against the inflated archive. An export whose lap file is 64 MiB of zeros, deflated in
// the archive, and the archive gzipped, comes to a few hundred bytes: it is refused once the import
// has written 1,024 times that (at least 1 MiB), and the temporary folders never hold more.
TEST_F(TorvixCSVParserTest, AnArchiveInACompressedFileIsChargedAgainstTheFileChosen)
{
    QByteArray const zeros(64 << 20, '\0');
    QString const file = m_folder.filePath("nested.zip.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(
        file, zipArchive({{"SN1.csv", metadata()}, {"LAP_1_A.csv", zeros, true}}), QByteArray(), 0));
    qint64 const size = QFileInfo(file).size();
    qint64 const allowance = std::max<qint64>(1024 * size, 1 << 20);
    ASSERT_LT(4 * allowance, zeros.size());

    SteppingTorvixCSVParser parser;
    ImportDriver const driver({&parser});
    CsvProgressReceiver receiver;
    qint64 held = 0;
    receiver.onReport = [&] {
        qint64 bytes = 0;
        QDirIterator it(importTemporaryFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        held = std::max(held, bytes);
    };
    JyxReference<Store> const user(new MemoryStore);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    try {
        driver.parseFile(file, sources, warnings, unmapped, user, &receiver, "updateProgressBar")->close();
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(),
            QString("I'm sorry. I could not read that file. It unpacks to more than %1 MB, over 1024 times the size of "
                    "the file imported, which no recording does.")
                .arg(allowance >> 20));
    }
    EXPECT_GT(held, 0);
    EXPECT_LE(held, allowance + 1);
    EXPECT_TRUE(nothingLeft());
    EXPECT_TRUE(user->getRuns().isEmpty());
}

// On a disk with less free than the reserve, a lap timer's export imports from its ".zip" and from a
// ".zip" within a ".gz", as the import window imports them; one that does not fit is refused with
// what is free.
TEST_F(TorvixCSVParserTest, ANearlyFullDiskTakesAnExportThatFits)
{
    // Two laps of 92 s at 10 Hz, the car moving.
    pellwick::test::shapes::Recording shape;
    shape.seconds = 2 * 92;
    QList<QByteArray> laps, lapRows;
    pellwick::test::shapes::torvixExport(shape, laps, lapRows);
    ASSERT_EQ(laps.size(), 2);
    QByteArray const archive = zipArchive(
        {{"SN1.csv", metadata(lapRows)}, {"LAP_1_A.csv", laps.at(0), true}, {"LAP_2_A.csv", laps.at(1), true}});
    QString const zipped = m_folder.filePath("export.zip");
    QFile file(zipped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();
    QString const packed = m_folder.filePath("export.zip.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(packed, archive, QByteArray(), 0));

    qint64 free = qint64(200) << 20;
    ImportDriver driver;
    driver.setFreeBytes([&free] { return free; });
    JyxReference<Store> const user(new MemoryStore);
    for (QString const& path : {zipped, packed}) {
        SCOPED_TRACE(path.toStdString());
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const scratch = driver.parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr);
        ASSERT_EQ(scratch->getRuns().size(), 1);
        EXPECT_EQ(scratch->getRuns().first()->getLapCount(), 2);
        scratch->close();
        EXPECT_TRUE(nothingLeft());
    }

    // 64 KiB free: the first lap file unpacks past the half of them that may be written.
    free = qint64(64) << 10;
    ASSERT_GT(laps.at(0).size(), free / 2);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    try {
        driver.parseFile(zipped, sources, warnings, unmapped, user, nullptr, nullptr)->close();
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(),
            QString("I'm sorry. I could not read that file. It unpacks to more than 32 KB, the most the disk of the "
                    "data folder can take: it is nearly full, with 64 KB free."));
    }
    EXPECT_TRUE(nothingLeft());
    EXPECT_TRUE(user->getRuns().isEmpty());
}

// A "Temp" in which nothing can be made: the refusal names the folder and says why.
TEST_F(TorvixCSVParserTest, ATemporaryFolderThatCannotBeMadeIsExplained)
{
    QString const path = write({{"SN1.csv", metadata()}, {"LAP_1_A.csv", "RPM\n1\n"}});
    QString const temp = importTemporaryFolder();
    ASSERT_TRUE(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString message = "no failure";
    {
        pellwick::test::WithoutFileAccessOverride const asAUser;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            m_parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr)->close();
        } catch (DataException const& e) {
            message = e.getMessage();
        }
    }
    ASSERT_TRUE(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(message,
        QString("I'm sorry. I could not read that file. I could not make a folder in '%1': Permission denied.")
            .arg(temp));
    EXPECT_TRUE(nothingLeft());
}

// Each column's values become a series of the run, one sample every 0.1 s over the data files in
// order, in the store's own encoding as in a memory store; columns of one channel make one series
// that keeps the least value of each time (a number before NaN), as a stored series keeps values of
// one time.
TEST_F(TorvixCSVParserTest, SeriesHoldTheValuesOfTheirColumns)
{
    QList<ZipEntry> const entries = {{"SN1.csv", metadata()},
        {"LAP_2_A.csv", "RPM,Gas,RPM,Lat.,Probe 7\nnan,7,nan,50335800,0.125\n"},
        {"LAP_1_A.csv", "RPM,Gas,RPM,Lat.,Probe 7\n1000,5,900,50335600,0.5\n1100,6,nan,50335700,0.25\n"}};
    TorvixCSVParser const stored;
    for (TorvixCSVParser const* parser : {&stored, static_cast<TorvixCSVParser const*>(&m_parser)}) {
        SCOPED_TRACE(parser == &stored ? "the store" : "a memory store");
        Parsed parsed;
        parsed.store = parser->parseFile(
            write(entries), parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        parsed.run = parsed.store->getRuns().first();
        QList<double> const rpm = parsed.values(Channel::TYPE_RPM);
        ASSERT_EQ(rpm.size(), 3);
        EXPECT_EQ(rpm.mid(0, 2), (QList<double>{900, 1100}));
        EXPECT_TRUE(std::isnan(rpm.at(2)));
        EXPECT_EQ(parsed.times(Channel::TYPE_RPM), (QList<qint64>{0, TENTH, 2 * TENTH}));
        EXPECT_EQ(parsed.values(Channel::TYPE_THROTTLE_POSITION), (QList<double>{5, 6, 7}));
        EXPECT_EQ(parsed.values(Channel::TYPE_LATITUDE), (QList<double>{50.3356, 50.3357, 50.3358}));
        EXPECT_EQ(parsed.run->getChannelsWithData().size(), 3);
        EXPECT_EQ(parsed.runUnmapped().channels.value("Probe 7").values,
            (QVector<Measurement>{{0, 0.5}, {TENTH, 0.25}, {2 * TENTH, 0.125}}));
    }
    EXPECT_TRUE(nothingLeft());
}

// A column of a million rows, in the store: the parse holds the numbers read (8 bytes each), then
// instead of them the series' encoding (16 bytes a sample), which the store writes as it lies
// (SQLite assembles the row and then its pages from it); no decoded series is held beside them.
TEST_F(TorvixCSVParserTest, ALongColumnIsHeldAsNumbersAndEncodedOnly)
{
    constexpr int ROWS = 1000000;
    QByteArray rows = "RPM\n";
    for (int i = 0; i < ROWS; ++i)
        rows += QByteArray::number(i % 15000) + '\n';
    QString const path = write({{"SN1.csv", metadata()}, {"LAP_1_A.csv", rows, true}});
    rows = QByteArray();
    TorvixCSVParser const parser;
#ifdef PELLWICK_COUNTS_HEAP
    ASSERT_TRUE(pellwick::test::heap::start());
    qint64 const before = pellwick::test::heap::held();
#endif
    Parsed parsed;
    parsed.store = parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
#ifdef PELLWICK_COUNTS_HEAP
    qint64 const peak = pellwick::test::heap::peak() - before;
    qint64 const series = qint64(ROWS) * qint64(sizeof(Measurement));
    EXPECT_LT(peak, series * 7 / 2) << "series " << series << " bytes, peak " << peak;
#endif
    parsed.run = parsed.store->getRuns().first();
    QVector<Measurement> const samples = parsed.samples(Channel::TYPE_RPM);
    ASSERT_EQ(samples.size(), ROWS);
    EXPECT_EQ(samples.last(), Measurement((ROWS - 1) * TENTH, (ROWS - 1) % 15000));
}

// Storing the values read reports progress within the range of the archive stage, and a cancel
// there ends the parse and leaves nothing behind: reports come while one column is stored and the
// next is not.
TEST_F(TorvixCSVParserTest, StoringTheValuesReportsProgressAndCanBeCancelled)
{
    QByteArray rows = "RPM,Gas\n";
    for (int i = 0; i < 20000; ++i)
        rows += QByteArray::number(8000 + i % 4000) + "," + QByteArray::number(i % 100) + "\n";
    QString const path = write({{"SN1.csv", metadata()}, {"LAP_1_A.csv", rows, true}});
    SteppingTorvixCSVParser parser;
    CsvProgressReceiver receiver;
    auto const samples = [&](Channel::Type type) {
        RunList const runs = parser.made ? parser.made->getRuns() : RunList();
        if (runs.isEmpty())
            return 0;
        JyxReference<Channel> const channel = runs.first()->getChannelsWithData().getFirstChannelWithType(type);
        return channel ? runs.first()->getData(channel, false)->getRawValues().size() : 0;
    };
    // Reports made while the run holds the revolutions and not yet the throttle.
    QList<int> between;
    receiver.onReport = [&] {
        if (samples(Channel::TYPE_RPM) == 20000 && samples(Channel::TYPE_THROTTLE_POSITION) == 0)
            between.append(receiver.reports.last());
    };
    auto parse = [&] {
        Parsed parsed;
        parsed.store = parser.parseFile(
            path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, &receiver, "updateProgressBar");
        parsed.run = parsed.store->getRuns().first();
        EXPECT_EQ(parsed.values(Channel::TYPE_THROTTLE_POSITION).size(), 20000);
    };
    parse();
    ASSERT_GE(between.size(), 3);
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
    EXPECT_GT(between.first(), 65536 / 2);
    EXPECT_LT(between.last(), 65536);

    receiver.reports.clear();
    between.clear();
    receiver.cancelWhen = [&] { return !between.isEmpty(); };
    EXPECT_THROW(parse(), ParsingCancelledException);
    EXPECT_EQ(between.size(), 1);
    EXPECT_TRUE(nothingLeft());
}

// An export of as many entries as an archive may hold, gzipped and imported through the import
// driver: with the driver's folder and inflated copy and the parser's folder for the entries, no
// more than 1,000 files and folders are in the temporary folders at any time.
TEST_F(TorvixCSVParserTest, AFullExportMakesNoMoreThanAThousandFilesAndFolders)
{
    QList<ZipEntry> entries{{"SN1.csv", metadata()}};
    for (int i = 1; i < ZipExtraction::MAX_ENTRIES; ++i)
        entries.append(ZipEntry{"LAP_" + QByteArray::number(i) + "_A.csv", "RPM\n" + QByteArray::number(i) + "\n"});
    QString const file = m_folder.filePath("full.zip.gz");
    ASSERT_TRUE(pellwick::test::writeGzipRepeating(file, zipArchive(entries), QByteArray(), 0));
    SteppingTorvixCSVParser parser;
    ImportDriver const driver({&parser});
    CsvProgressReceiver receiver;
    // The entries' files are all made before the first is opened and stay to the end: looks at
    // reports spread over the parse see the most there are.
    int most = 0;
    receiver.onReport = [&] {
        int const report = int(receiver.reports.size());
        if ((report & (report - 1)) == 0)
            most = qMax(most, int(everythingBelow(importTemporaryFolder()).size() + m_temp.left().size()));
    };
    JyxReference<Store> const user(new MemoryStore);
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const scratch
        = driver.parseFile(file, sources, warnings, unmapped, user, &receiver, "updateProgressBar");
    Parsed parsed;
    parsed.store = scratch;
    parsed.run = scratch->getRuns().first();
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM).size(), ZipExtraction::MAX_ENTRIES - 1);
    EXPECT_EQ(parsed.values(Channel::TYPE_RPM).last(), ZipExtraction::MAX_ENTRIES - 1);
    EXPECT_GT(most, ZipExtraction::MAX_ENTRIES);
    EXPECT_LE(most, 1000);
}

TEST(TorvixCSVDialect, QuotedAndPlainLines)
{
    struct Case
    {
        char const* line;
        QStringList fields;
    };
    Case const cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"\"a\",\"b\",\"c\"", {"a", "b", "c"}},
        {"\"a\",,\"c\",", {"a", "", "c"}},
        {"\"a,b\",\"c\"", {"a,b", "c"}},
        {"\"only\"", {"only"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(TorvixCSVParser::parseQuotedCSV(QString::fromLatin1(c.line)), c.fields) << c.line;
}

} // namespace

#include "test_TorvixCSVParser.moc"

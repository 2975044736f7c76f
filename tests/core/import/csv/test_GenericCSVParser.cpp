// The text-export parse through a small format of the tests' own: the line helpers, the data
// pass (laps from a falling key, continuous lap channels, synthetic time), line lengths and the
// errors of keys, rates and failed parses.

#include "support_CSVFiles.h"

#include "import/csv/CSVCells.h"

#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"

#include <QByteArray>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace pellwick::test;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace generic_csv_parser_test {

namespace {

// "Format,Test", optional "Rate", "Laps" (durations) and "Ends" (run times of lap ends, ';'
// separated), a blank line, one row of names, a blank line, the data. Names: "time", "dist",
// "lapdist" (a Distance channel, counted from zero every lap), "rpm"; others are unmapped.
class TestFormatParser : public GenericCSVParser
{
public:
    bool ownTimeForNewLap = false;

    ParserType getType() const override { return PARSER_TYPE_NONE; }
    QMap<int, JyxReference<Channel>> getChannelMap(ChannelSet const&) const override { return {}; }
    QString getFileTypeName() const override { return QStringLiteral("Test file"); }

protected:
    void doPostProcessing(JyxReference<Store> const&, QList<JyxReference<TrackLayout>> const&) const override {}
    void checkFormat(Metadata const& metadata) const override
    {
        if (metadata.format != QLatin1String("Test"))
            throw WrongFileFormatException();
    }
    void readMetadata(QString const&, LineReader& stream, Metadata& metadata) const override
    {
        metadata.sampleRate = std::nan("");
        QString line;
        while (stream.readLine(line) && !line.isEmpty()) {
            QStringList const cells = parseQuotedCSV(line);
            auto list = [&] {
                QList<double> values;
                for (QString const& piece : cells.at(1).split(QLatin1Char(';')))
                    values.append(parseDouble(piece));
                return values;
            };
            if (cells.at(0) == QLatin1String("Format"))
                metadata.format = cells.at(1);
            else if (cells.at(0) == QLatin1String("Rate"))
                metadata.sampleRate = parseDouble(cells.at(1));
            else if (cells.at(0) == QLatin1String("Laps"))
                metadata.lapTimes = list();
            else if (cells.at(0) == QLatin1String("Ends"))
                metadata.lapEnds = list();
        }
    }
    void readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
        QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
        JyxReference<Store> const& store, double) const override
    {
        QString names;
        if (!stream.readLine(names))
            throwTruncated();
        int distance = -1;
        QStringList const cells = parseQuotedCSV(names);
        for (int i = 0; i < cells.size(); ++i) {
            QString const& name = cells.at(i);
            if (name == QLatin1String("time")) {
                timeColumn = i;
            } else if (name == QLatin1String("dist")) {
                distance = i;
            } else if (name == QLatin1String("lapdist") || name == QLatin1String("rpm")) {
                Channel::Type const type = name == QLatin1String("rpm") ? Channel::TYPE_RPM : Channel::TYPE_DISTANCE;
                JyxReference<Channel> channel = store->getChannelByType(type);
                if (!channel)
                    channel = store->createChannel(type);
                channels.insert(i, ParserChannel{channel, nullptr});
            } else {
                unmapped.channels.insert(name, ParserSrcChannelInfo(name, QString(), {}));
                unmappedColumns.insert(i, name);
            }
        }
        keyColumn = timeColumn >= 0 ? timeColumn : distance;
        QString blank;
        stream.readLine(blank);
    }
    double convertValue(ParserChannel const&, double value) const override { return value; }
    bool shouldUseCalculatedLapTimeForNewLap() const override { return ownTimeForNewLap; }
};

using Parser = InMemory<TestFormatParser>;

class GenericCSV : public CSVFiles
{
protected:
    Parser parser;
};

// Line helpers ---------------------------------------------------------------------------------

TEST(GenericCSVHelpers, ParseQuotedCSV)
{
    struct Case
    {
        QString line;
        QStringList cells;
    };
    Case const cases[] = {
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {" a , b ", {" a ", " b "}},
        {"\"a\",\"b\"", {"a", "b"}},
        {"\"a\",\"b,c\"", {"a", "b,c"}},
        {"\"x\",\"a\"\"b\"", {"x", "a\"\"b"}},
        {"\"a\",,\"b\"", {"a", "", "b"}},
        {"\"a\",\"b\",", {"a", "b"}},
        // Bare and quoted cells on one line are split at their commas.
        {"a,\"b\",c", {"a", "b", "c"}},
        {"Date,\"Saturday, April 25, 2026\",,", {"Date", "Saturday, April 25, 2026", ""}},
        // Runs of empty cells in a quoted line stay empty cells, however many there are.
        {"\"a\",,,\"b\"", {"a", "", "", "b"}},
        {"\"a\",,,,", {"a", "", "", ""}},
        // An unterminated quote runs to the end of the line.
        {"\"a,b", {"a,b"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(GenericCSVParser::parseQuotedCSV(c.line), c.cells) << c.line.toStdString();
}

// The data rows are split from their bytes: the cells and blankness must be those of the helpers
// above, for every mix of quotes, commas and blanks, and whichever cell the split stops after.
TEST(GenericCSVHelpers, DataRowCellsAreThoseOfTheQuotedSplit)
{
    auto check = [](std::string const& line) {
        QString const text = QString::fromLatin1(line.data(), int(line.size()));
        QStringList const expected = GenericCSVParser::parseQuotedCSV(text);
        bool const blank = GenericCSVParser::isBlankLine(text);
        CSVCells cells;
        for (int last : {std::numeric_limits<int>::max(), 0, 1, 2}) {
            cells.split(line.data(), int(line.size()), last);
            int const wanted
                = std::min(int(expected.size()), last == std::numeric_limits<int>::max() ? 1 << 20 : last + 1);
            ASSERT_EQ(int(cells.size()), wanted) << line << " up to " << last;
            for (int i = 0; i < wanted; ++i) {
                ASSERT_EQ(QByteArray(cells[size_t(i)].begin, int(cells[size_t(i)].end - cells[size_t(i)].begin)),
                    expected.at(i).toLatin1())
                    << line << " cell " << i;
            }
            ASSERT_EQ(cells.blank(), blank) << line << " up to " << last;
        }
    };
    for (char const* line : {"a,b,", "a,,b", "", " a , b ", "\"a\",\"b\"", "\"a\",\"b,c\"", "\"x\",\"a\"\"b\"",
             "\"a\",,\"b\",", "a,\"b\",c", "Date,\"Saturday, April 25, 2026\",,", "\"a\",,,,", "\"a,b", "\"",
             "\"\"", "\"a\"b,c", "\"a\"\"\",\"\"", "\"66.1\",\"-0.52\",\"\",\" 7 \"", "\"\",\" \",,\"\"", ",,\"\"\"\""})
        check(line);
    std::mt19937 random(82);
    char const alphabet[] = {'"', ',', ' ', 'a', '1', '.'};
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        // Short lines, and longer ones in which cells end beyond the first 16 bytes.
        int const length = int(n % 4 == 0 ? random() % 70 : random() % 14);
        for (int i = 0; i < length; ++i)
            line += alphabet[random() % sizeof alphabet];
        check(line);
    }
}

TEST(GenericCSVHelpers, BlankLinesAndTrailingCells)
{
    for (QString const line : {"", "   ", ",,,,", " , ,", "\"\",\"\""})
        EXPECT_TRUE(GenericCSVParser::isBlankLine(line)) << line.toStdString();
    for (QString const line : {"a", ",,x,", "\" \",1"})
        EXPECT_FALSE(GenericCSVParser::isBlankLine(line)) << line.toStdString();
    EXPECT_EQ(GenericCSVParser::parseQuotedCSVTrimmed("Format,AiM CSV File,,,,,,"),
        QStringList({"Format", "AiM CSV File"}));
}

TEST(GenericCSVHelpers, ParseDate)
{
    struct Case
    {
        QString text;
        QDate date;
    };
    Case const cases[] = {
        {"03/04/2017", {2017, 3, 4}},
        {"13/04/2017", {2017, 4, 13}},
        {"03/04/17", {2017, 3, 4}},
        {"03/04/69", {2069, 3, 4}},
        {"03/04/70", {1970, 3, 4}},
        {"20170304", {2017, 3, 4}},
        {"2017_03_04", {2017, 3, 4}},
        // Four-digit years stand as written.
        {"03/04/1969", {1969, 3, 4}},
        {"19690304", {1969, 3, 4}},
        {"Saturday, April 25, 2026", {2026, 4, 25}},
    };
    // English day and month names whatever the user's locale.
    QLocale const saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (Case const& c : cases)
        EXPECT_EQ(GenericCSVParser::parseDate(c.text), c.date) << c.text.toStdString();
    for (QString const text : {"2017-03-04", "", "Samstag, April 25, 2026", "32/13/2017"})
        EXPECT_EQ(thrownMessage([&] { GenericCSVParser::parseDate(text); }),
            "I'm sorry. There is a formatting problem in this file.")
            << text.toStdString();
    QLocale::setDefault(saved);
}

TEST(GenericCSVHelpers, ParseTimeAndDouble)
{
    struct Case
    {
        QString text;
        QTime time;
    };
    Case const cases[] = {
        {"19:05:30", {19, 5, 30}},
        {"19:05", {19, 5}},
        {"7:05 PM", {19, 5}},
        {"2:58 PM", {14, 58}},
        {"1905", {19, 5}},
        {"19_05", {19, 5}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(GenericCSVParser::parseTime(c.text), c.time) << c.text.toStdString();
    EXPECT_EQ(thrownMessage([] { GenericCSVParser::parseTime("7.05"); }),
        "I'm sorry. There is a formatting problem in this file.");

    EXPECT_EQ(GenericCSVParser::parseDouble("-12.5e1"), -125.0);
    for (QString const text : {"1,5", "", "x", "1.5.2"})
        EXPECT_EQ(thrownMessage([&] { GenericCSVParser::parseDouble(text); }),
            "I'm sorry. There is a formatting problem in this file.")
            << text.toStdString();
}

TEST(GenericCSVHelpers, NumbersOfDataCells)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        char const* cell;
        bool read;
        double value;
    };
    Case const cases[] = {
        {"0", true, 0.0},
        {"12", true, 12.0},
        {"-12.5", true, -12.5},
        {"+12.5", true, 12.5},
        {"0001.50", true, 1.5},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"-.5", true, -0.5},
        {"0.1", true, 0.1},
        {"66.1", true, 66.1},
        {" 7.25 ", true, 7.25},
        {"\t3\r", true, 3.0},
        {"1e3", true, 1000.0},
        {"1E-2", true, 0.01},
        {"-2.5e+2", true, -250.0},
        {"+1e2", true, 100.0},
        // Beyond what the plain decimal reading takes: more digits or places than it handles.
        {"9007199254740993", true, 9007199254740992.0},
        {"12345678901234567890", true, 12345678901234567890.0},
        {"0.00000000000000000000001", true, 1e-23},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"nan", true, nan},
        {"NaN", true, nan},
        {"inf", true, inf},
        {"-inf", true, -inf},
        {"+inf", true, inf},
        {"infinity", true, inf},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"+-1", false, 0},
        {"++1", false, 0},
        {"-+1", false, 0},
        {"--1", false, 0},
        {"1,5", false, 0},
        {"1.5.2", false, 0},
        {"1 2", false, 0},
        {"1e", false, 0},
        {"0x10", false, 0},
        {"12abc", false, 0},
        {"1e400", false, 0},
        {"n/a", false, 0},
    };
    for (Case const& c : cases) {
        double value = -999.0;
        bool const read = GenericCSVParser::parseNumber(c.cell, c.cell + std::strlen(c.cell), value);
        EXPECT_EQ(read, c.read) << c.cell;
        if (!read || !c.read)
            continue;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.cell;
        else
            EXPECT_EQ(value, c.value) << c.cell;
    }
    // Zero keeps its sign.
    double zero = 0.0;
    ASSERT_TRUE(GenericCSVParser::parseNumber("-0", "-0" + 2, zero));
    EXPECT_TRUE(std::signbit(zero));
    ASSERT_TRUE(GenericCSVParser::parseNumber("-0.000", "-0.000" + 6, zero));
    EXPECT_TRUE(std::signbit(zero));
}

TEST(GenericCSVHelpers, PlainDecimalsGiveTheDoublesOfTheGeneralReading)
{
    // Decimals of every length up to past 2^53 and 22 places, as exports write them: each must
    // give bit for bit the double that std::from_chars gives.
    std::mt19937_64 random(20170304);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 4 == 0)
            text += '-';
        int const digits = 1 + int(random() % 24);
        int const point = int(random() % (digits + 2)) - 1;
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += char('0' + random() % 10);
        }
        if (point == digits)
            text += '.';
        double expected = 0.0;
        auto const result = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        double value = 0.0;
        ASSERT_TRUE(GenericCSVParser::parseNumber(text.data(), text.data() + text.size(), value)) << text;
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
    }
}

// The data pass -------------------------------------------------------------------------------

TEST_F(GenericCSV, TimeRestartingPerLapGivesOneLapPerRestartAndContinuousLapChannels)
{
    auto const parsed = parseText(parser,
        "Format,Test\n\n"
        "time,lapdist,rpm,extra\n\n"
        "0,0,1000,1\n"
        "1,10,1100,2\n"
        "2,20,1200,3\n"
        "0,0,1300,4\n"
        "1.5,15,1400,5\n");
    // Durations from the time column: the last time before each fall and at the end.
    EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{2 * SEC}, {1500 * MS}}));
    QList<JyxReference<Lap>> const laps = parsed->run->getLaps();
    EXPECT_EQ(laps.first()->getLapType(), Lap::OUT_LAP);
    EXPECT_EQ(laps.last()->getLapType(), Lap::IN_LAP);
    for (JyxReference<Lap> const& lap : laps) {
        EXPECT_TRUE(lap->isHidden());
        EXPECT_FALSE(lap->isFullLap());
    }
    // The row closing a lap sits at its listed end; the next lap's rows follow it.
    QList<qint64> const times{0, SEC, 2 * SEC, 2 * SEC, 3500 * MS};
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), times);
    EXPECT_EQ(parsed->values(Channel::TYPE_RPM), (QList<double>{1000, 1100, 1200, 1300, 1400}));
    // A channel counted from zero every lap runs on over the run.
    EXPECT_EQ(parsed->values(Channel::TYPE_DISTANCE), (QList<double>{0, 10, 20, 20, 35}));
    // Unmapped columns keep their samples for manual mapping; time is never a channel.
    QVector<Measurement> const extra = parsed->runUnmapped().channels.value("extra").samples();
    ASSERT_EQ(extra.size(), 5);
    EXPECT_EQ(extra.last(), Measurement(3500 * MS, 5));
    EXPECT_FALSE(parsed->run->getChannelsWithData().containsChannelsWithType(Channel::TYPE_TIME));
    EXPECT_EQ(parsed->sourceFiles.size(), 1);
    EXPECT_EQ(parsed->run->getSourceFileChecksum().size(), 64);
}

TEST_F(GenericCSV, LapDurationsWhateverTheRowsLookLike)
{
    // The time is the last column; rows bare, padded, quoted or with spaces.
    struct Case
    {
        char const* name;
        QByteArray rows;
    };
    Case const cases[] = {
        {"bare", "1,0\n2,1\n3,0\n4,2\n"},
        {"trailing comma", "1,0,\n2,1,\n3,0,\n4,2,\n"},
        {"quoted", "\"1\",\"0\"\n\"2\",\"1\"\n\"3\",\"0\"\n\"4\",\"2\"\n"},
        {"spaces and blank rows", "1, 0 \n,,\n2, 1\n\n3,0\n 4 ,2\n,\n"},
    };
    for (Case const& c : cases) {
        auto const parsed = parseText(parser, "Format,Test\n\nrpm,time\n\n" + c.rows);
        EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{SEC}, {2 * SEC}})) << c.name;
        EXPECT_EQ(parsed->values(Channel::TYPE_RPM), (QList<double>{1, 2, 3, 4})) << c.name;
    }
}

TEST_F(GenericCSV, RowClosingALapAtItsListedEndOrAtItsOwnTime)
{
    QByteArray const file = "Format,Test\nLaps,2.5;1\n\ntime,rpm\n\n0,1\n2,2\n0,3\n1,4\n";
    struct Case
    {
        bool ownTime;
        qint64 closingRow;
    };
    for (Case const c : {Case{false, 2500 * MS}, Case{true, 2 * SEC}}) {
        parser.ownTimeForNewLap = c.ownTime;
        auto const parsed = parseText(parser, file);
        // The next lap starts at the listed end either way.
        EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, c.closingRow, 2500 * MS, 3500 * MS}))
            << c.ownTime;
        EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{2500 * MS}, {SEC}}));
    }
}

TEST_F(GenericCSV, ContinuousTimeIsCutAtTheListedLapEnds)
{
    auto const parsed = parseText(parser,
        "Format,Test\nLaps,1.5;1.5\nEnds,1.5;3\n\ntime,lapdist,rpm\n\n"
        "0,0,10\n1,5,11\n2,10,12\n3,15,13\n4,20,14\n");
    EXPECT_EQ(parsed->splits(), (QList<QList<qint64>>{{1500 * MS}, {1500 * MS}, {SEC}}));
    // Rows keep their run times and continuous values stay as they are.
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, SEC, 2 * SEC, 3 * SEC, 4 * SEC}));
    EXPECT_EQ(parsed->values(Channel::TYPE_DISTANCE), (QList<double>{0, 5, 10, 15, 20}));
}

TEST_F(GenericCSV, DistanceKeyWithoutDurationsStepsOnAndNeverRunsBackwards)
{
    auto const parsed = parseText(parser,
        "Format,Test\nRate,10\n\ndist,rpm\n\n"
        "0,1\n5,2\n\n10,3\n0,4\n5,5\n0,6\n2,7\n");
    // Three laps without listed durations: no split times but the last lap's run to the end.
    QList<QList<qint64>> const laps = parsed->splits();
    ASSERT_EQ(laps.size(), 3);
    EXPECT_TRUE(laps.at(0).isEmpty());
    EXPECT_TRUE(laps.at(1).isEmpty());
    // Rows 0.1 s apart; the empty line still counts one step.
    QList<qint64> const times = parsed->times(Channel::TYPE_RPM);
    EXPECT_EQ(times, (QList<qint64>{0, 100 * MS, 300 * MS, 300 * MS, 400 * MS, 400 * MS, 500 * MS}));
    EXPECT_EQ(laps.at(2), (QList<qint64>{500 * MS}));

    // The key in a later column: a row too short to hold it gives nothing, but it and the
    // empty line after it still count a step each.
    auto const keyless = parseText(parser, "Format,Test\nRate,10\n\nrpm,dist\n\n1,0\n2\n\n3,5\n4,0\n");
    EXPECT_EQ(keyless->times(Channel::TYPE_RPM), (QList<qint64>{0, 300 * MS, 300 * MS}));
    EXPECT_EQ(keyless->values(Channel::TYPE_RPM), (QList<double>{1, 3, 4}));
    EXPECT_EQ(keyless->run->getLaps().size(), 2);
}

TEST_F(GenericCSV, TextCellsAndKeys)
{
    // A data cell that is no number gives no sample.
    auto const parsed = parseText(parser, "Format,Test\n\ntime,rpm\n\n0,1\n1,n/a\n2,3\n");
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, 2 * SEC}));

    // A key that is no number, or no time that fits, is a formatting problem.
    for (char const* key : {"x", "nan", "inf", "-inf", "1e300", "9.3e9"}) {
        QString const path = write(QByteArray("Format,Test\n\ntime,rpm\n\n0,1\n") + key + ",2\n");
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), "I'm sorry. There is a formatting problem in this file.")
            << key;
        // The failed parse leaves no scratch store open.
        ASSERT_TRUE(parser.lastStore);
        EXPECT_TRUE(isClosed(parser.lastStore)) << key;
    }
}

TEST_F(GenericCSV, DataCellsReadAsNumbers)
{
    // One row per cell text; a cell that spells no number gives the row no sample.
    QList<QByteArray> const cells
        = {"12", "+12.5", "-2.5e+2", " 7.25 ", "\"3.5\"", "\"1,5\"", "", "1.5.2", "+-1", "1e", "n/a", "-0.125"};
    QByteArray file = "Format,Test\n\ntime,rpm,extra\n\n";
    for (int i = 0; i < cells.size(); ++i)
        file += QByteArray::number(i) + ',' + cells.at(i) + ',' + cells.at(i) + '\n';
    auto const parsed = parseText(parser, file);
    QList<double> const values{12, 12.5, -250, 7.25, 3.5, -0.125};
    QList<qint64> const times{0, SEC, 2 * SEC, 3 * SEC, 4 * SEC, 11 * SEC};
    EXPECT_EQ(parsed->values(Channel::TYPE_RPM), values);
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), times);
    QVector<Measurement> expected;
    for (int i = 0; i < values.size(); ++i)
        expected.append(Measurement(times.at(i), values.at(i)));
    EXPECT_EQ(parsed->runUnmapped().channels.value("extra").samples(), expected);
}

TEST_F(GenericCSV, ManyRowsKeepEveryColumnsSamplesInOrder)
{
    // Thousands of rows, some short, some with text cells, in columns mapped and unmapped.
    QByteArray file = "Format,Test\n\ntime,rpm,a,b,rpm\n\n";
    QVector<Measurement> rpm;
    QVector<Measurement> a;
    QVector<Measurement> b;
    for (int row = 0; row < 5000; ++row) {
        qint64 const time = row * 50 * MS;
        QByteArray const seconds = QByteArray::number(row * 0.05, 'f', 2);
        if (row % 7 == 3) {
            // Only the time and the first rpm column.
            file += seconds + ',' + QByteArray::number(row) + '\n';
            rpm.append(Measurement(time, row));
            continue;
        }
        file += seconds + ',' + QByteArray::number(row) + ',' + QByteArray::number(row * 0.5, 'f', 1) + ','
            + (row % 3 == 0 ? QByteArray("x") : QByteArray::number(-row)) + ',' + QByteArray::number(row + 1) + '\n';
        // The later of two columns of one channel wins.
        rpm.append(Measurement(time, row + 1));
        a.append(Measurement(time, row * 0.5));
        if (row % 3 != 0)
            b.append(Measurement(time, -row));
    }
    auto const parsed = parseText(parser, file);
    EXPECT_EQ(parsed->samples(Channel::TYPE_RPM), rpm);
    EXPECT_EQ(parsed->runUnmapped().channels.value("a").samples(), a);
    EXPECT_EQ(parsed->runUnmapped().channels.value("b").samples(), b);
}

TEST_F(GenericCSV, UnmappedColumnsAreReadFromTheFileWhenAskedFor)
{
    // The same rows twice: once with two "rpm" columns (mapped, read during the parse), once
    // with the same columns named "x" (unmapped, read when asked for). Quoted and padded rows,
    // blank lines, rows without a key cell, short rows, text cells and lap restarts.
    auto makeFile = [](QByteArray const& name) {
        QByteArray file = "Format,Test\n\ntime,lapdist," + name + ",other," + name + "\n\n";
        for (int row = 0; row < 3000; ++row) {
            QByteArray const time = QByteArray::number((row % 1000) * 0.05, 'f', 2);
            QByteArray const a = row % 5 == 1 ? QByteArray("n/a") : QByteArray::number(row * 0.5, 'f', 1);
            QByteArray const b = row % 4 == 2 ? QByteArray("") : QByteArray::number(-row);
            if (row % 97 == 5)
                file += ",,,\n\n";
            else if (row % 89 == 7)
                file += "\r\n";
            if (row % 11 == 3)
                file += time + ',' + QByteArray::number(row) + ",\"" + a + "\",\"text, quoted\",\"" + b + "\"\n";
            else if (row % 13 == 4)
                file += time + ',' + QByteArray::number(row) + ',' + a + '\n';
            else
                file += time + ',' + QByteArray::number(row) + ',' + a + ",1," + b + ",,\n";
        }
        return file;
    };
    auto const mapped = parse(parser, write(makeFile("rpm"), "mapped.csv"));
    QString const path = write(makeFile("x"), "unmapped.csv");
    auto const parsed = parse(parser, path);
    ASSERT_EQ(parsed->run->getChannelsWithData().size(), 1);
    ParserSrcChannelInfo const x = parsed->runUnmapped().channels.value("x");
    EXPECT_TRUE(x.values.isEmpty());
    EXPECT_EQ(x.name, "x");
    EXPECT_EQ(x.description, "x");
    // The file stays open with the parse's result: a removed file is still read.
    ASSERT_TRUE(QFile::remove(path));
    QVector<Measurement> const expected = mapped->samples(Channel::TYPE_RPM);
    ASSERT_GT(expected.size(), 2000);
    EXPECT_EQ(x.sampleCount(), expected.size());
    EXPECT_EQ(x.samples(), expected);
    // "other" holds a number in the plain rows only.
    int others = 0;
    for (int row = 0; row < 3000; ++row)
        others += row % 11 != 3 && row % 13 != 4 ? 1 : 0;
    EXPECT_EQ(parsed->runUnmapped().channels.value("other").sampleCount(), others);
    // Laps and the mapped channel are as without the unmapped columns.
    EXPECT_EQ(parsed->splits(), mapped->splits());
    EXPECT_EQ(parsed->samples(Channel::TYPE_DISTANCE), mapped->samples(Channel::TYPE_DISTANCE));

    // A file changed since the parse, in size or in place, is reported rather than misread.
    QByteArray const small = "Format,Test\n\ntime,rpm,extra\n\n0,1,2\n1,2,3\n";
    for (bool const sameSize : {false, true}) {
        QString const other = write(small, "other.csv");
        auto const changed = parse(parser, other);
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (sameSize) {
            file.seek(file.size() - 2);
            file.write("4");
            // Written out before the time is set: a write left for close() would stamp the file
            // with the current time again, which can be the time of the parse.
            ASSERT_TRUE(file.flush());
            ASSERT_TRUE(file.setFileTime(
                file.fileTime(QFileDevice::FileModificationTime).addSecs(10), QFileDevice::FileModificationTime));
        } else {
            file.seek(file.size());
            file.write("2,3,4\n");
        }
        file.close();
        EXPECT_EQ(thrownMessage([&] { changed->runUnmapped().channels.value("extra").samples(); }),
            "The file other.csv has changed since it was read.")
            << sameSize;
    }
}

TEST_F(GenericCSV, SamplesPlacedBeforeEarlierRowsGoWhereTheStorePlacesThem)
{
    // The row closing the first lap is placed at its listed end (1 s), before the row read
    // ahead of it (2 s): the store places it among the samples by time, as it places added
    // samples, and the series keeps every sample.
    auto const parsed = parseText(parser, "Format,Test\nLaps,1;1\n\ntime,rpm\n\n0,1\n2,2\n3,3\n0,4\n1,5\n");
    EXPECT_EQ(parsed->times(Channel::TYPE_RPM), (QList<qint64>{0, SEC, SEC, 2 * SEC, 2 * SEC}));
    EXPECT_EQ(parsed->values(Channel::TYPE_RPM), (QList<double>{1, 3, 4, 2, 5}));
}

TEST_F(GenericCSV, SampleRatesThatGiveNoStepAreRefused)
{
    struct Case
    {
        char const* rate;
        QString message;
    };
    Case const cases[] = {
        {"0", "The sample rate of this file is not above zero."},
        {"-5", "The sample rate of this file is not above zero."},
        {"inf", "I'm sorry. There is a formatting problem in this file."},
        {"1e-30", "I'm sorry. There is a formatting problem in this file."},
    };
    for (Case const& c : cases) {
        parser.lastStore = JyxReference<Store>();
        QString const path = write(QByteArray("Format,Test\nRate,") + c.rate + "\n\ndist,rpm\n\n0,1\n1,2\n");
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), c.message) << c.rate;
        // Refused before any store is made.
        EXPECT_FALSE(parser.lastStore) << c.rate;
    }
}

TEST_F(GenericCSV, ListedLapsAreHeldToASession)
{
    // Durations listed without ends, and laps from a time column: none negative, a week together
    // at most. Listed ones are refused before any store is made.
    QString const tooLong = QStringLiteral(
        "The laps of this file add up to more than a week, longer than a session lasts. I cannot read that file.");
    QString const formatting = QStringLiteral("I'm sorry. There is a formatting problem in this file.");
    struct Case
    {
        char const* name;
        QByteArray head;
        QByteArray rows;
        QString message;
        bool listed;
    };
    Case const cases[] = {
        {"durations past a week", "Laps,604800;0.001\n", "0,1\n1,2\n", tooLong, true},
        {"a negative duration", "Laps,2;-1;2\n", "0,1\n1,2\n", formatting, true},
        {"a time column falling after a week", "", "0,1\n604800.5,2\n0,3\n", tooLong, false},
        {"a time column falling from below zero", "", "-2,1\n-1,2\n-5,3\n", formatting, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        parser.lastStore = JyxReference<Store>();
        QString const path = write("Format,Test\n" + c.head + "\ntime,rpm\n\n" + c.rows);
        EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), c.message);
        if (c.listed)
            EXPECT_FALSE(parser.lastStore);
        else
            EXPECT_TRUE(parser.lastStore && isClosed(parser.lastStore));
    }
}

TEST_F(GenericCSV, LongLinesAreReadWhole)
{
    // A line far over 16384 characters keeps the columns after its long cell.
    QByteArray const padding(40000, 'x');
    auto const parsed
        = parseText(parser, "Format,Test\n\ntime,pad,rpm\n\n0," + padding + ",1000\r\n1," + padding + ",1100");
    EXPECT_EQ(parsed->values(Channel::TYPE_RPM), (QList<double>{1000, 1100}));

    // Beyond the cap the file is refused, not cut into pieces.
    QByteArray huge = "Format,Test\n\ntime,pad,rpm\n\n0,";
    huge.append(QByteArray(int(GenericCSVParser::MAX_LINE_LENGTH), 'x'));
    huge.append(",1\n");
    QString const path = write(huge, "huge.csv");
    EXPECT_EQ(thrownMessage([&] { parse(parser, path); }),
        "This file holds a line longer than 16 MB, which is more than it can hold.");
    EXPECT_TRUE(isClosed(parser.lastStore));
}

TEST_F(GenericCSV, UnopenableFile)
{
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    EXPECT_EQ(thrownMessage([&] {
        parser.parseFile(m_dir.filePath("missing.csv"), sources, {}, warnings, unmapped, nullptr, nullptr);
    }),
        "I'm sorry. I could not open that file.");
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_EQ(parser.getFileTypes(), (QList<QPair<QString, QString>>{{".csv", "Test file"}}));
    EXPECT_TRUE(parser.parsesExtension(".csv"));
    EXPECT_FALSE(parser.parsesExtension(".CSV"));
}

} // namespace

} // namespace generic_csv_parser_test

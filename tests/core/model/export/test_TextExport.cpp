/*
 * Checks the text form of runs and laps, and the row writer that formats its cells. The export
 * tests build a run from lap durations in nanoseconds, record samples on channels, write into a
 * TextOut and compare the flushed text with a literal or a stored expectation. A frequency of 0
 * gives rows at the recorded sample times, while a usable positive one gives rows on a regular
 * time grid. The ExportRow tests hold its number formatting against what QTextStream and
 * QString::number produce for the same value and settings.
 */
#include "model/export/TextExport.h"

#include "model/export/ExportRow.h"

#include "support_ExportFixture.h"

#include <QTextStream>

#include <cmath>
#include <limits>
#include <functional>
#include <random>
#include <vector>

namespace {
// Most exports here use this separator; a few pass a comma or semicolon, so the separator has to
// come from the argument.
QString const TAB = QStringLiteral("\t");

// Adds nothing to the fixture and just gives these tests a suite name of their own.
class TextExportTest : public ExportFixture
{
};
} // namespace

// Five fixed titles come first, then one per name passed in. A double quote inside a name turns
// into a single quote, so it cannot end the quoted cell early, and the line ends without a
// trailing separator.
TEST_F(TextExportTest, HeaderQuotesTitlesAndNames)
{
    TextOut out;
    TextExport::exportRawDataHeaderToStream(
        out.stream, {QStringLiteral("RPM"), QStringLiteral("Oil \"hot\" temp")}, TAB);
    EXPECT_EQ(out.flushed(),
        QStringLiteral("\"Start Date\"\t\"Start Time\"\t\"Lap Number\"\t\"Session Time\"\t\"Lap Time\"\t\"RPM\"\t"
                       "\"Oil 'hot' temp\"\n"));
}

// A lap from 60 to 120 s; the sample at 121 s lies beyond it. The numbers come out in the C form
// even when the program runs in German.
TEST_F(TextExportTest, RawLapKeepsToTheLapAndTheCLocale)
{
    // The default locale belongs to the whole process, so it is saved here and put back before the
    // comparison; otherwise later tests would run in German.
    QLocale const previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    JyxReference<::Run> const run = makeRun({sec(60), sec(60)});
    JyxReference<Channel> const rpm = makeChannel(QStringLiteral("RPM"));
    // The sample 1234567.5 is the telling one: German formatting would put a comma before the
    // fraction.
    record(run, rpm, {{sec(60), 1000}, {sec(60.5), 1234567.5}, {sec(121), 1200}});
    TextOut out;
    // Laps are indexed from 0, so at(1) is the lap from 60 to 120 s.
    run->getLaps().at(1)->exportRawDataToStream(out.stream, ChannelList{rpm}, TAB, 0);
    QLocale::setDefault(previous);
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("text_raw_lap.expected")));
}

// A has samples at 0 and 100 ms and B has one at 50 ms, so no row can hold a value for both
// channels.
TEST_F(TextExportTest, ChannelsAtDifferentRatesLeaveEmptyCells)
{
    JyxReference<::Run> const run = makeRun({ms(200)});
    JyxReference<Channel> const a = makeChannel(QStringLiteral("A"));
    JyxReference<Channel> const b = makeChannel(QStringLiteral("B"));
    record(run, a, {{0, 1}, {ms(100), 3}});
    record(run, b, {{ms(50), -2}});
    TextOut out;
    run->exportRawDataToStream(out.stream, ChannelList{a, b}, QStringLiteral(","), 0);
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("text_two_rates.expected")));
}

// 10 Hz over laps of 0.35 s: the grid runs on across the lap boundary (0.4 s in the second lap),
// and the value at t comes from the window starting at t - 0.05 s (the channel holds the last
// sample before the window).
TEST_F(TextExportTest, GridRunsOnAcrossLaps)
{
    JyxReference<::Run> const run = makeRun({ms(350), ms(350)});
    JyxReference<Channel> const centi = makeChannel(QStringLiteral("Centi"));
    QVector<Measurement> samples;
    // There are 71 samples, 10 ms apart from 0 to 700 ms, and each value is its time divided by 10
    // ms. A value in the output therefore tells which sample it came from.
    for (int i = 0; i <= 70; ++i)
        samples.append({ms(10 * i), double(i)});
    record(run, centi, samples);
    TextOut out;
    run->exportRawDataToStream(out.stream, ChannelList{centi}, TAB, 10);
    EXPECT_EQ(out.flushed(), expected(QStringLiteral("text_grid_run.expected")));

    // A single lap starts its grid one step after its start; the end of the lap is returned.
    TextOut lapOut;
    JyxReference<Lap> const second = run->getLaps().at(1);
    // TD_INVALID passes no start time for the grid, so the writer works it out from the lap, which
    // runs from 350 to 700 ms.
    qint64 const next = TextExport::writeInterpolatedDataToStream(lapOut.stream, *second,
        TextExport::seriesOf(*run, ChannelList{centi}), TextExport::NANOSECONDS, TAB, 10, TD_INVALID);
    // At a step of 100 ms the grid times 450, 550 and 650 ms fall within the lap, and 750 ms is
    // the next one after them.
    EXPECT_EQ(next, ms(750));
    // At 450 ms the lap time is 100 ms. The window starts at 400 ms, and the last sample before
    // that was taken at 390 ms, hence 39.
    EXPECT_TRUE(lapOut.flushed().contains(QStringLiteral("\t2\t450000000\t100000000\t39.000000\n")));
}

// The laps meet at 300 ms, which is also a grid time. It appears twice, as the last row of lap 1
// and the first row of lap 2, so two laps of 300 ms give eight rows.
TEST_F(TextExportTest, GridPointOnTheNextLapStartMovesOn)
{
    JyxReference<::Run> const run = makeRun({ms(300), ms(300)});
    TextOut out;
    run->exportRawDataToStream(out.stream, ChannelList{}, TAB, 10);
    QStringList const times = [&] {
        QStringList result;
        // Fields 2 and 3, counted from 0, are the lap number and the session time; date, start
        // time and lap time are left out.
        for (QString const& line : out.flushed().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result.append(line.section(TAB, 2, 3));
        return result;
    }();
    EXPECT_EQ(times,
        (QStringList{"1\t0", "1\t100000000", "1\t200000000", "1\t300000000", "2\t300000000", "2\t400000000",
            "2\t500000000", "2\t600000000"}));
}

// Frequencies without a usable grid step give the raw rows instead of never ending.
TEST_F(TextExportTest, UnusableFrequenciesGiveRawRows)
{
    JyxReference<::Run> const run = makeRun({ms(200)});
    JyxReference<Channel> const a = makeChannel(QStringLiteral("A"));
    JyxReference<Channel> const b = makeChannel(QStringLiteral("B"));
    record(run, a, {{0, 1}, {ms(100), 3}});
    record(run, b, {{ms(50), -2}});
    // None of these gives a positive step of at least one nanosecond, the unit of the time values.
    // For example, 2e9 per second would need a step of 0.5 ns.
    double const frequencies[] = {-10, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e9 * 2, 1e300};
    for (double frequency : frequencies) {
        SCOPED_TRACE(frequency);
        TextOut runOut;
        run->exportRawDataToStream(runOut.stream, ChannelList{a, b}, QStringLiteral(","), frequency);
        // The samples are those of the test with different rates, so the same expected text
        // applies. The run has a single lap, which is why exporting that lap must give it too.
        EXPECT_EQ(runOut.flushed(), expected(QStringLiteral("text_two_rates.expected")));
        TextOut lapOut;
        run->getLaps().at(0)->exportRawDataToStream(lapOut.stream, ChannelList{a, b}, QStringLiteral(","), frequency);
        EXPECT_EQ(lapOut.flushed(), expected(QStringLiteral("text_two_rates.expected")));
    }
    // 1e9 per second is still a grid: one row per nanosecond.
    JyxReference<::Run> const tiny = makeRun({3});
    TextOut out;
    tiny->exportRawDataToStream(out.stream, ChannelList{}, TAB, 1e9);
    // The grid times of a 3 ns run are 0, 1, 2 and 3: both ends count, which makes four rows.
    EXPECT_EQ(out.flushed().count(QLatin1Char('\n')), 4);
}

// The time 61.5 s lies in the lap that starts at 60 s, so the session cell shows 61.5 s and the
// lap cell 1.5 s. The duration text leaves out the minutes when there are none.
TEST_F(TextExportTest, TimeCellModes)
{
    JyxReference<::Run> const run = makeRun({sec(60), sec(60)});
    JyxReference<Lap> const lap = run->getLaps().at(1);
    struct Case
    {
        TextExport::ExportTimeMode mode;
        char const* cells;
    };
    Case const cases[] = {
        {TextExport::NANOSECONDS, "61500000000;1500000000"},
        {TextExport::SECONDS, "61.500;1.500"},
        {TextExport::DURATION_TEXT, "1:01.500;1.500"},
    };
    for (Case const& c : cases) {
        TextOut out;
        TextExport::writeRowHeaderData(out.stream, *lap, sec(61.5), c.mode, QStringLiteral(";"));
        // The printed lap number counts from 1, so the lap at index 1 shows as 2. The cells end
        // without a separator or line break, which leaves the caller to add both.
        EXPECT_EQ(out.flushed(), QStringLiteral("2024-05-01;10:00:00;2;") + QLatin1String(c.cells));
    }
}

TEST_F(TextExportTest, ChannelWithoutDataAndRunWithoutLaps)
{
    JyxReference<::Run> const run = makeRun({ms(100)});
    JyxReference<Channel> const a = makeChannel(QStringLiteral("A"));
    JyxReference<Channel> const missing = makeChannel(QStringLiteral("Missing"));
    record(run, a, {{ms(50), 2}});
    TextOut out;
    // 20 Hz gives a 50 ms step and rows at 0, 50 and 100 ms. A row without a value for any channel
    // stops after the time cells. The row at 50 ms has a value for the first channel, so the other
    // two get empty cells, the null reference included.
    run->exportRawDataToStream(out.stream, ChannelList{a, missing, JyxReference<Channel>()}, TAB, 20);
    EXPECT_EQ(out.flushed(),
        QStringLiteral("2024-05-01\t10:00:00\t1\t0\t0\n"
                       "2024-05-01\t10:00:00\t1\t50000000\t50000000\t2.000000\t\t\n"
                       "2024-05-01\t10:00:00\t1\t100000000\t100000000\n"));

    // Without laps there is nothing to write, either as raw rows or on a grid. Both exports share
    // one output, so a single check covers them.
    JyxReference<::Run> const empty = makeRun({});
    TextOut none;
    empty->exportRawDataToStream(none.stream, ChannelList{a}, TAB, 0);
    empty->exportRawDataToStream(none.stream, ChannelList{a}, TAB, 10);
    EXPECT_TRUE(none.flushed().isEmpty());
}

namespace {

// What `stream << value` writes on a stream set up by `setUp`.
template <class SetUp> QString streamed(double value, SetUp setUp)
{
    QString text;
    QTextStream stream(&text);
    setUp(stream);
    stream << value;
    // QTextStream buffers its output, so the string is not complete before this flush.
    stream.flush();
    return text;
}

// What ExportRow writes for the same value on the same stream.
template <class SetUp> QString rowWritten(double value, SetUp setUp)
{
    QString text;
    QTextStream stream(&text);
    setUp(stream);
    {
        // The inner block ends the row before the stream is flushed and the string read, so output
        // the row might hold until its destruction is included.
        ExportRow row(stream);
        row.text("<");
        row.real(value);
        row.text(">");
    }
    stream.flush();
    return text;
}

QVector<double> awkwardValues()
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // Several of these are exact ties in binary: 0.0078125 lies halfway at six decimals, 0.0625 at
    // three, and 0.5 and 2.5 at none. Others, such as -1e-9, round to zero but keep their sign,
    // and 999999.9999995 sits close to a carry through all its digits.
    QVector<double> values{0.0, -0.0, -1e-9, -4e-7, 5e-7, -5e-7, 0.0078125, -0.0078125, 0.0625, -0.0625, 0.5,
        2.5, -2.5, 1.0 / 1024, 123456.7890125, 1234.5678, 0.1, 1e-300, 5e-324, 2.0000000000000004, 999999.9999995,
        1e14 + 0.3, 999999999999999.9, 1e15, -1e15, 1e16, 1e300, nan, -nan, inf, -inf, 12.3456, -273.15};
    // Random values over many magnitudes, and multiples of small powers of two (halfway cases).
    std::mt19937_64 random(5);
    // The engine has a fixed seed, so a failure can be repeated. The exponents scale the values
    // from below 1e-9 up to about 1e15.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 50);
    for (int i = 0; i < 4000; ++i)
        values.append(std::ldexp(mantissa(random), exponent(random)));
    // A whole number divided by up to 2048 has a short exact decimal form ending in 5, such as 3/8
    // = 0.375, which is a tie at two decimals.
    std::uniform_int_distribution<int> whole(-100000, 100000);
    for (int i = 0; i < 2000; ++i)
        values.append(std::ldexp(double(whole(random)), -(i % 12)));
    return values;
}

} // namespace

// Cells written through a row come out exactly as the stream or QString::number writes them:
// signs of zero, halfway cases, NaN and infinities, every precision and stream setting.
TEST(ExportRow, NumbersMatchWhatQtWrites)
{
    QVector<double> const values = awkwardValues();
    for (int precision : {6, 3, 0, 2, 9}) {
        auto const exportStream = [precision](QTextStream& stream) {
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setRealNumberPrecision(precision);
            stream.setLocale(QLocale::c());
        };
        for (double v : values) {
            // ASSERT stops at the first mismatch instead of reporting thousands. Seventeen
            // significant digits are enough to identify a double exactly.
            ASSERT_EQ(rowWritten(v, exportStream), "<" + streamed(v, exportStream) + ">")
                << precision << " " << qPrintable(QString::number(v, 'g', 17));
            QString fixedText;
            {
                // This stream keeps its default settings, so the number of decimals must come from
                // the argument of fixed.
                QTextStream stream(&fixedText);
                {
                    ExportRow row(stream);
                    row.fixed(v, precision);
                }
                stream.flush();
            }
            ASSERT_EQ(fixedText, QString::number(v, 'f', precision))
                << precision << " " << qPrintable(QString::number(v, 'g', 17));
        }
    }
    // Streams set up otherwise write through Qt itself.
    std::vector<std::function<void(QTextStream&)>> const others{
        [](QTextStream& stream) { stream.setRealNumberNotation(QTextStream::ScientificNotation); },
        [](QTextStream& stream) {
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setNumberFlags(QTextStream::ForceSign);
        },
        [](QTextStream& stream) {
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setLocale(QLocale(QLocale::German));
        },
        [](QTextStream& stream) {
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setFieldWidth(12);
        },
    };
    for (auto const& setUp : others) {
        for (double v : {1234.5678, -0.0078125, 0.0, 1e20}) {
            QString const expected = streamed(v, setUp);
            QString const written = rowWritten(v, setUp);
            // The number has to appear somewhere in the text and not fill it, because a field
            // width can pad the markers around it as well.
            EXPECT_TRUE(written.contains(expected)) << qPrintable(written) << " " << qPrintable(expected);
        }
    }
}

// Text that is not plain ASCII keeps its place between the cells.
TEST(ExportRow, KeepsTheOrderOfCellsAroundOtherText)
{
    QString text;
    QTextStream stream(&text);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setLocale(QLocale::c());
    {
        ExportRow row(stream);
        row.integer(-42);
        row.text(QStringLiteral("\t\u00e9t\u00e9\t"));
        row.real(1.5);
        row.text(",");
        // 2.25 is exact in binary and so a true tie at one decimal; it goes away from zero, to
        // 2.3.
        row.fixed(2.25, 1);
        // This adds no text of its own: the single line break in the result comes from the next
        // call.
        row.lineDone();
        row.text("\n");
    }
    stream.flush();
    EXPECT_EQ(text, QStringLiteral("-42\t\u00e9t\u00e9\t1.500000,2.3\n"));
}

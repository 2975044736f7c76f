// The data rows of a large export read in stretches on threads of their own: the run they give is
// the very run the reader from the start gives, whatever falls across a stretch's edge (blank
// lines, keyless rows, cells that are no numbers, quotes and quoted line feeds, lap ends), a bad
// row ends the parse with the same error, and the progress goes on and can cancel.

#include "support_CSVFiles.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/csv/AIMCSVParser.h"
#include "model/foundation/Exception.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

using namespace pellwick::test;

namespace {

// The AiM parser reading the data rows of every file in `chunks` stretches; `beforeRows` runs on
// the parsing thread once the file is recognised, before the rows are counted and read. Its
// progress reports are timed by `now` (ms), which only the test moves.
class StretchedParser : public InMemory<AIMCSVParser>
{
public:
    int chunks = 1;
    std::function<void()> beforeRows;
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(0);
    // Every look at the clock finds a report due.
    bool ticking = false;

protected:
    int dataChunks(qint64) const override
    {
        if (beforeRows)
            beforeRows();
        return chunks;
    }
    std::function<qint64()> progressClock() const override
    {
        if (ticking)
            return [now = now] { return *now += Parser::PROGRESS_INTERVAL_MS; };
        return [now = now] { return now->load(); };
    }
};

// Records the reports; with cancelDuringRows, cancels the first one once the rows are read; with
// cancelAbove, the first one above that value.
class ProgressReceiver : public QObject
{
    Q_OBJECT
public:
    QList<int> reports;
    bool rowsStarted = false;
    int reportsDuringRows = 0;
    bool cancelDuringRows = false;
    int cancelAbove = 65536;

    Q_INVOKABLE void updateProgress(int progress, bool* cancel)
    {
        reports.append(progress);
        if (progress > cancelAbove)
            *cancel = true;
        if (rowsStarted) {
            ++reportsDuringRows;
            if (cancelDuringRows)
                *cancel = true;
        }
    }
};

QByteArray head(QByteArray const& metadata, QByteArray const& names, QByteArray const& units)
{
    return "Format,AiM CSV File,,,\nSession,Spa,,,\n" + metadata + ",,,,\n" + names + "\n" + units + "\n,,,,\n";
}

// Time running on at 10 Hz with a beacon marker every 1.5 s, each lap ending between two rows;
// rows quoted or not, blank lines, rows of commas, cells that spell no number, empty cells, CRLF
// line ends, a quoted line feed whose second line is blank, and a last line without a line end.
QByteArray runningOn(int rows, QByteArray const& badRow = QByteArray(), int badAt = -1)
{
    QByteArray file = head("Sample Rate,10,,,\n\"Beacon Markers\",\"1.55\",\"3.05\",\"4.55\",\"6.05\",\"7.55\"\n",
        "Time,Distance,RPM,Water Temp,Oil Sensor X,GPS Speed", "s,m,rpm,degF,bar,km/h");
    for (int r = 0; r < rows; ++r) {
        if (r % 13 == 5)
            file += "\n";
        if (r % 17 == 3)
            file += ",,,,,\n";
        if (r == badAt) {
            file += badRow;
            continue;
        }
        QByteArray const time = QByteArray::number(r / 10.0, 'f', 1);
        QByteArray const rpm = r % 11 == 7 ? "abc" : QByteArray::number(1000 + 37 * r);
        QByteArray const water = r % 9 == 4 ? "" : QByteArray::number(180 + r % 50) + ".5";
        QByteArray const oil = QByteArray::number(r % 7) + ".25";
        QByteArray const speed = r == 24 ? "\"x\n\"" : QByteArray::number(0.1 * r, 'f', 1);
        QByteArray line;
        if (r % 7 == 2)
            line = "\"" + time + "\",\"" + QByteArray::number(r * 3) + "\",\"" + rpm + "\",\"" + water + "\",\"" + oil
                + "\",\"" + speed + "\"\r\n";
        else
            line = time + "," + QByteArray::number(r * 3) + "," + rpm + "," + water + "," + oil + "," + speed + ",\n";
        file += line;
    }
    file.chop(file.endsWith("\r\n") ? 2 : 1);
    return file;
}

// The time restarting at every lap (every 15 rows), every cell quoted, no markers.
QByteArray restarting(int rows)
{
    QByteArray file = head("Sample Rate,20,,,\n", "Time,RPM,Speed,Gear", "s,rpm,km/h,#");
    for (int r = 0; r < rows; ++r) {
        if (r % 10 == 9)
            file += "\n\n";
        file += "\"" + QByteArray::number((r % 15) * 0.05, 'f', 2) + "\",\"" + QByteArray::number(4000 + r * 13)
            + "\",\"" + QByteArray::number(50 + r % 30) + "\",\"" + QByteArray::number(1 + r % 5) + "\"\n";
    }
    return file;
}

// No time column: the distance (second column) is the key and the rate gives the times. Rows of
// one cell have no key; a quoted line feed in the last column makes such a row of its second line.
QByteArray distanceKeyed(int rows)
{
    QByteArray file = head("Sample Rate,10,,,\n", "RPM,Distance,Water Temp,Note", "rpm,m,C,");
    for (int r = 0; r < rows; ++r) {
        if (r % 10 == 6)
            file += QByteArray::number(2000 + r) + "\n";
        if (r % 12 == 1)
            file += "\n";
        QByteArray const note = r % 21 == 20 ? "\"note\nmore\"" : QByteArray::number(r);
        file += QByteArray::number(3000 + r) + "," + QByteArray::number(r * 2.5, 'f', 1) + ","
            + QByteArray::number(70 + r % 9) + "," + note + "\n";
    }
    return file;
}

// Every line a row, so that the stretches' rows lie where they are read, with nothing to pack:
// quoted cells (a comma inside one, doubled quotes), empty cells quoted or not, CRLF and LF line
// ends, and a last row cut short, with or without its line end.
QByteArray everyLineARow(int rows, bool lastLineEnd)
{
    QByteArray file = head("Sample Rate,10,,,\n", "Time,RPM,Water Temp,Note", "s,rpm,degF,");
    for (int r = 0; r < rows; ++r) {
        QByteArray const time = QByteArray::number(r / 10.0, 'f', 1);
        QByteArray const rpm = QByteArray::number(1000 + 37 * r);
        QByteArray const water = QByteArray::number(180 + r % 50) + ".5";
        switch (r % 4) {
        case 0:
            file += "\"" + time + "\",\"" + rpm + "\",\"" + water + "\",\"a, b\"\r\n";
            break;
        case 1:
            file += time + "," + rpm + ",,\"say \"\"hi\"\"\"\n";
            break;
        case 2:
            file += "\"" + time + "\",\"\",\"" + water + "\",\"\"\r\n";
            break;
        default:
            file += time + "," + rpm + "," + water + "," + QByteArray::number(r) + "\n";
        }
    }
    file += QByteArray::number(rows / 10.0, 'f', 1) + ",4";
    return lastLineEnd ? file + "\n" : file;
}

QString bits(double value)
{
    quint64 raw;
    std::memcpy(&raw, &value, sizeof raw);
    return QString::number(raw, 16);
}

QString samplesText(QVector<Measurement> const& samples)
{
    QStringList parts;
    for (Measurement const& sample : samples)
        parts.append(QString::number(sample.time) + ':' + bits(sample.value));
    return parts.join(' ');
}

// Everything the run holds: its laps, its series and the samples of its unmapped columns.
QStringList contents(Parsed const& parsed)
{
    QStringList out;
    for (JyxReference<Lap> const& lap : parsed.run->getLaps()) {
        out.append(QStringLiteral("lap %1 type %2 hidden %3 full %4")
                       .arg(lap->getLapTime())
                       .arg(int(lap->getLapType()))
                       .arg(lap->isHidden())
                       .arg(lap->isFullLap()));
    }
    // The set of channels has no order of its own.
    QStringList series;
    for (JyxReference<Channel> const& channel : parsed.run->getChannelsWithData())
        series.append(channel->getDisplayName() + ": " + samplesText(parsed.run->getData(channel, false)->getRawValues()));
    series.sort();
    out += series;
    ParserUnmappedData const unmapped = parsed.runUnmapped();
    for (auto it = unmapped.channels.begin(); it != unmapped.channels.end(); ++it)
        out.append("unmapped " + it.key() + ": " + samplesText(it->samples()));
    return out;
}

// The first line where two contents differ, both sides; empty when they are equal.
std::string difference(QStringList const& a, QStringList const& b)
{
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        QString const left = a.value(i, QStringLiteral("(none)"));
        QString const right = b.value(i, QStringLiteral("(none)"));
        if (left != right)
            return (left.left(300) + QStringLiteral("\n  instead of\n") + right.left(300)).toStdString();
    }
    return std::string();
}

class CSVRowsOnThreads : public CSVFiles
{
protected:
    void SetUp() override { installLoggerChannelTables(); }

    // Parses `path` from scratch with reports to `receiver`.
    JyxReference<Store> parseReported(QString const& path, ProgressReceiver& receiver,
        QMap<JyxReference<::Run>, ParserUnmappedData>& unmapped)
    {
        parser.lastStore = JyxReference<Store>();
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        return parser.parseFile(path, sources, {}, warnings, unmapped, &receiver, "updateProgress");
    }

    StretchedParser parser;
};

TEST_F(CSVRowsOnThreads, GiveTheRunOfOneReader)
{
    struct Case
    {
        char const* name;
        QByteArray file;
        int laps;
        bool cutShort = false;
    };
    Case const cases[] = {
        {"running on", runningOn(80), 6},
        {"restarting", restarting(75), 5},
        {"distance keyed", distanceKeyed(64), 1},
        {"every line a row", everyLineARow(70, true), 1},
        {"every line a row, no last line end", everyLineARow(70, false), 1, true},
    };
    for (Case const& c : cases) {
        QString const path = write(c.file);
        parser.chunks = 1;
        // A last row cut short, without its line end, is left out with a warning.
        auto const first = parseWarned(parser, path);
        QStringList const oneReader = contents(*first);
        EXPECT_EQ(first->warnings.size(), c.cutShort ? 1 : 0) << c.name;
        // Not a file that leaves nothing to compare.
        EXPECT_EQ(oneReader.filter(QStringLiteral("lap ")).size(), c.laps) << c.name;
        EXPECT_GE(oneReader.size(), c.laps + 3) << c.name;
        // Stretches of few lines: their edges fall on every kind of line somewhere.
        for (int chunks : {2, 3, 4, 5, 7, 11, 40}) {
            parser.chunks = chunks;
            auto const stretched = parseWarned(parser, path);
            EXPECT_EQ(difference(contents(*stretched), oneReader), "") << c.name << ", " << chunks << " stretches";
            EXPECT_EQ(stretched->warnings, first->warnings) << c.name << ", " << chunks << " stretches";
        }
    }
}

TEST_F(CSVRowsOnThreads, ABadRowEndsTheParseAsForOneReader)
{
    QString const formatting = QStringLiteral("I'm sorry. There is a formatting problem in this file.");
    struct Case
    {
        char const* name;
        QByteArray row;
    };
    Case const cases[] = {
        {"text key", "later,1,2,3,4,5\n"},
        {"empty key", ",1,2,3,4,5\n"},
        {"quoted line feed in the key", "\"1\n.5\",1,2,3,4,5\n"},
    };
    for (Case const& c : cases) {
        for (int badAt : {1, 26, 52, 79}) {
            QString const path = write(runningOn(80, c.row, badAt));
            for (int chunks : {1, 2, 3, 6}) {
                parser.chunks = chunks;
                parser.lastStore = JyxReference<Store>();
                EXPECT_EQ(thrownMessage([&] { parse(parser, path); }), formatting)
                    << c.name << " at row " << badAt << ", " << chunks << " stretches";
                ASSERT_TRUE(parser.lastStore);
                EXPECT_TRUE(isClosed(parser.lastStore));
            }
        }
    }
}

TEST_F(CSVRowsOnThreads, ReportProgressAndCancel)
{
    // Beyond the first block the file is read in, so that the rows are read after it.
    QString const path = write(restarting(50000));
    parser.chunks = 3;
    for (bool cancel : {false, true}) {
        ProgressReceiver receiver;
        receiver.cancelDuringRows = cancel;
        parser.beforeRows = [this, &receiver] {
            receiver.rowsStarted = true;
            // A report is due at the first look; the clock stands still after it.
            *parser.now += Parser::PROGRESS_INTERVAL_MS;
        };
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        auto const run = [&] { return parseReported(path, receiver, unmapped); };
        if (cancel) {
            EXPECT_THROW(run(), ParsingCancelledException);
            EXPECT_EQ(receiver.reportsDuringRows, 1);
            ASSERT_TRUE(parser.lastStore);
            EXPECT_TRUE(isClosed(parser.lastStore));
            EXPECT_TRUE(unmapped.isEmpty());
        } else {
            JyxReference<Store> const store = run();
            ASSERT_TRUE(store);
            EXPECT_GE(receiver.reportsDuringRows, 1);
            // Before the end, only the one due at the first look (the wait began anew with it,
            // and the clock stood still after it) and the end of the rows, which leaves the rest
            // of the range to storing their series.
            EXPECT_EQ(std::count_if(receiver.reports.begin(), receiver.reports.end(), [](int p) { return p < 65536; }), 2);
            ASSERT_FALSE(receiver.reports.isEmpty());
            EXPECT_EQ(receiver.reports.last(), 65536);
            EXPECT_TRUE(std::is_sorted(receiver.reports.begin(), receiver.reports.end())) << receiver.reports.size();
            store->close();
        }
    }
}

// Once the rows are read, working out their times (a second for 60 million rows) fills 70 % to
// 75 % of the parse's range with reports every so many rows, each able to cancel.
TEST_F(CSVRowsOnThreads, WorkingOutTheRowTimesReportsAndCancels)
{
    QString const path = write(restarting(50000));
    parser.ticking = true;
    int const from = int(0.70 * 65536);
    int const to = int(0.75 * 65536);
    auto const timing = [from, to](int p) { return p > from && p < to; };
    for (bool cancel : {false, true}) {
        ProgressReceiver receiver;
        if (cancel)
            receiver.cancelAbove = from;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        auto const run = [&] { return parseReported(path, receiver, unmapped); };
        if (cancel) {
            EXPECT_THROW(run(), ParsingCancelledException);
            ASSERT_FALSE(receiver.reports.isEmpty());
            EXPECT_TRUE(timing(receiver.reports.last())) << receiver.reports.last();
            ASSERT_TRUE(parser.lastStore);
            EXPECT_TRUE(isClosed(parser.lastStore));
        } else {
            JyxReference<Store> const store = run();
            ASSERT_TRUE(store);
            // A look every 16,384 rows.
            EXPECT_EQ(std::count_if(receiver.reports.begin(), receiver.reports.end(), timing), 3);
            EXPECT_TRUE(std::is_sorted(receiver.reports.begin(), receiver.reports.end()));
            EXPECT_EQ(receiver.reports.last(), 65536);
            store->close();
        }
    }
}

} // namespace

#include "test_CSVRowsOnThreads.moc"

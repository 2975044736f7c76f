/*
 * Writes delimited rows of a run's series, either at the sample times themselves or at the points
 * of a regular grid, as the frequency decides. The series are fetched from the run in channel
 * order, LapRows supplies the leading cells, and one of two loops adds the channel cells. The raw
 * loop merges the series by time with one cursor for each. The grid loop reads a window around
 * each point and returns the time where the grid goes on, which a run export hands to the next
 * lap. Times are nanoseconds in the run until they are formatted.
 */
#include "model/export/TextExport.h"

#include "model/channels/Channel.h"
#include "model/values/Data.h"
#include "model/values/Interpolation.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/export/ExportProgress.h"
#include "model/export/ExportRow.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/ValueFormatter.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

// The fixed cells of one lap's rows, worked out once per lap.
class TextExport::LapRows
{
public:
    LapRows(Lap& lap, ExportTimeMode mode, QString const& separator)
        : m_mode(mode)
        , m_separator(separator)
        , m_start(lap.getLapStartInRun())
        , m_end(lap.getLapEndInRun())
    {
        JyxReference<Run> const run = lap.getRun();
        // Without a run the date and time are invalid and format as empty text, so their cells
        // stay empty but keep their places.
        QDateTime const startTime = run ? run->getStartTime() : QDateTime();
        m_leading = startTime.date().toString(QStringLiteral("yyyy-MM-dd")) + separator
            + startTime.time().toString(QStringLiteral("hh:mm:ss")) + separator
            + QString::number(lap.getLapNumberInRun()) + separator;
    }

    // Has to hold before start() and end() are used as times; the row writers return without any
    // output when it does not.
    bool isInRun() const { return m_start != TD_INVALID && m_end != TD_INVALID; }
    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }

    // For a caller without a row of its own; the loops pass theirs to the other overload.
    void writeHeader(QTextStream& stream, qint64 time) const
    {
        ExportRow row(stream);
        writeHeader(row, time);
    }

    void writeHeader(ExportRow& row, qint64 time) const
    {
        row.text(m_leading);
        // Time since the lap start: for a lap starting at 60 s, a row at 61.5 s has the cells
        // 61.500 and 1.500 in SECONDS mode. No separator follows the second cell, since the loops
        // put one before each channel cell.
        qint64 const lapTime = time - m_start;
        switch (m_mode) {
        case NANOSECONDS:
            row.integer(time);
            row.text(m_separator);
            row.integer(lapTime);
            break;
        case SECONDS:
            row.fixed(double(time) / 1e9, 3);
            row.text(m_separator);
            row.fixed(double(lapTime) / 1e9, 3);
            break;
        case DURATION_TEXT:
            row.text(formatTimeDelta(time, false));
            row.text(m_separator);
            row.text(formatTimeDelta(lapTime, false));
            break;
        }
    }

private:
    ExportTimeMode m_mode;
    QString m_separator;
    qint64 m_start;
    qint64 m_end;
    // Date, time and lap number, each with its separator after it, so that the session time can
    // follow directly.
    QString m_leading;
};

namespace {

// A null series becomes an empty one instead of being dropped, so that index i still means the
// i-th channel column.
QVector<QVector<Measurement>> samplesOf(QList<JyxReference<Data>> const& series)
{
    QVector<QVector<Measurement>> samples;
    samples.reserve(series.size());
    for (JyxReference<Data> const& data : series)
        samples.append(data ? data->getRawValues() : QVector<Measurement>());
    return samples;
}

} // namespace

void TextExport::exportRawDataHeaderToStream(QTextStream& stream, QStringList const& names, QString const& separator)
{
    // These five titles must stay in the order in which LapRows writes its cells.
    QStringList cells = {QStringLiteral("Start Date"), QStringLiteral("Start Time"), QStringLiteral("Lap Number"),
        QStringLiteral("Session Time"), QStringLiteral("Lap Time")};
    cells += names;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            stream << separator;
        stream << csvSanitize(cells.at(i));
    }
    stream << "\n";
}

QList<JyxReference<Data>> TextExport::seriesOf(Run& run, ChannelList const& channels)
{
    QList<JyxReference<Data>> series;
    series.reserve(channels.size());
    // Null entries are kept so that the cells line up with the names in the header line.
    for (JyxReference<Channel> const& channel : channels)
        series.append(channel ? run.getData(channel, false) : JyxReference<Data>::null);
    return series;
}

bool TextExport::isGridFrequency(double frequency)
{
    // The upper bound protects the grid loop: at 2e9 the step would truncate to 0 and the time
    // would never advance.
    return std::isfinite(frequency) && frequency > 0.0 && frequency <= 1e9;
}

qint64 TextExport::gridStep(double frequency)
{
    // The fraction of a nanosecond is cut off: 30 per second gives 33333333 ns, so 30 steps make
    // 999999990 ns, slightly less than a second.
    return qint64(1.0 / frequency * 1e9);
}

void TextExport::writeRowHeaderData(
    QTextStream& stream, Lap& lap, qint64 time, ExportTimeMode mode, QString const& separator)
{
    LapRows(lap, mode, separator).writeHeader(stream, time);
}

namespace {

// The raw rows of a lap from the samples of its run's series.
template <class Rows>
void writeRawRows(QTextStream& stream, Rows const& rows, QVector<QVector<Measurement>> const& samples,
    QString const& separator, ExportProgress* progress)
{
    // Rows is a template parameter because LapRows is private to TextExport and cannot be named in
    // this free function. The caller must have checked isInRun().
    qint64 const start = rows.start();
    qint64 const end = rows.end();
    if (progress)
        progress->beginLap(end - start);
    ExportRow row(stream);
    rows.writeHeader(row, start);
    row.text("\n");

    // Samples before the lap start are passed over: each cursor begins at its series' first
    // sample at or after the start.
    int const count = samples.size();
    QVector<int> cursors(count);
    for (int i = 0; i < count; ++i) {
        QVector<Measurement> const& series = samples.at(i);
        // The binary search, like the merge below, relies on each series being sorted by time.
        cursors[i] = int(std::lower_bound(series.cbegin(), series.cend(), start, [](Measurement const& m, qint64 t) {
            return m.time < t;
        }) - series.cbegin());
    }
    // Each turn takes the smallest time under the cursors and writes one row for it. With samples
    // at 10 and 20 in one series and 20 and 30 in another, the rows are 10, 20 and 30; only the
    // row at 20 has both cells filled.
    for (;;) {
        bool any = false;
        qint64 time = 0;
        for (int i = 0; i < count; ++i) {
            if (cursors.at(i) < samples.at(i).size()) {
                qint64 const t = samples.at(i).at(cursors.at(i)).time;
                if (!any || t < time)
                    time = t;
                any = true;
            }
        }
        // A sample exactly at the lap end is still written; a next lap that starts at that same
        // time writes it again.
        if (!any || time > end)
            break;
        if (progress)
            progress->reached(time - start);
        rows.writeHeader(row, time);
        for (int i = 0; i < count; ++i) {
            row.text(separator);
            // Only series with a sample at this time fill their cell and move on. At least one
            // does so in every turn, so the loop ends. A second sample with the same time in one
            // series gets a further row.
            if (cursors.at(i) < samples.at(i).size() && samples.at(i).at(cursors.at(i)).time == time) {
                row.real(samples.at(i).at(cursors.at(i)).value);
                ++cursors[i];
            }
        }
        row.text("\n");
        row.lineDone();
    }

    rows.writeHeader(row, end);
    row.text("\n");
}

} // namespace

void TextExport::writeRawDataToStream(QTextStream& stream, Lap& lap, QList<JyxReference<Data>> const& series,
    ExportTimeMode mode, QString const& separator, ExportProgress* progress)
{
    LapRows const rows(lap, mode, separator);
    if (!rows.isInRun())
        return;
    writeRawRows(stream, rows, samplesOf(series), separator, progress);
}

qint64 TextExport::writeInterpolatedDataToStream(QTextStream& stream, Lap& lap, QList<JyxReference<Data>> const& series,
    ExportTimeMode mode, QString const& separator, double frequency, qint64 start, ExportProgress* progress)
{
    LapRows const rows(lap, mode, separator);
    // Handing back `start` unchanged lets the next lap continue the grid as if this lap were not
    // there.
    if (!rows.isInRun() || !isGridFrequency(frequency))
        return start;
    qint64 const step = gridStep(frequency);
    // The window reaches half a step to either side: at 10 per second, the point at 200 ms reads
    // 150 to 250 ms, and neighbouring windows meet.
    qint64 const half = step / 2;
    qint64 const lapStart = rows.start();
    qint64 const lapEnd = rows.end();

    // Each series' value over a window, as its getValue gives it: the samples and the channel's
    // method are fetched once, and each window's search starts where the previous one ended.
    struct Reader
    {
        JyxReference<Data> data;
        QVector<Measurement> samples;
        // Stays null when the series has no channel or its channel has no method; the value then
        // comes from the series' own getValue.
        InterpolationMethod const* method = nullptr;
        // Kept per series and carried from row to row, which suits windows that only move forward.
        InterpolationMethod::SearchHints hints;
    };
    std::vector<Reader> readers(size_t(series.size()));
    for (int i = 0; i < series.size(); ++i) {
        Reader& reader = readers[size_t(i)];
        reader.data = series.at(i);
        if (!reader.data)
            continue;
        JyxReference<Channel> const channel = reader.data->getChannel();
        reader.method = channel ? channel->getInterpolationMethod() : nullptr;
        if (reader.method)
            reader.samples = reader.data->getRawValues();
    }

    if (progress)
        progress->beginLap(lapEnd - lapStart);
    ExportRow row(stream);
    rows.writeHeader(row, lapStart);
    row.text("\n");
    qint64 t = start;
    // The opening row already stands at the lap start, so a grid point there would repeat it. With
    // a 100 ms step, a lap ending at 300 ms returns 300, and a next lap starting there has its
    // first grid row at 400.
    if (start == TD_INVALID || start == lapStart)
        t = lapStart + step;
    // Stops short of the lap end, which has its own closing row.
    for (; t < lapEnd; t += step) {
        if (progress)
            progress->reached(t - lapStart);
        rows.writeHeader(row, t);
        qint64 const from = std::max<qint64>(0, t - half);
        qint64 const to = t + half;
        for (Reader& reader : readers) {
            row.text(separator);
            if (!reader.data)
                continue;
            row.real(reader.method ? reader.method->getValue(reader.samples, from, to, reader.hints)
                                   : reader.data->getValue(from, to));
        }
        row.text("\n");
        row.lineDone();
    }
    rows.writeHeader(row, lapEnd);
    row.text("\n");
    return t;
}

void TextExport::exportLap(QTextStream& stream, Lap& lap, ChannelList const& channels, QString const& separator,
    double frequency, ExportProgress* progress)
{
    JyxReference<Run> const run = lap.getRun();
    if (!run)
        return;
    QList<JyxReference<Data>> const series = seriesOf(*run, channels);
    // TD_INVALID ties the grid to this lap's own start, so a lap exported alone can have rows at
    // other times than in a run export.
    if (isGridFrequency(frequency))
        writeInterpolatedDataToStream(stream, lap, series, NANOSECONDS, separator, frequency, TD_INVALID, progress);
    else
        writeRawDataToStream(stream, lap, series, NANOSECONDS, separator, progress);
}

void TextExport::writeRunData(QTextStream& stream, Run& run, ChannelList const& channels, ExportTimeMode mode,
    QString const& separator, double frequency, ExportProgress* progress)
{
    QList<JyxReference<Data>> const series = seriesOf(run, channels);
    LapList const laps = run.getLaps();
    if (isGridFrequency(frequency)) {
        // The grid counts from time 0 of the run and is passed from lap to lap, so its spacing
        // does not restart at lap borders.
        qint64 start = 0;
        for (JyxReference<Lap> const& lap : laps) {
            if (lap)
                start
                    = writeInterpolatedDataToStream(stream, *lap, series, mode, separator, frequency, start, progress);
        }
        return;
    }
    // Fetched once for all laps; the raw loop finds each lap's part with its own cursors.
    QVector<QVector<Measurement>> const samples = samplesOf(series);
    for (JyxReference<Lap> const& lap : laps) {
        if (!lap)
            continue;
        LapRows const rows(*lap, mode, separator);
        if (rows.isInRun())
            writeRawRows(stream, rows, samples, separator, progress);
    }
}

void TextExport::exportRows(QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels,
    QString const& separator, double frequency, ExportProgress* progress)
{
    ExportProgress::visit(
        exportable,
        [&](Run& run) { writeRunData(stream, run, channels, NANOSECONDS, separator, frequency, progress); },
        [&](Lap& lap) { exportLap(stream, lap, channels, separator, frequency, progress); });
}

// The entry points of laps and runs ----------------------------------------------------------

void Lap::exportRawDataToStream(QTextStream& stream, ChannelList const& channels, QString separator, double frequency)
{
    TextExport::exportLap(stream, *this, channels, separator, frequency);
}

void Run::exportRawDataToStream(QTextStream& stream, ChannelList const& channels, QString separator, double frequency)
{
    TextExport::writeRunData(stream, *this, channels, TextExport::NANOSECONDS, separator, frequency);
}

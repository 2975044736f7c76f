/*
 * Writes RaceRender rows, one per 0.1 s, under a header that shares its column order with them.
 * The header step matches its fixed titles to channels of the store and returns the channel list;
 * the row writers take that same list and turn it into columns, each with its view fetched once
 * before the loop. Run rows read the run's views at a time that runs on over the laps, while lap
 * rows read the lap's views from zero. The offset shifts the printed times, not the data read.
 */
#include "model/export/RaceRenderExport.h"

#include "model/export/ExportProgress.h"
#include "model/export/ExportRow.h"

#include "model/channels/Channel.h"
#include "model/channels/ChannelOrder.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "model/foundation/TextUtilities.h"
#include "model/values/ValueFormatter.h"

#include <QTextStream>

#include <algorithm>

namespace {

// True for the speed channel the run leaves out.
bool isSkippedSpeed(JyxReference<Channel> const& channel, bool preferGPSDistance)
{
    // A null channel stands for a titled column without data, so it must not be skipped: its comma
    // still has to be written.
    if (!channel)
        return false;
    Channel::Type const type = channel->getType();
    return (type == Channel::TYPE_SPEED && preferGPSDistance)
        || (type == Channel::TYPE_GPS_SPEED && !preferGPSDistance);
}

// With 'g' and precision -1, six significant digits remain: a summed 0.30000000000000004 prints as
// 0.3, and 1234.567 as 1234.57.
QString timeCell(double seconds)
{
    return QStringLiteral("%1").arg(seconds, 0, 'g', -1);
}

struct Column
{
    // A skipped column writes nothing at all, not even its comma; a column that is kept but has a
    // null view writes the comma alone.
    bool skipped;
    JyxReference<DataView> view;
};

// A column for every channel; viewOf gives the view of a channel that is neither skipped nor null.
// A run keeps one of the two speeds only when the list has both; a lone speed channel fills its
// column for every run.
template <typename ViewOf> QList<Column> columnsOf(ChannelList const& channels, bool preferGPS, ViewOf viewOf)
{
    auto has = [&channels](Channel::Type type) {
        return std::any_of(channels.cbegin(), channels.cend(),
            [type](JyxReference<Channel> const& channel) { return channel && channel->getType() == type; });
    };
    // With both speeds the header has one "KPH" title but the list has two channels, so one must
    // go to keep the cells under their titles: 11 entries for the ten fixed titles give ten cells.
    bool const bothSpeeds = has(Channel::TYPE_SPEED) && has(Channel::TYPE_GPS_SPEED);
    QList<Column> columns;
    columns.reserve(channels.size());
    for (JyxReference<Channel> const& channel : channels) {
        bool const skipped = bothSpeeds && isSkippedSpeed(channel, preferGPS);
        columns.append({skipped, (!skipped && channel) ? viewOf(channel) : JyxReference<DataView>::null});
    }
    return columns;
}

// The value cells of a row: the columns' values over [from, to], skipped columns left out.
void writeValueCells(ExportRow& row, QList<Column> const& columns, double from, double to)
{
    for (Column const& column : columns) {
        if (column.skipped)
            continue;
        // The comma goes before each value because the time cell already opens the row.
        row.text(",");
        if (column.view)
            row.real(column.view->getValue(from, to));
    }
}

} // namespace

// Titles and channel list grow in the same loops, which keeps their order equal; only "KPH" can
// add two channels for one title.
ChannelList RaceRenderExport::exportRaceRenderHeaderToStream(
    QTextStream& stream, Store& store, ChannelList const& selected)
{
    // Local to this function, where it hides the Column of the row writers: a title and the
    // channel types that may fill it, in order.
    struct Column
    {
        char const* title;
        QList<Channel::Type> types;
    };
    Column const columns[] = {
        {"Longitude", {Channel::TYPE_LONGITUDE}},
        {"Latitude", {Channel::TYPE_LATITUDE}},
        {"Altitude", {Channel::TYPE_ALTITUDE}},
        {"X", {Channel::TYPE_LONGITUDINAL_ACCELERATION}},
        {"Y", {Channel::TYPE_LATERAL_ACCELERATION}},
        {"KPH", {Channel::TYPE_SPEED, Channel::TYPE_GPS_SPEED}},
        {"Heading", {Channel::TYPE_HEADING}},
        {"RPM", {Channel::TYPE_RPM}},
        {"Gear", {Channel::TYPE_GEAR}},
        {"Throttle", {Channel::TYPE_THROTTLE_POSITION}},
    };
    // The store's channels are only looked up: an export never adds channels to the store.
    ChannelList const existing = channelsInIdOrder(store.getChannels());
    // When several channels share a type, the first in the sorted list takes the fixed column.
    auto find = [&existing](Channel::Type type) {
        ChannelList const same = existing.getChannelsWithType(type);
        return same.isEmpty() ? JyxReference<Channel>::null : same.first();
    };
    ChannelList channels;
    stream << "# RaceRender Data\n" << csvSanitize(QStringLiteral("Time"));
    for (Column const& column : columns) {
        stream << ", " << csvSanitize(QString::fromLatin1(column.title));
        ChannelList found;
        for (Channel::Type type : column.types) {
            if (JyxReference<Channel> const channel = find(type))
                found.append(channel);
        }
        // A column without a channel stays empty; of the two speeds, the ones the store has.
        if (found.isEmpty())
            found.append(JyxReference<Channel>::null);
        channels.append(found);
    }
    // A selected channel that already fills a fixed column, or is selected twice, gets no second
    // column.
    for (JyxReference<Channel> const& channel : selected) {
        if (!channel || channels.contains(channel))
            continue;
        stream << ", " << csvSanitize(channel->getDisplayName());
        channels.append(channel);
    }
    stream << "\n";
    return channels;
}

void RaceRenderExport::exportRunToStream(
    QTextStream& stream, Run& run, ChannelList const& channels, qint64 offset, ExportProgress* progress)
{
    QList<Column> const columns = columnsOf(channels, run.getPreferGPSDistance(),
        [&run](JyxReference<Channel> const& channel) { return run.getDataView(channel, QColor(), false, true, true); });

    // Sum of the lap times so far in nanoseconds, which is where the current lap begins in the
    // run's views: after laps of 60 s and 58 s it stands for 118 s.
    qint64 a = 0;
    for (JyxReference<Lap> const& lap : run.getLaps()) {
        if (!lap)
            continue;
        qint64 const lapTime = lap->getLapTime();
        if (progress)
            progress->beginLap(lapTime);
        {
            // The inner block ends the row writer's life before the lap line goes straight to the
            // stream.
            ExportRow row(stream);
            // The 0.1 s grid starts anew with each lap. A lap of 60.05 s has its last row at 60.0
            // s, and the next lap's first row follows at 60.05 s. A lap time of zero gives no rows
            // but still the lap line.
            for (qint64 t = 0; t < lapTime; t += PERIOD) {
                if (progress)
                    progress->reached(t);
                row.text(timeCell(double(t + a + offset) / 1e9));
                double const from = double(t + a) / 1e9;
                double const to = double(t + a + PERIOD) / 1e9;
                writeValueCells(row, columns, from, to);
                row.text("\n");
                row.lineDone();
            }
        }
        stream << "# Lap " << QString::number(lap->getLapNumberInRun()) << ": " << formatTimeDelta(lapTime, true)
               << "\n";
        a += lapTime;
    }
}

void RaceRenderExport::exportLapToStream(QTextStream& stream, Run& run, ChannelList const& channels,
    JyxReference<Lap> const& lap, qint64 offset, ExportProgress* progress)
{
    if (!lap)
        return;
    double const length = double(lap->getLapTime()) / 1e9;
    // The loop below writes its first row before it tests the length, so a lap without a positive
    // time has to leave here.
    if (!(length > 0))
        return;
    QList<Column> const columns = columnsOf(channels, run.getPreferGPSDistance(),
        [&lap](JyxReference<Channel> const& channel) { return lap->getDataView(channel, false, true, true); });

    double const start = double(offset) / 1e9;
    double x = 0.0;
    if (progress)
        progress->beginLap(lap->getLapTime());
    ExportRow row(stream);
    do {
        if (progress)
            progress->reached(qint64(x * 1e9));
        row.text(timeCell(start + x));
        // The last window is cut at the lap end: a lap of 0.25 s has rows at 0, 0.1 and 0.2 s, the
        // last one reading 0.2 to 0.25 s.
        double const to = std::min(x + 0.1, length);
        writeValueCells(row, columns, x, to);
        row.text("\n");
        row.lineDone();
        x += 0.1;
    } while (length > x);
}

void RaceRenderExport::exportRows(QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels,
    qint64 offset, ExportProgress* progress)
{
    ExportProgress::visit(
        exportable, [&](Run& run) { exportRunToStream(stream, run, channels, offset, progress); },
        [&](Lap& lap) {
            // The run is needed for its choice between the two speeds, so a lap without a run
            // writes nothing.
            if (JyxReference<Run> const run = lap.getRun())
                exportLapToStream(stream, *run, channels, JyxReference<Lap>(&lap), offset, progress);
        });
}

void Run::exportRaceRenderToStream(QTextStream& stream, ChannelList const& channels, qint64 offset)
{
    RaceRenderExport::exportRunToStream(stream, *this, channels, offset);
}

void Lap::exportRaceRenderToStream(QTextStream& stream, ChannelList const& channels, qint64 offset)
{
    JyxReference<Run> const run = getRun();
    if (run)
        RaceRenderExport::exportLapToStream(stream, *run, channels, JyxReference<Lap>(this), offset);
}

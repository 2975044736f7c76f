/*
 * Writes a run or a single lap as rows sampled over time. The entry points all lead to one row
 * loop, which walks the time in nanoseconds and moves through the laps alongside it, so each row
 * carries the number of its lap and the time since that lap began. The loop writes no header, so a
 * caller must send that to the stream first.
 */
#include "model/export/DashWareExport.h"

#include "model/channels/Channel.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/export/ExportProgress.h"
#include "model/export/ExportRow.h"
#include "model/export/TextExport.h"
#include "model/foundation/TimeConstants.h"

#include <QTextStream>

void DashWareExport::exportDashwareHeaderToStream(QTextStream& stream, QStringList const& names)
{
    stream << "# Pellwick - DashWare Data File - V" << QString::number(FORMAT_VERSION) << "\n";
    TextExport::exportRawDataHeaderToStream(stream, names, QStringLiteral(","));
}

void DashWareExport::exportDashwareToStream(QTextStream& stream, Run& run, ChannelList const& channels,
    JyxReference<Lap> const& lap, ExportProgress* progress)
{
    // A run without laps writes no rows, even if it has recorded time.
    JyxReference<Lap> current = lap ? lap : run.getFirstLap();
    if (!current)
        return;

    QList<JyxReference<DataView>> views;
    views.reserve(channels.size());
    for (JyxReference<Channel> const& channel : channels)
        views.append(channel ? run.getDataView(channel, QColor(), false, true, true) : JyxReference<DataView>::null);

    QDateTime const startTime = run.getStartTime();
    // Date and time are those of the run's start and repeat unchanged on each row; the elapsed
    // time is in the columns after them.
    QString const leading = startTime.date().toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(", ")
        + startTime.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(", ");
    qint64 const runTime = run.getRunTime();
    qint64 const lastTime = lap ? run.getLapEndInRun(lap) : runTime;

    qint64 currentStart = run.getLapStartInRun(current);
    qint64 currentEnd = run.getLapEndInRun(current);
    QString currentNumber = QString::number(current->getLapNumberInRun());
    if (currentStart == TD_INVALID || currentEnd == TD_INVALID || lastTime == TD_INVALID)
        return;

    qint64 t = currentStart;
    // A whole run starts at 0 even if its first lap begins later; rows before that lap carry its
    // number and a negative lap time.
    if (!lap)
        t = 0;
    if (progress)
        progress->beginLap(currentEnd - currentStart);
    ExportRow row(stream);
    while (!(runTime < t) && !(lastTime < t)) {
        // Move on to the lap the time is in; past the last lap the export ends.
        while (currentEnd < t) {
            current = current->getNextLap();
            if (!current)
                return;
            currentStart = run.getLapStartInRun(current);
            currentEnd = run.getLapEndInRun(current);
            currentNumber = QString::number(current->getLapNumberInRun());
            if (currentStart == TD_INVALID || currentEnd == TD_INVALID)
                return;
            if (progress)
                progress->beginLap(currentEnd - currentStart);
        }
        if (progress)
            progress->reached(t - currentStart);
        row.text(leading);
        row.text(currentNumber);
        row.text(", ");
        row.fixed(double(t) / 1e9, 3);
        row.text(", ");
        row.fixed(double(t - currentStart) / 1e9, 3);
        // Views take seconds, and each value is asked for the period that starts at t.
        double const from = double(t) / 1e9;
        double const to = double(t + PERIOD) / 1e9;
        for (JyxReference<DataView> const& view : views) {
            // The comma is written even without a view, which leaves the cell empty.
            row.text(",");
            if (view)
                row.real(view->getValue(from, to));
        }
        row.text("\n");
        row.lineDone();
        // A step that would jump over the lap's end stops on it. With a lap ending at 83.456 s,
        // the row at 83.4 is followed by 83.456 and then 83.556, so the 0.1 s grid shifts with the
        // lap. At the end itself the first test fails, which keeps t moving on.
        t = (t < currentEnd && currentEnd < t + PERIOD) ? currentEnd : t + PERIOD;
    }
}

void DashWareExport::exportRows(
    QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels, ExportProgress* progress)
{
    ExportProgress::visit(
        exportable,
        [&](Run& run) { exportDashwareToStream(stream, run, channels, JyxReference<Lap>::null, progress); },
        [&](Lap& lap) {
            // A lap that belongs to no run writes nothing, since its times are measured within the
            // run.
            if (JyxReference<Run> const run = lap.getRun())
                exportDashwareToStream(stream, *run, channels, JyxReference<Lap>(&lap), progress);
        });
}

void Run::exportDashwareToStream(QTextStream& stream, ChannelList const& channels)
{
    DashWareExport::exportDashwareToStream(stream, *this, channels, JyxReference<Lap>::null);
}

void Lap::exportDashwareToStream(QTextStream& stream, ChannelList const& channels)
{
    JyxReference<Run> const run = getRun();
    if (run)
        DashWareExport::exportDashwareToStream(stream, *run, channels, JyxReference<Lap>(this));
}

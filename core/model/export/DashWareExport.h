#pragma once
// Comma-separated data for the DashWare video-overlay program: a banner line and the quoted
// column titles (written by the caller through exportDashwareHeaderToStream), then one row every
// 0.1 s of the run or of one lap. Every lap's block ends with a row exactly at the lap's end,
// which still carries that lap's number; the next row belongs to the next lap.
//
// The rows of a whole run stop at the end of the last lap: time after it (ordinary after a GPS
// recalculation) belongs to no lap. Channel values come from the run's smoothed, display-bounded
// views, each built once per export. The progress, when given, is told of each lap and row.

#include "model/foundation/JyxReference.h"

#include <QStringList>

class ChannelList;
class ExportProgress;
class JyxExportableObject;
class Lap;
class QTextStream;
class Run;

class DashWareExport
{
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr qint64 PERIOD = 100000000; // 0.1 s

    // "# Pellwick - DashWare Data File - V1", then the quoted titles and names joined by commas.
    static void exportDashwareHeaderToStream(QTextStream& stream, QStringList const& names);
    // The rows of `lap`, or of the whole run when `lap` is null.
    static void exportDashwareToStream(QTextStream& stream, Run& run, ChannelList const& channels,
        JyxReference<Lap> const& lap, ExportProgress* progress = nullptr);
    // The rows of a run or a lap; nothing for another object.
    static void exportRows(
        QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels, ExportProgress* progress);
};

#pragma once
// Comma-separated data for the RaceRender video-overlay program. The caller writes the title
// lines and orders the channels (Longitude, Latitude, Altitude, X, Y, both speeds under "KPH",
// Heading, RPM, Gear, Throttle, then the other selected channels); these writers add one row
// every 0.1 s. Of the two speed channels a run keeps one: GPS Speed when it prefers GPS
// distance, else Speed, so that rows and header line up.
//
// A run's rows run on across its laps, each lap followed by a line "# Lap <n>: <lap time>"; a
// single lap's rows start at the offset and have no lap line. Times are written with six
// significant digits. Channel views are built once per export. The progress, when given, is told
// of each lap and row.

#include "model/foundation/JyxReference.h"

#include "model/channels/Channel.h"

class ExportProgress;
class JyxExportableObject;
class Lap;
class QTextStream;
class Run;
class Store;

class RaceRenderExport
{
public:
    static constexpr qint64 PERIOD = 100000000; // 0.1 s

    // The title line "# RaceRender Data" and the header (every title quoted) "Time", "Longitude", "Latitude", "Altitude",
    // "X", "Y", "KPH", "Heading", "RPM", "Gear", "Throttle" and the display names of the further
    // selected channels (each after ", ", quoted by csvSanitize). Returns the channel list the
    // row writers take: the store's channels of the fixed columns, looked up and never made (a
    // column the store has no channel for holds a null channel and stays empty), the speeds the
    // store has next to each other, then the further selected channels in their order.
    static ChannelList exportRaceRenderHeaderToStream(QTextStream& stream, Store& store, ChannelList const& selected);
    // Rows of every lap of the run (hidden laps included) with a line per lap.
    static void exportRunToStream(QTextStream& stream, Run& run, ChannelList const& channels, qint64 offset,
        ExportProgress* progress = nullptr);
    // Rows of one lap, from its start.
    static void exportLapToStream(QTextStream& stream, Run& run, ChannelList const& channels,
        JyxReference<Lap> const& lap, qint64 offset, ExportProgress* progress = nullptr);
    // The rows of a run or a lap; nothing for another object.
    static void exportRows(QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels,
        qint64 offset, ExportProgress* progress);
};

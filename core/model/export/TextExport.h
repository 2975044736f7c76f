#pragma once
// Delimited-text export of laps and runs: one row per recorded sample ("raw") or per point of a
// regular time grid ("interpolated"). The caller prepares the stream (UTF-8, fixed notation with
// six decimals, the C locale) and writes the header line; these writers add only rows.
//
// Every row starts with five cells: the run's start date and time (the same on every row), the
// lap number, the session time and the lap time. Each lap's block is framed by a row at its start
// and one at its end, both without channel cells.
//
// Frequencies: 0 selects the raw rows. A grid needs a positive, finite frequency of at most
// 1e9 per second (a step of at least one nanosecond); any other frequency (negative, NaN,
// infinite or larger) gives the raw rows too, so an export never loops without end.
//
// Series are read once per run; the raw writer finds each lap's first sample by binary search,
// so a run export reads every sample once. Every writer tells the progress it is given (may be
// null) of each lap and row it writes (ExportProgress.h).

#include "model/foundation/JyxReference.h"
#include "model/values/Measurement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class ChannelList;
class Data;
class ExportProgress;
class JyxExportableObject;
class Lap;
class QTextStream;
class Run;

class TextExport
{
public:
    // How the two time cells of a row are written.
    enum ExportTimeMode : int {
        NANOSECONDS = 0, // integer nanoseconds
        SECONDS = 1, // seconds with three decimals
        DURATION_TEXT = 2, // formatTimeDelta
    };

    // The header line: the five fixed titles and the names, each quoted by csvSanitize, joined
    // by the separator, then "\n".
    static void exportRawDataHeaderToStream(QTextStream& stream, QStringList const& names, QString const& separator);

    // The run's series of the channels, in order (null for a channel without one).
    static QList<JyxReference<Data>> seriesOf(Run& run, ChannelList const& channels);
    // True when the frequency selects grid rows (see above).
    static bool isGridFrequency(double frequency);
    // The grid step in nanoseconds of a grid frequency.
    static qint64 gridStep(double frequency);

    // Lap and run entry points: the rows of one lap, or of every lap of the run (hidden laps
    // included), with nanosecond time cells.
    static void exportLap(QTextStream& stream, Lap& lap, ChannelList const& channels, QString const& separator,
        double frequency, ExportProgress* progress = nullptr);
    static void writeRunData(QTextStream& stream, Run& run, ChannelList const& channels, ExportTimeMode mode,
        QString const& separator, double frequency, ExportProgress* progress = nullptr);
    // The rows of a run or a lap as its exportRawDataToStream writes them; nothing for another
    // object.
    static void exportRows(QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels,
        QString const& separator, double frequency, ExportProgress* progress);

    // The five leading cells of a row of the lap at session time `time` (no separator after them).
    static void writeRowHeaderData(
        QTextStream& stream, Lap& lap, qint64 time, ExportTimeMode mode, QString const& separator);
    // The raw rows of one lap.
    static void writeRawDataToStream(QTextStream& stream, Lap& lap, QList<JyxReference<Data>> const& series,
        ExportTimeMode mode, QString const& separator, ExportProgress* progress = nullptr);
    // The grid rows of one lap, the grid continuing at `start` (TD_INVALID or the lap start: one
    // step after the lap start). Returns the first grid time at or after the lap end.
    static qint64 writeInterpolatedDataToStream(QTextStream& stream, Lap& lap, QList<JyxReference<Data>> const& series,
        ExportTimeMode mode, QString const& separator, double frequency, qint64 start,
        ExportProgress* progress = nullptr);

private:
    class LapRows;
};

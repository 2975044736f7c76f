#pragma once
// Google Earth (KML 2.2 with the gx extension) placemarks of laps and runs. Each lap becomes a
// line style, a schema of its channels, a placemark with its path (a position every 0.1 s) and
// a placemark with a time-stamped track (every 1 s) that carries the channel values. The caller
// writes the document around them (XML declaration, kml root with both namespaces, Document).
//
// Texts from the user (run name, channel names) are XML-escaped wherever they appear. Views are
// built once per lap; a lap without latitude or longitude gets an empty path and track. The
// progress, when given, is told of each lap.

#include "model/foundation/JyxReference.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class Channel;
class ChannelList;
class ColorManager;
class ExportProgress;
class JyxExportableObject;
class Lap;
class QTextStream;
class Run;

class KmlExport
{
public:
    static constexpr qint64 PATH_STEP = 100000000; // 0.1 s
    static constexpr qint64 TRACK_STEP = 1000000000; // 1 s

    // Every lap of the run (hidden laps included), uncoloured laps taking colours of one manager
    // that differ from the coloured laps' own.
    static void exportRun(
        QTextStream& stream, Run& run, ChannelList const& channels, ExportProgress* progress = nullptr);
    // The placemarks of one lap; an uncoloured lap takes a colour of `colors`, or red without one.
    static void exportLap(QTextStream& stream, Run& run, ChannelList const& channels, JyxReference<Lap> const& lap,
        ColorManager* colors, ExportProgress* progress = nullptr);
    // The placemarks of a run or a lap; nothing for another object.
    static void exportPlacemarks(
        QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels, ExportProgress* progress);

    // "<run name> - Lap <n>", "... - In Lap" or "... - Out Lap".
    static QString getTitle(Run& run, Lap& lap);
    // The colour as KML writes it: "ff" and blue, green, red as two lowercase hex digits each.
    static QString kmlColor(QColor const& color);

    // "lon,lat,alt" (or "lon lat alt" when animated) every `step` ns of the lap, ten decimals;
    // empty without latitude and longitude. The altitude is 0 without an altitude channel.
    static QStringList getKMLCoordinates(Run& run, JyxReference<Lap> const& lap, qint64 step, bool animated);
    // The channel's values every `step` seconds of the lap (at least one for a lap with a time).
    static QList<double> getKMLExtraData(
        Run& run, JyxReference<Lap> const& lap, JyxReference<Channel> const& channel, double step);
    // The UTC time stamps ("2024-05-01T13:04:09Z") of the midpoints of the steps of the lap.
    static QStringList getKMLTimes(Lap& lap, qint64 step);
};

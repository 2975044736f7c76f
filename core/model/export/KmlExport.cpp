/*
 * Writes laps as KML placemarks: for each lap a style, a schema of its channels, a path line and a
 * timed track carrying the channel values. A run or a single lap ends up in exportLap, which
 * fetches coordinates, times and values from the helpers and streams them in document order. The
 * helpers cut the lap into steps from its start, the last one shortened to the lap's end, and the
 * entries of a track belong together by position, so their steps must agree. Only placemark
 * content is written; the enclosing document is left to the caller.
 */
#include "model/export/KmlExport.h"

#include "model/channels/Channel.h"
#include "model/channels/ColorManager.h"
#include "model/values/Data.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/export/ExportProgress.h"
#include "model/foundation/TimeConstants.h"

#include <QObject>
#include <QTextStream>

#include <algorithm>

namespace {

// The first channel of the type in the set's order, or null.
JyxReference<Channel> firstOfType(ChannelSet const& channels, Channel::Type type)
{
    ChannelSet const ofType = channels.getChannelsWithType(type);
    return ofType.isEmpty() ? JyxReference<Channel>::null : *ofType.cbegin();
}

// Pads to two digits, so 10 becomes "0a"; components are expected to be within 0 to 255.
QString twoHexDigits(int component)
{
    return QStringLiteral("%1").arg(component, 2, 16, QLatin1Char('0'));
}

} // namespace

QString KmlExport::kmlColor(QColor const& color)
{
    // KML orders a colour as alpha, blue, green, red: pure red becomes "ff0000ff". The colour's
    // own alpha is ignored and the line is always opaque.
    return QStringLiteral("ff") + twoHexDigits(color.blue()) + twoHexDigits(color.green()) + twoHexDigits(color.red());
}

QString KmlExport::getTitle(Run& run, Lap& lap)
{
    QString label;
    switch (lap.getLapType()) {
    case Lap::IN_LAP:
        label = QObject::tr("In Lap");
        break;
    case Lap::OUT_LAP:
        label = QObject::tr("Out Lap");
        break;
    default:
        label = QObject::tr("Lap") + QLatin1Char(' ') + QString::number(lap.getLapNumberInRun());
        break;
    }
    // Both arguments are filled in by one call, so a "%2" inside the run's name stays as it is.
    return QStringLiteral("%1 - %2").arg(run.getName(), label);
}

QStringList KmlExport::getKMLCoordinates(Run& run, JyxReference<Lap> const& lap, qint64 step, bool animated)
{
    QStringList coordinates;
    // A step of zero or less would keep the loop below from ever ending.
    if (!lap || step <= 0)
        return coordinates;
    ChannelSet const channels = run.getChannelsWithDataView(Jyx::MODE_NONE);
    if (!channels.containsChannelsWithType(Channel::TYPE_LATITUDE)
        || !channels.containsChannelsWithType(Channel::TYPE_LONGITUDE))
        return coordinates;
    JyxReference<Channel> const altitudeChannel = firstOfType(channels, Channel::TYPE_ALTITUDE);
    JyxReference<DataView> const latitude
        = lap->getDataView(firstOfType(channels, Channel::TYPE_LATITUDE), false, true, true);
    JyxReference<DataView> const longitude
        = lap->getDataView(firstOfType(channels, Channel::TYPE_LONGITUDE), false, true, true);
    JyxReference<DataView> const altitude
        = altitudeChannel ? lap->getDataView(altitudeChannel, false, true, true) : JyxReference<DataView>::null;
    // Altitude is optional: without such a channel it is written as 0. A channel that exists but
    // yields no view gives an empty list instead.
    if (!latitude || !longitude || (altitudeChannel && !altitude))
        return coordinates;

    // A gx:coord separates its numbers with spaces, a coordinates element with commas. Longitude
    // comes first in both.
    QString const pattern = animated ? QStringLiteral("%1 %2 %3") : QStringLiteral("%1,%2,%3");
    qint64 const lapTime = lap->getLapTime();
    // Lap times are in nanoseconds, the views take seconds. A lap of 2.5 s with a step of 1 s
    // gives the intervals 0 to 1, 1 to 2 and 2 to 2.5.
    for (qint64 t = 0; t < lapTime; t += step) {
        double const a = double(t) / 1e9;
        double const b = double(std::min(t + step, lapTime)) / 1e9;
        double const alt = altitude ? altitude->getValue(a, b) : 0.0;
        coordinates.append(pattern.arg(longitude->getValue(a, b), 0, 'f', 10)
                               .arg(latitude->getValue(a, b), 0, 'f', 10)
                               .arg(alt, 0, 'f', 10));
    }
    return coordinates;
}

// Unlike the steps of the other helpers, this one is in seconds. The result is empty when the lap,
// the channel or its view is missing, or the lap has no length.
QList<double> KmlExport::getKMLExtraData(
    Run&, JyxReference<Lap> const& lap, JyxReference<Channel> const& channel, double step)
{
    QList<double> values;
    if (!lap || !channel || !(step > 0))
        return values;
    JyxReference<DataView> const view = lap->getDataView(channel, false, true, true);
    if (!view)
        return values;
    double const length = double(lap->getLapTime()) / 1e9;
    if (!(length > 0))
        return values;
    // The length is above zero here, so the first pass is always valid. A length of 2.5 with a
    // step of 1.0 gives three values, the last over 2 to 2.5.
    double x = 0.0;
    do {
        values.append(view->getValue(x, std::min(x + step, length)));
        x += step;
    } while (length > x);
    return values;
}

QStringList KmlExport::getKMLTimes(Lap& lap, qint64 step)
{
    QStringList times;
    if (step <= 0)
        return times;
    qint64 const lapTime = lap.getLapTime();
    QDateTime const start = lap.getStartTime();
    for (qint64 t = 0; t < lapTime; t += step) {
        // Each entry is stamped with the middle of its interval: 0.5, 1.5 and 2.25 s for a lap of
        // 2.5 s in steps of 1 s. The conversion to UTC is what makes the literal Z true.
        qint64 const middle = (t + std::min(t + step, lapTime)) / 2;
        times.append(
            start.addMSecs(middle / TD_ONE_MSECOND).toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    }
    return times;
}

void KmlExport::exportLap(QTextStream& stream, Run& run, ChannelList const& channels, JyxReference<Lap> const& lap,
    ColorManager* colors, ExportProgress* progress)
{
    if (!lap)
        return;
    if (progress)
        progress->beginLap(lap->getLapTime());
    // A lap's own colour wins, then one from the manager; without a manager the lap is red.
    QColor color = lap->getColor();
    if (!color.isValid())
        color = colors ? colors->checkoutColor() : QColor(255, 0, 0);
    QString const title = getTitle(run, *lap).toHtmlEscaped();
    // Spaces are taken out before escaping: "Run A - Lap 3" becomes "RunA-Lap3style". The same
    // string serves as the style's id and in the path's styleUrl, so both must change together.
    QString const styleId
        = getTitle(run, *lap).remove(QLatin1Char(' ')).append(QStringLiteral("style")).toHtmlEscaped();
    // Chosen once, so that the schema and the track's data below name the same channels in the
    // same order. Null channels and those without data in this run are left out.
    QList<JyxReference<Channel>> schemaChannels;
    for (JyxReference<Channel> const& channel : channels) {
        if (!channel)
            continue;
        JyxReference<Data> const data = run.getData(channel, false);
        if (data && !data->isEmpty())
            schemaChannels.append(channel);
    }

    stream << "<Style id=\"" << styleId << "\"><LineStyle><color>" << kmlColor(color) << "</color></LineStyle></Style>"
           << Qt::endl;

    stream << "<Schema id=\"schema\">";
    for (JyxReference<Channel> const& channel : schemaChannels) {
        QString const name = channel->getDisplayName().toHtmlEscaped();
        stream << "<gx:SimpleArrayField name=\"" << name << "\" type=\"double\"><displayName>" << name
               << "</displayName></gx:SimpleArrayField>" << Qt::endl;
    }
    stream << "</Schema>" << Qt::endl;

    stream << "<Placemark><name>" << title << " Path</name><styleUrl>#" << styleId
           << "</styleUrl><description>Path for " << title
           << "</description><LineString><tessellate>1</tessellate><coordinates>";
    for (QString const& coordinate : getKMLCoordinates(run, lap, PATH_STEP, false))
        stream << coordinate << Qt::endl;
    stream << "</coordinates></LineString></Placemark>" << Qt::endl;

    // The zero width keeps the track's own line from being drawn over the path; this placemark is
    // there for its times and values.
    stream << "<Placemark><Style><LineStyle><width>0</width></LineStyle></Style><name>" << title
           << " Data</name><description>Channel values for " << title << "</description>" << Qt::endl
           << Qt::endl
           << "<gx:Track>";
    // Times and coordinates use the same step, which pairs the n-th when with the n-th gx:coord.
    for (QString const& time : getKMLTimes(*lap, TRACK_STEP))
        stream << "<when>" << time << "</when>" << Qt::endl;
    for (QString const& coordinate : getKMLCoordinates(run, lap, TRACK_STEP, true))
        stream << "<gx:coord>" << coordinate << "</gx:coord>\n" << Qt::endl;
    stream << "<ExtendedData><SchemaData schemaUrl=\"#schema\">";
    for (JyxReference<Channel> const& channel : schemaChannels) {
        stream << "<gx:SimpleArrayData name=\"" << channel->getDisplayName().toHtmlEscaped() << "\">";
        // The 1.0 is in seconds and TRACK_STEP in nanoseconds: a change to one needs the matching
        // change to the other, or values drift from their times.
        for (double value : getKMLExtraData(run, lap, channel, 1.0))
            stream << "<gx:value>" << QString::number(value, 'f', 5) << "</gx:value>\n";
        stream << "</gx:SimpleArrayData>" << Qt::endl;
    }
    stream << "</SchemaData></ExtendedData></gx:Track></Placemark>";
}

void KmlExport::exportRun(QTextStream& stream, Run& run, ChannelList const& channels, ExportProgress* progress)
{
    ColorManager colors;
    LapList const laps = run.getLaps();
    // The laps' own colours are registered with the manager before the first lap without one asks
    // for a colour in the second loop.
    for (JyxReference<Lap> const& lap : laps) {
        if (lap && lap->getColor().isValid())
            colors.checkoutColor(lap->getColor());
    }
    for (JyxReference<Lap> const& lap : laps)
        exportLap(stream, run, channels, lap, &colors, progress);
}

void KmlExport::exportPlacemarks(
    QTextStream& stream, JyxExportableObject& exportable, ChannelList const& channels, ExportProgress* progress)
{
    ExportProgress::visit(
        exportable, [&](Run& run) { exportRun(stream, run, channels, progress); },
        [&](Lap& lap) {
            // A lap without a run writes nothing. No manager is passed for a single lap, so red is
            // its fallback colour.
            if (JyxReference<Run> const run = lap.getRun())
                exportLap(stream, *run, channels, JyxReference<Lap>(&lap), nullptr, progress);
        });
}

void Run::exportKMLPlacemarksToStream(QTextStream& stream, ChannelList const& channels)
{
    KmlExport::exportRun(stream, *this, channels);
}

void Lap::exportKMLPlacemarksToStream(QTextStream& stream, ChannelList const& channels)
{
    JyxReference<Run> const run = getRun();
    if (run)
        KmlExport::exportLap(stream, *run, channels, JyxReference<Lap>(this), nullptr);
}

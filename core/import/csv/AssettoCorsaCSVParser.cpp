/*
 * Reads Assetto Corsa CSV exports and gives each run a computed GPS track. The metadata block
 * comes first, then the column names and units, which decide how each value is converted. Once
 * runs are in the store, post-processing walks along each run's heading and distance samples from
 * a start point, returning to that point at every lap mark, and stores the positions as latitude
 * and longitude. That walk relies on the earlier conversion having turned headings into degrees.
 */
#include "import/csv/AssettoCorsaCSVParser.h"

#include "import/channels/AssettoCorsaChannels.h"
#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"
#include "model/values/Data.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cmath>

namespace {

// In metres, so distances passed to convertHeadingDistanceToGps have to be in metres too.
constexpr double EARTH_RADIUS = 6371000.0;
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double PI = 3.141592653589793;
// Where the walk starts when no track layout matches.
constexpr double DEFAULT_LATITUDE = 36.586472;
constexpr double DEFAULT_LONGITUDE = -121.756639;

// Only the beginning is compared, with case respected, so any text may follow it.
bool isAssettoCorsaFormat(QString const& format)
{
    return format.startsWith(QLatin1String("Assetto Corsa CSV File"));
}

} // namespace

ParserType AssettoCorsaCSVParser::getType() const
{
    return PARSER_TYPE_ASSETTO_CORSA;
}

// An id of -1 marks a channel without an Assetto Corsa id; any other value, 0 included, gets an
// entry. When two channels share an id, the later one replaces the earlier.
QMap<int, JyxReference<Channel>> AssettoCorsaCSVParser::getChannelMap(ChannelSet const& channels) const
{
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getAssettoCorsaChannelId();
        if (id != -1)
            map.insert(id, channel);
    }
    return map;
}

QString AssettoCorsaCSVParser::getFileTypeName() const
{
    return tr("Assetto Corsa CSV file");
}

// The folder is only looked up, not created. When it does not exist, the result is a QDir on the
// program's working directory.
QDir AssettoCorsaCSVParser::getDefaultDir()
{
    QString const path = QStandardPaths::locate(
        QStandardPaths::DocumentsLocation, QStringLiteral("Quorvane Data"), QStandardPaths::LocateDirectory);
    return path.isEmpty() ? QDir(QString()) : QDir(path);
}

bool AssettoCorsaCSVParser::shouldResetChannels() const
{
    return false;
}

bool AssettoCorsaCSVParser::shouldUseCalculatedLapTimeForNewLap() const
{
    return true;
}

// Reads key and value lines up to the first blank line, leaving the stream at the column names.
// Keys are matched exactly, including case, and a repeated key overwrites the earlier value.
void AssettoCorsaCSVParser::readMetadata(QString const&, LineReader& stream, Metadata& metadata) const
{
    // No key below sets a rate, so it stays NaN, which readColumnHeaders takes to mean that a time
    // column is required.
    metadata.sampleRate = std::numeric_limits<double>::quiet_NaN();
    for (;;) {
        QString line;
        if (!stream.readLine(line)) {
            // A file that ends inside the block is rejected here only if its format was not
            // recognised; otherwise the missing header row is reported by readColumnHeaders.
            if (!isAssettoCorsaFormat(metadata.format))
                throw WrongFileFormatException();
            return;
        }
        line = line.trimmed();
        if (isBlankLine(line))
            return;
        QStringList const cells = parseQuotedCSV(line);
        if (cells.size() < 2)
            continue;
        QString const& key = cells.at(0);
        QString const& value = cells.at(1);
        if (key == QLatin1String("Format"))
            metadata.format = value;
        else if (key == QLatin1String("track"))
            metadata.track = value;
        else if (key == QLatin1String("carModel"))
            metadata.vehicle = value;
        else if (key == QLatin1String("playerName"))
            metadata.driver = value;
        else if (key == QLatin1String("Date"))
            metadata.date = parseDate(value);
        else if (key == QLatin1String("Time"))
            metadata.time = parseTime(value);
    }
}

void AssettoCorsaCSVParser::checkFormat(Metadata const& metadata) const
{
    if (!isAssettoCorsaFormat(metadata.format))
        throw WrongFileFormatException();
}

// Consumes the names row, the units row and everything up to the next blank line, so that the
// stream is left at the first data row. Both channels and unmappedColumns are keyed by column
// index, which is how the units are matched to their columns.
void AssettoCorsaCSVParser::readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
    QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
    JyxReference<Store> const& store, double sampleRate) const
{
    timeColumn = -1;
    int distanceColumn = -1;
    QString names;
    if (!stream.readLine(names))
        throwTruncated();
    QStringList const cells = parseQuotedCSV(names);
    for (int i = 0; i < cells.size(); ++i) {
        QString const name = cells.at(i).trimmed();
        int const id = AssettoCorsaChannels::getIdFromName(name);
        // Ignored columns are dropped entirely, while unknown ones are recorded as unmapped under
        // their name.
        if (id == AssettoCorsaChannels::AC_IGNORED)
            continue;
        if (id == AssettoCorsaChannels::AC_UNKNOWN) {
            unmapped.channels.insert(name, ParserSrcChannelInfo(name, QString(), {}));
            unmappedColumns.insert(i, name);
            continue;
        }
        // Time serves only as the key and gets no channel.
        if (id == AssettoCorsaChannels::AC_TIME) {
            timeColumn = i;
            continue;
        }
        // There is no continue here: distance can be the key column, but it must also be stored as
        // a channel because the position walk reads it later.
        if (id == AssettoCorsaChannels::AC_DISTANCE)
            distanceColumn = i;
        ParserChannel column;
        column.channel = store->getChannelByAssettoCorsaId(id, name);
        channels.insert(i, column);
    }
    if (timeColumn < 0 && std::isnan(sampleRate))
        throw DataException(tr("This file needs either a time column or a data rate."));
    // Time is preferred as the key; distance is used only when there is no time column and a data
    // rate is known.
    keyColumn = timeColumn >= 0 ? timeColumn : distanceColumn;
    if (keyColumn < 0)
        throw DataException(tr("This file needs a key column (either time or distance)."));

    QString unitsLine;
    if (!stream.readLine(unitsLine))
        throwTruncated();
    QStringList const units = parseQuotedCSV(unitsLine);
    for (int i = 0; i < units.size(); ++i) {
        QString text = units.at(i).trimmed();
        text.replace(QLatin1String("deg"), DEGREE);
        // A column with an empty unit cell keeps a null unit, so convertValue leaves its numbers
        // alone unless the channel type has a rule of its own.
        if (text.isEmpty())
            continue;
        auto const it = channels.find(i);
        if (it == channels.end() || !it->channel || it->unit)
            continue;
        Unit const* unit = Unit::getUnitByName(text);
        Unit const* own = it->channel->getUnit();
        // A unit that is unknown or measures something else than the channel does is replaced by
        // the default of the channel's type; a speed unit over a temperature column, for example,
        // is not used.
        if (!unit || unit->specific == Unit::UNKNOWN || !own || unit->unitType != own->unitType)
            unit = Channel::getUnitByType(it->channel->getType());
        it->unit = unit;
    }
    // Any further header rows are skipped. The blank line is required, and reaching the end of the
    // file before it counts as truncation.
    for (;;) {
        QString line;
        if (!stream.readLine(line))
            throwTruncated();
        if (line.trimmed().isEmpty())
            return;
    }
}

// The channel type is checked before the unit, so the four types listed are converted by fixed
// rules whatever their unit cell says. The channel must be set, as its type is read first.
double AssettoCorsaCSVParser::convertValue(ParserChannel const& parserChannel, double value) const
{
    switch (parserChannel.channel->getType()) {
    // Shifts the range to 0 to 360 degrees: -pi becomes 0, 0 becomes 180 and pi becomes 360.
    case Channel::TYPE_HEADING:
        // The simulator's heading runs from -pi to pi.
        return (value + PI) * RAD_TO_DEG;
    case Channel::TYPE_STEERING_ANGLE:
        return value * RAD_TO_DEG;
    // Reverse thus becomes -1, neutral 0 and first gear 1.
    case Channel::TYPE_GEAR:
        // The simulator counts reverse as 0 and neutral as 1.
        return value - 1;
    case Channel::TYPE_LATERAL_ACCELERATION:
        return -value;
    default:
        break;
    }
    if (!parserChannel.unit)
        return value;
    // Percentages are stored as fractions: 75 becomes 0.75.
    if (parserChannel.unit == Unit::getSpecificUnit(Unit::PERCENT))
        return value / 100.0;
    return parserChannel.unit->convertTo(parserChannel.channelUnit, value);
}

// Converts in place, value by value, through the same rules as the single conversion. The
// qualified call bypasses virtual dispatch, so an override of convertValue in a subclass would not
// take effect here.
void AssettoCorsaCSVParser::convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = AssettoCorsaCSVParser::convertValue(parserChannel, values[i]);
}

// Runs over every run in the store. An exception from one run ends the loop, leaving the runs
// after it without computed positions.
void AssettoCorsaCSVParser::doPostProcessing(
    JyxReference<Store> const& store, QList<JyxReference<TrackLayout>> const& layouts) const
{
    for (JyxReference<Run> const& run : store->getRuns())
        calculateGpsCoordinatesFromRunName(run, layouts);
}

// Returns null when the run has no channel of the type, so callers have to check the result.
JyxReference<Data> AssettoCorsaCSVParser::getDataFromChannelType(
    JyxReference<Run> const& run, ChannelSet const& channels, Channel::Type type)
{
    JyxReference<Channel> const channel = channels.getFirstChannelWithType(type);
    if (!channel)
        return JyxReference<Data>();
    return run->getData(channel, false);
}

// Finds the end point of a great-circle step on a sphere. Latitude and longitude are in degrees,
// but heading is in radians, clockwise from north. From 0, 0 with heading 0, a distance of 111195
// gives a delta of about 0.01745 and so a latitude of about 1 degree. A negative distance steps
// backwards along the heading.
Location2D AssettoCorsaCSVParser::convertHeadingDistanceToGps(
    double latitude, double longitude, double heading, double distance)
{
    double const phi1 = latitude * DEG_TO_RAD;
    double const lambda1 = longitude * DEG_TO_RAD;
    double const delta = distance / EARTH_RADIUS;
    double const phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(heading));
    double const lambda2 = lambda1
        + std::atan2(std::sin(heading) * std::sin(delta) * std::cos(phi1),
            std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    return Location2D(phi2 * RAD_TO_DEG, lambda2 * RAD_TO_DEG);
}

// Rebuilds the track by dead reckoning: each position is the neighbouring one moved by the
// difference in distance along the sample's heading. The sample just before each lap mark is
// pinned to the start point, so errors do not build up from lap to lap.
void AssettoCorsaCSVParser::calculateGpsCoordinatesFromRunName(
    JyxReference<Run> run, QList<JyxReference<TrackLayout>> const& layouts)
{
    ChannelSet const channels = run->getChannelsWithData();
    if (!channels.containsChannelsWithType(Channel::TYPE_HEADING)
        || !channels.containsChannelsWithType(Channel::TYPE_GPS_DISTANCE)
        || !channels.containsChannelsWithType(Channel::TYPE_LAP_NUMBER))
        throw DataException(QStringLiteral("Heading, GPS_Distance, or lapNumber channels don't have data"));
    JyxReference<Data> const headingData = getDataFromChannelType(run, channels, Channel::TYPE_HEADING);
    JyxReference<Data> const distanceData = getDataFromChannelType(run, channels, Channel::TYPE_GPS_DISTANCE);
    JyxReference<Data> const lapData = getDataFromChannelType(run, channels, Channel::TYPE_LAP_NUMBER);
    if (!headingData || !distanceData || !lapData)
        throw DataException(QStringLiteral("Heading or GPS_Distance channels are null"));
    QVector<Measurement> const H = headingData->getRawValues();
    QVector<Measurement> const D = distanceData->getRawValues();
    QVector<Measurement> const L = lapData->getRawValues();
    // The three series are read in parallel by index, so equal sizes are essential; the timestamps
    // of the results are taken from the heading samples.
    if (H.size() != D.size() || H.size() != L.size())
        throw DataException(
            QStringLiteral("Distance, heading and lapNumber channels have a different number of data entries"));
    int const n = H.size();

    // Lap marks: the index one less than each sample at which the lap count rises.
    QSet<int> marks;
    int firstMark = -1;
    if (n >= 3) {
        // The count starts from the third sample, so changes of lap number before it make no mark.
        // With lap numbers 1, 1, 1, 1, 2 the rise is at index 4 and the mark is 3. Marks are at
        // least 1, which lets the forward walk read index i - 1.
        int count = int(L.at(2).value);
        for (int k = 2; k < n; ++k) {
            if (L.at(k).value > count) {
                marks.insert(k - 1);
                if (firstMark < 0)
                    firstMark = k - 1;
                ++count;
            }
        }
    }

    // P collects latitudes and Q longitudes. The backward and forward walks together write each
    // index once.
    QVector<Measurement> P(n);
    QVector<Measurement> Q(n);

    JyxReference<TrackLayout> layout;
    // A single layout is taken without comparing names. Otherwise the first one whose third-party
    // id equals the run's layout name, ignoring case, is used; if none does, the default start
    // applies with no rotation.
    if (layouts.size() == 1) {
        layout = layouts.first();
    } else {
        QString const name = run->getTrackLayoutName().toLower();
        for (JyxReference<TrackLayout> const& candidate : layouts) {
            if (candidate->getThirdPartyId().toLower() == name) {
                layout = candidate;
                break;
            }
        }
    }
    double rotation = 0.0;
    Location2D start(DEFAULT_LATITUDE, DEFAULT_LONGITUDE);
    if (layout) {
        rotation = layout->getStartingPointAngle() * DEG_TO_RAD;
        start = layout->getStartFinish();
    }
    // The layout's angle is added to every heading, turning the whole path around the start: a
    // heading of 90 with an angle of 30 is walked at 120 degrees.
    auto stepFrom = [&](Location2D const& from, int j, double distance) {
        return convertHeadingDistanceToGps(
            from.latitude, from.longitude, H.at(j).value * DEG_TO_RAD + rotation, distance);
    };

    // Backwards from the first mark to the first sample.
    if (firstMark >= 0) {
        Location2D position = start;
        // The first pass places the sample before the mark at the start. Later passes use negative
        // differences: distances of 100 at j and 105 at k move the position 5 metres back against
        // the heading at j.
        for (int k = firstMark; k >= 1; --k) {
            int const j = k - 1;
            if (marks.contains(k))
                position = start;
            else
                position = stepFrom(position, j, D.at(j).value - D.at(k).value);
            P[j] = Measurement(H.at(j).time, position.latitude);
            Q[j] = Measurement(H.at(j).time, position.longitude);
        }
    }
    // Forwards from the first mark (or the first sample) to the end.
    int i = firstMark;
    // Without a mark the first sample itself is the start, and the walk goes on from index 1.
    if (firstMark < 0) {
        i = 1;
        if (n > 0) {
            P[0] = Measurement(H.at(0).time, start.latitude);
            Q[0] = Measurement(H.at(0).time, start.longitude);
        }
    }
    Location2D position = start;
    for (; i < n; ++i) {
        // Looks one index ahead because the sample before a mark is the one on the start point.
        // With marks 3 and 8, sample 7 is reset to the start and sample 8 moves on from there by
        // its own distance step.
        if (marks.contains(i + 1))
            position = start;
        else
            position = stepFrom(position, i, D.at(i).value - D.at(i - 1).value);
        P[i] = Measurement(H.at(i).time, position.latitude);
        Q[i] = Measurement(H.at(i).time, position.longitude);
    }

    addLatitudeAndLongitudeChannels(run, P, Q);
}

// Writes only to channels already in the run's set of channels with data; a type not found there
// is skipped without an error, and no channel is created.
void AssettoCorsaCSVParser::addLatitudeAndLongitudeChannels(
    JyxReference<Run> const& run, QVector<Measurement> const& latitudes, QVector<Measurement> const& longitudes)
{
    ChannelSet const channels = run->getChannelsWithData();
    auto store = [&](Channel::Type type, QVector<Measurement> const& values) {
        JyxReference<Channel> const channel = channels.getFirstChannelWithType(type);
        if (!channel)
            return;
        JyxReference<Data> const data = run->newData(channel, true);
        // The measurements are added as one block between the begin and finish calls, so keep the
        // three in this order.
        data->beginAddingMeasurements();
        data->addMeasurements(values);
        data->finishAddingMeasurements();
    };
    store(Channel::TYPE_LATITUDE, latitudes);
    store(Channel::TYPE_LONGITUDE, longitudes);
}

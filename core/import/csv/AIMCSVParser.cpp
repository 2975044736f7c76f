#include "import/csv/AIMCSVParser.h"

#include "import/channels/AIMChannels.h"
#include "import/framework/ImportDriver.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The export names its format with this text; the current analysis software writes "AiM".
bool isAimFormat(QString const& format)
{
    return format.startsWith(QLatin1String("AIM CSV File"), Qt::CaseInsensitive);
}

// The value of a metadata line: the second cell as it stands, or, when the value is spread
// over several cells, every non-empty cell after the key joined with ", ".
QString valueOf(QStringList const& cells)
{
    if (cells.size() == 2)
        return cells.at(1);
    QStringList parts;
    for (int i = 1; i < cells.size(); ++i) {
        if (!cells.at(i).trimmed().isEmpty())
            parts.append(cells.at(i));
    }
    return parts.join(QLatin1String(", "));
}

// Whether the line's key cell holds a number, as in a data row.
bool isDataRow(QString const& line, int keyColumn)
{
    QStringList const cells = GenericCSVParser::parseQuotedCSV(line);
    if (keyColumn >= cells.size())
        return false;
    bool ok = false;
    cells.at(keyColumn).trimmed().toDouble(&ok);
    return ok;
}

double finiteNumber(QString const& text)
{
    double const value = GenericCSVParser::parseDouble(text);
    if (!std::isfinite(value))
        GenericCSVParser::throwFormattingProblem();
    return value;
}

} // namespace

ParserType AIMCSVParser::getType() const
{
    return PARSER_TYPE_AIM_CSV;
}

QMap<int, JyxReference<Channel>> AIMCSVParser::getChannelMap(ChannelSet const& channels) const
{
    // 0 is the AiM family's "no id": such channels have no place in the map.
    int const none = Channel::getLoggerIdInfo(Channel::LOGGER_AIM).noneValue;
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getAIMChannelId();
        if (id != -1 && id != none)
            map.insert(id, channel);
    }
    return map;
}

QString AIMCSVParser::getFileTypeName() const
{
    return QCoreApplication::translate("QObject", "AIM CSV file");
}

void AIMCSVParser::finishRun(
    QString const& fileName, Metadata const& metadata, Run& run, QMap<QString, QStringList>& warnings) const
{
    endLapsWithData(run);
    if (metadata.lapEnds.isEmpty())
        return;
    // The run time of the last marker, where the laps end: the latest one (the markers kept rise
    // to it), within a session's time as the parse checked.
    double const latest = *std::max_element(metadata.lapEnds.cbegin(), metadata.lapEnds.cend());
    qint64 const lastMarker = std::llround(latest * double(TD_ONE_SECOND));
    // The export's last row lies up to a step before its last marker: only more is warned of.
    DataEnd const dataEnd = dataEndOf(run);
    if (dataEnd.time <= 0 || lastMarker <= 0 || lapsEndWithData(lastMarker, dataEnd))
        return;
    qint64 const shortBy = lastMarker - dataEnd.time; // above the step, which is not negative
    warnings[fileName].append(QCoreApplication::translate("QObject", "This file ends %1 s before its beacon markers.")
                                  .arg(QString::number(double(shortBy) / double(TD_ONE_SECOND), 'f', 3)));
}

void AIMCSVParser::doPostProcessing(JyxReference<Store> const&, QList<JyxReference<TrackLayout>> const&) const
{
}

void AIMCSVParser::readMetadata(QString const&, LineReader& stream, Metadata& metadata) const
{
    metadata.sampleRate = std::numeric_limits<double>::quiet_NaN();
    for (;;) {
        QString line;
        if (!stream.readLine(line)) {
            if (isAimFormat(metadata.format))
                throwTruncated();
            throw WrongFileFormatException();
        }
        line = line.trimmed();
        if (isBlankLine(line))
            return;
        QStringList const cells = parseQuotedCSVTrimmed(line);
        if (cells.size() < 2)
            continue;
        QString const& key = cells.at(0);
        if (key == QLatin1String("Format")) {
            metadata.format = valueOf(cells);
        } else if (key == QLatin1String("Venue") || key == QLatin1String("Session")) {
            metadata.track = valueOf(cells);
        } else if (key == QLatin1String("Vehicle")) {
            metadata.vehicle = valueOf(cells);
        } else if (key == QLatin1String("User") || key == QLatin1String("Racer")) {
            metadata.driver = valueOf(cells);
        } else if (key == QLatin1String("Date")) {
            metadata.date = parseDate(valueOf(cells));
        } else if (key == QLatin1String("Time")) {
            metadata.time = parseTime(valueOf(cells));
        } else if (key == QLatin1String("Beacon Markers")) {
            // Run times at which the beacon was passed: each lap lasts from one to the next. A later
            // line goes on with further laps, counting its markers from 0 again: they lie that far
            // past the last marker listed before it.
            double const start = metadata.lapEnds.isEmpty() ? 0.0 : metadata.lapEnds.constLast();
            double previous = 0.0;
            for (QString const& piece : valueOf(cells).split(QLatin1String(", "))) {
                double const marker = finiteNumber(piece);
                metadata.lapTimes.append(marker - previous);
                metadata.lapEnds.append(start + marker);
                previous = marker;
            }
        } else if (key == QLatin1String("Comment")) {
            metadata.comment = valueOf(cells);
        } else if (key == QLatin1String("Sample Rate")) {
            metadata.sampleRate = finiteNumber(valueOf(cells));
        }
    }
}

void AIMCSVParser::checkFormat(Metadata const& metadata) const
{
    if (!isAimFormat(metadata.format))
        throw WrongFileFormatException();
}

void AIMCSVParser::readColumnHeaders(LineReader& stream, QMap<int, ParserChannel>& channels,
    QMap<int, QString>& unmappedColumns, ParserUnmappedData& unmapped, int& keyColumn, int& timeColumn,
    JyxReference<Store> const& store, double sampleRate) const
{
    timeColumn = -1;
    int distanceColumn = -1;
    QString names;
    if (!stream.readLine(names))
        throwTruncated();
    QStringList const cells = parseQuotedCSVTrimmed(names);
    // Each column's name and AiM id. The export names a channel it writes a second time
    // "<name> dup <N>": such a column is read as <name> when no other column of the file takes
    // that id, and is offered for manual mapping otherwise.
    struct Column
    {
        QString name;
        int id = AIMChannels::AIM_UNKNOWN;
        // For a "<name> dup <N>" column: <name> and its id.
        QString duplicateOf;
        int duplicateId = AIMChannels::AIM_UNKNOWN;
    };
    static QRegularExpression const DUPLICATE(QStringLiteral("^(.+) dup \\d+$"));
    QVector<Column> columns;
    QHash<int, int> columnsOfId;
    for (QString const& cell : cells) {
        Column column;
        column.name = cell.trimmed();
        column.id = AIMChannels::getIdFromName(column.name);
        if (column.id == AIMChannels::AIM_UNKNOWN) {
            QRegularExpressionMatch const match = DUPLICATE.match(column.name);
            if (match.hasMatch()) {
                column.duplicateOf = match.captured(1);
                column.duplicateId = AIMChannels::getIdFromName(column.duplicateOf);
            }
        }
        int const taken = column.id != AIMChannels::AIM_UNKNOWN ? column.id : column.duplicateId;
        if (taken != AIMChannels::AIM_UNKNOWN)
            ++columnsOfId[taken];
        columns.append(column);
    }

    for (int i = 0; i < columns.size(); ++i) {
        Column const& column = columns.at(i);
        int id = column.id;
        QString name = column.name;
        if (column.duplicateId != AIMChannels::AIM_UNKNOWN && columnsOfId.value(column.duplicateId) == 1) {
            id = column.duplicateId;
            name = column.duplicateOf;
        }
        if (id == AIMChannels::AIM_UNKNOWN) {
            unmapped.channels.insert(name, ParserSrcChannelInfo(name, QString(), {}));
            unmappedColumns.insert(i, name);
        } else if (id == AIMChannels::AIM_TIME) {
            timeColumn = i;
        } else if (id == AIMChannels::AIM_DISTANCE) {
            distanceColumn = i;
        } else {
            ParserChannel parserChannel;
            parserChannel.channel = store->getChannelByAIMId(id, name);
            channels.insert(i, parserChannel);
        }
    }
    if (timeColumn < 0 && std::isnan(sampleRate))
        throw DataException(QCoreApplication::translate("QObject", "This file needs either a time column or a data rate."));
    keyColumn = timeColumn >= 0 ? timeColumn : distanceColumn;
    if (keyColumn < 0)
        throw DataException(QCoreApplication::translate("QObject", "This file needs a key column (either time or distance)."));

    // The header rows up to the empty line: a row that is not used and the units (the older
    // export), or the units alone (the current one).
    QString unitsRow;
    QString line;
    if (!stream.readLine(line))
        throwTruncated();
    if (isBlankLine(line)) {
        // Either an empty unused row before the units, or no units at all before the data.
        qint64 const dataStart = stream.pos();
        QString next;
        bool const isUnits = stream.readLine(next) && !isBlankLine(next) && !isDataRow(next, keyColumn);
        if (!isUnits) {
            stream.seek(dataStart);
            return;
        }
        unitsRow = next;
        for (;;) {
            if (!stream.readLine(line))
                throwTruncated();
            if (isBlankLine(line))
                break;
        }
    } else {
        QStringList rows{line};
        for (;;) {
            if (!stream.readLine(line))
                throwTruncated();
            if (isBlankLine(line))
                break;
            rows.append(line);
        }
        unitsRow = rows.size() >= 2 ? rows.at(1) : rows.at(0);
    }
    QStringList const units = parseQuotedCSV(unitsRow);
    for (int i = 0; i < units.size(); ++i) {
        QString text = units.at(i).trimmed();
        text.replace(QLatin1String("deg"), DEGREE);
        if (text.isEmpty() || text == QLatin1String("#"))
            continue;
        auto const it = channels.find(i);
        if (it == channels.end() || !it->channel || it->unit)
            continue;
        Unit const* unit = Unit::getUnitByName(text);
        Unit const* own = it->channel->getUnit();
        if (!unit || unit->specific == Unit::UNKNOWN || !own || unit->unitType != own->unitType)
            unit = Channel::getUnitByType(it->channel->getType());
        it->unit = unit;
    }
}

double AIMCSVParser::convertValue(ParserChannel const& parserChannel, double value) const
{
    if (!parserChannel.unit)
        return value;
    static Unit const* const percent = Unit::getSpecificUnit(Unit::PERCENT);
    if (parserChannel.unit == percent)
        return value / 100.0;
    return parserChannel.unit->convertTo(parserChannel.channelUnit, value);
}

void AIMCSVParser::convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const
{
    if (!parserChannel.unit)
        return;
    if (parserChannel.unit == Unit::getSpecificUnit(Unit::PERCENT)) {
        for (std::size_t i = 0; i < count; ++i)
            values[i] = values[i] / 100.0;
        return;
    }
    parserChannel.unit->convertTo(parserChannel.channelUnit, values, count);
}

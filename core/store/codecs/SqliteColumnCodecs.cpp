/*
 * Converts model values to the QVariants kept in columns and records, and column values back. The
 * functions share no state and need no order of calls. Most numeric readers go through three
 * helpers that tell a missing or unconvertible value from a real 0, and several enumerations are
 * then checked against an upper bound before the cast. Interpolation methods, value formatters and
 * countries are left to lookups in the model code.
 */
#include "store/codecs/SqliteColumnCodecs.h"

#include "model/values/Countries.h"
#include "model/values/Interpolation.h"
#include "model/values/Units.h"

namespace {

// The null test comes first because a null QVariant of integer type converts to 0 and reports
// success, so a NULL column would look like a stored 0. A failed conversion overwrites the result
// with 0, so callers must go by the returned bool.
bool toInt(QVariant const& value, int& result)
{
    if (value.isNull())
        return false;
    bool ok = false;
    result = value.toInt(&ok);
    return ok;
}

// A negative int converts with success and wraps: -1 arrives as 4294967295, which the callers that
// check an upper bound then reject.
bool toUInt(QVariant const& value, uint& result)
{
    if (value.isNull())
        return false;
    bool ok = false;
    result = value.toUInt(&ok);
    return ok;
}

bool toInt64(QVariant const& value, qint64& result)
{
    if (value.isNull())
        return false;
    bool ok = false;
    result = value.toLongLong(&ok);
    return ok;
}

// Highest numbers accepted on reading, inclusive. The format functions do not check them, so an
// enumerator added above its bound would be written but read back as the fallback (a property
// would be dropped) until the bound is raised too.
uint const MAX_PARSER_TYPE = 32;
uint const MAX_VIDEO_QUALITY = 2;
uint const MAX_VISIBILITY = 2;
uint const MAX_LAP_TYPE = 2;
uint const MAX_PROPERTY_KEY = 35;
SessionVisibility const DEFAULT_VISIBILITY = SessionVisibility(1);

} // namespace

int SqliteColumnCodecs::parseInt(QVariant const& value)
{
    int result = 0;
    return toInt(value, result) ? result : -1;
}

QVariant SqliteColumnCodecs::formatDateTime(QDateTime const& dateTime)
{
    if (dateTime.isNull())
        return QVariant(QVariant::LongLong);
    return QVariant(qint64(dateTime.toMSecsSinceEpoch()));
}

QDateTime SqliteColumnCodecs::parseDateTime(QVariant const& value)
{
    qint64 milliseconds = 0;
    // Failure is told by the bool, not by the number, since 0 is a real instant: the start of 1970
    // in UTC.
    if (!toInt64(value, milliseconds))
        return QDateTime();
    // Only the instant is stored, so a date-time that was given in UTC comes back as the same
    // moment expressed in local time.
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

QVariant SqliteColumnCodecs::formatColor(QColor const& color)
{
    // Without this test rgba() would still give a number, and the invalid colour would read back
    // as a valid one.
    if (!color.isValid())
        return QVariant(QVariant::Int);
    // Unsigned because opaque colours exceed the int range: opaque red is 0xFFFF0000, or
    // 4294901760.
    return QVariant(uint(color.rgba()));
}

QColor SqliteColumnCodecs::parseColor(QVariant const& value)
{
    uint rgba = 0;
    if (!toUInt(value, rgba))
        return QColor();
    // fromRgba keeps the alpha byte; the QColor constructor that takes the same number ignores it.
    return QColor::fromRgba(rgba);
}

QVariant SqliteColumnCodecs::formatChannelType(Channel::Type type)
{
    return QVariant(int(type));
}

Channel::Type SqliteColumnCodecs::parseChannelType(QVariant const& value)
{
    int type = 0;
    if (toInt(value, type) && Channel::isValidType(type))
        return Channel::Type(type);
    return Channel::TYPE_OTHER;
}

QVariant SqliteColumnCodecs::formatLapType(Lap::Type type)
{
    return QVariant(int(type));
}

Lap::Type SqliteColumnCodecs::parseLapType(QVariant const& value)
{
    int type = 0;
    // The cast lets one comparison reject both ends: -1 becomes 4294967295 and fails just as 3
    // does.
    if (toInt(value, type) && uint(type) <= MAX_LAP_TYPE)
        return Lap::Type(type);
    return Lap::NORMAL_LAP;
}

QVariant SqliteColumnCodecs::formatTrackLayoutType(TrackLayout::Type type)
{
    return QVariant(uint(type));
}

TrackLayout::Type SqliteColumnCodecs::parseTrackLayoutType(QVariant const& value)
{
    return TrackLayout::Type(value.toInt());
}

QVariant SqliteColumnCodecs::formatInterpolationMethod(InterpolationMethod const* method)
{
    return InterpolationMethod::toStoredName(method);
}

InterpolationMethod const* SqliteColumnCodecs::parseInterpolationMethod(QVariant const& value)
{
    return InterpolationMethod::fromStoredName(value);
}

QVariant SqliteColumnCodecs::formatUnit(Unit const* unit)
{
    if (!unit)
        return QVariant();
    return QVariant(int(unit->specific));
}

Unit const* SqliteColumnCodecs::parseUnit(QVariant const& value)
{
    // Tested separately because toInt() turns a null into 0, which is a unit number of its own and
    // not the absence of a unit.
    if (value.isNull())
        return nullptr;
    return Unit::getSpecificUnit(Unit::Specific(value.toInt()));
}

QVariant SqliteColumnCodecs::formatValueFormatter(JyxReference<ValueFormatter> const& formatter)
{
    // This literal is empty but not null; a default QString() would be bound as NULL.
    if (formatter.isNull())
        return QVariant(QStringLiteral(""));
    return QVariant(formatter->serialize());
}

JyxReference<ValueFormatter> SqliteColumnCodecs::parseValueFormatter(QVariant const& value)
{
    // A NULL column becomes an empty text here, so it reads the same as a stored "no formatter".
    return ValueFormatter::deserialize(value.toString());
}

QVariant SqliteColumnCodecs::formatParserType(ParserType type)
{
    return QVariant(uint(type));
}

ParserType SqliteColumnCodecs::parseParserType(QVariant const& value)
{
    uint type = 0;
    if (toUInt(value, type) && type <= MAX_PARSER_TYPE)
        return ParserType(type);
    return PARSER_TYPE_NONE;
}

QVariant SqliteColumnCodecs::formatVideoQuality(Video::Quality quality)
{
    return QVariant(uint(quality));
}

Video::Quality SqliteColumnCodecs::parseVideoQuality(QVariant const& value)
{
    uint quality = 0;
    if (toUInt(value, quality) && quality <= MAX_VIDEO_QUALITY)
        return Video::Quality(quality);
    return Video::QUALITY_ORIGINAL;
}

QVariant SqliteColumnCodecs::formatVisibility(SessionVisibility visibility)
{
    return QVariant(uint(visibility));
}

SessionVisibility SqliteColumnCodecs::parseVisibility(QVariant const& value)
{
    uint visibility = 0;
    if (toUInt(value, visibility) && visibility <= MAX_VISIBILITY)
        return SessionVisibility(visibility);
    return DEFAULT_VISIBILITY;
}

QVariant SqliteColumnCodecs::formatCountry(QLocale::Country country)
{
    return QVariant(getCountryCode(country));
}

QLocale::Country SqliteColumnCodecs::parseCountry(QVariant const& value)
{
    return getCountryFromCode(value.toString());
}

QVariant SqliteColumnCodecs::formatProperties(QMap<WithProperties::PropertyKey, QVariant> const& properties)
{
    QVariantMap map;
    // QVariantMap takes only text keys and sorts them as text, so key 10 comes before key 7; the
    // numeric order returns when parseProperties fills its own map.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        map.insert(QString::number(uint(it.key())), it.value());
    return QVariant(map);
}

QMap<WithProperties::PropertyKey, QVariant> SqliteColumnCodecs::parseProperties(QVariant const& value)
{
    QMap<WithProperties::PropertyKey, QVariant> properties;
    // A value that does not convert to a map gives an empty one, and so no properties.
    QVariantMap const map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        bool ok = false;
        uint const key = it.key().toUInt(&ok, 10);
        // A failed conversion also returns 0, so without the ok test a key such as "abc" would
        // overwrite property 0.
        if (ok && key <= MAX_PROPERTY_KEY)
            properties.insert(WithProperties::PropertyKey(key), it.value());
    }
    return properties;
}

#pragma once
// How model values are written to SQL columns and to the rows' package records, and read back.
//
// Each format function turns a model value into the QVariant a statement binds (or a package
// record streams; there the QVariant's type is part of the file, so it is fixed per value kind),
// each parse function turns a column value back. None of them throws or logs: a NULL, a value of
// the wrong kind or one out of range reads as the fixed fallback named below. "Not a number"
// means that the QVariant is null or does not convert to the integer type asked for.
//
// SqliteStore inherits these, so callers write SqliteStore::formatDateTime and so on.

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/TrackLayout.h"
#include "model/values/ValueFormatter.h"
#include "model/entities/Video.h"
#include "model/entities/WithProperties.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QVariant>

class InterpolationMethod;
class Unit;

class SqliteColumnCodecs
{
public:
    // An id column: the int, or -1 when not a number.
    static int parseInt(QVariant const& value);

    // Milliseconds since 1970 UTC as int64; a null date-time is an int64-typed NULL.
    static QVariant formatDateTime(QDateTime const& dateTime);
    // The instant in local time; NULL or not a number: a null date-time.
    static QDateTime parseDateTime(QVariant const& value);

    // The 0xAARRGGBB value as uint; an invalid colour is an int-typed NULL.
    static QVariant formatColor(QColor const& color);
    // Not a number (as uint): an invalid colour.
    static QColor parseColor(QVariant const& value);

    // int; reads back only types Channel::isValidType accepts, anything else as TYPE_OTHER.
    static QVariant formatChannelType(Channel::Type type);
    static Channel::Type parseChannelType(QVariant const& value);

    // int; 0 to 2 read back, anything else as a normal lap.
    static QVariant formatLapType(Lap::Type type);
    static Lap::Type parseLapType(QVariant const& value);

    // uint; read back as int without a check (NULL or text gives 0).
    static QVariant formatTrackLayoutType(TrackLayout::Type type);
    static TrackLayout::Type parseTrackLayoutType(QVariant const& value);

    // Text: the method's name ("no", "averaging", "marks"). A channel without a method is stored
    // as InterpolationMethod::NO_METHOD_STORED_NAME and reads back as no method, so the choice
    // survives a reload. NULL, the empty text and every unknown name (names are compared
    // case-sensitively) read as the marks method.
    static QVariant formatInterpolationMethod(InterpolationMethod const* method);
    static InterpolationMethod const* parseInterpolationMethod(QVariant const& value);

    // int: the unit's Unit::Specific number; no unit is an invalid QVariant (NULL).
    static QVariant formatUnit(Unit const* unit);
    // NULL: no unit; otherwise the table's unit of that number (none when the number is not in
    // the table; text converts to 0, the unknown unit).
    static Unit const* parseUnit(QVariant const& value);

    // Text: the serialized form; no formatter is the empty text (not NULL).
    static QVariant formatValueFormatter(JyxReference<ValueFormatter> const& formatter);
    // A new formatter for "prec(N)" and "temp(N)"; every other text gives the null handle.
    static JyxReference<ValueFormatter> parseValueFormatter(QVariant const& value);

    // uint; NULL or anything but 0 to 32 reads as 0.
    static QVariant formatParserType(ParserType type);
    static ParserType parseParserType(QVariant const& value);

    // uint; NULL or anything but 0 to 2 reads as 0.
    static QVariant formatVideoQuality(Video::Quality quality);
    static Video::Quality parseVideoQuality(QVariant const& value);

    // uint; NULL or anything but 0 to 2 reads as 1.
    static QVariant formatVisibility(SessionVisibility visibility);
    static SessionVisibility parseVisibility(QVariant const& value);

    // Text: the code of the first row of VALID_COUNTRIES with that country; a null text when the
    // table lacks it.
    static QVariant formatCountry(QLocale::Country country);
    // The country of the first row whose code equals the text exactly; none: AnyCountry (0).
    static QLocale::Country parseCountry(QVariant const& value);

    // A map QVariant: each property under its key number as unsigned decimal text.
    static QVariant formatProperties(QMap<WithProperties::PropertyKey, QVariant> const& properties);
    // Entries whose key text is an unsigned decimal from 0 to 35, visited in key-text order (the
    // later of "7" and "07" wins); other entries are dropped.
    static QMap<WithProperties::PropertyKey, QVariant> parseProperties(QVariant const& value);
};

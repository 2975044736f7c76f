/*
 * Holds the fixed table of units and answers lookups and conversions from it. Lookups return
 * pointers into the one static UNITS array, so callers own nothing and can compare units by
 * address, as convertTo does. Within a type, a value is multiplied by the source's factor and
 * divided by the target's; temperatures go through Celsius instead. Names live in a separate table
 * indexed by Specific, whose order differs from the rows of UNITS. The tables built on first use
 * are only read afterwards.
 */
#include "model/values/Units.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Row order is significant (see the header). Time factors are nanosecond counts.
Unit const Unit::UNITS[Unit::UNIT_COUNT] = {
    {Unit::UNKNOWN, Unit::TYPE_NONE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::CELSIUS, Unit::TYPE_TEMPERATURE, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::FAHRENHEIT, Unit::TYPE_TEMPERATURE, 0.0, UNIT_SCHEME_IMPERIAL, true},
    {Unit::KELVIN, Unit::TYPE_TEMPERATURE, 0.0, UNIT_SCHEME_NONE, true},
    {Unit::BAR, Unit::TYPE_PRESSURE, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::MBAR, Unit::TYPE_PRESSURE, 0.001, UNIT_SCHEME_METRIC, true},
    {Unit::MMHG, Unit::TYPE_PRESSURE, 0.0013332239, UNIT_SCHEME_METRIC, true},
    {Unit::PSI, Unit::TYPE_PRESSURE, 0.0689476, UNIT_SCHEME_IMPERIAL, true},
    {Unit::PASCAL, Unit::TYPE_PRESSURE, 0.00001, UNIT_SCHEME_METRIC, true},
    {Unit::ATMOSPHERE, Unit::TYPE_PRESSURE, 1.01325, UNIT_SCHEME_IMPERIAL, true},
    {Unit::KILOPASCAL, Unit::TYPE_PRESSURE, 0.01, UNIT_SCHEME_METRIC, true},
    {Unit::METERS, Unit::TYPE_LENGTH, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::KILOMETERS, Unit::TYPE_LENGTH, 1000.0, UNIT_SCHEME_METRIC, true},
    {Unit::MILES, Unit::TYPE_LENGTH, 1609.34, UNIT_SCHEME_IMPERIAL, true},
    {Unit::NAUTICAL_MILES, Unit::TYPE_LENGTH, 1852.0, UNIT_SCHEME_NONE, true},
    {Unit::INCHES, Unit::TYPE_LENGTH, 0.0254, UNIT_SCHEME_IMPERIAL, true},
    {Unit::FEET, Unit::TYPE_LENGTH, 0.3048, UNIT_SCHEME_IMPERIAL, true},
    {Unit::YARDS, Unit::TYPE_LENGTH, 0.9144, UNIT_SCHEME_IMPERIAL, true},
    {Unit::CENTIMETERS, Unit::TYPE_LENGTH, 0.01, UNIT_SCHEME_METRIC, true},
    {Unit::KM_PER_HOUR, Unit::TYPE_SPEED, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::MILES_PER_HOUR, Unit::TYPE_SPEED, 1.60934, UNIT_SCHEME_IMPERIAL, true},
    {Unit::METERS_PER_SECOND, Unit::TYPE_SPEED, 3.6, UNIT_SCHEME_METRIC, true},
    {Unit::FEET_PER_SECOND, Unit::TYPE_SPEED, 1.09728, UNIT_SCHEME_IMPERIAL, true},
    {Unit::KNOTS, Unit::TYPE_SPEED, 1.852, UNIT_SCHEME_NONE, true},
    {Unit::DEGREES, Unit::TYPE_ANGLE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::RADIANS, Unit::TYPE_ANGLE, 57.29575496, UNIT_SCHEME_NONE, true},
    {Unit::ARCMINUTES, Unit::TYPE_ANGLE, 0.01666666667, UNIT_SCHEME_NONE, true},
    {Unit::ARCSECONDS, Unit::TYPE_ANGLE, 0.0002777777778, UNIT_SCHEME_NONE, true},
    {Unit::PERCENT, Unit::TYPE_RATIO, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::FRACTION, Unit::TYPE_RATIO, 100.0, UNIT_SCHEME_NONE, true},
    {Unit::VOLTS, Unit::TYPE_VOLTAGE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::TIME_DELTA, Unit::TYPE_TIME, 1.0, UNIT_SCHEME_NONE, false},
    {Unit::NANOSECONDS, Unit::TYPE_TIME, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::MICROSECONDS, Unit::TYPE_TIME, 1000.0, UNIT_SCHEME_NONE, true},
    {Unit::MILLISECONDS, Unit::TYPE_TIME, 1e6, UNIT_SCHEME_NONE, true},
    {Unit::SECONDS, Unit::TYPE_TIME, 1e9, UNIT_SCHEME_NONE, true},
    {Unit::MINUTES, Unit::TYPE_TIME, 6e10, UNIT_SCHEME_NONE, true},
    {Unit::HOURS, Unit::TYPE_TIME, 3.6e12, UNIT_SCHEME_NONE, true},
    {Unit::DAYS, Unit::TYPE_TIME, 8.64e13, UNIT_SCHEME_NONE, true},
    {Unit::YEARS, Unit::TYPE_TIME, 3.1536e16, UNIT_SCHEME_NONE, true},
    {Unit::COUNT, Unit::TYPE_NONE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::DEG_PER_SECOND, Unit::TYPE_ANGULAR_RATE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::RAD_PER_SECOND, Unit::TYPE_ANGULAR_RATE, 57.29575496, UNIT_SCHEME_NONE, true},
    {Unit::RPM, Unit::TYPE_ROTATIONAL_SPEED, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::GRAVITY, Unit::TYPE_ACCELERATION, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::UNITLESS, Unit::TYPE_NONE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::PERCENT_PER_SECOND, Unit::TYPE_RATIO_RATE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::KG_PER_CUBIC_METER, Unit::TYPE_DENSITY, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::POUND_PER_CUBIC_FOOT, Unit::TYPE_DENSITY, 16.0184634, UNIT_SCHEME_IMPERIAL, true},
    {Unit::MILLIMETER, Unit::TYPE_LENGTH, 0.001, UNIT_SCHEME_METRIC, true},
    {Unit::MILLIVOLT, Unit::TYPE_VOLTAGE, 0.001, UNIT_SCHEME_NONE, true},
    {Unit::INVERSE_METER, Unit::TYPE_CURVATURE, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::METER_PER_SECOND_SQUARED, Unit::TYPE_ACCELERATION, 1.0 / 9.8, UNIT_SCHEME_NONE, true},
    {Unit::NEWTON, Unit::TYPE_FORCE, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::LITER, Unit::TYPE_VOLUME, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::KG_PER_HOUR, Unit::TYPE_MASS_FLOW, 1.0, UNIT_SCHEME_METRIC, true},
    {Unit::KG_PER_SECOND, Unit::TYPE_MASS_FLOW, 3600.0, UNIT_SCHEME_METRIC, true},
    {Unit::GRAMS_PER_KILOGRAM, Unit::TYPE_MASS_RATIO, 1.0, UNIT_SCHEME_NONE, true},
    {Unit::GRAMS_PER_SECOND, Unit::TYPE_MASS_FLOW, 3.6, UNIT_SCHEME_METRIC, true},
};

namespace {

// The two names of one unit. They are kept differently because the long name is translated
// whenever it is asked for, while the short name is the same in every language.
struct UnitNames
{
    char const* longName; // source text of the translated long name
    QString shortName;
};

// Long and short names indexed by Specific. Built on first use (thread-safe static
// initialisation) and never changed afterwards.
UnitNames const* unitNames()
{
    // A row's position is its key, so the trailing numbers must equal the Specific values: a row
    // inserted in the middle would give every later unit its neighbour's name. QT_TRANSLATE_NOOP
    // only marks the text for extraction in the context "QObject", the same context that
    // QObject::tr searches when the name is read.
    static UnitNames const s_names[Unit::UNIT_COUNT] = {
        {QT_TRANSLATE_NOOP("QObject", "Unknown"), QString()}, // 0
        {QT_TRANSLATE_NOOP("QObject", "Celsius"), DEGREESC}, // 1
        {QT_TRANSLATE_NOOP("QObject", "Fahrenheit"), DEGREESF}, // 2
        {QT_TRANSLATE_NOOP("QObject", "Kelvin"), QLatin1String("K")}, // 3
        {QT_TRANSLATE_NOOP("QObject", "bar"), QLatin1String("bar")}, // 4
        {QT_TRANSLATE_NOOP("QObject", "mbar"), QLatin1String("mbar")}, // 5
        {QT_TRANSLATE_NOOP("QObject", "Pounds per square inch"), QLatin1String("PSI")}, // 6
        {QT_TRANSLATE_NOOP("QObject", "Pascal"), QLatin1String("pa")}, // 7
        {QT_TRANSLATE_NOOP("QObject", "Atmosphere"), QLatin1String("atm")}, // 8
        {QT_TRANSLATE_NOOP("QObject", "Meters"), QLatin1String("m")}, // 9
        {QT_TRANSLATE_NOOP("QObject", "Kilometers"), QLatin1String("km")}, // 10
        {QT_TRANSLATE_NOOP("QObject", "Miles"), QLatin1String("mi")}, // 11
        {QT_TRANSLATE_NOOP("QObject", "Inches"), QLatin1String("in")}, // 12
        {QT_TRANSLATE_NOOP("QObject", "Feet"), QLatin1String("ft")}, // 13
        {QT_TRANSLATE_NOOP("QObject", "Yards"), QLatin1String("yd")}, // 14
        {QT_TRANSLATE_NOOP("QObject", "Centimeters"), QLatin1String("cm")}, // 15
        {QT_TRANSLATE_NOOP("QObject", "Kilometers per hour"), QLatin1String("km/h")}, // 16
        {QT_TRANSLATE_NOOP("QObject", "Miles per hour"), QLatin1String("mph")}, // 17
        {QT_TRANSLATE_NOOP("QObject", "Meters per second"), QLatin1String("m/s")}, // 18
        {QT_TRANSLATE_NOOP("QObject", "Feet per second"), QLatin1String("ft/s")}, // 19
        {QT_TRANSLATE_NOOP("QObject", "Knots"), QLatin1String("kt")}, // 20
        {QT_TRANSLATE_NOOP("QObject", "Degrees"), DEGREE}, // 21
        {QT_TRANSLATE_NOOP("QObject", "Radians"), QLatin1String("rad")}, // 22
        {QT_TRANSLATE_NOOP("QObject", "Arcminutes"), QLatin1String("arcmin")}, // 23
        {QT_TRANSLATE_NOOP("QObject", "Arcseconds"), QLatin1String("arcsec")}, // 24
        {QT_TRANSLATE_NOOP("QObject", "Percent"), QLatin1String("%")}, // 25
        {QT_TRANSLATE_NOOP("QObject", "Fraction"), QLatin1String("")}, // 26
        {QT_TRANSLATE_NOOP("QObject", "Volts"), QLatin1String("V")}, // 27
        {QT_TRANSLATE_NOOP("QObject", "Time Delta"), QLatin1String("td")}, // 28
        {QT_TRANSLATE_NOOP("QObject", "Nanoseconds"), QLatin1String("ns")}, // 29
        {QT_TRANSLATE_NOOP("QObject", "Microseconds"), QString::fromUtf8("\xC2\xB5s")}, // 30
        {QT_TRANSLATE_NOOP("QObject", "Milliseconds"), QLatin1String("ms")}, // 31
        {QT_TRANSLATE_NOOP("QObject", "Seconds"), QLatin1String("s")}, // 32
        {QT_TRANSLATE_NOOP("QObject", "Minutes"), QLatin1String("min")}, // 33
        {QT_TRANSLATE_NOOP("QObject", "Hours"), QLatin1String("h")}, // 34
        {QT_TRANSLATE_NOOP("QObject", "Days"), QLatin1String("day")}, // 35
        {QT_TRANSLATE_NOOP("QObject", "Years"), QLatin1String("yr")}, // 36
        {QT_TRANSLATE_NOOP("QObject", "Count"), QLatin1String("")}, // 37
        {QT_TRANSLATE_NOOP("QObject", "Degrees per second"), QStringLiteral("%0/s").arg(DEGREE)}, // 38
        {QT_TRANSLATE_NOOP("QObject", "RPM"), QLatin1String("RPM")}, // 39
        {QT_TRANSLATE_NOOP("QObject", "Gravity"), QLatin1String("g")}, // 40
        {QT_TRANSLATE_NOOP("QObject", "Unitless"), QLatin1String("")}, // 41
        {QT_TRANSLATE_NOOP("QObject", "Nautical Miles"), QLatin1String("nmi")}, // 42
        {QT_TRANSLATE_NOOP("QObject", "Percent per second"), QLatin1String("%/s")}, // 43
        {QT_TRANSLATE_NOOP("QObject", "Kilogram per cubic meter"), QStringLiteral("kg/m%1").arg(QChar(0x00B3))}, // 44
        {QT_TRANSLATE_NOOP("QObject", "Pound per cubic foot"), QStringLiteral("lb/ft%1").arg(QChar(0x00B3))}, // 45
        {QT_TRANSLATE_NOOP("QObject", "Millimeter"), QLatin1String("mm")}, // 46
        {QT_TRANSLATE_NOOP("QObject", "Millivolt"), QLatin1String("mV")}, // 47
        {QT_TRANSLATE_NOOP("QObject", "Inverse meter"), QLatin1String("1/m")}, // 48
        {QT_TRANSLATE_NOOP("QObject", "Meter per second per second"), QStringLiteral("m/s%1").arg(QChar(0x00B2))}, // 49
        {QT_TRANSLATE_NOOP("QObject", "Newton"), QLatin1String("N")}, // 50
        {QT_TRANSLATE_NOOP("QObject", "Liter"), QLatin1String("L")}, // 51
        {QT_TRANSLATE_NOOP("QObject", "Kilopascal"), QLatin1String("kPa")}, // 52
        {QT_TRANSLATE_NOOP("QObject", "Radians per second"), QLatin1String("rad/s")}, // 53
        {QT_TRANSLATE_NOOP("QObject", "mmHg"), QLatin1String("mmHg")}, // 54
        {QT_TRANSLATE_NOOP("QObject", "Kilograms per hour"), QLatin1String("kg/h")}, // 55
        {QT_TRANSLATE_NOOP("QObject", "Kilograms per second"), QLatin1String("kg/s")}, // 56
        {QT_TRANSLATE_NOOP("QObject", "Grams per Kilogram"), QLatin1String("g/kg")}, // 57
        {QT_TRANSLATE_NOOP("QObject", "Grams per second"), QLatin1String("g/s")}, // 58
    };
    return s_names;
}

// Further spellings under which a unit is found by name. They serve input only; the names that are
// shown come from unitNames().
struct AlternativeNames
{
    Unit::Specific specific;
    // Lower case is required, not a habit: getUnitByName lower-cases its input and then compares
    // case-sensitively, so an entry with a capital would never match.
    QStringList names; // lower case
};

// UNIT_ALTERNATIVE_NAMES: consulted in this order before the short names.
QList<AlternativeNames> const& unitAlternativeNames()
{
    static QList<AlternativeNames> const s_alternatives = {
        {Unit::KM_PER_HOUR, {QStringLiteral("kph")}},
        {Unit::DEGREES, {QStringLiteral("d"), QStringLiteral("degs"), QStringLiteral("degrees")}},
        {Unit::MILES, {QStringLiteral("miles")}},
        {Unit::FAHRENHEIT, {QStringLiteral("f")}},
        {Unit::CELSIUS, {QStringLiteral("c")}},
        {Unit::DEG_PER_SECOND, {QStringLiteral("deg/s"), QStringLiteral("deg/sec")}},
        {Unit::VOLTS, {QStringLiteral("volts")}},
    };
    return s_alternatives;
}

// Default unit (Specific) of each of the 20 unit types.
constexpr Unit::Specific DEFAULT_UNIT_BY_TYPE[Unit::UNIT_TYPE_COUNT] = {
    Unit::CELSIUS, // temperature
    Unit::BAR, // pressure
    Unit::METERS, // length
    Unit::KM_PER_HOUR, // speed
    Unit::DEGREES, // angle
    Unit::DEG_PER_SECOND, // angular rate
    Unit::PERCENT, // ratio
    Unit::VOLTS, // voltage
    Unit::SECONDS, // time
    Unit::GRAVITY, // acceleration
    Unit::UNKNOWN, // no physical unit
    Unit::RPM, // rotational speed
    Unit::PERCENT_PER_SECOND, // rate of a ratio
    Unit::KG_PER_CUBIC_METER, // density
    Unit::INVERSE_METER, // curvature
    Unit::NEWTON, // force
    Unit::LITER, // volume
    Unit::KG_PER_HOUR, // mass flow
    Unit::GRAMS_PER_KILOGRAM, // mass ratio
    Unit::COUNT, // count
};

constexpr double KELVIN_OFFSET = 273.15;

} // namespace

// Finds the row of a unit by its id, or returns null when no row has it. A hash is needed because
// UNITS can't be indexed by Specific: KILOPASCAL, for example, is number 52 among the names but
// stands in row 10 of UNITS. The pointer stays valid for the program's life, since it points into
// the static array and not into the hash.
Unit const* Unit::getSpecificUnit(Specific specific)
{
    // The memo is filled completely when it is first used (C++ guarantees that this
    // initialisation runs once, and that other threads wait for it) and is never written
    // afterwards, so concurrent lookups from the GUI and worker threads only read it.
    static QHash<Unit::Specific, Unit const*> const s_unitCache = [] {
        QHash<Unit::Specific, Unit const*> cache;
        for (Unit const& unit : UNITS) {
            // QHash::insert replaces an existing entry, so without this check the last row of a
            // repeated id would win instead of the first.
            if (!cache.contains(unit.specific))
                cache.insert(unit.specific, &unit);
        }
        return cache;
    }();
    return s_unitCache.value(specific, nullptr);
}

// Resolves a typed or stored name in two passes, alternative spellings first and short names
// second, ignoring case in both. "KPH" becomes "kph" and is found in the first pass; "mph" is in
// no alternative list and is found in the second. Surrounding spaces are not removed, so they
// prevent a match. A name that matches nothing gives the UNKNOWN unit and not null, unlike the
// other lookups of a single unit.
Unit const* Unit::getUnitByName(QString const& name)
{
    QString const lower = name.toLower();
    for (AlternativeNames const& row : unitAlternativeNames()) {
        if (row.names.contains(lower))
            return getSpecificUnit(row.specific);
    }
    // Where several units share a short name, the earliest row in UNITS is returned, so moving
    // rows can change what a name means.
    for (Unit const& unit : UNITS) {
        if (unit.getShortName().toLower() == lower)
            return &unit;
    }
    return getSpecificUnit(UNKNOWN);
}

// Gives the unit a type is shown in unless another is chosen. DEFAULT_UNIT_BY_TYPE is indexed by
// the type's number, so its entries must stay in the order of UnitType. The default need not be
// the unit with factor 1: for time it is SECONDS, with factor 1e9, while NANOSECONDS has factor 1.
Unit const* Unit::getDefaultUnitByType(UnitType type)
{
    // The type is about to be an array index, so a number outside the enum's range gets null
    // instead of a read beyond the table.
    if (type < 0 || type >= UNIT_TYPE_COUNT)
        return nullptr;
    return getSpecificUnit(DEFAULT_UNIT_BY_TYPE[type]);
}

// Collects the units of a type in the row order of UNITS; a type without rows gives an empty list.
// The list holds pointers to the static rows, so it must not be used to delete them.
QList<Unit const*> Unit::getUnitsByType(UnitType type)
{
    QList<Unit const*> units;
    for (Unit const& unit : UNITS) {
        if (unit.unitType == type)
            units.append(&unit);
    }
    return units;
}

// The first matching row wins, which makes row order part of the result: imperial pressure gives
// PSI because its row stands before ATMOSPHERE, and metric length gives METERS. Null is a normal
// answer, for instance for a metric voltage, as both voltage rows have no scheme.
Unit const* Unit::getUnitByTypeAndScheme(UnitType type, UnitScheme scheme)
{
    for (Unit const& unit : UNITS) {
        if (unit.unitType == type && unit.scheme == scheme)
            return &unit;
    }
    return nullptr;
}

// Converts one value from this unit to the target. Both must be of the same type, since factors
// are relative to a base unit of their own type and the method does not compare the types.
// Example: 10 m/s in knots is 10 * 3.6 / 1.852, about 19.44, with km/h as the base.
double Unit::convertTo(Unit const* target, double value) const
{
    // Without a target, or with the same row as target, the value comes back bit for bit, with no
    // rounding from a multiplication and a division.
    if (!target || target == this)
        return value;
    // Temperature scales differ by an offset too, so a factor can't express them; the rows of
    // FAHRENHEIT and KELVIN carry 0.0, which must not reach this division.
    if (unitType != TYPE_TEMPERATURE)
        return value * factor / target->factor;

    // First step: bring the value to Celsius; a Celsius source passes through unchanged. With 68
    // Fahrenheit this gives (68 - 32) * 0.5556 = 20, and the second step turns that into 293.15
    // for a Kelvin target.
    double celsius = value;
    if (specific == KELVIN)
        celsius = value - KELVIN_OFFSET;
    else if (specific == FAHRENHEIT)
        celsius = (value - 32.0) * 0.5555555555555556;

    if (target->specific == KELVIN)
        return celsius + KELVIN_OFFSET;
    if (target->specific == FAHRENHEIT)
        return celsius * 1.8 + 32.0;
    return celsius;
}

// Converts a whole array in place, with the same results as the single-value overload. The caller
// keeps ownership and must provide at least count elements; a count of 0 touches nothing.
void Unit::convertTo(Unit const* target, double* values, std::size_t count) const
{
    if (!target || target == this)
        return;
    if (unitType != TYPE_TEMPERATURE) {
        // Local copies let the loop keep both factors in registers: values is also an array of
        // doubles, so the compiler might otherwise have to reload the factors after each write.
        // Multiplying first and dividing second repeats the order of the single-value overload; a
        // quotient computed beforehand could round differently.
        double const from = factor;
        double const to = target->factor;
        for (std::size_t i = 0; i < count; ++i)
            values[i] = values[i] * from / to;
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        values[i] = convertTo(target, values[i]);
}

// Serves both kinds of name. The long name is translated on each call and not stored, so it
// follows a change of the installed translator.
QString Unit::internalGetName(bool shortName) const
{
    // Specific is used as an index below, so an id outside the table is answered here: an empty
    // short name, or the translated "Unknown".
    if (specific < 0 || specific >= UNIT_COUNT)
        return shortName ? QString::fromLatin1("") : QObject::tr("Unknown");
    UnitNames const& names = unitNames()[specific];
    return shortName ? names.shortName : QObject::tr(names.longName);
}

#pragma once
// The fixed catalogue of the 59 physical units.
//
// The table is built at compile time (constant initialisation), so it is usable from any
// start-up code, including the static construction of the importers' channel tables. Units are
// never created, copied or freed by the rest of the program: callers hold `const Unit*` into the
// table and compare units by pointer. Stored data refers to a unit by its `Unit::Specific`
// number. Everything here is read-only after start-up and safe to call from any thread.

#include <QList>
#include <QString>

#include <cstddef>

// Which system of measurement a unit belongs to. Units carry only NONE, METRIC or IMPERIAL; a
// store reports CUSTOM when the display units of its channels mix schemes. Stored by number.
enum UnitScheme : int {
    UNIT_SCHEME_NONE = 0,
    UNIT_SCHEME_METRIC = 1,
    UNIT_SCHEME_IMPERIAL = 2,
    UNIT_SCHEME_CUSTOM = 3,
};

// Shared text constants built from the UTF-8 degree sign. Inline variables: they are
// initialised before any static of a file that includes this header.
inline const QString DEGREE = QString::fromUtf8("\xC2\xB0");
inline const QString DEGREESC = DEGREE + QLatin1Char('C');
inline const QString DEGREESF = DEGREE + QLatin1Char('F');
inline const QString DEGREES_PER_SECOND = DEGREE + QLatin1String("/s");

class Unit
{
public:
    // Identity of a unit, 0 to 58: the number written to the store and to package files.
    // Values outside 0 to 58 can occur in stored data; the lookups treat them as absent.
    enum Specific : int {
        UNKNOWN = 0,
        CELSIUS = 1,
        FAHRENHEIT = 2,
        KELVIN = 3,
        BAR = 4,
        MBAR = 5,
        PSI = 6,
        PASCAL = 7,
        ATMOSPHERE = 8,
        METERS = 9,
        KILOMETERS = 10,
        MILES = 11,
        INCHES = 12,
        FEET = 13,
        YARDS = 14,
        CENTIMETERS = 15,
        KM_PER_HOUR = 16,
        MILES_PER_HOUR = 17,
        METERS_PER_SECOND = 18,
        FEET_PER_SECOND = 19,
        KNOTS = 20,
        DEGREES = 21,
        RADIANS = 22,
        ARCMINUTES = 23,
        ARCSECONDS = 24,
        PERCENT = 25,
        FRACTION = 26,
        VOLTS = 27,
        TIME_DELTA = 28,
        NANOSECONDS = 29,
        MICROSECONDS = 30,
        MILLISECONDS = 31,
        SECONDS = 32,
        MINUTES = 33,
        HOURS = 34,
        DAYS = 35,
        YEARS = 36,
        COUNT = 37,
        DEG_PER_SECOND = 38,
        RPM = 39,
        GRAVITY = 40,
        UNITLESS = 41,
        NAUTICAL_MILES = 42,
        PERCENT_PER_SECOND = 43,
        KG_PER_CUBIC_METER = 44,
        POUND_PER_CUBIC_FOOT = 45,
        MILLIMETER = 46,
        MILLIVOLT = 47,
        INVERSE_METER = 48,
        METER_PER_SECOND_SQUARED = 49,
        NEWTON = 50,
        LITER = 51,
        KILOPASCAL = 52,
        RAD_PER_SECOND = 53,
        MMHG = 54,
        KG_PER_HOUR = 55,
        KG_PER_SECOND = 56,
        GRAMS_PER_KILOGRAM = 57,
        GRAMS_PER_SECOND = 58,
    };

    // Physical kind of a unit, 0 to 19. Linear units of one type convert by factor ratio;
    // temperatures convert through degrees Celsius.
    enum UnitType : int {
        TYPE_TEMPERATURE = 0,
        TYPE_PRESSURE = 1,
        TYPE_LENGTH = 2,
        TYPE_SPEED = 3,
        TYPE_ANGLE = 4,
        TYPE_ANGULAR_RATE = 5,
        TYPE_RATIO = 6,
        TYPE_VOLTAGE = 7,
        TYPE_TIME = 8,
        TYPE_ACCELERATION = 9,
        TYPE_NONE = 10,
        TYPE_ROTATIONAL_SPEED = 11,
        TYPE_RATIO_RATE = 12,
        TYPE_DENSITY = 13,
        TYPE_CURVATURE = 14,
        TYPE_FORCE = 15,
        TYPE_VOLUME = 16,
        TYPE_MASS_FLOW = 17,
        TYPE_MASS_RATIO = 18,
        TYPE_COUNT = 19,
    };

    static constexpr int UNIT_COUNT = 59;
    static constexpr int UNIT_TYPE_COUNT = 20;

    constexpr Unit(Specific specific, UnitType unitType, double factor, UnitScheme scheme, bool selectable)
        : specific(specific)
        , unitType(unitType)
        , factor(factor)
        , scheme(scheme)
        , selectable(selectable)
    {
    }
    Unit(Unit const&) = delete;
    Unit& operator=(Unit const&) = delete;

    // The 59 entries in their significant row order (lookups return the first match in this
    // order; lists come out in it).
    static Unit const UNITS[UNIT_COUNT];

    // The entry with that Specific number, or null when no entry has it.
    static Unit const* getSpecificUnit(Specific specific);
    // The unit a name from a data file denotes (alternative names, then short names, case
    // insensitive); never null: Unknown when nothing matches.
    static Unit const* getUnitByName(QString const& name);
    // The default unit of a unit type; null for a type outside 0 to 19.
    static Unit const* getDefaultUnitByType(UnitType type);
    // All entries of a unit type in row order; empty for an unknown type.
    static QList<Unit const*> getUnitsByType(UnitType type);
    // The first entry in row order with that type and scheme, or null.
    static Unit const* getUnitByTypeAndScheme(UnitType type, UnitScheme scheme);

    // The value expressed in `target`; unchanged when the target is null or this very unit.
    double convertTo(Unit const* target, double value) const;
    // convertTo on each of `count` values in place, with the same results.
    void convertTo(Unit const* target, double* values, std::size_t count) const;

    // Long name, translated (context "QObject").
    QString getName() const { return internalGetName(false); }
    // Short symbol, not translated; null for Unknown, empty for Fraction, Count and Unitless.
    QString getShortName() const { return internalGetName(true); }
    QString internalGetName(bool shortName) const;

    Specific const specific;
    UnitType const unitType;
    // Value of one of this unit in the unit type's base unit (0 for Fahrenheit and Kelvin).
    double const factor;
    UnitScheme const scheme;
    // Offered in the unit choice lists of the channel dialogs (false only for Time Delta).
    bool const selectable;
};

/*
 * Tests the table of measurement units, the static functions that search it by Specific, name,
 * type and scheme, and the conversion between units. Units are compared by address, because a
 * lookup has to return the table row itself. The ways of finding nothing are kept apart: an
 * out-of-range number gives null, an unmatched name gives the UNKNOWN row, and a type without rows
 * gives an empty list. The last test repeats the lookup by Specific from several threads at once.
 */
#include "model/values/Units.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>

#include <atomic>
#include <cstring>
#include <vector>

namespace {
// Looks a unit up and records a failure if there is none. A function that returns a value cannot
// use ASSERT_NE, so the test runs on and the caller still gets the null pointer; a caller that
// wants to stop there needs its own ASSERT.
Unit const* unit(Unit::Specific specific)
{
    Unit const* u = Unit::getSpecificUnit(specific);
    EXPECT_NE(u, nullptr) << "Specific " << int(specific);
    return u;
}

// Reduces rows to their Specific values, so that one list comparison checks length, content and
// order, and a failure shows numbers instead of addresses.
QList<Unit::Specific> specifics(QList<Unit const*> const& units)
{
    QList<Unit::Specific> result;
    for (Unit const* u : units)
        result.append(u->specific);
    return result;
}
} // namespace

TEST(Units, TableHasEverySpecificOnceInRowOrder)
{
    QSet<int> seen;
    for (Unit const& u : Unit::UNITS) {
        // The range check, the duplicate check and the final size work together: 59 distinct
        // values, each from 0 up to but not including UNIT_COUNT, leave no gap when UNIT_COUNT is
        // 59.
        EXPECT_GE(u.specific, 0);
        EXPECT_LT(u.specific, Unit::UNIT_COUNT);
        EXPECT_FALSE(seen.contains(u.specific)) << int(u.specific);
        seen.insert(u.specific);
        // The address must match, not just the content, since the other tests compare units by
        // pointer. Row number and Specific can differ, as the rows at the end of this test show,
        // so using a Specific directly as an index into UNITS would return the wrong unit.
        EXPECT_EQ(Unit::getSpecificUnit(u.specific), &u);
    }
    EXPECT_EQ(seen.size(), 59);
    // Rows whose Specific differs from the row number.
    EXPECT_EQ(Unit::UNITS[6].specific, Unit::MMHG);
    EXPECT_EQ(Unit::UNITS[10].specific, Unit::KILOPASCAL);
    EXPECT_EQ(Unit::UNITS[14].specific, Unit::NAUTICAL_MILES);
    EXPECT_EQ(Unit::UNITS[42].specific, Unit::RAD_PER_SECOND);
    EXPECT_EQ(Unit::UNITS[58].specific, Unit::GRAMS_PER_SECOND);
}

TEST(Units, ExactFactorsOfThePart)
{
    struct Case
    {
        Unit::Specific specific;
        Unit::UnitType type;
        // Multiplying by the factor leads to the common unit of the type: 1 psi is 0.0689476 bar,
        // 1 mile is 1609.34 m. For time that unit is the nanosecond, not the default unit: 365
        // days * 86400 s * 1e9 = 3.1536e16 for a year. Fahrenheit and Kelvin carry 0, because an
        // offset scale cannot be converted by a factor alone.
        double factor;
        UnitScheme scheme;
    };
    Case const cases[] = {
        {Unit::UNKNOWN, Unit::TYPE_NONE, 1, UNIT_SCHEME_NONE},
        {Unit::FAHRENHEIT, Unit::TYPE_TEMPERATURE, 0, UNIT_SCHEME_IMPERIAL},
        {Unit::KELVIN, Unit::TYPE_TEMPERATURE, 0, UNIT_SCHEME_NONE},
        {Unit::MMHG, Unit::TYPE_PRESSURE, 0.0013332239, UNIT_SCHEME_METRIC},
        {Unit::PSI, Unit::TYPE_PRESSURE, 0.0689476, UNIT_SCHEME_IMPERIAL},
        {Unit::ATMOSPHERE, Unit::TYPE_PRESSURE, 1.01325, UNIT_SCHEME_IMPERIAL},
        {Unit::MILES, Unit::TYPE_LENGTH, 1609.34, UNIT_SCHEME_IMPERIAL},
        {Unit::NAUTICAL_MILES, Unit::TYPE_LENGTH, 1852, UNIT_SCHEME_NONE},
        {Unit::MILES_PER_HOUR, Unit::TYPE_SPEED, 1.60934, UNIT_SCHEME_IMPERIAL},
        {Unit::FEET_PER_SECOND, Unit::TYPE_SPEED, 1.09728, UNIT_SCHEME_IMPERIAL},
        {Unit::KNOTS, Unit::TYPE_SPEED, 1.852, UNIT_SCHEME_NONE},
        {Unit::RADIANS, Unit::TYPE_ANGLE, 57.29575496, UNIT_SCHEME_NONE},
        {Unit::ARCMINUTES, Unit::TYPE_ANGLE, 0.01666666667, UNIT_SCHEME_NONE},
        {Unit::ARCSECONDS, Unit::TYPE_ANGLE, 0.0002777777778, UNIT_SCHEME_NONE},
        {Unit::FRACTION, Unit::TYPE_RATIO, 100, UNIT_SCHEME_NONE},
        {Unit::YEARS, Unit::TYPE_TIME, 3.1536e16, UNIT_SCHEME_NONE},
        {Unit::RAD_PER_SECOND, Unit::TYPE_ANGULAR_RATE, 57.29575496, UNIT_SCHEME_NONE},
        {Unit::POUND_PER_CUBIC_FOOT, Unit::TYPE_DENSITY, 16.0184634, UNIT_SCHEME_IMPERIAL},
        {Unit::METER_PER_SECOND_SQUARED, Unit::TYPE_ACCELERATION, 1.0 / 9.8, UNIT_SCHEME_NONE},
        {Unit::KG_PER_SECOND, Unit::TYPE_MASS_FLOW, 3600, UNIT_SCHEME_METRIC},
        {Unit::GRAMS_PER_SECOND, Unit::TYPE_MASS_FLOW, 3.6, UNIT_SCHEME_METRIC},
        {Unit::GRAMS_PER_KILOGRAM, Unit::TYPE_MASS_RATIO, 1, UNIT_SCHEME_NONE},
    };
    for (Case const& c : cases) {
        Unit const* u = unit(c.specific);
        // The helper's own check does not stop the test, so this one ends it before the null
        // pointer is dereferenced.
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->unitType, c.type) << int(c.specific);
        // Compared without tolerance: the literal here and the one in the table must give the same
        // double, so changing even the last digit of a factor has to be done in both places.
        EXPECT_EQ(u->factor, c.factor) << int(c.specific);
        EXPECT_EQ(u->scheme, c.scheme) << int(c.specific);
    }
}

// Covers plain factors as well as temperatures, which need offsets. For example, 212 °F is (212 -
// 32) * 5 / 9 = 100 °C and so 373.15 K, while 1609.34 km is 1609340 m, divided by 1609.34 gives
// 1000 miles.
TEST(Units, Conversions)
{
    struct Case
    {
        Unit::Specific from;
        Unit::Specific to;
        double value;
        double expected;
    };
    Case const cases[] = {
        {Unit::CELSIUS, Unit::FAHRENHEIT, 100, 212},
        {Unit::FAHRENHEIT, Unit::KELVIN, 212, 373.15},
        {Unit::KELVIN, Unit::CELSIUS, 273.15, 0},
        {Unit::FAHRENHEIT, Unit::CELSIUS, 32, 0},
        {Unit::METERS_PER_SECOND, Unit::KM_PER_HOUR, 1, 3.6},
        {Unit::METER_PER_SECOND_SQUARED, Unit::GRAVITY, 1, 1.0 / 9.8},
        {Unit::GRAVITY, Unit::METER_PER_SECOND_SQUARED, 1, 9.8},
        {Unit::RADIANS, Unit::DEGREES, 1, 57.29575496},
        {Unit::KILOMETERS, Unit::MILES, 1609.34, 1000},
        {Unit::SECONDS, Unit::MILLISECONDS, 1.5, 1500},
        {Unit::BAR, Unit::MBAR, 1, 1000},
    };
    // The tolerance absorbs the rounding of decimal fractions such as 273.15, which a double
    // cannot hold exactly.
    for (Case const& c : cases)
        EXPECT_NEAR(unit(c.from)->convertTo(unit(c.to), c.value), c.expected, 1e-9)
            << int(c.from) << " -> " << int(c.to);
    // Stricter than the loop above: EXPECT_DOUBLE_EQ allows a difference of at most four
    // representable steps.
    EXPECT_DOUBLE_EQ(unit(Unit::METER_PER_SECOND_SQUARED)->convertTo(unit(Unit::GRAVITY), 1), 1.0 / 9.8);
    EXPECT_NEAR(1.0 / 9.8, 0.10204, 1e-5);
    // A null target or the unit itself: unchanged, also for temperatures.
    EXPECT_EQ(unit(Unit::FAHRENHEIT)->convertTo(nullptr, 451), 451);
    EXPECT_EQ(unit(Unit::MILES)->convertTo(nullptr, 7.5), 7.5);
    // Exact equality is demanded here, so a unit converted to itself must not pick up rounding
    // from a detour through another scale.
    EXPECT_EQ(unit(Unit::KELVIN)->convertTo(unit(Unit::KELVIN), 3), 3);
}

// Converting many values at once gives bit for bit what converting each gives, for every pair
// of units of a type, a null target and the unit itself.
TEST(Units, ConvertingManyValuesGivesWhatConvertingEachGives)
{
    // The values include both signs of zero, a tiny magnitude, and 1e300, whose product with the
    // year factor 3.1536e16 would exceed the range of a double. Both ways of converting have to
    // agree there too.
    std::vector<double> const values{0.0, -0.0, 1.0, -273.15, 66.1, 1e300, -1e-300, 3.0e8, 0.1, 451.0};
    for (int from = 0; from < Unit::UNIT_COUNT; ++from) {
        Unit const* const source = Unit::getSpecificUnit(Unit::Specific(from));
        // Only guards the dereference below; that the table has all its rows is checked by the
        // first test.
        if (!source)
            continue;
        // The list for the source's own type contains the source itself, so the conversion to the
        // same unit is covered without an extra entry. The null target has to be added by hand.
        QList<Unit const*> targets = Unit::getUnitsByType(source->unitType);
        targets.append(nullptr);
        // qAsConst keeps the loop from detaching the Qt list, which a range-based for over a
        // non-const list may do.
        for (Unit const* const target : qAsConst(targets)) {
            // The batch conversion overwrites its input, so each target starts from a new copy.
            std::vector<double> batch = values;
            source->convertTo(target, batch.data(), batch.size());
            for (size_t i = 0; i < values.size(); ++i) {
                double const each = source->convertTo(target, values[i]);
                // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal, and it
                // also accepts identical NaN results, which == would refuse.
                EXPECT_EQ(std::memcmp(&batch[i], &each, sizeof each), 0)
                    << from << " -> " << (target ? int(target->specific) : -1) << ": " << values[i];
            }
        }
    }
}

TEST(Units, GetUnitByNameUsesAlternativesThenShortNames)
{
    struct Case
    {
        char const* name;
        Unit::Specific expected;
    };
    // The same name in different case must give the same unit, as with KPH and kph or PA and Pa.
    // The degree sign is written as UTF-8 bytes, and the literal is split before C because a hex
    // escape takes in each hex digit that follows, and C is one.
    Case const cases[] = {
        {"KPH", Unit::KM_PER_HOUR},
        {"kph", Unit::KM_PER_HOUR},
        {"Degrees", Unit::DEGREES},
        {"D", Unit::DEGREES},
        {"degs", Unit::DEGREES},
        {"MILES", Unit::MILES},
        {"F", Unit::FAHRENHEIT},
        {"c", Unit::CELSIUS},
        {"Deg/Sec", Unit::DEG_PER_SECOND},
        {"deg/s", Unit::DEG_PER_SECOND},
        {"Volts", Unit::VOLTS},
        {"rpm", Unit::RPM},
        {"PA", Unit::PASCAL},
        {"Pa", Unit::PASCAL},
        {"KPA", Unit::KILOPASCAL},
        {"km/h", Unit::KM_PER_HOUR},
        {"mi", Unit::MILES},
        {"v", Unit::VOLTS},
        {"\xC2\xB0"
         "C",
            Unit::CELSIUS},
        {"\xC2\xB0", Unit::DEGREES},
        {"\xC2\xB0/s", Unit::DEG_PER_SECOND},
        {"m/s\xC2\xB2", Unit::METER_PER_SECOND_SQUARED},
        {"furlongs", Unit::UNKNOWN},
        {"", Unit::UNKNOWN},
    };
    for (Case const& c : cases) {
        Unit const* u = Unit::getUnitByName(QString::fromUtf8(c.name));
        // Holds for furlongs and the empty name as well: an unmatched name yields the UNKNOWN row,
        // not null, so callers get a unit in either case.
        ASSERT_NE(u, nullptr) << c.name;
        EXPECT_EQ(u->specific, c.expected) << c.name;
    }
    EXPECT_EQ(Unit::getUnitByName(QString()), unit(Unit::UNKNOWN));
}

TEST(Units, GetUnitsByTypeInRowOrder)
{
    // The order is that of the table rows, not alphabetical or by size. List equality depends on
    // order, so moving a row in the table breaks this test.
    QList<Unit::Specific> const lengths = {Unit::METERS, Unit::KILOMETERS, Unit::MILES, Unit::NAUTICAL_MILES,
        Unit::INCHES, Unit::FEET, Unit::YARDS, Unit::CENTIMETERS, Unit::MILLIMETER};
    EXPECT_EQ(specifics(Unit::getUnitsByType(Unit::TYPE_LENGTH)), lengths);
    QList<Unit::Specific> const pressures
        = {Unit::BAR, Unit::MBAR, Unit::MMHG, Unit::PSI, Unit::PASCAL, Unit::ATMOSPHERE, Unit::KILOPASCAL};
    EXPECT_EQ(specifics(Unit::getUnitsByType(Unit::TYPE_PRESSURE)), pressures);
    // COUNT is listed under TYPE_NONE and not under TYPE_COUNT, which is why the list for
    // TYPE_COUNT below is empty although that is a valid type.
    QList<Unit::Specific> const none = {Unit::UNKNOWN, Unit::COUNT, Unit::UNITLESS};
    EXPECT_EQ(specifics(Unit::getUnitsByType(Unit::TYPE_NONE)), none);
    EXPECT_TRUE(Unit::getUnitsByType(Unit::TYPE_COUNT).isEmpty());
    // There are 20 types, numbered from 0, so 20 is the first value past the end.
    EXPECT_TRUE(Unit::getUnitsByType(Unit::UnitType(20)).isEmpty());
    EXPECT_TRUE(Unit::getUnitsByType(Unit::UnitType(-1)).isEmpty());
}

TEST(Units, NullAndDefaultCases)
{
    EXPECT_EQ(Unit::getSpecificUnit(Unit::Specific(59)), nullptr);
    EXPECT_EQ(Unit::getSpecificUnit(Unit::Specific(-1)), nullptr);
    EXPECT_EQ(Unit::getSpecificUnit(Unit::Specific(1000000)), nullptr);
    EXPECT_EQ(Unit::getDefaultUnitByType(Unit::UnitType(20)), nullptr);
    EXPECT_EQ(Unit::getDefaultUnitByType(Unit::UnitType(-1)), nullptr);
    // The default for TYPE_COUNT is a unit whose own type is TYPE_NONE, so the default cannot be
    // found by searching the rows of the type.
    EXPECT_EQ(Unit::getDefaultUnitByType(Unit::TYPE_COUNT), unit(Unit::COUNT));
    EXPECT_EQ(unit(Unit::COUNT)->unitType, Unit::TYPE_NONE);

    // Indexed by the numeric value of UnitType, so the entries must follow the order of that enum.
    // With a new type, an entry left out would still compile and silently become Specific 0.
    Unit::Specific const defaults[Unit::UNIT_TYPE_COUNT] = {Unit::CELSIUS, Unit::BAR, Unit::METERS, Unit::KM_PER_HOUR,
        Unit::DEGREES, Unit::DEG_PER_SECOND, Unit::PERCENT, Unit::VOLTS, Unit::SECONDS, Unit::GRAVITY, Unit::UNKNOWN,
        Unit::RPM, Unit::PERCENT_PER_SECOND, Unit::KG_PER_CUBIC_METER, Unit::INVERSE_METER, Unit::NEWTON, Unit::LITER,
        Unit::KG_PER_HOUR, Unit::GRAMS_PER_KILOGRAM, Unit::COUNT};
    for (int type = 0; type < Unit::UNIT_TYPE_COUNT; ++type)
        EXPECT_EQ(Unit::getDefaultUnitByType(Unit::UnitType(type)), unit(defaults[type])) << type;

    // Several rows can share type and scheme, and the first in table order is returned: BAR comes
    // before MMHG, PSI before ATMOSPHERE. Without a match, as for metric time, the result is null
    // and not the default unit of the type.
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_TEMPERATURE, UNIT_SCHEME_IMPERIAL), unit(Unit::FAHRENHEIT));
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_TIME, UNIT_SCHEME_METRIC), nullptr);
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_PRESSURE, UNIT_SCHEME_METRIC), unit(Unit::BAR));
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_PRESSURE, UNIT_SCHEME_IMPERIAL), unit(Unit::PSI));
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_LENGTH, UNIT_SCHEME_METRIC), unit(Unit::METERS));
    EXPECT_EQ(Unit::getUnitByTypeAndScheme(Unit::TYPE_LENGTH, UNIT_SCHEME_IMPERIAL), unit(Unit::MILES));
}

TEST(Units, OnlyTimeDeltaIsNotSelectable)
{
    // Comparing the two booleans checks both directions: TIME_DELTA must not be selectable, and
    // each other unit must be.
    for (Unit const& u : Unit::UNITS)
        EXPECT_EQ(u.selectable, u.specific != Unit::TIME_DELTA) << int(u.specific);
}

TEST(Units, Names)
{
    EXPECT_EQ(DEGREE, QString(QChar(0x00B0)));
    EXPECT_EQ(DEGREESC,
        QString::fromUtf8("\xC2\xB0"
                          "C"));
    EXPECT_EQ(DEGREESF,
        QString::fromUtf8("\xC2\xB0"
                          "F"));
    EXPECT_EQ(DEGREES_PER_SECOND, QString::fromUtf8("\xC2\xB0/s"));

    // QString treats null and empty as equal under ==, so the difference has to be tested with
    // isNull: UNKNOWN has no short name, while the three units below have an empty one.
    EXPECT_TRUE(unit(Unit::UNKNOWN)->getShortName().isNull());
    for (Unit::Specific s : {Unit::FRACTION, Unit::COUNT, Unit::UNITLESS}) {
        EXPECT_FALSE(unit(s)->getShortName().isNull()) << int(s);
        EXPECT_TRUE(unit(s)->getShortName().isEmpty()) << int(s);
    }
    struct Case
    {
        Unit::Specific specific;
        char const* name;
        char const* shortName;
    };
    Case const cases[] = {
        {Unit::CELSIUS, "Celsius",
            "\xC2\xB0"
            "C"},
        {Unit::PASCAL, "Pascal", "pa"},
        {Unit::MMHG, "mmHg", "mmHg"},
        {Unit::MICROSECONDS, "Microseconds", "\xC2\xB5s"},
        {Unit::DEG_PER_SECOND, "Degrees per second", "\xC2\xB0/s"},
        {Unit::KG_PER_CUBIC_METER, "Kilogram per cubic meter", "kg/m\xC2\xB3"},
        {Unit::POUND_PER_CUBIC_FOOT, "Pound per cubic foot", "lb/ft\xC2\xB3"},
        {Unit::METER_PER_SECOND_SQUARED, "Meter per second per second", "m/s\xC2\xB2"},
        {Unit::TIME_DELTA, "Time Delta", "td"},
        {Unit::GRAMS_PER_SECOND, "Grams per second", "g/s"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(unit(c.specific)->getName(), QString::fromUtf8(c.name));
        EXPECT_EQ(unit(c.specific)->getShortName(), QString::fromUtf8(c.shortName));
    }
}

TEST(Units, ConcurrentLookupsAgree)
{
    // The threads only count mismatches; the single assertion runs in the test's own thread after
    // they have all ended. The counter is atomic because eight threads may increment it.
    std::atomic<int> wrong{0};
    std::vector<QThread*> threads;
    for (int t = 0; t < 8; ++t) {
        threads.push_back(QThread::create([&wrong] {
            for (int round = 0; round < 200; ++round) {
                // Runs one step past both ends, so the null answers are exercised alongside the
                // valid rows.
                for (int s = -1; s <= Unit::UNIT_COUNT; ++s) {
                    Unit const* u = Unit::getSpecificUnit(Unit::Specific(s));
                    bool const expectNull = s < 0 || s >= Unit::UNIT_COUNT;
                    if (expectNull ? u != nullptr : (u == nullptr || u->specific != s))
                        ++wrong;
                }
            }
        }));
    }
    // Started in a loop of their own after all have been created, so that the lookups overlap as
    // much as possible.
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        // Each thread must have finished before it is deleted, since destroying a running QThread
        // is fatal, and before the counter captured by reference goes out of scope.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(wrong.load(), 0);
}

/*
 * Tests data views that compute their values from two input views: corner radius and its inverse
 * from speed and lateral acceleration, total acceleration from two components, and air density
 * from temperature and pressure. The inputs are small function views whose units are set by the
 * tests, so each result also depends on the inputs being converted to the unit the formula needs.
 * Values are read both for a range with getValue and at single points with getValues. The tests
 * also check which parts of a view's description come from which input.
 */
#include "model/views/ADDataView.h"
#include "model/views/CornerRadiusDataView.h"
#include "model/views/InverseCornerRadiusDataView.h"
#include "model/views/TotalAccelerationDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Builds an input with the same value at each x. The unit is set before the view is handed over,
// so that a computed view built on it finds the unit in place.
JyxReference<DataView> constantIn(double value, Unit::Specific unit, double minX = 0, double maxX = 100)
{
    auto view = functionView([value](double) { return value; }, minX, maxX);
    view->yUnit = view->displayYUnit = Unit::getSpecificUnit(unit);
    return JyxReference<DataView>(view);
}

} // namespace

TEST(CornerRadiusDataView, RadiusFromSpeedAndLateralAcceleration)
{
    struct Case
    {
        double speed;
        Unit::Specific speedUnit;
        double lateral;
        Unit::Specific lateralUnit;
        double radius; // NaN: no value
        double inverse;
    };
    // Radius is speed squared over the absolute acceleration; the inverse keeps the sign. In the
    // first case 72 km/h is 20 m/s and 2 g is 19.6 m/s², so the radius is 400 / 19.6, about 20.4
    // m. In the second, 400 / 0.98 is about 408 m: too large to count as a corner, so the radius
    // is NaN, but the inverse is still 0.00245. A radius of 150 m keeps its value. Zero
    // acceleration gives no radius and an inverse of 0.
    Case const cases[] = {
        {72, Unit::KM_PER_HOUR, 2, Unit::GRAVITY, 400 / 19.6, 19.6 / 400},
        {20, Unit::METERS_PER_SECOND, 0.98, Unit::METER_PER_SECOND_SQUARED, NaN, 0.00245},
        {20, Unit::METERS_PER_SECOND, -19.6, Unit::METER_PER_SECOND_SQUARED, 400 / 19.6, -19.6 / 400},
        {20, Unit::METERS_PER_SECOND, 0, Unit::GRAVITY, NaN, 0},
        {20, Unit::METERS_PER_SECOND, NaN, Unit::GRAVITY, NaN, NaN},
        {20, Unit::METERS_PER_SECOND, 400 / 150.0, Unit::METER_PER_SECOND_SQUARED, 150, 1 / 150.0},
    };
    Unit const* metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* feet = Unit::getSpecificUnit(Unit::FEET);
    for (auto const& c : cases) {
        JyxReference<DataView> const speed = constantIn(c.speed, c.speedUnit);
        JyxReference<DataView> const lateral = constantIn(c.lateral, c.lateralUnit);
        JyxReference<DataView> radius(
            new CornerRadiusDataView(speed, lateral, "Corner Radius", feet, QColor(Qt::cyan)));
        JyxReference<DataView> inverse(
            new InverseCornerRadiusDataView(speed, lateral, "Inverse Corner Radius", nullptr, QColor()));
        // A range of zero width asks for the value at x = 5, the same point the inverse view is
        // asked for.
        double const r = radius->getValue(5, 5);
        double const i = inverse->getValues(QVector<double>{5})[0];
        // NaN compares unequal to everything, itself included, so an expected absence needs its
        // own branch.
        if (std::isnan(c.radius))
            EXPECT_TRUE(std::isnan(r)) << c.speed << " " << c.lateral << ": " << r;
        else
            EXPECT_NEAR(r, c.radius, 1e-9) << c.speed << " " << c.lateral;
        if (std::isnan(c.inverse))
            EXPECT_TRUE(std::isnan(i));
        else
            EXPECT_NEAR(i, c.inverse, 1e-12) << c.speed << " " << c.lateral;
        // The values stay in metres whatever display unit is passed; feet is just recorded for
        // display.
        EXPECT_EQ(radius->getYUnit(), metres);
        EXPECT_EQ(radius->getDisplayYUnit(), feet);
        EXPECT_EQ(inverse->getYUnit(), Unit::getSpecificUnit(Unit::INVERSE_METER));
    }
}

TEST(CornerRadiusDataView, DescriptionComesFromTheInputsAndTheArguments)
{
    auto speed = functionView([](double) { return 20.0; }, 0, 80);
    speed->yUnit = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    // Each input gets settings of its own, so the checks below can tell which one a property was
    // taken from. The label is expected from speed, the x units from lateral.
    speed->xLabel = QStringLiteral("Speed time");
    auto lateral = functionView([](double) { return 1.0; }, 10, 90);
    lateral->yUnit = Unit::getSpecificUnit(Unit::GRAVITY);
    lateral->xUnit = Unit::getSpecificUnit(Unit::MILLISECONDS);
    lateral->displayXUnit = Unit::getSpecificUnit(Unit::MINUTES);
    lateral->formatter = PrecisionValueFormatter::s_wholeNumber;
    speed->formatter = PrecisionValueFormatter::s_precisionTwo;
    JyxReference<DataView> view(new CornerRadiusDataView(
        JyxReference<DataView>(speed), JyxReference<DataView>(lateral), "Radius", nullptr, QColor(Qt::magenta)));
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Speed time"));
    EXPECT_EQ(view->getXUnit(), Unit::getSpecificUnit(Unit::MILLISECONDS));
    EXPECT_EQ(view->getDisplayXUnit(), Unit::getSpecificUnit(Unit::MINUTES));
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Radius"));
    EXPECT_EQ(view->getColor(), QColor(Qt::magenta));
    // The range spans both inputs: 0 to 80 and 10 to 90 give 0 to 90, not just the part where they
    // overlap.
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 90);
    // No formatter of its own: the (converted) first input's.
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(PrecisionValueFormatter::s_precisionTwo));
}

TEST(TotalAccelerationDataView, MagnitudeInG)
{
    JyxReference<DataView> view(new TotalAccelerationDataView(
        constantIn(0.6, Unit::GRAVITY), constantIn(0.8, Unit::GRAVITY), "Total", nullptr, QColor()));
    // The square root of 0.36 + 0.64 is 1.
    EXPECT_NEAR(view->getValue(1, 2), 1.0, 1e-12);
    EXPECT_EQ(view->getYUnit(), Unit::getSpecificUnit(Unit::GRAVITY));

    // Components recorded in m/s² are converted to g first.
    JyxReference<DataView> metric(new TotalAccelerationDataView(constantIn(0.6 * 9.8, Unit::METER_PER_SECOND_SQUARED),
        constantIn(-0.8 * 9.8, Unit::METER_PER_SECOND_SQUARED), "Total", nullptr, QColor()));
    // 0.6 * 9.8 m/s² comes back as 0.6 g, and the negative component counts the same once squared.
    // Without the conversion the result would be 9.8.
    EXPECT_NEAR(metric->getValues(QVector<double>{1, 2})[1], 1.0, 1e-12);
}

TEST(ADDataView, AirDensityFromTemperatureAndPressure)
{
    JyxReference<DataView> temperature = constantIn(15, Unit::CELSIUS);
    JyxReference<DataView> pressure = constantIn(101325, Unit::PASCAL);
    JyxReference<DataView> view(new ADDataView(temperature, pressure, "Air Density", nullptr, QColor(), 0.4));
    // With a last argument of 0.4 the density is slightly lower than with 0.0, which gives about
    // 1.225. The tolerance of 0.0005 is narrow enough to tell the two apart.
    EXPECT_NEAR(view->getValue(0, 10), 1.222, 0.0005);
    EXPECT_EQ(view->getYUnit(), Unit::getSpecificUnit(Unit::KG_PER_CUBIC_METER));

    JyxReference<DataView> dry(new ADDataView(temperature, pressure, "Air Density", nullptr, QColor(), 0.0));
    // With 0.0 the result reduces to one fraction, with the pressure in pascal and the temperature
    // in kelvin: 15 °C is 288.15 K.
    EXPECT_DOUBLE_EQ(dry->getValue(0, 10), 101325 * 0.028964 / (288.15 * 8.314));

    // Inputs in Fahrenheit and millibar convert first.
    JyxReference<DataView> imperial(new ADDataView(
        constantIn(59, Unit::FAHRENHEIT), constantIn(1013.25, Unit::MBAR), "Air Density", nullptr, QColor(), 0.0));
    // 59 °F is 15 °C and 1013.25 mbar is 101325 Pa, so the expected value is the same as for the
    // metric inputs above.
    EXPECT_NEAR(imperial->getValue(0, 10), 101325 * 0.028964 / (288.15 * 8.314), 1e-9);
}

TEST(ADDataView, ValueIsTheMiddleOfTheRange)
{
    // Temperature rises with x: the value at the middle of (0, 10) is the one at 5.
    auto temperature = functionView([](double x) { return x; }, 0, 10);
    // The unit has to be set explicitly, because the view converts the temperature before using
    // it.
    temperature->yUnit = Unit::getSpecificUnit(Unit::CELSIUS);
    JyxReference<DataView> pressure = constantIn(100000, Unit::PASCAL, 0, 10);
    JyxReference<DataView> view(
        new ADDataView(JyxReference<DataView>(temperature), pressure, "Air Density", nullptr, QColor(), 0.4));
    double const atFive = view->getValues(QVector<double>{5})[0];
    EXPECT_DOUBLE_EQ(view->getValue(0, 10), atFive);
    // Shows that the density really changes along x. If it were constant, the comparison above
    // would hold for any sampling point and prove nothing about the middle.
    EXPECT_NE(view->getValues(QVector<double>{10.0 / 3})[0], atFive);
}

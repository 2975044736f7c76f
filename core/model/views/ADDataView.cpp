/*
 * Derives one density value from a pair of readings, treating the air as a mix of dry air and
 * water vapour. The constructor wraps both inputs in conversions, so getValueFromTwo can count on
 * Celsius and pascals whatever units the sources use. The x label comes from the temperature view
 * and the x units from the pressure view, so both need the same x axis.
 */
#include "model/views/ADDataView.h"

#include "model/views/ConversionDataView.h"
#include "model/values/Units.h"

#include <cmath>

ADDataView::ADDataView(JyxReference<DataView> const& temperature, JyxReference<DataView> const& pressure,
    QString const& yLabel, Unit const* displayYUnit, QColor const& colour, double humidity)
    : SimpleFromTwoDataView(
        JyxReference<DataView>(new ConversionDataView(temperature, Unit::getSpecificUnit(Unit::CELSIUS))),
        JyxReference<DataView>(new ConversionDataView(pressure, Unit::getSpecificUnit(Unit::PASCAL))),
        JyxReference<ValueFormatter>::null)
    , humidity(humidity)
    , yLabel(yLabel)
    , displayYUnit(displayYUnit)
    , colour(colour)
{
}

ADDataView::~ADDataView() = default;

QString ADDataView::getXLabel()
{
    return first->getXLabel();
}

QString ADDataView::getYLabel()
{
    return yLabel;
}

Unit const* ADDataView::getXUnit()
{
    return second->getXUnit();
}

Unit const* ADDataView::getDisplayXUnit()
{
    return second->getDisplayXUnit();
}

Unit const* ADDataView::getYUnit()
{
    return Unit::getSpecificUnit(Unit::KG_PER_CUBIC_METER);
}

Unit const* ADDataView::getDisplayYUnit()
{
    return displayYUnit;
}

QColor ADDataView::getColor()
{
    return colour;
}

// At 20 °C, 101325 Pa and humidity 0.5, saturation is about 23.4 hPa, vapour about 1169 Pa and the
// result about 1.199 kg/m³.
double ADDataView::getValueFromTwo(double a, double b)
{
    // a: temperature in degrees Celsius, b: pressure in pascals.
    double const saturation = 6.1078 * std::pow(10.0, 7.5 * a / (a + 237.3)); // hPa, Magnus-Tetens
    // The factor 100 turns hPa into pascals, since vapour is subtracted from b below.
    double const vapour = saturation * 100 * humidity; // Pa
    // Molar masses of water and dry air (kg/mol), gas constant (J/(mol K)).
    return (vapour * 0.018016 + (b - vapour) * 0.028964) / ((a + 273.15) * 8.314);
}

double ADDataView::getValue(double from, double to)
{
    QVector<double> const values = DataView::getValues(from, to, 10);
    return values[5];
}

#pragma once
// The density of the air, in kg/m³, from the air temperature and the air
// pressure at a fixed relative humidity (0 to 1).

#include "model/views/SimpleFromTwoDataView.h"

class ADDataView : public SimpleFromTwoDataView
{
public:
    ADDataView(JyxReference<DataView> const& temperature, JyxReference<DataView> const& pressure, QString const& yLabel,
        Unit const* displayYUnit, QColor const& colour, double humidity);
    ~ADDataView() override;

    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    QColor getColor() override;
    double getValueFromTwo(double a, double b) override;

    using DataView::getValues;
    // The value at the middle of the range.
    double getValue(double from, double to) override;

private:
    double humidity;
    QString yLabel;
    Unit const* displayYUnit;
    QColor colour;
};

#pragma once
// first / second; NaN where the second view is zero (of either sign).

#include "model/views/SimpleFromTwoDataView.h"

class DivisionDataView : public SimpleFromTwoDataView
{
public:
    DivisionDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second, QString const& yLabel,
        Unit const* yUnit, Unit const* displayYUnit, QColor const& colour,
        JyxReference<ValueFormatter> const& formatter);
    ~DivisionDataView() override;

    QString getXLabel() override;
    // The stored label, translated at each call.
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    QColor getColor() override;
    double getValueFromTwo(double a, double b) override;

private:
    QString yLabel;
    Unit const* yUnit;
    Unit const* displayYUnit;
    QColor colour;
};

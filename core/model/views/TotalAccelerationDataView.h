/*
 * Declares a view that combines two acceleration views into one curve with its own label, colour
 * and display unit.
 */
#pragma once
// The magnitude of two acceleration components, in g.

#include "model/views/SimpleFromTwoDataView.h"

// With virtual inheritance, a class derived from this one has to construct SimpleFromTwoDataView
// itself, and the unit conversion done here is then bypassed.
class TotalAccelerationDataView : public virtual SimpleFromTwoDataView
{
public:
    TotalAccelerationDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
        QString const& yLabel, Unit const* displayYUnit, QColor const& colour);
    ~TotalAccelerationDataView() override;

    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    QColor getColor() override;
    double getValueFromTwo(double a, double b) override;

private:
    QString yLabel;
    Unit const* displayYUnit;
    QColor colour;
};

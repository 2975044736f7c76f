#pragma once
// The curvature of the path driven, in 1/m, from the speed and the lateral
// acceleration: lateral acceleration / speed², without limit.

#include "SimpleFromTwoDataView.h"

class InverseCornerRadiusDataView : public SimpleFromTwoDataView
{
public:
    InverseCornerRadiusDataView(JyxReference<DataView> const& speed, JyxReference<DataView> const& lateralAcceleration,
        QString const& yLabel, Unit const* displayYUnit, QColor const& colour);
    ~InverseCornerRadiusDataView() override;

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

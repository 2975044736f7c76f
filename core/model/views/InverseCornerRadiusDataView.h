#pragma once
// The curvature of the path driven, in 1/m, from the speed and the lateral
// acceleration: lateral acceleration / speed², without limit. Labels, units and
// colour are those of the corner radius view; only the value and its unit differ.

#include "model/views/CornerRadiusDataView.h"

class InverseCornerRadiusDataView : public CornerRadiusDataView
{
public:
    InverseCornerRadiusDataView(JyxReference<DataView> const& speed, JyxReference<DataView> const& lateralAcceleration,
        QString const& yLabel, Unit const* displayYUnit, QColor const& colour);
    ~InverseCornerRadiusDataView() override;

    Unit const* getYUnit() override;
    double getValueFromTwo(double a, double b) override;
};

#pragma once
// The radius of the curve being driven, in metres, from the speed and the
// lateral acceleration. A radius above 150 m (a nearly straight path) is no
// value.

#include "model/views/SimpleFromTwoDataView.h"

class CornerRadiusDataView : public SimpleFromTwoDataView
{
public:
    CornerRadiusDataView(JyxReference<DataView> const& speed, JyxReference<DataView> const& lateralAcceleration,
        QString const& yLabel, Unit const* displayYUnit, QColor const& colour);
    ~CornerRadiusDataView() override;

    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    QColor getColor() override;
    double getValueFromTwo(double a, double b) override;

    // Radii above this many metres are shown as no value.
    static constexpr double MAX_RADIUS = 150.0;

private:
    QString yLabel;
    Unit const* displayYUnit;
    QColor colour;
};

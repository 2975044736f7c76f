#pragma once
// first − second, in the second view's units. Formats its values like the first
// view.

#include "model/views/SimpleFromTwoDataView.h"

class SubtractionDataView : public SimpleFromTwoDataView
{
public:
    SubtractionDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
        QString const& yLabel, QColor const& colour);
    ~SubtractionDataView() override;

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
    QColor colour;
};

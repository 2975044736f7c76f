/*
 * Declares a product view that supplies its own labels, units, colour and formula, and inherits
 * the sampling.
 */
#pragma once
// first × second. Formats its values like the first view.

#include "model/views/SimpleFromTwoDataView.h"

class MultiplicationDataView : public SimpleFromTwoDataView
{
public:
    MultiplicationDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
        QString const& yLabel, Unit const* yUnit, Unit const* displayYUnit, QColor const& colour);
    ~MultiplicationDataView() override;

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
    // Both units are held as plain pointers and not deleted here, so they must outlive the view.
    Unit const* yUnit;
    Unit const* displayYUnit;
    QColor colour;
};

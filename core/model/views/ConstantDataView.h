#pragma once
// A constant over an x range; it has no times. Used as the second input of the
// scaling and inverse views.

#include "model/views/DataView.h"

class ConstantDataView : public DataView
{
public:
    ConstantDataView(double value, double minX, double maxX, QString const& xLabel, Unit const* xUnit,
        Unit const* displayXUnit, QString const& yLabel, Unit const* yUnit, Unit const* displayYUnit,
        QColor const& color, JyxReference<ValueFormatter> formatter);
    // Takes the x range, x label and x units of the view once; no y label, units,
    // colour or formatter.
    ConstantDataView(double value, JyxReference<DataView> const& view);
    ~ConstantDataView() override;

    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
    double getMinY(double from, double to, bool skipNaN) override;
    double getMinY(bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getAvgY() override;
    double getMaxY(double from, double to, bool skipNaN) override;
    double getMaxY(bool skipNaN) override;
    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    JyxReference<ValueFormatter> getFormatter() override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    QColor getColor() override;
    QList<XSegment> getXSegments(bool flag) override;

private:
    double value;
    QString yLabel;
    Unit const* yUnit;
    Unit const* displayYUnit;
    QColor color;
    double minX;
    double maxX;
    QString xLabel;
    Unit const* xUnit;
    Unit const* displayXUnit;
    JyxReference<ValueFormatter> formatter;
};

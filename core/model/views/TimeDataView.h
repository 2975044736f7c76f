/*
 * Declares a data view that needs only an end, a colour and a list of segments, since it derives
 * its values from the x it is asked for.
 */
#pragma once
// The view of the time channel itself: its value at every x is x (seconds of
// run time).

#include "model/views/DataView.h"

class TimeDataView : public DataView
{
public:
    TimeDataView(double maxX, QColor const& color, QList<XSegment> const& segments = QList<XSegment>());
    ~TimeDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
    // The range bounds are neither ordered nor clamped to maxX, and skipNaN has no effect.
    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    JyxReference<ValueFormatter> getFormatter() override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    QVector<double> getValues(QVector<double> xs) override;
    QColor getColor() override;
    // Returns the list given at construction whatever the flag says.
    QList<XSegment> getXSegments(bool flag) override;

private:
    // The end of the axis in seconds; queries beyond it are still answered.
    double maxX;
    QColor color;
    QList<XSegment> segments;
};

#pragma once
// The view of one recorded series against the run time in seconds. It reads the
// series and its channel on every call, so a renamed channel or a change of
// units shows at once.

#include "model/views/DataView.h"

class Data;

class DataDataView : public virtual DataView
{
public:
    // The colour is the colour of the series' channel.
    explicit DataDataView(JyxReference<Data> const& data);
    DataDataView(JyxReference<Data> const& data, QColor const& color);
    ~DataDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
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
    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    QColor getColor() override;
    QList<XSegment> getXSegments(bool flag) override;

    JyxReference<Data> getData() const { return data; }

private:
    JyxReference<Data> data;
    QColor color;
    QList<XSegment> segments;
};

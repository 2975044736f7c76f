/*
 * Shifts a source by a fixed amount. The three range statistics add the constant to the base
 * class's answer, so they agree with transformValues only while that answer is unshifted.
 */
#include "model/views/AddConstantDataView.h"

AddConstantDataView::AddConstantDataView(JyxReference<DataView> const& source, double constant)
    : TransformingDataView(source)
    , constant(constant)
{
}

AddConstantDataView::~AddConstantDataView() = default;

double AddConstantDataView::getMinY(double from, double to, bool skipNaN)
{
    return TransformingDataView::getMinY(from, to, skipNaN) + constant;
}

double AddConstantDataView::getAvgY(double from, double to)
{
    return TransformingDataView::getAvgY(from, to) + constant;
}

double AddConstantDataView::getMaxY(double from, double to, bool skipNaN)
{
    return TransformingDataView::getMaxY(from, to, skipNaN) + constant;
}

QVector<double> AddConstantDataView::transformValues(QVector<double>, QVector<double> values)
{
    // The vector was taken by value, so the caller's copy keeps its numbers.
    for (double& v : values)
        v += constant;
    return values;
}

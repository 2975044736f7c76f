/*
 * Passes the source's values through, leaving a subclass only the two x mappings to define.
 */
#include "model/views/TransformingXAxisDataView.h"

TransformingXAxisDataView::TransformingXAxisDataView(JyxReference<DataView> const& source)
    : TransformingDataView(source)
{
}

TransformingXAxisDataView::~TransformingXAxisDataView() = default;

QVector<double> TransformingXAxisDataView::transformValues(QVector<double>, QVector<double> values)
{
    return values;
}

/*
 * Places an axis label's text box beside its axis; the font-metrics overload measures the label,
 * then hands its box to the other.
 */
#include "plots/base/AxisLabelBox.h"

#include <qcustomplot.h>

QRect getLabelRect(QCPAxis const* axis, QFontMetrics const& metrics)
{
    if (!axis || !axis->axisRect())
        return QRect();
    return getLabelRect(axis, metrics.boundingRect(QRect(), Qt::TextDontClip, axis->label()));
}

QRect getLabelRect(QCPAxis const* axis, QRect const& text)
{
    if (!axis || !axis->axisRect())
        return QRect();
    QCPAxisRect const* rect = axis->axisRect();
    int a = rect->left();
    switch (axis->axisType()) {
    case QCPAxis::atLeft:
        a = rect->left() - axis->offset();
        break;
    case QCPAxis::atRight:
        a = rect->right() + axis->offset();
        break;
    // Top and bottom axes start from the rect's left edge, ignoring the offset.
    default:
        break;
    }
    QRect result;
    // With a = 60, text from 0 to 39 becomes 70 to 119.
    result.setLeft(text.left() + a + 10);
    result.setRight(text.right() + a + 20);
    result.setTop(text.top());
    result.setBottom(text.bottom());
    return result;
}

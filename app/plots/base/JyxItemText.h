#pragma once
// JyxItemText: a text item that reports the box it is drawn in, so that its owner can refresh
// only that box on screen. Like every item of QCustomPlot 2.1 it registers itself with its plot
// when it is made: remove it with QCustomPlot::removeItem, never with delete.

#include <qcustomplot.h>

class JyxItemText : public QCPItemText
{
    Q_OBJECT

public:
    explicit JyxItemText(QCustomPlot* plot);

    // The text with its padding, placed by the position alignment at the position's pixel point,
    // rounded to whole pixels. The rotation is not taken into account.
    QRectF boundingRect() const;
};

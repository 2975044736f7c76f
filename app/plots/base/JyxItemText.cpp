#include "plots/base/JyxItemText.h"

#include <QFontMetrics>

JyxItemText::JyxItemText(QCustomPlot* plot)
    : QCPItemText(plot)
{
}

QRectF JyxItemText::boundingRect() const
{
    QFontMetrics const metrics(font());
    QRect const text = metrics.boundingRect(QRect(), Qt::TextDontClip | int(textAlignment()), this->text());
    QMargins const margins = padding();
    double const w = text.width() + margins.left() + margins.right();
    double const h = text.height() + margins.top() + margins.bottom();
    QPointF const point = position->pixelPosition();
    double x = point.x();
    double y = point.y();
    Qt::Alignment const alignment = positionAlignment();
    if (alignment & Qt::AlignHCenter)
        x -= w / 2;
    else if (alignment & Qt::AlignRight)
        x -= w;
    if (alignment & Qt::AlignVCenter)
        y -= h / 2;
    else if (alignment & Qt::AlignBottom)
        y -= h;
    return QRectF(qRound(x), qRound(y), w, h);
}

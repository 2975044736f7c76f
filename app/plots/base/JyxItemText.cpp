#include "plots/base/JyxItemText.h"

#include <QFontMetrics>

#include <cmath>

JyxItemText::JyxItemText(QCustomPlot* plot)
    : QCPItemText(plot)
{
}

QSizeF JyxItemText::textBoxSize() const
{
    if (!m_measured || m_measuredText != text() || m_measuredAlignment != textAlignment()
        || m_measuredPadding != padding() || m_measuredFont != font()) {
        QFontMetrics const metrics(font());
        QRect const box = metrics.boundingRect(QRect(), Qt::TextDontClip | int(textAlignment()), text());
        QMargins const margins = padding();
        m_measuredSize = QSizeF(box.width() + margins.left() + margins.right(),
                                box.height() + margins.top() + margins.bottom());
        m_measuredText = text();
        m_measuredAlignment = textAlignment();
        m_measuredPadding = padding();
        m_measuredFont = font();
        m_measured = true;
    }
    return m_measuredSize;
}

QRectF JyxItemText::boundingRect() const
{
    QSizeF const size = textBoxSize();
    double const w = size.width();
    double const h = size.height();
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
    // A point far outside the widget (or undefined) is held where qRound still gives an int.
    x = std::isnan(x) ? 0 : qBound(-1e6, x, 1e6);
    y = std::isnan(y) ? 0 : qBound(-1e6, y, 1e6);
    return QRectF(qRound(x), qRound(y), w, h);
}

void JyxItemText::draw(QCPPainter* painter)
{
    bool const framed = (mainBrush().style() != Qt::NoBrush && mainBrush().color().alpha() != 0)
                        || (mainPen().style() != Qt::NoPen && mainPen().color().alpha() != 0);
    if (!qFuzzyIsNull(rotation()) || framed || text().contains(QLatin1Char('\n'))) {
        QCPItemText::draw(painter);
        return;
    }
    QFont const font = mainFont();
    if (m_staticText.text() != text() || m_staticFont != font) {
        m_staticText.setText(text());
        m_staticText.setTextFormat(Qt::PlainText);
        m_staticText.prepare(QTransform(), font);
        m_staticFont = font;
    }
    QPointF const pos = position->pixelPosition();
    QSizeF const box = textBoxSize();
    QPointF corner(0, 0);
    Qt::Alignment const alignment = positionAlignment();
    if (alignment & Qt::AlignHCenter)
        corner.rx() -= box.width() / 2;
    else if (alignment & Qt::AlignRight)
        corner.rx() -= box.width();
    if (alignment & Qt::AlignVCenter)
        corner.ry() -= box.height() / 2;
    else if (alignment & Qt::AlignBottom)
        corner.ry() -= box.height();
    QPointF const topLeft = pos + QPointF(corner.toPoint()) + QPointF(padding().left(), padding().top());
    if (!QRectF(pos + QPointF(corner.toPoint()), box).intersects(clipRect()))
        return;
    painter->setFont(font);
    painter->setPen(QPen(mainColor()));
    painter->setBrush(Qt::NoBrush);
    painter->drawStaticText(topLeft, m_staticText);
}

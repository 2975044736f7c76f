#include "plots/base/CursorMarker.h"

#include <cmath>

namespace {

bool isWholePixel(QPointF const& point)
{
    return point.x() == std::floor(point.x()) && point.y() == std::floor(point.y())
           && std::abs(point.x()) < 1e6 && std::abs(point.y()) < 1e6;
}

} // namespace

CursorMarker::CursorMarker(QCustomPlot* plot)
    : QCPItemLine(plot)
{
}

QImage const& CursorMarker::strokePicture(int length, QPainter::RenderHints hints, QPointF const& offset)
{
    QPen const pen = mainPen();
    if (m_picture.isNull() || m_pictureLength != length || m_pictureHints != hints || m_pictureOffset != offset
        || m_picturePen != pen) {
        m_margin = int(std::ceil(pen.widthF())) + 2;
        m_picture = QImage(length + 2 * m_margin + 1, 2 * m_margin + 1, QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        painter.setRenderHints(hints);
        painter.translate(offset);
        painter.setPen(pen);
        painter.drawLine(QLineF(m_margin, m_margin, m_margin + length, m_margin));
        painter.end();
        m_picturePen = pen;
        m_pictureLength = length;
        m_pictureHints = hints;
        m_pictureOffset = offset;
    }
    return m_picture;
}

void CursorMarker::draw(QCPPainter* painter)
{
    QPointF const from = start->pixelPosition();
    QPointF const to = end->pixelPosition();
    QPen const pen = mainPen();
    // The painter of a paint buffer is only moved (by half a pixel while antialiasing): the
    // stroke lands on the same device pixels wherever it is moved by whole pixels.
    QTransform const transform = painter->deviceTransform();
    bool const plain = head().style() == QCPLineEnding::esNone && tail().style() == QCPLineEnding::esNone
                       && pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern
                       && !pen.isCosmetic() && pen.widthF() >= 1 && pen.widthF() <= 16
                       && painter->compositionMode() == QPainter::CompositionMode_SourceOver
                       && qFuzzyCompare(painter->opacity(), 1.0) && transform.type() <= QTransform::TxTranslate
                       && !painter->modes().testFlag(QCPPainter::pmVectorized);
    int const length = int(to.x() - from.x());
    // The library clips the line to the clip rectangle widened by the pen's width: a line wholly
    // within it is stroked as it is.
    double const pad = pen.widthF();
    QRectF const clip = QRectF(clipRect()).adjusted(-pad, -pad, pad, pad);
    if (!plain || from.y() != to.y() || length <= 0 || length > 256 || !isWholePixel(from) || !isWholePixel(to)
        || !clip.contains(from) || !clip.contains(to) || std::abs(transform.dx()) > 1e6
        || std::abs(transform.dy()) > 1e6) {
        QCPItemLine::draw(painter);
        return;
    }
    QPointF const offset(transform.dx() - std::floor(transform.dx()), transform.dy() - std::floor(transform.dy()));
    QImage const& picture = strokePicture(length, painter->renderHints(), offset);
    // Placed so that its corner falls on a whole device pixel.
    painter->drawImage(from - QPointF(m_margin, m_margin) - offset, picture);
}

#include "plots/base/CursorMarker.h"

#include <cmath>
#include <vector>

namespace {

// Stroke pictures kept before the set starts again.
size_t constexpr MAX_PICTURES = 256;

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

CursorMarker::Picture const& CursorMarker::strokePicture(int length, QPainter::RenderHints hints,
                                                         QPointF const& offset)
{
    // The item's own pen, read in place as mainPen() would copy it.
    QPen const& pen = mSelected ? mSelectedPen : mPen;
    if (!m_picture || m_pictureLength != length || m_pictureHints != hints || m_pictureOffset != offset
        || m_picturePen != pen) {
        // Shared by every marker of the same pen: the rows' markers of one lap share a picture.
        static auto* const pictures = new std::vector<std::unique_ptr<Picture>>();
        m_picture = nullptr;
        for (auto const& each : *pictures) {
            if (each->length == length && each->hints == hints && each->offset == offset && each->pen == pen) {
                m_picture = each.get();
                break;
            }
        }
        if (!m_picture) {
            // Pens come and go with the laps' colours: the set starts again when it grows large. The
            // markers hold pointers into it, checked against the set's generation.
            if (pictures->size() >= MAX_PICTURES) {
                pictures->clear();
                ++generation();
            }
            pictures->push_back(makePicture(pen, length, hints, offset));
            m_picture = pictures->back().get();
        }
        m_pictureGeneration = generation();
        m_picturePen = pen;
        m_pictureLength = length;
        m_pictureHints = hints;
        m_pictureOffset = offset;
    }
    return *m_picture;
}

int& CursorMarker::generation()
{
    static int current = 0;
    return current;
}

std::unique_ptr<CursorMarker::Picture> CursorMarker::makePicture(QPen const& pen, int length,
                                                                 QPainter::RenderHints hints, QPointF const& offset)
{
    auto picture = std::make_unique<Picture>();
    picture->pen = pen;
    picture->length = length;
    picture->hints = hints;
    picture->offset = offset;
    int const margin = int(std::ceil(pen.widthF())) + 2;
    QImage stroke(length + 2 * margin + 1, 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
    stroke.fill(Qt::transparent);
    QPainter painter(&stroke);
    painter.setRenderHints(hints);
    painter.translate(offset);
    painter.setPen(pen);
    painter.drawLine(QLineF(margin, margin, margin + length, margin));
    painter.end();
    // Cut to the pixels the stroke covers: a transparent pixel drawn over another changes nothing.
    QRect covered;
    for (int y = 0; y < stroke.height(); ++y) {
        auto const* line = reinterpret_cast<QRgb const*>(stroke.constScanLine(y));
        for (int x = 0; x < stroke.width(); ++x)
            if (qAlpha(line[x]) != 0)
                covered |= QRect(x, y, 1, 1);
    }
    if (covered.isEmpty())
        covered = QRect(0, 0, 1, 1);
    picture->image = stroke.copy(covered);
    picture->corner = covered.topLeft() - QPoint(margin, margin);
    return picture;
}

void CursorMarker::draw(QCPPainter* painter)
{
    QPointF const from = start->pixelPosition();
    QPointF const to = end->pixelPosition();
    QPen const& pen = mSelected ? mSelectedPen : mPen;
    // The painter of a paint buffer is only moved (by half a pixel while antialiasing): the
    // stroke lands on the same device pixels wherever it is moved by whole pixels.
    QTransform const transform = painter->deviceTransform();
    bool const plain = head().style() == QCPLineEnding::esNone && tail().style() == QCPLineEnding::esNone
                       && pen.style() == Qt::SolidLine && pen.isSolid()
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
        // The library's stroke leaves the painter as it found it.
        painter->save();
        QCPItemLine::draw(painter);
        painter->restore();
        return;
    }
    QPointF const offset(transform.dx() - std::floor(transform.dx()), transform.dy() - std::floor(transform.dy()));
    if (m_picture && m_pictureGeneration != generation())
        m_picture = nullptr;
    Picture const& picture = strokePicture(length, painter->renderHints(), offset);
    // Placed so that its corner falls on a whole device pixel.
    painter->drawImage(from + QPointF(picture.corner) - offset, picture.image);
}

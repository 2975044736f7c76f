/*
 * Samples a lap's latitude and longitude, projects them to a path and places the bars along it.
 * The constructor does the sampling and builds the items; addToScene then hands them over, and
 * setCursorPosition and scale adjust the bars afterwards. Placing a bar goes through getLocationAt
 * for its position and getHeadingAt for its rotation, which itself compares results of
 * getLocationAt. TraceLayerItem draws the paths of several traces from a cached pixmap, and its
 * key decides when that is redrawn.
 */
#include "plots/map/Trace.h"

#include "plots/map/MapProjection.h"
#include "state/GlobalState.h"

#include "model/foundation/TimeConstants.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

QPen markerPen(QColor const& color)
{
    QPen pen(color, 3);
    // Cosmetic: the width of 3 counts in pixels at any zoom, so Trace::scale has no pen to adjust.
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The duration of a view from x = 0 to its last x, in nanoseconds; 0 when either end has no time.
qint64 viewDuration(JyxReference<DataView> const& view)
{
    qint64 const start = view->getTimeForX(0);
    qint64 const end = view->getTimeForX(view->getMaxX());
    if (start == TD_INVALID || end == TD_INVALID)
        return 0;
    return end - start;
}

bool finite(QPointF const& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

} // namespace

Marker::Marker(double pixelHeight, double pixelWidth, QColor const& brushColor, QColor const& penColor, double scale,
               QGraphicsItem* parent)
    : QGraphicsRectItem(parent)
    , pixelHeight(pixelHeight)
    , pixelWidth(pixelWidth)
{
    rescale(scale);
    setBrush(QBrush(brushColor, Qt::SolidPattern));
    setPen(markerPen(penColor));
}

Marker::~Marker() = default;

TracePathItem::TracePathItem(QPainterPath const& path)
    : QGraphicsPathItem(path)
{
}

QRectF TracePathItem::boundingRect() const
{
    QRectF const bounds = path().controlPointRect();
    // No points, or only a starting point, give an empty rectangle without the margin.
    if (bounds.isNull() && path().isEmpty())
        return QRectF();
    double const margin = PEN_WIDTH / 2;
    return bounds.adjusted(-margin, -margin, margin, margin);
}

// The shape is the whole bounding rectangle, so hit tests also match points beside the line.
QPainterPath TracePathItem::shape() const
{
    QPainterPath outline;
    outline.addRect(boundingRect());
    return outline;
}

TraceLayerItem::TraceLayerItem()
{
    // The exposed rectangle of a paint is the part to copy, not the whole layer.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
}

TraceLayerItem::~TraceLayerItem()
{
    // The paths are dereferenced here, so those still held must be alive when the layer goes.
    clear();
}

void TraceLayerItem::addPath(TracePathItem* path)
{
    if (!path || layered.contains(path))
        return;
    // The scene must hear of the change while boundingRect still gives the old bounds.
    prepareGeometryChange();
    layered.append(path);
    path->setFlag(QGraphicsItem::ItemHasNoContents, true);
    bounds = bounds.isNull() ? path->boundingRect() : bounds.united(path->boundingRect());
    picture = QPixmap();
    update();
}

void TraceLayerItem::clear()
{
    prepareGeometryChange();
    for (TracePathItem* path : qAsConst(layered)) {
        path->setFlag(QGraphicsItem::ItemHasNoContents, false);
        path->update();
    }
    layered.clear();
    bounds = QRectF();
    // The key knows pens and visibility but not the paths themselves. Other paths with the same
    // looks would match the old picture, so it is dropped here.
    picture = QPixmap();
}

QRectF TraceLayerItem::boundingRect() const
{
    return bounds;
}

bool TraceLayerItem::Key::operator==(Key const& other) const
{
    return transform == other.transform && size == other.size && pixelRatio == other.pixelRatio
           && hints == other.hints && looks == other.looks;
}

QVector<QPair<bool, QPen>> TraceLayerItem::looks() const
{
    QVector<QPair<bool, QPen>> result;
    result.reserve(layered.size());
    for (TracePathItem const* path : layered)
        result.append(qMakePair(path->isVisible(), path->pen()));
    return result;
}

// Draws in the order the paths were added. A path item's own position and transform are not
// applied, so its points must already be in the layer's coordinates.
void TraceLayerItem::drawPaths(QPainter* painter) const
{
    for (TracePathItem const* path : layered) {
        if (!path->isVisible())
            continue;
        painter->setPen(path->pen());
        painter->setBrush(path->brush());
        painter->drawPath(path->path());
    }
}

void TraceLayerItem::paint(QPainter* painter, QStyleOptionGraphicsItem const* option, QWidget* widget)
{
    QPaintDevice* const device = painter->device();
    if (!widget || !device || device->devType() != QInternal::Widget) {
        drawPaths(painter);
        return;
    }
    Key key;
    key.transform = painter->worldTransform();
    key.size = QSize(device->width(), device->height());
    key.pixelRatio = device->devicePixelRatioF();
    key.hints = int(painter->renderHints());
    key.looks = looks();
    if (picture.isNull() || !(key == drawnWith)) {
        // An 800 by 600 view at a pixel ratio of 2 needs 1600 by 1200 pixels. With the ratio set
        // on the pixmap, the painter below still works in the view's coordinates.
        QSize const pixels = (QSizeF(key.size) * key.pixelRatio).toSize();
        if (picture.size() != pixels)
            picture = QPixmap(pixels);
        picture.setDevicePixelRatio(key.pixelRatio);
        picture.fill(Qt::transparent);
        QPainter drawing(&picture);
        drawing.setRenderHints(painter->renderHints());
        drawing.setTransform(key.transform);
        drawPaths(&drawing);
        drawnWith = key;
        ++draws;
    }
    // The exposed part in the view's pixels, whole pixels, copied one to one.
    QRect const part = key.transform.mapRect(option->exposedRect).toAlignedRect().adjusted(-1, -1, 1, 1)
                       & QRect(QPoint(0, 0), key.size);
    if (part.isEmpty())
        return;
    painter->save();
    // The picture already contains the view's transform. The target is in view coordinates, the
    // source in the picture's pixels: at ratio 2 a part at (10, 20) of 30 by 40 is read from (20,
    // 40), 60 by 80.
    painter->resetTransform();
    painter->drawPixmap(part, picture,
                        QRectF(QPointF(part.topLeft()) * key.pixelRatio, QSizeF(part.size()) * key.pixelRatio));
    painter->restore();
}

void Marker::rescale(double scale)
{
    if (scale == 0.0)
        return;
    // Centred on the origin, so position and rotation act about the bar's middle. A bar 16 high
    // and 4 wide at a scale of 2 becomes a rectangle from (-1, -4), 2 wide and 8 high.
    setRect(-pixelWidth / (2 * scale), -pixelHeight / (2 * scale), pixelWidth / scale, pixelHeight / scale);
}

Trace::Trace(JyxReference<DataView> const& latitudeView, JyxReference<DataView> const& longitudeView, double scale,
             Location2D const& center, QObject* parent)
    : QObject(parent)
    , latitudeView(latitudeView)
    , longitudeView(longitudeView)
    , projectionCenter(center)
{
    QColor const color = latitudeView->getColor();
    ColorScheme const scheme = GlobalState::instance()->getColorScheme();

    qint64 const duration = std::max(viewDuration(latitudeView), viewDuration(longitudeView));
    // One sample per 0.1 s: a lap of 90 s asks for 900. From 5000 s on the cap holds the count,
    // and a negative duration counts as 0.
    qint64 const count = std::min<qint64>(std::max<qint64>(duration / TD_PER_SAMPLES, 0), MAX_SAMPLES);
    QVector<double> const latitudes = latitudeView->getValues(int(count));
    QVector<double> const longitudes = longitudeView->getValues(int(count));
    if (!latitudes.isEmpty()) {
        QPainterPath path;
        bool started = false;
        int const points = std::min(latitudes.size(), longitudes.size());
        path.reserve(points);
        for (int i = 0; i < points; ++i) {
            QPointF const point = dataToMap(Location2D(latitudes[i], longitudes[i]), projectionCenter);
            // A gap is not kept open: the next usable point is joined by a straight line to the
            // last one before it.
            if (!finite(point))
                continue;
            if (started) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
                started = true;
            }
        }
        drawable.path.reset(new TracePathItem(path));
        drawable.path->setPen(markerPen(color));
        drawable.path->setActive(true);
    }

    drawable.cursorMarker.reset(new Marker(16, 4, color, scheme.highlight, scale, nullptr));

    QList<DataView::XSegment> const segments = latitudeView->getXSegments(false);
    if (!segments.isEmpty()) {
        drawable.startFinishMarker = addTrackMarker(segments.first().startX, 14, 2, scheme.highlight, scale);
        for (DataView::XSegment const& segment : segments) {
            // The last sector gets no bar at its end: three sectors give two split bars, a single
            // one none.
            if (segment == segments.last())
                break;
            drawable.splitMarkers.append(addTrackMarker(segment.endX, 7, 1, scheme.marker, scale));
        }
    }

    connect(GlobalState::instance(), &GlobalState::colorSchemeChanged, this, &Trace::handleColorSchemeChanged);
    handleColorSchemeChanged(scheme);
}

Trace::~Trace()
{
    clear();
}

// Only builds and places the bar; it joins neither drawable nor a scene, so the caller must keep
// the returned pointer.
QSharedPointer<Marker> Trace::addTrackMarker(double x, double pixelHeight, double pixelWidth, QColor const& color,
                                             double scale)
{
    QSharedPointer<Marker> marker(new Marker(pixelHeight, pixelWidth, color, color, scale, nullptr));
    marker->setPos(dataToMap(getLocationAt(x), projectionCenter));
    marker->setRotation(getHeadingAt(x));
    marker->setVisible(true);
    return marker;
}

Location2D Trace::getLocationAt(double x)
{
    if (x == 0.0)
        return Location2D(latitudeView->getValue(0, 0), longitudeView->getValue(0, 0));
    // Five samples are taken around x and the middle one is used. For a small positive x the half
    // width shrinks to x, so x = 0.05 reads 0 to 0.1 and nothing before the lap. At x = 0 the
    // window would have no width, hence the direct read above.
    double const h = std::min(0.1, std::abs(x));
    QVector<double> const latitudes = latitudeView->getValues(x - h, x + h, 5);
    QVector<double> const longitudes = longitudeView->getValues(x - h, x + h, 5);
    double const nan = std::numeric_limits<double>::quiet_NaN();
    return Location2D(latitudes.size() > 2 ? latitudes[2] : nan, longitudes.size() > 2 ? longitudes[2] : nan);
}

// Finds two locations at least 1 apart around x and takes the direction between them. The window
// starts 1 s wide, for x = 10 from 9.5 to 10.5. While its ends are too close it grows, first
// forwards and then backwards, until it spans 60 s or reaches the end of the data.
double Trace::getHeadingAt(double x)
{
    double const minX = latitudeView->getMinX();
    double const maxX = latitudeView->getMaxX();
    double a = std::max(0.0, x - 0.5);
    double b = a + 1;
    Location2D p = getLocationAt(a);
    Location2D q = getLocationAt(b);
    // NaN distances count as "not yet apart", so every search below is bounded by its range.
    auto const apart = [&p, &q] { return p.distanceTo(q) >= 1.0; };
    while (!apart()) {
        if (b - a >= 60 || maxX <= b)
            break;
        b += 0.5;
        q = getLocationAt(b);
    }
    // Near the end of the lap there is little or nothing ahead, so the start walks back instead,
    // no further than minX.
    if (!apart()) {
        b = std::min(b, maxX);
        while (!(b - a >= 60 || a <= minX)) {
            a = std::max(a - 0.5, minX);
            p = getLocationAt(a);
            if (apart())
                break;
        }
    }
    // The vector points from the later location to the earlier one, against the direction of
    // travel. The bars are symmetric about their centre, so the half turn does not show; their
    // long side is the local y axis and ends up across the path.
    QPointF const first = dataToMap(p, projectionCenter);
    QPointF const second = dataToMap(q, projectionCenter);
    return std::atan2(first.y() - second.y(), first.x() - second.x()) * 180.0 / M_PI;
}

// Items of equal z value stack in the order they are added, so the bars lie over this path, and
// the z value of 1 lifts the cursor above them. A scene deletes the items it still holds when it
// is destroyed, so clear must run before that.
void Trace::addToScene(QGraphicsScene* scene)
{
    if (drawable.path)
        scene->addItem(drawable.path.data());
    if (drawable.startFinishMarker)
        scene->addItem(drawable.startFinishMarker.data());
    for (auto const& marker : drawable.splitMarkers)
        scene->addItem(marker.data());
    if (drawable.cursorMarker) {
        scene->addItem(drawable.cursorMarker.data());
        drawable.cursorMarker->hide();
        drawable.cursorMarker->setZValue(1);
    }
}

void Trace::setCursorPosition(double x)
{
    if (!drawable.cursorMarker)
        return;
    if (std::isnan(x)) {
        drawable.cursorMarker->hide();
        return;
    }
    drawable.cursorMarker->setPos(dataToMap(getLocationAt(x), projectionCenter));
    drawable.cursorMarker->setRotation(getHeadingAt(x));
    drawable.cursorMarker->show();
}

void Trace::hideCursor()
{
    if (drawable.cursorMarker)
        drawable.cursorMarker->hide();
}

void Trace::showSplits()
{
    if (drawable.startFinishMarker)
        drawable.startFinishMarker->show();
    for (auto const& marker : drawable.splitMarkers)
        marker->show();
}

void Trace::hideSplits()
{
    if (drawable.startFinishMarker)
        drawable.startFinishMarker->hide();
    for (auto const& marker : drawable.splitMarkers)
        marker->hide();
}

void Trace::scale(double s)
{
    if (s == 0.0)
        return;
    if (drawable.cursorMarker)
        drawable.cursorMarker->rescale(s);
    if (drawable.startFinishMarker)
        drawable.startFinishMarker->rescale(s);
    for (auto const& marker : drawable.splitMarkers)
        marker->rescale(s);
}

QRectF Trace::getBoundingRect() const
{
    return drawable.path ? drawable.path->boundingRect() : QRectF(0, 0, 0, 0);
}

// Longitude runs along x and latitude along y, unprojected, unlike the map plane of
// getBoundingRect.
QRectF Trace::getLatLonBoundingRect()
{
    double const x = longitudeView->getMinY(true);
    double const y = latitudeView->getMinY(true);
    return QRectF(x, y, longitudeView->getMaxY(true) - x, latitudeView->getMaxY(true) - y);
}

// A TraceLayerItem keeps plain pointers to its paths, so it must let go of this one first.
// Afterwards the other methods find null pointers and skip those items.
void Trace::clear()
{
    drawable.cursorMarker.reset();
    drawable.path.reset();
    drawable.splitMarkers.clear();
    drawable.startFinishMarker.reset();
}

void Trace::handleColorSchemeChanged(ColorScheme const& scheme)
{
    QColor const color = latitudeView->getColor();
    QColor const adjusted = scheme == ColorScheme::COLOR_SCHEME_DARK ? color.lighter(125) : color.darker(125);
    if (drawable.cursorMarker) {
        drawable.cursorMarker->setPen(markerPen(scheme.highlight));
        drawable.cursorMarker->setBrush(QBrush(adjusted, Qt::SolidPattern));
    }
    if (drawable.path) {
        // Starting from the present pen keeps its width and cosmetic flag. A layer holding the
        // path finds the new colour in its key and redraws its picture at the next paint.
        QPen pen = drawable.path->pen();
        pen.setColor(adjusted);
        drawable.path->setPen(pen);
    }
    if (drawable.startFinishMarker) {
        drawable.startFinishMarker->setPen(markerPen(scheme.highlight));
        drawable.startFinishMarker->setBrush(QBrush(scheme.highlight, Qt::SolidPattern));
    }
    for (auto const& marker : drawable.splitMarkers)
        marker->setPen(markerPen(scheme.marker));
}

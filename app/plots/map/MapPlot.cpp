/*
 * Turns GPS traces into scene items and user input into scale changes. Wheel, zoom steps and
 * rubber-band zooming all end in setCurrentScale(), which limits the scale relative to baseScale,
 * resizes the markers and rebuilds the grid. resetScaleAndZoom() and rescale() take baseScale from
 * a fresh fit around the traces, so it has to be current before a limit is applied. The grid is
 * never edited: refreshGridLines() drops the old item and builds another from the traces' box, the
 * widget size and the colour scheme. Shared pointers own items that the scene also lists, so they
 * are released before the scene is emptied.
 */
#include "plots/map/MapPlot.h"

#include "plots/map/RubberBandMouseHandler.h"
#include "state/GlobalState.h"

#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QNetworkReply>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A union in which an empty rectangle counts for nothing.
QRectF unite(QRectF const& a, QRectF const& b)
{
    // Null means that both sides are zero; a flat rectangle, say 5 by 0, still widens the union.
    if (a.width() * a.height() == 0 && a.isNull())
        return b;
    if (b.width() * b.height() == 0 && b.isNull())
        return a;
    return a.united(b);
}

bool hasArea(QRectF const& rect)
{
    return rect.width() * rect.height() != 0;
}

} // namespace

MapPlot::MapPlot(QWidget* parent)
    : QGraphicsView(parent)
    , rubberBandHandler(new RubberBandMouseHandler)
{
    setScene(new QGraphicsScene(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(GlobalState::instance(), &GlobalState::colorSchemeChanged, this, &MapPlot::handleColorSchemeChanged);
    // The signal reports only later changes, so the current scheme is applied once by hand. This
    // needs the scene set above, because it also refreshes the grid.
    handleColorSchemeChanged(GlobalState::instance()->getColorScheme());
    connect(rubberBandHandler.data(), &RubberBandMouseHandler::zoomChanged, this, &MapPlot::zoomChanged);
    connect(rubberBandHandler.data(), &RubberBandMouseHandler::selectionChanged, this, &MapPlot::selectionChanged);
    // The empty qOverload picks the slot without arguments. The bool overload would take the
    // scroll position as visibility and hide the grid at position 0. The bars still report
    // scrolling though they are not displayed.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&MapPlot::refreshGridLines));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&MapPlot::refreshGridLines));
}

MapPlot::~MapPlot()
{
    abortImageRequest();
    viewport()->removeEventFilter(rubberBandHandler.data());
    clear();
}

double MapPlot::getRadiusAt(Location2D const& location)
{
    return MapProjection::radiusAt(location.latitude);
}

Location2D MapPlot::mapToData(QPointF const& point) const
{
    return MapProjection::mapToData(point, projectionCenter);
}

// Finds the two control points that make a cubic Bezier curve from start to end pass through
// pointAtT1 at t1 and pointAtT2 at t2. With the ends known, the Bezier formula at both parameters
// gives two linear equations, solved by Cramer's rule.
QPair<QPointF, QPointF> MapPlot::calculateCubicBezierControlPoints(QPointF const& start, double t1,
    QPointF const& pointAtT1, double t2, QPointF const& pointAtT2, QPointF const& end)
{
    double const u1 = 1 - t1;
    double const u2 = 1 - t2;
    double const a1 = 3 * u1 * u1 * t1;
    double const b1 = 3 * u1 * t1 * t1;
    double const a2 = 3 * u2 * u2 * t2;
    double const b2 = 3 * u2 * t2 * t2;
    // Equals 9 * u1 * t1 * u2 * t2 * (t2 - t1), so it is zero when t1 equals t2 or either is 0 or
    // 1. For 1/3 and 2/3 it is 16/81 - 4/81 = 4/27.
    double const det = a1 * b2 - b1 * a2;
    if (det == 0)
        return qMakePair(QPointF(0, 0), QPointF(0, 0));
    QPointF const r1 = pointAtT1 - (u1 * u1 * u1 * start + t1 * t1 * t1 * end);
    QPointF const r2 = pointAtT2 - (u2 * u2 * u2 * start + t2 * t2 * t2 * end);
    return qMakePair((b2 * r1 - b1 * r2) / det, (a1 * r2 - a2 * r1) / det);
}

void MapPlot::beginAddingTraces()
{
    addingTraces = true;
}

// The returned index is the trace's place in the list. Traces are only appended, so it stays valid
// until clear().
int MapPlot::addTrace(JyxReference<DataView> const& latitudeView, JyxReference<DataView> const& longitudeView)
{
    QSharedPointer<Trace> trace(new Trace(latitudeView, longitudeView, getCurrentScale(), projectionCenter, this));
    QRectF const rect = trace->getBoundingRect();
    // Written as a negated comparison so that a NaN size is refused too, along with a single point
    // or a track without width or height.
    if (!(rect.width() * rect.height() > 0))
        return -1;
    traces.append(trace);
    if (!traceLayer) {
        // Added before any trace's items: every path lies below every bar.
        traceLayer.reset(new TraceLayerItem);
        scene()->addItem(traceLayer.data());
    }
    trace->addToScene(scene());
    traceLayer->addPath(trace->getDrawable().path.data());
    // Within a batch the grid waits for endAddingTraces(), which saves one rebuild per trace.
    if (!addingTraces)
        refreshGridLines(gridVisible);
    return traces.size() - 1;
}

void MapPlot::endAddingTraces(bool resetZoom)
{
    addingTraces = false;
    handleColorSchemeChanged(GlobalState::instance()->getColorScheme());
    if (resetZoom) {
        // Fitting also sets the scene rectangle, without which refreshGridLines() draws nothing.
        resetScaleAndZoom();
        refreshGridLines(gridVisible);
    }
    refreshGridLines(gridVisible);
    if (gpsImageEnabled)
        setGpsImage();
    else
        removeGpsImage();
}

// The order matters: the trace layer was handed raw pointers to the traces' paths, so it goes
// before them. Items held by shared pointers are destroyed before scene()->clear(), which deletes
// whatever is still in the scene and would otherwise delete them a second time.
void MapPlot::clear()
{
    abortImageRequest();
    traceLayer.reset();
    for (auto const& trace : traces)
        trace->clear();
    traces.clear();
    gridItem.reset();
    gpsImageItem.reset();
    selectionOverlay.reset();
    scene()->clear();
}

void MapPlot::zoomToCompleteLap()
{
    resetScaleAndZoom();
    refreshGridLines(gridVisible);
}

void MapPlot::zoomIn(int percent)
{
    setCurrentScale(getCurrentScale() * (1 + percent / 100.0));
}

void MapPlot::zoomOut(int percent)
{
    setCurrentScale(getCurrentScale() * (1 - percent / 100.0));
}

void MapPlot::showSplits()
{
    for (auto const& trace : traces)
        trace->showSplits();
}

void MapPlot::hideSplits()
{
    for (auto const& trace : traces)
        trace->hideSplits();
}

void MapPlot::setCursorPosition(int traceIndex, double x)
{
    if (traceIndex < 0 || traceIndex >= traces.size())
        return;
    traces[traceIndex]->setCursorPosition(x);
}

void MapPlot::hideCursor(int traceIndex)
{
    if (traceIndex < 0 || traceIndex >= traces.size())
        return;
    traces[traceIndex]->hideCursor();
}

// Hand dragging pans the view, so the rubber band must not see the mouse then. The constructor
// does not install the filter; the rubber band starts with the first call here in another mode.
void MapPlot::setDragMode(QGraphicsView::DragMode mode)
{
    QGraphicsView::setDragMode(mode);
    viewport()->removeEventFilter(rubberBandHandler.data());
    if (mode != QGraphicsView::ScrollHandDrag)
        viewport()->installEventFilter(rubberBandHandler.data());
}

// Does not apply the zoom limits; zoomChanged() does so afterwards through setCurrentScale().
void MapPlot::fitInView(QRectF const& rect)
{
    QGraphicsView::fitInView(rect, Qt::KeepAspectRatio);
    descaleConstantSizedDrawablesLater();
}

void MapPlot::fitWithMarkerRoom(QRectF const& rect)
{
    // The room is in pixels, the rectangle in scene units: a few fits settle the scale.
    QGraphicsView::fitInView(rect, Qt::KeepAspectRatio);
    for (int pass = 0; pass < 3; ++pass) {
        double const scale = getCurrentScale();
        if (!(scale > 0) || !std::isfinite(scale))
            break;
        // At scale 0.5 the 10 pixels are 20 scene units. Enlarging the rectangle lowers the scale,
        // so the next pass needs slightly more: 1000 units across 500 pixels go from 0.5 to about
        // 0.481, then 0.480.
        double const room = MARKER_ROOM / scale;
        QGraphicsView::fitInView(rect.adjusted(-room, -room, room, room), Qt::KeepAspectRatio);
    }
    descaleConstantSizedDrawablesLater();
}

// Measures the length of a transformed unit vector, so a rotated view reports the same scale as an
// upright one.
double MapPlot::getCurrentScale() const
{
    QTransform const t = transform();
    return QLineF(t.map(QPointF(0, 0)), t.map(QPointF(1, 0))).length();
}

// With baseScale 0.4 the scale is kept between 0.3 and 4, so a request for 5 becomes 4. Without a
// trace area the scale is 1 and both limits are reported as reached.
void MapPlot::setCurrentScale(double scale)
{
    double s = std::abs(scale);
    s = std::min(s, MAX_ZOOM * baseScale);
    s = std::max(s, MIN_ZOOM * baseScale);
    if (!hasArea(getTraceBoundingRect())) {
        s = 1;
        emit atMinZoom(true);
        emit atMaxZoom(true);
    } else {
        emit atMinZoom(MIN_ZOOM * baseScale >= s);
        emit atMaxZoom(s >= MAX_ZOOM * baseScale);
    }
    double const current = getCurrentScale();
    // scale() multiplies the present transform, hence the ratio; this keeps the rotation. A zero
    // scale cannot be corrected by multiplying and is left alone.
    if (current != 0)
        QGraphicsView::scale(s / current, s / current);
    descaleConstantSizedDrawables();
    refreshGridLines(gridVisible);
}

void MapPlot::resetScaleAndZoom()
{
    QRectF const r = getTraceBoundingRect();
    if (hasArea(r)) {
        // A fifth of the size is added on every side: traces of 1000 by 500 get a scene of 1400 by
        // 700, leaving space to scroll.
        setSceneRect(r.adjusted(-0.2 * r.width(), -0.2 * r.height(), 0.2 * r.width(), 0.2 * r.height()));
        fitWithMarkerRoom(r);
        centerOn(r.center());
        baseScale = std::abs(getCurrentScale());
        emit atMinZoom(false);
        emit atMaxZoom(false);
    } else {
        baseScale = 1;
        emit atMinZoom(true);
        emit atMaxZoom(true);
    }
}

// Refits after a size change but keeps the user's zoom. A scale within 0.01 of the old baseScale
// counts as unzoomed and follows the new fit.
void MapPlot::rescale()
{
    QRectF const r = getTraceBoundingRect();
    if (r.width() * r.height() > 0) {
        double const current = getCurrentScale();
        double const difference = std::abs(current - baseScale);
        fitWithMarkerRoom(r);
        // Must precede setCurrentScale(), whose limits depend on it.
        baseScale = getCurrentScale();
        if (difference >= 0.01)
            setCurrentScale(current);
    } else {
        baseScale = 1;
    }
    refreshGridLines(gridVisible);
    update();
}

void MapPlot::rescaleLater()
{
    if (rescalePending)
        return;
    rescalePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a resize arriving during rescale() can queue another run.
        rescalePending = false;
        rescale();
    });
}

void MapPlot::descaleConstantSizedDrawables()
{
    double const s = getCurrentScale();
    for (auto const& trace : traces)
        trace->scale(s);
}

void MapPlot::descaleConstantSizedDrawablesLater()
{
    QTimer::singleShot(0, this, &MapPlot::descaleConstantSizedDrawables);
}

QRectF MapPlot::getTraceBoundingRect() const
{
    // The null start is skipped by unite(); otherwise the origin would be drawn into the result.
    QRectF result(0, 0, 0, 0);
    for (auto const& trace : traces)
        result = unite(result, trace->getBoundingRect());
    return result;
}

QRectF MapPlot::getTraceLatLonBoundingRect() const
{
    QRectF result(0, 0, 0, 0);
    for (auto const& trace : traces)
        result = unite(result, trace->getLatLonBoundingRect());
    return result;
}

void MapPlot::updateSelectionOverlayColors()
{
    if (!selectionOverlay)
        return;
    QPen pen(colorScheme.highlight);
    // Keeps the outline one pixel wide at any zoom.
    pen.setCosmetic(true);
    selectionOverlay->setPen(pen);
    QColor fill = colorScheme.highlight;
    fill.setAlpha(64);
    selectionOverlay->setBrush(QBrush(fill, Qt::SolidPattern));
}

void MapPlot::handleColorSchemeChanged(ColorScheme const& scheme)
{
    // Stored first, since the overlay and the grid read their colours from this member.
    colorScheme = scheme;
    setBackgroundBrush(QBrush(scheme.background, Qt::SolidPattern));
    updateSelectionOverlayColors();
    refreshGridLines(gridVisible);
    update();
}

void MapPlot::wheelEvent(QWheelEvent* event)
{
    if (keepCompleteLapInView) {
        // Calls QWidget rather than QGraphicsView, which would scroll the fitted lap out of place.
        QWidget::wheelEvent(event);
        return;
    }
    // Qt gives the angle in eighths of a degree. A usual wheel notch of 120 becomes 15, a zoom of
    // 15 percent: scale 1 goes to 1.15.
    double const d = event->angleDelta().y() / 8.0;
    double const current = getCurrentScale();
    if (d > 0 && current < MAX_ZOOM * baseScale)
        setCurrentScale(current + current * std::trunc(d) / 100);
    else if (d < 0 && current > MIN_ZOOM * baseScale)
        setCurrentScale(current - current * std::trunc(std::abs(d)) / 100);
    event->accept();
}

void MapPlot::resizeEvent(QResizeEvent*)
{
    if (keepCompleteLapInView) {
        resetScaleAndZoom();
        refreshGridLines(gridVisible);
    } else {
        rescaleLater();
    }
}

void MapPlot::selectionChanged(QPoint const& start, QPoint const& end)
{
    QPointF const first = mapToScene(start);
    // Normalized because dragging up or left gives a negative width or height.
    QRectF const rect = QRectF(first, QSizeF(mapToScene(end).x() - first.x(), mapToScene(end).y() - first.y()))
                            .normalized();
    if (!selectionOverlay) {
        selectionOverlay.reset(scene()->addRect(rect, QPen(), QBrush()));
        updateSelectionOverlayColors();
    } else {
        selectionOverlay->setRect(rect);
    }
    selectionOverlay->show();
    viewport()->update();
}

void MapPlot::zoomChanged(QPoint const& start, QPoint const& end)
{
    QPointF const first = mapToScene(start);
    QPointF const second = mapToScene(end);
    QRectF const rect(first, QSizeF(second.x() - first.x(), second.y() - first.y()));
    // An empty rectangle (a click without a drag) leaves the view where it is.
    if (!rect.isEmpty())
        fitInView(rect);
    // Setting the scale to itself brings the fit back within the zoom limits, reports them and
    // redraws the grid.
    setCurrentScale(getCurrentScale());
    if (selectionOverlay)
        selectionOverlay->hide();
}

void MapPlot::refreshGridLines()
{
    refreshGridLines(gridVisible);
}

QRectF MapPlot::getGridBox() const
{
    QRectF const box = getTraceLatLonBoundingRect();
    // Traces 0.04 degrees wide gain 0.5 on each side, 1.04 in all; from 1 degree upwards the gain
    // stays 12.5. Latitudes are cut off at the poles.
    double const growX = 12.5 * std::min(1.0, box.width());
    double const growY = 12.5 * std::min(1.0, box.height());
    double const west = box.x() - growX;
    double const east = box.x() + box.width() + growX;
    double const south = std::max(-90.0, std::min(90.0, box.y() - growY));
    double const north = std::max(-90.0, std::min(90.0, box.y() + box.height() + growY));
    return QRectF(west, south, east - west, north - south);
}

double MapPlot::maxGridLines() const
{
    // A 960 pixel side allows 200 lines. For small tracks the grid box is 26 times the traces'
    // span, so fewer than 8 of them cross the traces.
    return std::max(width(), height()) * 25.0 / 120.0;
}

double MapPlot::gridSpacing(double span, double maxLines)
{
    if (!(maxLines > 0) || !(span > 0))
        return 0;
    // The smallest power of ten that keeps within maxLines; the tests below try ever finer
    // fractions and return the last that still fits. Span 10 with 30 lines: o is 1, 0.5 gives 20
    // lines, 0.4 gives 25, 0.25 would give 40, so the result is 0.4.
    double const o = std::pow(10.0, int(std::ceil(std::log10(span / maxLines))));
    if (span / (o / 2) > maxLines)
        return o;
    if (span / (o / 2.5) > maxLines)
        return o / 2;
    if (span / (o / 4) > maxLines)
        return o / 2.5;
    if (span / (o / 5) > maxLines)
        return o / 4;
    return o / 5;
}

void MapPlot::refreshGridLines(bool visible)
{
    gridVisible = visible;
    // Destroying the item also takes it out of the scene.
    gridItem.reset();
    QRectF const sceneBox = sceneRect();
    if (!visible || !(sceneBox.width() > 0) || !(sceneBox.height() > 0))
        return;
    QRectF const box = getGridBox();
    double const m = maxGridLines();
    if (m == 0)
        return;
    double const west = box.x();
    double const east = box.x() + box.width();
    double const south = box.y();
    double const north = box.y() + box.height();

    // The positions of the lines of one axis from `low` to `high`; none when too many.
    auto const linePositions = [m](double low, double high) {
        QVector<double> positions;
        double const spacing = gridSpacing(high - low, m);
        if (!(spacing > 0))
            return positions;
        // Starts on a multiple of the spacing at or below low, so lines fall on round degrees:
        // 47.3 with spacing 0.4 starts at 47.2.
        double const first = std::floor(low / spacing) * spacing;
        if (first > high || (high - first) / spacing > 1024)
            return positions;
        // Multiplies instead of adding up, so rounding errors do not accumulate along the axis.
        for (int i = 0; first + i * spacing <= high; ++i)
            positions.append(first + i * spacing);
        return positions;
    };
    auto const addCurve = [this](QPainterPath& path, Location2D const& a, Location2D const& b, Location2D const& c,
                                 Location2D const& d) {
        QPointF const p0 = dataToMap(a, projectionCenter);
        QPointF const p1 = dataToMap(b, projectionCenter);
        QPointF const p2 = dataToMap(c, projectionCenter);
        QPointF const p3 = dataToMap(d, projectionCenter);
        // A line of constant latitude or longitude can bend on the map plane; passing through its
        // projected points at one and two thirds lets a single curve follow it.
        auto const controls = calculateCubicBezierControlPoints(p0, 1.0 / 3, p1, 2.0 / 3, p2, p3);
        path.moveTo(p0);
        path.cubicTo(controls.first, controls.second, p3);
    };

    QPainterPath path;
    double const w = box.width();
    double const h = box.height();
    if (h > 0) {
        for (double latitude : linePositions(south, north))
            addCurve(path, Location2D(latitude, west), Location2D(latitude, west + w / 3),
                     Location2D(latitude, west + 2 * w / 3), Location2D(latitude, east));
    }
    if (w > 0) {
        for (double longitude : linePositions(west, east))
            addCurve(path, Location2D(south, longitude), Location2D(south + h / 3, longitude),
                     Location2D(south + 2 * h / 3, longitude), Location2D(north, longitude));
    }
    gridItem.reset(new QGraphicsPathItem(path));
    QPen pen(colorScheme.grid, 0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    gridItem->setPen(pen);
    // Puts the grid behind items at the default depth of 0, though it is added after them.
    gridItem->setZValue(-1);
    scene()->addItem(gridItem.data());
}

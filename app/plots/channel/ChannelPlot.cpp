/*
 * Runs one chart area inside a QCustomPlot: an axis rect with curves, cursor markers, value texts
 * and split lines for a set of data views. Views are added first, createGraphs then builds their
 * items, and requestData fills the curves with samples, dense in the visible x range and coarse
 * outside it. Axis changes come back through handleAxisRangeChange, which holds them to the plot's
 * limits. Cursor moves go through updateCursors, which returns the rectangle that needs redrawing.
 * These steps share the map of plottables, and plotDirty tells listeners that the picture has
 * changed.
 */
#include "plots/channel/ChannelPlot.h"

#include "model/foundation/TextUtilities.h"
#include "model/values/Units.h"
#include "state/GlobalState.h"
#include "plots/base/AxisLabelBox.h"
#include "plots/base/CursorMarker.h"
#include "plots/base/JyxAxisTicker.h"
#include "plots/base/JyxGraph.h"
#include "plots/base/JyxGrid.h"
#include "plots/base/JyxItemText.h"
#include "plots/base/JyxPlot.h"
#include "plots/base/SeriesColor.h"
#include "plots/channel/TextGroup.h"

#include <QFontMetrics>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Marks something that is not there: the value range before the first view, a gap in a curve, or
// the value of a series the cursor lies outside of.
double constexpr NaN = std::numeric_limits<double>::quiet_NaN();
// Serves as the start value of a running minimum in resetYRange, and isDrawable treats it as "no
// value".
double constexpr LARGEST = std::numeric_limits<double>::max();

// Unites a widget rectangle into an accumulated one; empty rectangles add nothing.
void unite(QRectF& result, QRectF const& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A default QRectF is empty, so the first real rectangle replaces it. Otherwise the origin
    // could be drawn into the union.
    if (result.width() <= 0 || result.height() <= 0)
        result = rect;
    else
        result = result.united(rect);
}

// A pixel coordinate as an int, truncated toward zero. Values far outside the widget (a value far
// outside the axis range) are held at a million pixels, where an int still holds them.
int pixelInt(double pixel)
{
    return int(qBound(-1e6, pixel, 1e6));
}

// The redraw area of a marker: its line plus 5 pixels on each side, which covers the 3 pixel pen
// and its round caps. Expects start to be left of end on the same height, as updateCursors places
// them. A line from (95, 50) to (105, 50) gives x 90 to 110 and y 45 to 55.
QRectF markerBox(QCPItemLine const* line)
{
    QPointF const start = line->start->pixelPosition();
    QPointF const end = line->end->pixelPosition();
    return QRectF(start - QPointF(5, 5), end + QPointF(5, 5));
}

// True when a cursor move reads the series' value at the cursor: for its marker, or for its value
// text while the texts are shown.
bool readsCursorValue(ChannelPlot::DataViewPlottable const& plottable, bool showValues)
{
    return plottable.cursorLine || (showValues && plottable.valueText);
}

// Lists the x values from `from` in steps of `step`; `inclusive` decides whether one that falls
// exactly on `upTo` is kept. Yields nothing when `from` is already past `upTo`. The step must be
// greater than zero or the loop would not end, so requestData checks its steps before calling.
QVector<double> positions(double from, double step, double upTo, bool inclusive)
{
    QVector<double> xs;
    double const count = (upTo - from) / step;
    // Reserving only saves reallocations. The test and the cap keep the conversion to int in range
    // for an infinite, NaN or huge count; the vector still grows beyond the cap if the loop needs
    // it.
    if (std::isfinite(count) && count > 0)
        xs.reserve(int(std::min(count, 1e7)) + 2);
    for (double x = from; inclusive ? x <= upTo : x < upTo; x += step)
        xs.append(x);
    return xs;
}

} // namespace

QChar const ChannelPlot::DRAG_HANDLE = QChar(0x2630);

// The plot becomes the QObject parent, and parent() relies on that for its cast. yMin starts as
// NaN so that the first updateYRange sets the range instead of widening one.
ChannelPlot::ChannelPlot(double minRange, double maxRange, bool keepVisibleWhenSmall, bool showValueAxis,
                         bool showTitle, bool movable, QCustomPlot* plot)
    : QObject(plot)
    , axisRect(new QCPAxisRect(plot, true))
    , yMin(NaN)
    , yMax(NaN)
    , minRange(minRange)
    , maxRange(maxRange)
    , minVerticalRange(NaN)
    , minHorizontalZoomRange(NaN)
    , keepVisibleWhenSmall(keepVisibleWhenSmall)
    , showValueAxis(showValueAxis)
    , showTitle(showTitle)
    , movable(movable)
{
    // Has to come before the colours and grid visibility are applied below, because those reach
    // the grids through JyxGrid::of.
    setupLibraryAxes();
    GlobalState* state = GlobalState::instance();
    // The string form selects the overload of rangeChanged that also carries the old range.
    // handlePanningAndMaxZooming needs the old range to undo a move.
    connect(bottomAxis(), SIGNAL(rangeChanged(QCPRange, QCPRange)), this,
            SLOT(handleAxisRangeChange(QCPRange, QCPRange)));
    connect(leftAxis(), SIGNAL(rangeChanged(QCPRange, QCPRange)), this,
            SLOT(handleAxisRangeChange(QCPRange, QCPRange)));
    connect(state, &GlobalState::colorSchemeChanged, this, &ChannelPlot::handleColorSchemeChanged);
    connect(state, &GlobalState::gridVisibilityChanged, this, &ChannelPlot::handleGridVisibilityChanged);
    handleColorSchemeChanged(state->getColorScheme());

    // Lays the axis rect out now, since the next line decides on the grid by its height.
    axisRect->update(QCPLayoutElement::upLayout);
    setGridVisibility(axisRect->rect().height() < MIN_GRID_HEIGHT ? false : state->getGridVisibility());
    emit plotDirty(false);

    setRangeZoom(Qt::Horizontal);
    setRangeDrag(Qt::Horizontal | Qt::Vertical);

    QCPAxis* bottom = bottomAxis();
    bottom->setTicks(false);
    bottom->setTickLabels(false);
    bottom->setLabel(QString());

    // The top axis is shown only for its label, which holds the title. Its ticks are off and its
    // lines fully transparent, so no line appears above the curves.
    if (showValueAxis) {
        QCPAxis* top = topAxis();
        top->setVisible(true);
        top->setTickLabels(false);
        top->setTicks(false);
        top->setTickPen(QPen(QColor(0, 0, 0, 0)));
        top->setBasePen(QPen(QColor(0, 0, 0, 0)));
    }

    requestTimer.setInterval(REQUEST_DELAY_MS);
    requestTimer.setSingleShot(true);
    steadyClock.start();
    connect(&requestTimer, &QTimer::timeout, this, &ChannelPlot::requestDataWhenDue);
}

ChannelPlot::~ChannelPlot() = default;

void ChannelPlot::setupLibraryAxes()
{
    for (QCPAxis* axis : {bottomAxis(), leftAxis(), topAxis()}) {
        JyxGrid::install(axis);
        JyxAxisTicker::of(axis);
    }
}

QCPAxis* ChannelPlot::bottomAxis() const
{
    return axisRect ? axisRect->axis(QCPAxis::atBottom) : nullptr;
}

QCPAxis* ChannelPlot::leftAxis() const
{
    return axisRect ? axisRect->axis(QCPAxis::atLeft) : nullptr;
}

QCPAxis* ChannelPlot::topAxis() const
{
    return axisRect ? axisRect->axis(QCPAxis::atTop) : nullptr;
}

QCustomPlot* ChannelPlot::parent() const
{
    // The static cast holds only while the parent is the QCustomPlot given to the constructor.
    // Moving this object under another parent would break every use of the result.
    return static_cast<QCustomPlot*>(QObject::parent());
}

bool ChannelPlot::contains(QCPAxis* axis) const
{
    return axisRect && axis && axisRect->axes().contains(axis);
}

void ChannelPlot::addDataView(JyxReference<DataView> const& view)
{
    // A null view or one already present changes nothing. Otherwise plottables and addedViews gain
    // the view together, and they must keep the same content: placeTexts looks up each added view
    // in the map and uses the entry without a check. The new entry stays empty until
    // createPlottables fills it.
    if (!view || plottables.contains(view))
        return;
    updateYRange(view);
    plottables.insert(view, DataViewPlottable());
    addedViews.append(view);
}

void ChannelPlot::checkXAxisUnit(JyxReference<DataView> const&)
{
}

// ---- value range ------------------------------------------------------------------------------

void ChannelPlot::updateYRange(JyxReference<DataView> const& view)
{
    // The limits come in the series' own unit and are converted to the display unit, so that views
    // with different units share one value axis.
    double lo = view->getMinY(true);
    double hi = view->getMaxY(true);
    Unit const* unit = view->getYUnit();
    Unit const* displayUnit = view->getDisplayYUnit();
    if (unit && displayUnit) {
        lo = unit->convertTo(displayUnit, lo);
        hi = unit->convertTo(displayUnit, hi);
    }
    // A view without a usable minimum or maximum leaves the range as it was.
    if (std::isnan(lo) || std::isnan(hi))
        return;
    // Widens the range by 5% of its span at both ends, so that the curve does not touch the
    // border. For lo = 10 and hi = 20, a = (21 - 2) / 2 = 9.5 and b = (42 - 1) / 2 = 20.5.
    double const tenth = 2.1 - 2;
    double a = (2.1 * lo - tenth * hi) / 2;
    double const b = (2.1 * hi - tenth * lo) / 2;
    // The margin must not push data without negative values below zero: lo = 0 and hi = 10 would
    // give -0.5, which becomes 0.
    if (lo >= 0 && a < 0)
        a = 0;
    if (std::isnan(yMin)) {
        yMin = a;
        yMax = b;
    } else {
        yMin = nanSafeMin(yMin, a);
        yMax = nanSafeMax(yMax, b);
    }
    // Stretches a range that is too small around its middle. With 1 to 2 and a minimum of 10 the
    // middle is 1.5, giving -3.5 to 6.5. As the range did not reach below zero before, it is then
    // moved to 0 to 10. A NaN minimum fails the test and skips this.
    if (minVerticalRange > 0) {
        double const before = yMin;
        double const mid = (yMin + yMax) / 2;
        yMin = nanSafeMin(yMin, mid - minVerticalRange / 2);
        yMax = nanSafeMax(yMax, mid + minVerticalRange / 2);
        if (before >= 0 && yMin < 0) {
            yMin = 0;
            yMax = minVerticalRange;
        }
    }
}

void ChannelPlot::resetYRange()
{
    // An inverted range that any real value replaces. Unlike NaN, it sends updateYRange into its
    // widening branch, where the first view's limits win over both start values.
    yMin = LARGEST;
    yMax = -LARGEST;
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it)
        updateYRange(it.key());
    double lower = zeroOrigins ? nanSafeMin(yMin, 0) : yMin;
    // Data that is zero throughout would leave an axis without height, so it gets 0 to 100.
    if (lower == 0 && yMax == 0)
        yMax = 100;
    if (QCPAxis* left = leftAxis()) {
        left->setRange(lower, yMax);
        // Runs the layout phases in the order QCustomPlot uses them: ticks, margins, then sizes.
        // refreshAxisLabels needs the resulting height, and waiting for the next replot would be
        // too late.
        axisRect->update(QCPLayoutElement::upPreparation);
        axisRect->update(QCPLayoutElement::upMargins);
        axisRect->update(QCPLayoutElement::upLayout);
        refreshAxisLabels(left);
    }
    emit plotDirty(false);
}

void ChannelPlot::setZeroOrigins(bool origins)
{
    zeroOrigins = origins;
    resetYRange();
    emit plotDirty(false);
}

// ---- graphs -----------------------------------------------------------------------------------

void ChannelPlot::createGraph(JyxReference<DataView> const& view)
{
    // Only a view known through addDataView gets a curve; the same test guards the cursor, split
    // line and text functions.
    auto it = plottables.find(view);
    if (it == plottables.end() || !axisRect)
        return;
    auto* graph = new JyxGraph(bottomAxis(), leftAxis());
    graph->setAntialiased(true);
    graph->setPen(QPen(view->getColor()));
    it->graph = graph;
}

void ChannelPlot::createPlottables(JyxReference<DataView> const& view)
{
    createGraph(view);
    createCursor(view);
    createSplitLines(view);
    createText(view);
}

QList<QCPGraph*> ChannelPlot::createGraphs()
{
    QList<QCPGraph*> graphs;
    // In the order the views came: the later curve is drawn over the earlier.
    for (JyxReference<DataView> const& view : qAsConst(addedViews)) {
        createPlottables(view);
        if (JyxGraph* const graph = plottables.value(view).graph)
            graphs.append(graph);
    }
    // The items were created in the views' own colours. This pass replaces them with the colours
    // seriesColor picks for the current scheme.
    handleColorSchemeChanged(GlobalState::instance()->getColorScheme());
    emit plotDirty(false);
    return graphs;
}

// Removes the items from the plot, which deletes them, but leaves the map entries in place. Both
// callers reset or drop the entries right after, so that no entry goes on naming a removed item.
void ChannelPlot::clearPlottables()
{
    QCustomPlot* plot = parent();
    for (auto it = plottables.begin(); it != plottables.end(); ++it) {
        if (it->cursorLine)
            plot->removeItem(it->cursorLine);
        if (it->valueText)
            plot->removeItem(it->valueText);
        if (it->graph && plot->hasPlottable(it->graph))
            plot->removePlottable(it->graph);
        for (QPointer<QCPItemLine> const& line : qAsConst(it->splitLines))
            if (line)
                plot->removeItem(line);
    }
}

void ChannelPlot::resetGraphs()
{
    clearPlottables();
    // The views stay as keys with empty entries, so createGraphs can build new items for them.
    // Contrast clear, which forgets the views as well.
    for (auto it = plottables.begin(); it != plottables.end(); ++it)
        *it = DataViewPlottable();
    cleared = false;
    emit plotDirty(true);
}

void ChannelPlot::clear()
{
    // Makes requestData do nothing until resetGraphs lifts it, so a late request cannot sample
    // after the views are gone.
    cleared = true;
    requestTimer.stop();
    clearPlottables();
    plottables.clear();
    addedViews.clear();
    emit plotDirty(false);
}

// ---- sampling ---------------------------------------------------------------------------------

bool ChannelPlot::isDrawable(double value)
{
    // LARGEST is itself a finite number, so the finite test alone would let it through and stretch
    // a curve to it.
    return std::isfinite(value) && std::fabs(value) != LARGEST;
}

// Appends one block of samples to the curve. requestData passes its blocks from left to right and
// each block ascends, so the data is in x order as the sorted flag promises.
void ChannelPlot::addSamples(JyxGraph* graph, JyxReference<DataView> const& view, QVector<double> const& xs)
{
    if (xs.isEmpty())
        return;
    QVector<double> values = view->getConvertedValues(xs);
    // The x and value vectors are used as pairs, so their lengths must match.
    values.resize(xs.size());
    // A value that cannot be drawn is a gap in the curve, not a line to 0.
    for (double& value : values)
        if (!isDrawable(value))
            value = NaN;
    graph->addData(xs, values, true);
}

void ChannelPlot::requestDataWhenDue()
{
    // The timer can fire somewhat early, as Qt's coarse timers do. The remaining time is then
    // waited for, so sampling starts only once the range has been still for the full delay.
    qint64 const waited = now() - lastRangeChange;
    if (waited < REQUEST_DELAY_MS) {
        requestTimer.start(int(REQUEST_DELAY_MS - waited));
        return;
    }
    requestData();
}

// Resamples every curve in three blocks: left of the visible range, inside it, and right of it.
// The inner step divides the visible span and the outer one the full span by the same count. With
// limits 0 to 1000 and 0 to 10 visible, the inside is 100 times denser. The coarse parts give a
// pan something to show until the next request.
void ChannelPlot::requestData()
{
    if (cleared || !bottomAxis())
        return;
    QCPRange const range = bottomAxis()->range();
    double const lower = range.lower;
    double const upper = range.upper;
    double const visible = upper - lower;
    double full = maxRange - minRange;
    // When both limits coincide the full span is zero, so the visible span supplies the outer
    // step.
    if (full == 0)
        full = visible;
    double const stepIn = visible / SAMPLES_PER_SPAN;
    double const stepOut = full / SAMPLES_PER_SPAN;
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(stepIn > 0) || !(stepOut > 0))
        return;
    QVector<double> const before = positions(minRange, stepOut, lower, false);
    QVector<double> const inside = positions(lower, stepIn, upper, false);
    QVector<double> const after = positions(upper, stepOut, maxRange, true);
    if (inside.isEmpty())
        return;
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        JyxGraph* graph = it->graph;
        if (!graph)
            continue;
        graph->clearData();
        addSamples(graph, it.key(), before);
        addSamples(graph, it.key(), inside);
        addSamples(graph, it.key(), after);
        // The limits span the whole plot, while a single series may be shorter. Samples beyond its
        // own ends are cut off here, after all three blocks are in.
        graph->removeDataBefore(it.key()->getConvertedMinX());
        graph->removeDataAfter(it.key()->getConvertedMaxX());
    }
    emit plotDirty(false);
}

// ---- x range ----------------------------------------------------------------------------------

void ChannelPlot::resetXRange()
{
    emit syncingAxesChanged(true);
    if (QCPAxis* bottom = bottomAxis()) {
        bottom->setRange(minRange, maxRange);
        axisRect->update(QCPLayoutElement::upPreparation);
        axisRect->update(QCPLayoutElement::upMargins);
        axisRect->update(QCPLayoutElement::upLayout);
        refreshAxisLabels(bottom);
    }
    emit syncingAxesChanged(false);
    emit plotDirty(false);
}

void ChannelPlot::setHorizontalRange(QCPRange const& range)
{
    if (QCPAxis* bottom = bottomAxis()) {
        bottom->setRange(range);
        refreshAxisLabels(bottom);
    }
    // Notes the time and restarts the timer on every call, so a continuous drag leads to one
    // sampling at its end and not one per step. The markers are placed in pixels and have to be
    // moved at once.
    lastRangeChange = now();
    requestTimer.start(REQUEST_DELAY_MS);
    updateCursors();
}

double ChannelPlot::getMinRange()
{
    // NaN stands for "nothing found yet" and is also the result for a plot without views.
    double result = NaN;
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        double const value = it.key()->getConvertedMinX();
        result = std::isnan(result) ? value : (value < result || std::isnan(value) ? value : result);
    }
    return result;
}

double ChannelPlot::getMaxRange()
{
    double result = NaN;
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        double const value = it.key()->getConvertedMaxX();
        result = std::isnan(result) ? value : (value > result || std::isnan(value) ? value : result);
    }
    return result;
}

// ---- pan and zoom -----------------------------------------------------------------------------

void ChannelPlot::handleAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange)
{
    auto* axis = qobject_cast<QCPAxis*>(sender());
    // A change made while syncing is one of our own corrections. Handling it again would recurse
    // through setRange.
    if (!axis || syncingAxes)
        return;
    bool const horizontal = axis->orientation() == Qt::Horizontal;
    if (!horizontal && !showValueAxis)
        return;
    emit syncingAxesChanged(true);
    // Read after the signal, so that a state set by a connected slot is put back at the end.
    bool const wasSyncing = syncingAxes;
    syncingAxes = true; // our own range changes below are not handled again
    if (horizontal)
        handleHorizontalAxisRangeChange(newRange, oldRange, axis);
    else
        handleVerticalAxisRangeChange(newRange, oldRange, axis);
    syncingAxes = wasSyncing;
    emit syncingAxesChanged(false);
    updatePlotVisibility();
}

// Deals with the changes that are refused outright and returns true when it has set the range
// itself. An equal size within 1e-6 counts as a pan: with limits 0 to 100, a move from 0..10 to
// -1..9 goes back to 0..10. A zoom out to -5..20 changes the size, returns false and is left to
// updateAxisRange for clipping.
bool ChannelPlot::handlePanningAndMaxZooming(QCPRange const& newRange, QCPRange const& oldRange, double min,
                                             double max, double minSize, QCPAxis* axis)
{
    // Without a set minimum, the smallest span is a ten-thousandth of the full one, 0.01 for 0 to
    // 100.
    if (std::isnan(minSize))
        minSize = (max - min) * 0.0001;
    bool const panning = std::fabs(newRange.size() - oldRange.size()) < 1e-6
                         && (min > newRange.lower || newRange.upper > max);
    // The old range is already below the minimum, so going back to it would not help. The full
    // range is shown instead.
    if (minSize > oldRange.size()) {
        axis->setRange(min, max);
        return true;
    }
    if (panning || minSize > newRange.size()) {
        axis->setRange(oldRange);
        return true;
    }
    return false;
}

// Clips the range to the limits and then enforces the minimum span from the lower end. With limits
// 0 to 100, -5..20 becomes 0..20. The span takes priority over the upper limit: a lower end of
// 99.995 with a span of 0.01 ends at 100.005.
void ChannelPlot::updateAxisRange(QCPRange const& range, double min, double max, double minSize, QCPAxis* axis)
{
    double const size = std::isnan(minSize) ? (max - min) * 0.0001 : minSize;
    double const lo = nanSafeMax(range.lower, min);
    double const hi = nanSafeMax(lo + size, nanSafeMin(range.upper, max));
    axis->setRange(lo, hi);
}

void ChannelPlot::handleHorizontalAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange,
                                                  QCPAxis* axis)
{
    if (handlePanningAndMaxZooming(newRange, oldRange, minRange, maxRange, minHorizontalZoomRange, axis))
        return;
    updateAxisRange(newRange, minRange, maxRange, minHorizontalZoomRange, axis);
    // Sends the range as it stands on the axis after clipping, not the one that was asked for. A
    // refused change returns above and sends nothing.
    emit horizontalRangeChanged(axis->range());
}

void ChannelPlot::handleVerticalAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange, QCPAxis* axis)
{
    // The same lower bound as in resetYRange, so that panning and zooming can reach exactly what a
    // reset shows.
    double const lower = zeroOrigins ? nanSafeMin(yMin, 0) : yMin;
    // The value axis is refused and clipped by its own minimum span, never by the x axis's.
    if (handlePanningAndMaxZooming(newRange, oldRange, lower, yMax, minVerticalRange, axis))
        return;
    updateAxisRange(newRange, lower, yMax, minVerticalRange, axis);
}

void ChannelPlot::setRangeZoom(Qt::Orientations orientations)
{
    if (axisRect)
        axisRect->setRangeZoom(orientations);
}

void ChannelPlot::setRangeDrag(Qt::Orientations orientations)
{
    if (axisRect)
        axisRect->setRangeDrag(orientations);
}

void ChannelPlot::setMarginGroup(QCPMarginGroup* group)
{
    // Axis rects in the same margin group get equal left and right margins, so their x axes line
    // up in pixels even when their value labels differ in width.
    if (axisRect)
        axisRect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
}

void ChannelPlot::setAxisLayer(QString const& layer)
{
    for (QCPAxis* axis : {bottomAxis(), leftAxis(), topAxis()})
        if (axis)
            axis->setLayer(layer);
}

void ChannelPlot::setGridLayer(QString const& layer)
{
    for (QCPAxis* axis : {bottomAxis(), leftAxis(), topAxis()}) {
        if (!axis)
            continue;
        axis->grid()->setLayer(layer);
        if (JyxGrid* grid = JyxGrid::of(axis))
            grid->setLayer(layer);
    }
}

// ---- colours, grid, zero line -----------------------------------------------------------------

void ChannelPlot::setAxisColor(QCPAxis* axis, ColorScheme const& scheme)
{
    if (!axis)
        return;
    if (JyxGrid* grid = JyxGrid::of(axis)) {
        grid->setSubGridPen(QPen(scheme.subGrid, 1));
        grid->setPen(QPen(scheme.grid, 1));
    }
    axis->setBasePen(QPen(scheme.foreground));
    axis->setTickPen(QPen(scheme.foreground));
    axis->setSubTickPen(QPen(scheme.foreground));
    axis->setLabelColor(scheme.foreground);
    axis->setTickLabelColor(scheme.foreground);
    // The selected colours equal the normal ones, so selecting an axis does not recolour its
    // labels.
    axis->setSelectedLabelColor(scheme.foreground);
    axis->setSelectedTickLabelColor(scheme.foreground);
}

void ChannelPlot::handleColorSchemeChanged(ColorScheme const& scheme)
{
    setAxisColor(leftAxis(), scheme);
    setAxisColor(bottomAxis(), scheme);
    setAxisColor(topAxis(), scheme);
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        QColor const color = seriesColor(it.key()->getColor(), scheme);
        if (it->graph) {
            // Changes only the colour of the existing pen, so the width and cap style set at
            // creation remain.
            QPen pen = it->graph->pen();
            pen.setColor(color);
            it->graph->setPen(pen);
        }
        if (it->cursorLine) {
            QPen pen = it->cursorLine->pen();
            pen.setColor(color);
            it->cursorLine->setPen(pen);
        }
        for (QPointer<QCPItemLine> const& line : it->splitLines) {
            if (!line)
                continue;
            QPen pen = line->pen();
            pen.setColor(color);
            line->setPen(pen);
        }
        if (it->valueText)
            it->valueText->setColor(color);
    }
    // The zero line is drawn in the foreground colour of the scheme in use.
    if (zeroLineShown)
        showZeroLine(true);
}

void ChannelPlot::setGridVisibility(bool visible)
{
    for (QCPAxis* axis : {leftAxis(), bottomAxis()}) {
        if (JyxGrid* grid = JyxGrid::of(axis)) {
            grid->setMajorGridVisible(visible);
            grid->setSubGridVisible(visible);
        }
    }
}

void ChannelPlot::handleGridVisibilityChanged(bool visible)
{
    if (!axisRect)
        return;
    axisRect->update(QCPLayoutElement::upLayout);
    // A low plot gets no grid even when the global setting asks for one.
    setGridVisibility(axisRect->rect().height() < MIN_GRID_HEIGHT ? false : visible);
    emit plotDirty(false);
}

void ChannelPlot::showZeroLine(bool show)
{
    JyxGrid* grid = JyxGrid::of(leftAxis());
    if (!grid)
        return;
    zeroLineShown = show;
    if (show)
        grid->setZeroLinePen(QPen(GlobalState::instance()->getColorScheme().foreground, 1.5));
    else
        grid->setZeroLinePen(QPen(Qt::NoPen));
    grid->setZeroLineAlwaysVisible(show);
}

// Shows the zero line only when the lower end is more than ten pixels' worth of value away from
// zero; closer than that it would crowd the bottom axis. On a range of 10 over 200 pixels, ten
// pixels are 0.5: a lower end of -2 shows the line, one of -0.1 hides it.
void ChannelPlot::refreshZeroLineVisibility()
{
    QCPAxis* left = leftAxis();
    if (!left)
        return;
    double const tenPixels = std::fabs(left->pixelToCoord(10) - left->pixelToCoord(0));
    showZeroLine(std::fabs(left->range().lower) > tenPixels);
}

// ---- visibility -------------------------------------------------------------------------------

void ChannelPlot::setVisible(bool visible)
{
    if (!axisRect)
        return;
    for (QCPGraph* graph : axisRect->graphs())
        graph->setVisible(visible);
    leftAxis()->setVisible(visible);
}

void ChannelPlot::updatePlotVisibility()
{
    if (!axisRect)
        return;
    QRect const rect = axisRect->rect();
    // Above the height limit the grid comes back only if the global setting wants it. Nothing is
    // switched on here against that setting.
    if (rect.height() < MIN_GRID_HEIGHT_ON_RESIZE)
        setGridVisibility(false);
    else if (GlobalState::instance()->getGridVisibility())
        setGridVisibility(true);
    // Too small in either direction hides the curves and the value axis, unless the plot was
    // created to stay visible. The label work below is skipped in that case.
    if (!keepVisibleWhenSmall && (rect.width() < MIN_VISIBLE_SIZE || rect.height() < MIN_VISIBLE_SIZE)) {
        setVisible(false);
        refreshZeroLineVisibility();
        emit plotDirty(false);
        return;
    }
    if (showValueAxis) {
        setVisible(true);
        refreshAxisLabels(leftAxis());
    } else {
        setVisible(false);
    }
    refreshAxisLabels(bottomAxis());
    refreshZeroLineVisibility();
    emit plotDirty(false);
}

// ---- tick labels and value texts --------------------------------------------------------------

void ChannelPlot::refreshAxisLabels(QCPAxis* axis)
{
    if (!axisRect || !axis)
        return;
    // The preparation phase recomputes the ticks for the current range. Without it the labels
    // would belong to the previous one.
    axisRect->update(QCPLayoutElement::upPreparation);
    QVector<double> const ticks = axis->tickVector();
    QVector<QString> labels;
    labels.reserve(ticks.size());
    // Thinning counts from the tick at zero, so that zero keeps its label. Without such a tick it
    // counts from the first.
    int zeroIndex = 0;
    for (int i = 0; i < ticks.size(); ++i) {
        labels.append(QString::number(ticks.at(i), 'g', 6));
        if (ticks.at(i) == 0)
            zeroIndex = i;
    }
    if (ticks.isEmpty()) {
        JyxAxisTicker::of(axis)->setLabels(ticks, labels);
        return;
    }

    QFontMetrics const metrics(axis->labelFont());
    bool const horizontal = axis->orientation() == Qt::Horizontal;
    // The space all labels would take: along a horizontal axis their widths plus a gap of 5
    // pixels, along a vertical one the line height less 5 for each label.
    qint64 total = 0;
    if (horizontal)
        for (QString const& label : qAsConst(labels))
            total += metrics.horizontalAdvance(label) + 5;
    else
        total = qint64(labels.size()) * (metrics.height() - 5);
    int const length = horizontal ? axisRect->width() : axisRect->height();
    QVector<bool> kept(labels.size(), true);
    if (length > 0) {
        // Keeps every 2^k-th label, where k is how many whole times the labels overfill the axis.
        // For 900 pixels of labels on 400, k = 2 and every fourth stays; with zero at index 5
        // those are 1, 5 and 9. From k = 62 on, a step of the largest qint64 avoids a shift
        // overflow and leaves just the zero index.
        qint64 const k = total / length;
        if (k >= 1) {
            qint64 const every = k >= 62 ? std::numeric_limits<qint64>::max() : (qint64(1) << k);
            for (int i = 0; i < labels.size(); ++i)
                kept[i] = (qint64(i) - zeroIndex) % every == 0;
        }
    }

    // Gives more decimals to smaller spans and never fewer than none. A span of 10 gives -1 + 4 =
    // 3 decimals, 0.5 gives 1 + 4 = 5, and from 10000 upward it is 0.
    double const span = std::fabs(ticks.last() - ticks.first());
    int precision = 0;
    if (std::isfinite(span) && span != 0)
        precision = std::max(int(std::ceil(-std::log10(span))), -4) + 4;
    for (int i = 0; i < labels.size(); ++i)
        labels[i] = kept.at(i) ? QString::number(ticks.at(i), 'f', precision) : QString();

    // Finds the number of trailing zeros common to all kept labels. "0.000" and "2.500" share two
    // and become "0.0" and "2.5". A label without a point sets the count to 0, because the zeros
    // of "100" belong to the number.
    int common = std::numeric_limits<int>::max();
    for (QString const& label : qAsConst(labels)) {
        if (label.isEmpty())
            continue;
        if (!label.contains(QLatin1Char('.'))) {
            common = 0;
            break;
        }
        int zeros = 0;
        for (int c = label.size() - 1; c >= 0 && label.at(c) == QLatin1Char('0'); --c)
            ++zeros;
        common = std::min(common, zeros);
    }
    if (common != std::numeric_limits<int>::max() && common > 0)
        for (QString& label : labels)
            if (!label.isEmpty())
                label.chop(common);
    // Cutting all decimals leaves "2." behind. The kept labels have the same number of decimals,
    // so the first one tells for all whether the point has to go.
    bool stripPoint = false;
    for (QString const& label : qAsConst(labels)) {
        if (!label.isEmpty()) {
            stripPoint = label.endsWith(QLatin1Char('.'));
            break;
        }
    }
    if (stripPoint)
        for (QString& label : labels)
            if (label.endsWith(QLatin1Char('.')))
                label.chop(1);

    // A lone label at zero, or none at all, says nothing about the scale. The last tick then gets
    // its value written even though thinning had dropped it.
    bool labelledNonZero = false;
    for (int i = 0; i < labels.size(); ++i)
        if (!labels.at(i).isEmpty() && ticks.at(i) != 0)
            labelledNonZero = true;
    if (!labelledNonZero)
        labels.last() = formatValue(ticks.last());

    JyxAxisTicker::of(axis)->setLabels(ticks, labels);
    // Prepares the axis once more so that it takes up the labels just set. getYAxisPrecision reads
    // them back from the axis.
    axisRect->update(QCPLayoutElement::upPreparation);
}

// Counts the decimals of the first tick label: "2.5" gives 1, "2" gives 0. A label emptied by
// thinning also gives 0, and -1 means that there are no labels.
int ChannelPlot::getYAxisPrecision() const
{
    if (!axisRect)
        return 0;
    QVector<QString> const labels = leftAxis()->tickVectorLabels();
    if (labels.isEmpty())
        return -1;
    QString const first = labels.first();
    if (first.contains(QLatin1Char('.')) && !first.endsWith(QLatin1Char('.')))
        return first.size() - first.lastIndexOf(QLatin1Char('.')) - 1;
    return 0;
}

QString ChannelPlot::formatValue(double value) const
{
    return formatValue(value, getYAxisPrecision());
}

// Writes a value with at least as many decimals as the axis labels. With an axis precision of 2
// and no formatter, 1.5 is first written as "1.5", has one decimal, and is therefore rewritten as
// "1.50".
QString ChannelPlot::formatValue(double value, int axisPrecision) const
{
    auto const* precise = dynamic_cast<PrecisionValueFormatter const*>(formatter.data());
    // A fixed number of decimals below the axis' is not written at all.
    if (precise && axisPrecision > precise->getDigits())
        return QString::number(value, 'f', axisPrecision);
    QString const text = formatter ? formatter->format(value) : QString::number(value, 'g', 6);
    int digits = 0;
    if (precise)
        digits = precise->getDigits();
    else if (text.contains(QLatin1Char('.')) && !text.endsWith(QLatin1Char('.')))
        digits = text.size() - text.lastIndexOf(QLatin1Char('.')) - 1;
    if (axisPrecision > digits)
        return QString::number(value, 'f', axisPrecision);
    return text;
}

void ChannelPlot::toggleValues(bool show)
{
    showValues = show;
    emit plotDirty(false);
}

void ChannelPlot::setFormatter(JyxReference<ValueFormatter> const& newFormatter)
{
    formatter = newFormatter;
}

// ---- titles -----------------------------------------------------------------------------------

void ChannelPlot::setPlotTitle(QString const& title)
{
    if (!showTitle || !axisRect)
        return;
    topAxis()->setLabel(movable ? QStringLiteral("%1 %2").arg(DRAG_HANDLE).arg(title) : title);
    leftAxis()->setLabel(QString());
}

QString ChannelPlot::seriesLabel(QString const& label, Unit const* unit)
{
    QString const suffix = unit && !unit->getShortName().isEmpty()
                               ? QStringLiteral(" [%1]").arg(unit->getShortName())
                               : QString();
    // Both arguments are filled in one call, so a "%2" inside a label is not taken for a
    // placeholder. A label "Force" with the unit "kN" gives "Force [kN]".
    return QStringLiteral("%1%2").arg(label, suffix);
}

void ChannelPlot::retranslateUi()
{
    QString title;
    // Takes the first label that is not empty, in the map's order, which need not be the order in
    // which the views were added.
    for (auto it = plottables.cbegin(); it != plottables.cend() && title.isEmpty(); ++it)
        title = seriesLabel(it.key()->getYLabel(), it.key()->getDisplayYUnit());
    setPlotTitle(title);
}

QString ChannelPlot::xAxisLabel()
{
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        QString const label = seriesLabel(it.key()->getXLabel(), it.key()->getDisplayXUnit());
        if (!label.isEmpty())
            return label;
    }
    return QString();
}

bool ChannelPlot::hitTest(QPoint const& point) const
{
    if (!axisRect)
        return false;
    // Works in coordinates relative to the outer corner of the axis rect, margins included, since
    // the title lies in the top margin.
    QPoint const relative = point - axisRect->outerRect().topLeft();
    // The title's laid-out box is kept while title and font stay: every mouse move over the plot
    // tests each row.
    QCPAxis const* title = topAxis();
    if (!title)
        return false;
    QFont const font = parent()->font();
    // Comparing label and font on each call means that setPlotTitle and font changes need no
    // separate reset of the cached box.
    if (!titleBoxMeasured || titleBoxLabel != title->label() || titleBoxFont != font) {
        titleBoxLabel = title->label();
        titleBoxFont = font;
        titleBox = QFontMetrics(font).boundingRect(QRect(), Qt::TextDontClip, titleBoxLabel);
        titleBoxMeasured = true;
    }
    // The extra 10 pixels above and below make the title easier to grab with the mouse.
    QRect const box = getLabelRect(title, titleBox).adjusted(0, -10, 0, 10);
    return box.contains(relative);
}

// ---- cursor markers, value texts, split lines -------------------------------------------------

void ChannelPlot::createCursor(JyxReference<DataView> const& view)
{
    auto it = plottables.find(view);
    if (it == plottables.end() || !axisRect)
        return;
    auto* line = new CursorMarker(parent());
    line->setClipAxisRect(axisRect);
    QPen pen(view->getColor());
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidth(3);
    line->setPen(pen);
    line->setVisible(false);
    for (QCPItemPosition* position : {line->start, line->end}) {
        position->setAxes(bottomAxis(), leftAxis());
        position->setAxisRect(axisRect);
        // Pixel coordinates keep the marker the same width at every zoom. The price is that it
        // does not follow the axes by itself, so updateCursors has to place it again after a range
        // change.
        position->setType(QCPItemPosition::ptAbsolute);
        // The type change keeps the pixel point, which is undefined before the first layout.
        position->setCoords(0, 0);
    }
    // Markers on the cursor layer of our plot (redrawn alone on cursor moves), else with the axes.
    QCPLayer* cursorLayer = parent()->layer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
    line->setLayer(cursorLayer ? cursorLayer : parent()->layer(QStringLiteral("axes")));
    it->cursorLine = line;
}

void ChannelPlot::createText(JyxReference<DataView> const& view)
{
    auto it = plottables.find(view);
    if (it == plottables.end() || !axisRect)
        return;
    auto* text = new JyxItemText(parent());
    text->setClipAxisRect(axisRect);
    text->setColor(view->getColor());
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setVisible(false);
    text->position->setAxes(bottomAxis(), leftAxis());
    text->position->setAxisRect(axisRect);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->position->setCoords(0, 0);
    text->setText(QString());
    // With the markers: a cursor move redraws one layer. The plot keeps texts above the lines
    // put on that layer later.
    QCPLayer* cursorLayer = parent()->layer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
    text->setLayer(cursorLayer ? cursorLayer : parent()->layer(QStringLiteral("legend")));
    it->valueText = text;
}

void ChannelPlot::createSplitLines(JyxReference<DataView> const& view)
{
    auto it = plottables.find(view);
    if (it == plottables.end() || !axisRect)
        return;
    QList<DataView::XSegment> const segments = view->getConvertedXSegments(false);
    if (segments.isEmpty())
        return;
    // Lines stand where one segment ends and the next begins, so the end of the last segment gets
    // none: three segments make two lines.
    DataView::XSegment const last = segments.last();
    for (DataView::XSegment const& segment : segments) {
        if (segment == last)
            continue;
        auto* line = new QCPItemLine(parent());
        line->setClipAxisRect(axisRect);
        line->setPen(QPen(view->getColor()));
        line->setVisible(true);
        for (QCPItemPosition* position : {line->start, line->end}) {
            position->setAxes(bottomAxis(), leftAxis());
            position->setAxisRect(axisRect);
            position->setType(QCPItemPosition::ptPlotCoords);
        }
        // Plot coordinates let the lines follow pan and zoom. Their height is fixed from yMin and
        // yMax at this moment, so the views should be added before the items are created. Starting
        // at zero or below also covers a value axis that begins at zero.
        line->start->setCoords(segment.endX, nanSafeMin(0, yMin));
        line->end->setCoords(segment.endX, yMax);
        line->setLayer(QString::fromLatin1("main"));
        it->splitLines.append(line);
    }
}

void ChannelPlot::setShowSplits(bool show)
{
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it)
        for (QPointer<QCPItemLine> const& line : it->splitLines)
            if (line)
                line->setVisible(show);
    emit plotDirty(false);
}

// Converts an x of the shared axis from the display unit back to the series' own unit, which is
// what getMinX, getMaxX and getConvertedValue are called with.
double ChannelPlot::toViewX(JyxReference<DataView> const& view, double x)
{
    // Without a display unit the x is already in the series' own unit.
    Unit const* displayUnit = view->getDisplayXUnit();
    if (!displayUnit)
        return x;
    return displayUnit->convertTo(view->getXUnit(), x);
}

QRectF ChannelPlot::updateCursors()
{
    return updateCursors(GlobalState::instance()->getCursorPosition().rawValue);
}

// Moves the markers and texts to x, given in axis units, and returns the area they covered before
// together with the one they cover now. Redrawing only the new area would leave the old marker on
// screen.
QRectF ChannelPlot::updateCursors(double x)
{
    QRectF result;
    if (!axisRect)
        return result;
    // The value at the cursor of each series, in the map's order, found once for the marker and
    // the value text.
    QVarLengthArray<CursorValue, 64> values;
    values.reserve(plottables.size());
    QCPAxis* const left = leftAxis();
    double const px = bottomAxis()->coordToPixel(x);
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        JyxReference<DataView> const& view = it.key();
        QCPItemLine* line = it->cursorLine;
        bool const wanted = readsCursorValue(*it, showValues);
        double const xv = toViewX(view, x);
        bool const inside = xv >= view->getMinX() && xv <= view->getMaxX();
        double const v = wanted && inside ? view->getConvertedValue(xv, xv) : NaN;
        // Added for each series, even one without a marker, because placeTexts finds its value by
        // the position in the map. Skipping one would shift all the values after it.
        values.append({inside, v});
        if (!line)
            continue;
        if (line->visible())
            unite(result, markerBox(line));
        if (!inside || !isDrawable(v)) {
            line->setVisible(false);
            continue;
        }
        double const py = left->coordToPixel(v);
        int const y = pixelInt(py + 3 - 1);
        // The offset is applied after truncation, so the marker is exactly 10 pixels wide at any
        // fraction of a pixel.
        line->start->setCoords(pixelInt(px) - 5, y);
        line->end->setCoords(pixelInt(px) + 5, y);
        line->setVisible(true);
        unite(result, markerBox(line));
    }
    unite(result, placeTexts(x, showValues, values.constData()));
    return result;
}

// Announces the values the next cursor move will read. It uses the same condition and the same
// unit conversion as updateCursors, so the two must be changed together.
void ChannelPlot::prefetchCursorValues(double x)
{
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it)
        if (readsCursorValue(*it, showValues))
            it.key()->prefetchValue(toViewX(it.key(), x));
}

QRectF ChannelPlot::hideCursors()
{
    QRectF result;
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it) {
        if (QCPItemLine* line = it->cursorLine) {
            line->setVisible(false);
            unite(result, markerBox(line));
        }
        if (JyxItemText* text = it->valueText) {
            text->setVisible(false);
            unite(result, text->boundingRect());
        }
    }
    return result;
}

QRectF ChannelPlot::updateTexts(double x, bool show)
{
    return placeTexts(x, show, nullptr);
}

// Places the value texts beside the cursor and returns the area to redraw. With `values` from
// updateCursors nothing is looked up twice; with null, as from updateTexts, each value is read
// here. The texts are first put at the height of their values, then sorted by key and handed to
// the stacker.
QRectF ChannelPlot::placeTexts(double x, bool show, CursorValue const* values)
{
    QRectF result;
    if (!axisRect)
        return result;
    // The texts by key, ascending; keys are unique.
    struct Keyed
    {
        double key;
        JyxItemText* text;
    };
    QVarLengthArray<Keyed, 32> keyed;
    auto const taken = [&keyed](double key) {
        return std::any_of(keyed.cbegin(), keyed.cend(), [key](Keyed const& each) { return each.key == key; });
    };
    QCPAxis* const bottom = bottomAxis();
    QCPAxis* const left = leftAxis();
    double const px = bottom->coordToPixel(x);
    // The precision of the value axis' labels, read once for all texts.
    int axisPrecision = 0;
    bool precisionRead = false;
    // In the order the views came, so that of two equal values the earlier view's text keeps the
    // exact key; `values` is in the map's order.
    for (JyxReference<DataView> const& added : qAsConst(addedViews)) {
        auto const it = plottables.constFind(added);
        // The loop follows the order of adding while `values` follows the map, so the index has to
        // be worked out from the map position.
        int const index = int(std::distance(plottables.cbegin(), it));
        JyxItemText* text = it->valueText;
        if (!text)
            continue;
        JyxReference<DataView> const& view = it.key();
        double xv = NaN;
        bool inside;
        if (values) {
            inside = values[index].inside;
        } else {
            xv = toViewX(view, x);
            inside = xv >= view->getMinX() && xv <= view->getMaxX();
        }
        // NaN sends hidden texts and series outside the cursor into the branch below. The prepared
        // value is valid here because updateCursors passes the same showValues that decided
        // whether to read it.
        double const v = !show || !inside ? NaN : values ? values[index].value : view->getConvertedValue(xv, xv);
        if (!show || !inside || !isDrawable(v)) {
            if (text->visible())
                unite(result, text->boundingRect());
            text->setVisible(false);
            continue;
        }
        double const py = left->coordToPixel(v);
        unite(result, text->boundingRect().adjusted(-2, 0, 2, 0));
        // The marker ends 5 pixels right of the cursor, so the text begins 5 pixels after it.
        text->position->setCoords(pixelInt(px) + 10, pixelInt(py));
        text->setVisible(true);
        if (!precisionRead) {
            axisPrecision = getYAxisPrecision();
            precisionRead = true;
        }
        text->setText(formatValue(v, axisPrecision));
        // Negated values sort the largest first, from top to bottom on the screen. Equal values
        // are moved apart by a factor: a second 5 gets -5.0005 and sorts before the first at -5.
        // Zero starts at -0.0001, as multiplying zero would never give a free key and the loop
        // would not end.
        double key = v == 0 ? -0.0001 : -v;
        while (taken(key))
            key *= 1.0001;
        Keyed const entry{key, text};
        // Inserting at the lower bound keeps the array sorted throughout, so no separate sort is
        // needed before stacking.
        keyed.insert(std::lower_bound(keyed.begin(), keyed.end(), entry,
                                      [](Keyed const& a, Keyed const& b) { return a.key < b.key; }),
                     entry);
    }

    // One group per text, spread, regrouped and moved left at the right edge as TextGroupList
    // does it, on arrays.
    TextStacker stacker;
    for (Keyed const& each : qAsConst(keyed))
        stacker.add(each.text, each.key);
    stacker.place(left);
    // The new boxes are collected only now, since the stacker may have moved the texts and their
    // size depends on the text just set.
    for (auto it = plottables.cbegin(); it != plottables.cend(); ++it)
        if (it->valueText && it->valueText->visible())
            unite(result, it->valueText->boundingRect());
    return result;
}

/*
 * Stacks channel rows in a one-column grid and gives them a common x range, common cursors and one
 * selection box. Views are added between beginAddingViews() and finishAddingViews(), which drops
 * rows left empty, adds or removes the thin axis row and rebuilds the graphs over the united
 * extent. The bottom axis of the last row stands for the shared range: setRange() changes that
 * one, and a row that reports a new range has it handed to all rows. Mouse moves, key steps and
 * range changes lead to setCursorAt(), which refreshes just the touched parts of the screen.
 * Selection, play mode and cursor positions are read from GlobalState.
 */
#include "plots/common/CommonAxisPlot.h"

#include "model/values/ValueFormatter.h"
#include "model/views/MinMaxEstimateDataView.h"
#include "plots/channel/ChannelPlot.h"
#include "state/GlobalState.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QWheelEvent>

#include <cfloat>
#include <cmath>

namespace {

// Stands for no position: a cursor set to it is hidden.
double constexpr NaN = std::numeric_limits<double>::quiet_NaN();

// Unites a widget rectangle into an accumulated one; empty rectangles add nothing.
void unite(QRectF& result, QRectF const& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    if (result.width() <= 0 || result.height() <= 0)
        result = rect;
    else
        result = result | rect;
}

bool isDefaultPoint(QPointF const& point, double x, double y)
{
    return std::fabs(point.x() - x) <= 1e-12 && std::fabs(point.y() - y) <= 1e-12;
}

// The strip of a cursor line with 5 pixels to spare on every side; empty while the line still
// stands at the item's default end points (never placed).
QRectF lineStrip(QCPItemLine const* line)
{
    QPointF const start = line->start->coords();
    QPointF const end = line->end->coords();
    // These must match the end points the PlotCursor constructor sets; otherwise the first
    // placement would also refresh a patch in the widget's top-left corner.
    if (isDefaultPoint(start, 0, 0) && isDefaultPoint(end, 1, 1))
        return QRectF();
    return QRectF(QPointF(start.x() - 5, start.y() - 5), QPointF(end.x() + 5, end.y() + 5));
}

bool isValid(CursorPosition const& position)
{
    return position.xUnit && !position.lapPositions.isEmpty() && !std::isnan(position.rawValue);
}

void setAbsolute(QCPItemPosition* position, double x, double y)
{
    position->setType(QCPItemPosition::ptAbsolute);
    // The type change keeps the pixel point, which is undefined before the first layout.
    position->setCoords(x, y);
}

} // namespace

// ---- cursors as values ----------------------------------------------------------------------

CommonAxisPlot::PlotCursor::PlotCursor(QColor const& color, QCustomPlot* plot)
{
    // Without a plot the cursor gets no line, and setCursorAt() returns at once for such a cursor.
    if (!plot)
        return;
    line = new QCPItemLine(plot);
    line->setVisible(false);
    line->setClipToAxisRect(false);
    setAbsolute(line->start, 0, 0);
    setAbsolute(line->end, 1, 1);
    line->setPen(QPen(color));
    QCPLayer* cursorLayer = plot->layer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
    line->setLayer(cursorLayer ? cursorLayer : plot->layer(QStringLiteral("axes")));
}

// ---- construction -----------------------------------------------------------------------------

CommonAxisPlot::CommonAxisPlot(QWidget* parent)
    : JyxPlot(parent)
    , marginGroup(new QCPMarginGroup(this))
{
    // Lets a ChannelList, as channelOrderChanged() carries it, pass through queued connections.
    qRegisterMetaType<ChannelList>("ChannelList");
    installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);

    GlobalState* state = GlobalState::instance();
    ColorScheme const scheme = state->getColorScheme();
    setBackground(QBrush(scheme.background));
    connect(state, &GlobalState::playModeChanged, this, &CommonAxisPlot::handlePlayModeChanged);
    connect(state, &GlobalState::colorSchemeChanged, this, &CommonAxisPlot::handleColorSchemeChanged);
    connect(state, &GlobalState::selectionRangeChanged, this, &CommonAxisPlot::updateSelectionBox);

    setAutoAddPlottableToLegend(false);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    mainCursor = PlotCursor(scheme.highlight, this);
    extraCursor = PlotCursor(scheme.foreground, this);

    selectionBox = new QCPItemRect(this);
    selectionBox->setVisible(false);
    selectionBox->setClipToAxisRect(false);
    setAbsolute(selectionBox->topLeft, 0, 0);
    setAbsolute(selectionBox->bottomRight, 1, 1);
    selectionBox->setPen(QPen(scheme.highlight));
    QColor fill = scheme.highlight;
    // The axes layer lies above the curves in QCustomPlot's default order, so the fill is kept at
    // about a quarter opacity (64 of 255) to let them show through.
    fill.setAlpha(64);
    selectionBox->setBrush(QBrush(fill));
    selectionBox->setLayer(QStringLiteral("axes"));

    // Removes the axis rectangle QCustomPlot creates by itself; the rows bring their own.
    plotLayout()->clear();
    // Stacked rows touch: the lower rows have no top margin and the grid no spacing.
    plotLayout()->setRowSpacing(0);
    clear();

    connect(this, &QCustomPlot::mouseWheel, this, &CommonAxisPlot::refreshCursors);
}

CommonAxisPlot::~CommonAxisPlot() = default;

// ---- structure --------------------------------------------------------------------------------

void CommonAxisPlot::beginAddingViews()
{
    clear();
}

void CommonAxisPlot::clear()
{
    GlobalState::instance()->setSelectionRange(CursorPosition(), CursorPosition());
    // The rows are emptied but stay in the map and the layout, so addView() can fill them again
    // for the same channel. finishAddingViews() removes those that got nothing.
    for (auto const& row : qAsConst(plots))
        if (row)
            row->clear();
}

bool CommonAxisPlot::isEmpty() const
{
    return viewCount() == 0;
}

// Counts the rows that are still alive, not the views in them: two laps in one channel row count
// as one.
int CommonAxisPlot::viewCount() const
{
    int count = 0;
    for (auto const& row : plots)
        if (row)
            ++count;
    return count;
}

QList<ChannelPlot*> CommonAxisPlot::getPlots(bool withAxisPlot) const
{
    // The rows come in the order of the channel map, which need not be their order on screen,
    // since the user can drag them.
    QList<ChannelPlot*> rows;
    for (auto const& row : plots)
        if (row)
            rows.append(row);
    if (withAxisPlot && axisPlotInLayout())
        rows.append(axisPlot);
    return rows;
}

QList<ChannelPlot*> CommonAxisPlot::allRows() const
{
    QList<ChannelPlot*> rows = getPlots(false);
    if (axisPlot)
        rows.append(axisPlot);
    return rows;
}

ChannelPlot* CommonAxisPlot::getPlot(JyxReference<Channel> const& channel) const
{
    return plots.value(channel);
}

bool CommonAxisPlot::axisPlotInLayout() const
{
    if (!axisPlot || !axisPlot->getAxisRect())
        return false;
    return plotLayout()->elements(true).contains(axisPlot->getAxisRect().data());
}

ChannelPlot* CommonAxisPlot::rowOfElement(QCPLayoutElement const* element) const
{
    if (!element)
        return nullptr;
    for (ChannelPlot* row : allRows())
        if (row->getAxisRect() == element)
            return row;
    return nullptr;
}

// The axis row belongs to no channel and gives a null reference; moveDraggedRow() uses that to
// leave it out of the reported order.
JyxReference<Channel> CommonAxisPlot::getChannelOfLayoutElement(QCPLayoutElement const* element) const
{
    if (element)
        for (auto it = plots.cbegin(); it != plots.cend(); ++it)
            if (it.value() && it.value()->getAxisRect() == element)
                return it.key();
    return JyxReference<Channel>();
}

JyxReference<Channel> CommonAxisPlot::getChannelAt(QPoint const& point) const
{
    for (auto it = plots.cbegin(); it != plots.cend(); ++it)
        if (it.value() && it.value()->getAxisRect() && it.value()->getAxisRect()->rect().contains(point))
            return it.key();
    return JyxReference<Channel>();
}

QCPLayoutElement* CommonAxisPlot::getLastElement() const
{
    QCPLayoutGrid* grid = plotLayout();
    // Empty cells are skipped, because removed rows leave gaps until the grid is simplified.
    for (int i = grid->elementCount() - 1; i >= 0; --i)
        if (QCPLayoutElement* element = grid->elementAt(i))
            return element;
    return nullptr;
}

// The shared range is read from and written to this axis. The axis row, when present, stays last:
// addView() inserts above it by default and moveDraggedRow() leaves the last grid row alone.
QCPAxis* CommonAxisPlot::getLastAxis() const
{
    auto* rect = qobject_cast<QCPAxisRect*>(getLastElement());
    return rect ? rect->axis(QCPAxis::atBottom) : nullptr;
}

void CommonAxisPlot::addView(JyxReference<Channel> const& channel, JyxReference<DataView> const& view,
                             double stretch, bool showValues, int row, bool movable)
{
    // -1 appends below the other channels. With three channel rows and the axis row the grid has 4
    // rows, so the new one gets index 3 and pushes the axis row down.
    if (row == -1)
        row = plotLayout()->rowCount() - (axisPlot ? 1 : 0);
    QPointer<ChannelPlot> plot = plots.value(channel);
    // A further view of a channel joins the row already there; stretch, showValues, row and
    // movable then have no effect.
    if (!plot) {
        plot = createChannelPlot(view, row, stretch, showValues, view ? view->getFormatter() : JyxReference<ValueFormatter>(), false, true,
                                 showPlotTitles, movable);
        plots.insert(channel, plot);
    }
    // Just the drawn data is wrapped for a smoothed channel. The row's title and formatter were
    // taken from the view itself.
    if (view && channel && channel->getSmoothing() > 0)
        plot->addDataView(JyxReference<DataView>(
            new MinMaxEstimateDataView(view, true, MinMaxEstimateDataView::DEFAULT_SAMPLE_COUNT)));
    else
        plot->addDataView(view);
}

ChannelPlot* CommonAxisPlot::createChannelPlot(JyxReference<DataView> const& view, int row, double stretch,
                                               bool showValues, JyxReference<ValueFormatter> const& formatter,
                                               bool keepVisibleWhenSmall, bool showValueAxis, bool showTitle,
                                               bool movable)
{
    auto* plot = new ChannelPlot(minRange, maxRange, keepVisibleWhenSmall, showValueAxis, showTitle, movable, this);
    if (!std::isnan(minHorizontalZoomRange))
        plot->setMinHorizontalZoomRange(minHorizontalZoomRange);
    // The value axis cannot be zoomed in below three units of the last written digit: with 2
    // digits the smallest span is 0.03. Closer in, neighbouring tick labels would read the same.
    if (auto const* precise = dynamic_cast<PrecisionValueFormatter const*>(formatter.data()))
        plot->setMinVerticalRange(3 * std::pow(10.0, -precise->getDigits()));

    QCPLayoutGrid* grid = plotLayout();
    row = qBound(0, row, grid->rowCount());
    grid->insertRow(row);
    grid->addElement(row, 0, plot->getAxisRect());
    // QCustomPlot refuses stretch factors that are not positive, so 0 or less becomes a very small
    // share.
    grid->setRowStretchFactor(row, stretch > 0 ? stretch : 0.001);

    connect(plot, &ChannelPlot::syncingAxesChanged, this, &CommonAxisPlot::handleSyncingAxesChanged);
    connect(plot, &ChannelPlot::horizontalRangeChanged, this, &CommonAxisPlot::handleHorizontalRangeChanged);
    connect(plot, &ChannelPlot::plotDirty, this, &CommonAxisPlot::handleDirtyPlot);

    plot->setMarginGroup(marginGroup);
    plot->setAxisLayer(QStringLiteral("axes"));
    plot->setGridLayer(QStringLiteral("grid"));

    if (view) {
        Unit const* unit = view->getDisplayYUnit();
        QString const suffix = unit && !unit->getShortName().isEmpty()
                                   ? QStringLiteral(" [%1]").arg(unit->getShortName())
                                   : QString();
        // A label "Speed" with the unit "km/h" gives "Speed [km/h]". Both parts go in with one
        // arg() call, so a "%2" inside the label itself stays plain text.
        plot->setPlotTitle(QStringLiteral("%1%2").arg(view->getYLabel(), suffix));
    }
    plot->setFormatter(formatter);
    plot->toggleValues(showValues);
    plot->handleResize();

    // The full replot that follows runs at once, so none is pending any more.
    replotPending = false;
    JyxPlot::replot(rpRefreshHint, QRectF());
    return plot;
}

void CommonAxisPlot::removeRow(ChannelPlot* row)
{
    if (!row)
        return;
    // The row's graphs and items go through the plot; the axis rectangle with its axes is
    // deleted by the layout, and the row object (a plain QObject) later.
    row->clear();
    // remove() deletes the rectangle if the layout holds it and returns false if not; in that case
    // no layout owns it and it is deleted here.
    if (QCPAxisRect* rect = row->getAxisRect())
        if (!plotLayout()->remove(rect))
            delete rect;
    // deleteLater() leaves the row alive until the event loop runs again; disconnected, it can no
    // longer change the plot's range or ask for a redraw.
    row->disconnect(this);
    row->deleteLater();
}

void CommonAxisPlot::finishAddingViews(Range const& range)
{
    for (auto it = plots.begin(); it != plots.end();) {
        if (!it.value() || it.value()->isEmpty()) {
            removeRow(it.value());
            it = plots.erase(it);
        } else {
            ++it;
        }
    }

    bool const present = axisPlotInLayout();
    int const rows = viewCount();
    // A single channel row shows the x labels on its own bottom axis; from two rows on they move
    // to a thin row of their own. The count is taken after the empty rows are gone.
    if (present && rows < 2) {
        removeRow(axisPlot);
        axisPlot = nullptr;
    } else if (!present && rows >= 2) {
        // An axis row whose rectangle is no longer in the layout cannot be used again, so it is
        // replaced.
        if (axisPlot) {
            axisPlot->deleteLater();
            axisPlot = nullptr;
        }
        axisPlot = createChannelPlot(JyxReference<DataView>(), plotLayout()->rowCount(), 0.001, false,
                                     JyxReference<ValueFormatter>(), true, false, false, true);
        QCPAxisRect* rect = axisPlot->getAxisRect();
        rect->setMinimumSize(rect->minimumSize().width(), AXIS_ROW_MIN_HEIGHT);
    }

    // removeRow() leaves empty grid rows behind. They have to go before row indices are counted
    // again, as addView() and moveDraggedRow() do from rowCount().
    plotLayout()->simplify();
    for (ChannelPlot* row : allRows())
        row->handleResize();
    // Comes before setRange(), because the rebuild resets the x range of every row and would undo
    // a restored one. A range without width leaves the view as the rebuild set it.
    rebuildGraph(range.mode);
    if (range.range.size() > 0) {
        setRange(range);
        refreshCursors();
    }
}

void CommonAxisPlot::rebuildGraph(RangeModeType const& mode)
{
    rangeMode = mode;
    if (isEmpty()) {
        replotLater();
        return;
    }
    QList<ChannelPlot*> const channelRows = getPlots(false);
    for (ChannelPlot* row : channelRows)
        row->resetPlotTitle();
    // Starts with the limits turned round, so the first row's extent replaces both. Rows from 0 to
    // 80 and from 5 to 95 end up with the limits 0 and 95.
    setMinRange(DBL_MAX);
    setMaxRange(-DBL_MAX);
    xLabel.clear();
    for (ChannelPlot* row : channelRows) {
        if (xLabel.isEmpty())
            xLabel = row->xAxisLabel();
        double const low = row->getMinRange();
        double const high = row->getMaxRange();
        if (low < minRange)
            setMinRange(low);
        if (high > maxRange)
            setMaxRange(high);
        // Labels and ticks are switched off in every channel row first and on again for the last
        // axis after the loop, so the order also suits a single row, whose own axis is the last.
        if (QCPAxis* bottom = row->bottomAxis()) {
            bottom->setLabel(QString());
            bottom->setTicks(false);
            bottom->setTickLabels(false);
            bottom->setLayer(QStringLiteral("axes"));
        }
        row->resetGraphs();
    }
    if (axisPlot)
        if (QCPAxis* bottom = axisPlot->bottomAxis())
            bottom->setLayer(QStringLiteral("axes"));
    if (QCPAxis* last = getLastAxis()) {
        last->setTicks(true);
        last->setTickLabels(true);
        last->setLabel(xLabel);
        // Redrawn with the cursors: the label may carry the cursor's x.
        QCPLayer* cursorLayer = layer(QString::fromLatin1(CURSOR_LAYER));
        if (cursorLayer)
            last->setLayer(cursorLayer);
    }
    // Needs a second pass: the common limits are complete only after the loop above has asked
    // every channel row.
    for (ChannelPlot* row : allRows()) {
        row->createGraphs();
        row->resetYRange();
        row->resetXRange();
        row->requestData();
        row->updatePlotVisibility();
    }
    resetMargins();
    if (isActiveWindow())
        refreshCursors();
    replotLater();
}

void CommonAxisPlot::resetMargins()
{
    QCPLayoutGrid* grid = plotLayout();
    for (int i = 0; i < grid->rowCount(); ++i) {
        for (int j = 0; j < grid->columnCount(); ++j) {
            QCPLayoutElement* element = grid->element(i, j);
            if (!element)
                continue;
            // Sides left out of the automatic margins use the fixed ones set next, so lower rows
            // get a top margin of 0. This depends on which row is first and must be repeated after
            // rows change places.
            element->setAutoMargins(i == 0 ? QCP::msAll : (QCP::msLeft | QCP::msRight | QCP::msBottom));
            element->setMargins(QMargins(0, 0, 0, 0));
        }
    }
}

void CommonAxisPlot::toggleValues(bool show)
{
    for (ChannelPlot* row : getPlots(false))
        row->toggleValues(show);
}

void CommonAxisPlot::setZeroOrigins(bool zeroOrigins)
{
    for (ChannelPlot* row : getPlots(false))
        row->setZeroOrigins(zeroOrigins);
    // The rows' value axes changed: the markers and value texts follow at once.
    refreshCursors();
}

void CommonAxisPlot::setShowSplits(bool show)
{
    for (ChannelPlot* row : getPlots(false))
        row->setShowSplits(show);
}

void CommonAxisPlot::setShowPlotTitles(bool show)
{
    if (show == showPlotTitles)
        return;
    // A row is given this flag when it is created, so the change takes effect for rows added from
    // now on.
    showPlotTitles = show;
    replotLater();
}

void CommonAxisPlot::setMinHorizontalZoomRange(double range)
{
    minHorizontalZoomRange = range;
    for (ChannelPlot* row : getPlots(false))
        row->setMinHorizontalZoomRange(range);
}

// ---- range and zoom ---------------------------------------------------------------------------

CommonAxisPlot::Range CommonAxisPlot::getRange() const
{
    Range result;
    result.mode = rangeMode;
    // Without an axis the range has no width, which finishAddingViews() would take as nothing to
    // restore.
    result.range = QCPRange(0, 0);
    if (QCPAxis* axis = getLastAxis())
        result.range = axis->range();
    return result;
}

void CommonAxisPlot::setRange(Range const& r)
{
    QCPAxis* axis = getLastAxis();
    if (!axis)
        return;
    QCPRange const before = axis->range();
    if (before.lower == r.range.lower && before.upper == r.range.upper && rangeMode == r.mode)
        return;
    // Setting the last axis is enough: its row reports the change and
    // handleHorizontalRangeChanged() hands it to the others.
    axis->setRange(r.range);
    // Read back instead of trusting r, because the axis may refuse the range and the row may cut
    // it to its limits.
    QCPRange const after = axis->range();
    bool const modeChanged = rangeMode != r.mode;
    rangeMode = r.mode;
    // A range the axis refused (NaN ends, no width) changes nothing and tells nobody.
    if (!modeChanged && after.lower == before.lower && after.upper == before.upper)
        return;
    emit zoomChanged();
    refreshCursors();
}

void CommonAxisPlot::setMinRange(double value)
{
    minRange = value;
    for (ChannelPlot* row : allRows())
        row->setMinRange(value);
}

void CommonAxisPlot::setMaxRange(double value)
{
    maxRange = value;
    for (ChannelPlot* row : allRows())
        row->setMaxRange(value);
}

void CommonAxisPlot::resetYRange()
{
    for (ChannelPlot* row : allRows())
        row->resetYRange();
}

void CommonAxisPlot::zoomIn()
{
    Range const current = getRange();
    double const lower = current.range.lower;
    double const upper = current.range.upper;
    double const width = upper - lower;
    GlobalState* state = GlobalState::instance();
    CursorPosition const start = state->getSelectionStart();
    CursorPosition const end = state->getSelectionEnd();
    Range next;
    next.mode = current.mode;
    double const centre = (lower + upper) / 2;
    next.range = QCPRange(centre - 0.8 * width / 2, centre + 0.8 * width / 2);
    if (isValid(start) && isValid(end) && start.rawValue != end.rawValue) {
        double const middle = (start.rawValue + end.rawValue) / 2;
        if (lower <= middle && middle <= upper) {
            // The middle of the selection keeps its relative place. In a view from 0 to 100 with
            // the middle at 20, the new range is 4 to 84, where 20 again lies a fifth of the way
            // in. A middle outside the view is ignored and the zoom is centred.
            double const newLower = middle - (middle - lower) * 0.8;
            next.range = QCPRange(newLower, newLower + width * 0.8);
        }
    }
    setRange(next);
}

void CommonAxisPlot::zoomOut()
{
    Range const current = getRange();
    double const centre = (current.range.lower + current.range.upper) / 2;
    // Not the exact inverse of zoomIn(): 0 to 100 zooms in to 10 to 90, and from there out to 2 to
    // 98.
    double const half = (current.range.upper - current.range.lower) / 2 * 1.2;
    Range next;
    next.mode = current.mode;
    next.range = QCPRange(centre - half, centre + half);
    setRange(next);
}

void CommonAxisPlot::zoomToSelection()
{
    GlobalState* state = GlobalState::instance();
    double const a = state->getSelectionStart().rawValue;
    double const b = state->getSelectionEnd().rawValue;
    Range next;
    next.mode = getRange().mode;
    // Built by hand: QCPRange's own constructor would swap a NaN pair into something else.
    next.range.lower = std::isnan(a) || std::isnan(b) ? NaN : std::min(a, b);
    next.range.upper = std::isnan(a) || std::isnan(b) ? NaN : std::max(a, b);
    setRange(next);
}

void CommonAxisPlot::zoomToEntirePlot()
{
    Range next;
    next.mode = getRange().mode;
    next.range.lower = minRange;
    next.range.upper = maxRange;
    setRange(next);
    for (ChannelPlot* row : getPlots(false))
        row->resetYRange();
}

// ---- drawing and refresh ----------------------------------------------------------------------

void CommonAxisPlot::replotLater()
{
    // One queue with the library's own requests (a drag asks after every step): a full replot
    // that runs before the queued one, as a cursor refresh runs one while the curves are stale,
    // leaves the queued one out.
    replotPending = true;
    JyxPlot::replot(rpQueuedReplot, QRectF());
}

void CommonAxisPlot::replot()
{
    replotPending = false;
    JyxPlot::replot(rpRefreshHint, QRectF());
}

void CommonAxisPlot::handleDirtyPlot(bool replotNow)
{
    if (replotNow)
        replot();
    else
        replotLater();
}

void CommonAxisPlot::handleHorizontalRangeChanged(QCPRange range)
{
    // The reporting row is included, so all rows end up with the same range. Cursors and selection
    // box stand at pixel positions and have to be placed again afterwards.
    for (ChannelPlot* row : allRows())
        row->setHorizontalRange(range);
    refreshCursors();
    updateSelectionBox();
}

void CommonAxisPlot::handleSyncingAxesChanged(bool syncing)
{
    // One row announces the change, but the flag is set in all of them, so each can tell a range
    // being passed round from one of its own.
    for (ChannelPlot* row : allRows())
        row->setSyncingAxes(syncing);
}

void CommonAxisPlot::handleColorSchemeChanged(ColorScheme scheme)
{
    setBackground(QBrush(scheme.background));
    if (mainCursor.line)
        mainCursor.line->setPen(QPen(scheme.highlight));
    if (selectionBox) {
        selectionBox->setPen(QPen(scheme.highlight));
        QColor fill = scheme.highlight;
        fill.setAlpha(64);
        selectionBox->setBrush(QBrush(fill));
    }
    // Alternate cursors keep the colour they were created with; it does not come from the scheme.
    if (extraCursor.line)
        extraCursor.line->setPen(QPen(scheme.foreground));
    replotLater();
}

void CommonAxisPlot::retranslateUi()
{
    if (axisPlot)
        if (QCPAxis* bottom = axisPlot->bottomAxis())
            bottom->setLabel(getXAxisLabel());
    replotLater();
}

QString CommonAxisPlot::getXAxisLabel()
{
    QString label;
    // The loop does not stop at the first label, because it also retranslates every row.
    // currentXAxisLabel() is the variant without that side effect, cheap enough for each cursor
    // move.
    for (ChannelPlot* row : getPlots(false)) {
        row->retranslateUi();
        if (label.isEmpty())
            label = row->xAxisLabel();
    }
    return label;
}

QString CommonAxisPlot::currentXAxisLabel() const
{
    for (auto const& row : plots) {
        if (!row)
            continue;
        QString const label = row->xAxisLabel();
        if (!label.isEmpty())
            return label;
    }
    return QString();
}

void CommonAxisPlot::resizeEvent(QResizeEvent* event)
{
    // The base class takes over the new size first. The cursors and the selection box keep their
    // data positions but need new pixels.
    JyxPlot::resizeEvent(event);
    for (ChannelPlot* row : allRows())
        row->handleResize();
    refreshCursors();
    updateSelectionBox();
}

QCPAxis* CommonAxisPlot::firstChannelBottomAxis() const
{
    for (auto const& row : plots)
        if (row && row->bottomAxis())
            return row->bottomAxis();
    return nullptr;
}

double CommonAxisPlot::screenToDataX(double pixelX) const
{
    // Any row's axis will do, since the rows share one margin group and one x range. The result is
    // NaN while there is no row, which hides a cursor set to it.
    QCPAxis* axis = firstChannelBottomAxis();
    return axis ? axis->pixelToCoord(pixelX) : NaN;
}

double CommonAxisPlot::dataToScreenX(double x) const
{
    for (auto const& row : plots) {
        if (!row || !row->bottomAxis())
            continue;
        double const pixel = row->bottomAxis()->coordToPixel(x);
        if (!std::isnan(pixel))
            return pixel;
    }
    return NaN;
}

// ---- cursors ----------------------------------------------------------------------------------

CommonAxisPlot::PlotCursor CommonAxisPlot::getCursor(unsigned int id) const
{
    if (id == MAIN_CURSOR)
        return mainCursor;
    if (id == EXTRA_CURSOR)
        return extraCursor;
    return alternateCursors.value(id);
}

// An id that is neither fixed nor in the map is dropped, so a cursor that was removed does not
// come back.
void CommonAxisPlot::updateCursor(unsigned int id, PlotCursor const& cursor)
{
    if (id == MAIN_CURSOR)
        mainCursor = cursor;
    else if (id == EXTRA_CURSOR)
        extraCursor = cursor;
    else if (alternateCursors.contains(id))
        alternateCursors.insert(id, cursor);
}

void CommonAxisPlot::refreshCursors()
{
    // Following must stay off here: setRange() calls this method, and a cursor that moved the view
    // would call setRange() again. Listeners are not told either, as the position is not new.
    setCursorAt(MAIN_CURSOR, mainCursor.x, false, false);
    refreshOtherCursors();
}

void CommonAxisPlot::refreshOtherCursors()
{
    setCursorAt(EXTRA_CURSOR, extraCursor.x, false, false);
    for (unsigned int id : alternateCursors.keys())
        setCursorAt(id, alternateCursors.value(id).x, false, false);
}

// Stores x, moves the view if asked to, places or hides the line and refreshes what changed on
// screen. For the main cursor the rows' markers and the axis label go along. NaN hides the cursor.
void CommonAxisPlot::setCursorAt(unsigned int id, double x, bool notify, bool follow)
{
    PlotCursor cursor = getCursor(id);
    if (!cursor.line)
        return;
    if (std::isnan(x) && std::isnan(cursor.x))
        return;
    // Stored before the view moves, because setRange() below runs refreshCursors(), which places
    // each cursor at its stored x.
    cursor.x = x;
    updateCursor(id, cursor);
    QCPItemLine* line = cursor.line;
    bool const main = id == MAIN_CURSOR;

    // The main cursor and the alternate ones exclude each other: a real position for the main one
    // hides the rest. The nested calls pass NaN and another id, so they do not come back here.
    if (main && !std::isnan(x))
        for (unsigned int other : alternateCursors.keys())
            setCursorAt(other, NaN, false, false);

    if (follow && keepCursorInView && !std::isnan(x)) {
        Range const current = getRange();
        double const lower = current.range.lower;
        double const upper = current.range.upper;
        double const span = upper - lower;
        Range next = current;
        // A page is nine tenths of the view. From 0 to 100, a cursor at 101 turns the view to 90
        // to 190, so the last tenth stays visible.
        double const page = 0.9 * span;
        if (x > upper + page || x < lower - page) {
            // Landed farther than one page away (a seek, a step, a first show): paging would not
            // bring it into view, so the view is centred on the cursor, within the extent.
            next.range.lower = std::max(x - span / 2, minRange);
            next.range.upper = std::min(next.range.lower + span, maxRange);
            // Restores the width after the end was cut. With a span of 100, x = 250 and maxRange =
            // 260, the steps give 200, then 260, then 160, so the view is 160 to 260.
            next.range.lower = std::max(next.range.upper - span, minRange);
            setRange(next);
        } else if (x > upper) {
            next.range.upper = std::min(upper + page, maxRange);
            next.range.lower = std::max(next.range.upper - span, minRange);
            setRange(next);
        } else if (x < lower) {
            next.range.lower = std::max(lower - page, minRange);
            next.range.upper = std::min(next.range.lower + span, maxRange);
            setRange(next);
        }
    }

    // The line's old place, taken before it moves; the new place is added further down, so one
    // refresh erases and draws.
    QRectF dirty = lineStrip(line);
    bool labelChanged = false;
    QRectF labelBox;
    QCPAxis* bottom = getLastAxis();
    // A cursor outside the visible range is hidden and reported as NaN, but it keeps its x and
    // shows again when the range comes back to it.
    if (!bottom || std::isnan(x) || x < bottom->range().lower || x > bottom->range().upper) {
        line->setVisible(false);
        if (main)
            for (ChannelPlot* row : allRows())
                unite(dirty, row->hideCursors());
        if (notify)
            emit cursorAt(NaN);
    } else {
        line->setVisible(true);
        // Bounded before the cast, since a deep zoom can give pixels beyond the range of int.
        int const pixel = int(qBound(-1e6, bottom->coordToPixel(x), 1e6));
        line->start->setCoords(pixel, getSelectionTop());
        line->end->setCoords(pixel, getSelectionBottom());
        if (main) {
            QList<ChannelPlot*> const rows = allRows();
            for (ChannelPlot* row : rows)
                row->prefetchCursorValues(x);
            for (ChannelPlot* row : rows)
                unite(dirty, row->updateCursors(x));
        }
        if (notify)
            emit cursorAt(x);
        if (main) {
            // The rows' titles stay as they are: only the axis label carries the cursor's x.
            QString label = currentXAxisLabel();
            // With one decimal, the label "Time [s]" at x = 12.34 becomes "Time [s] - 12.3".
            if (showXValue)
                label += QStringLiteral(" - ") + QString::number(x, 'f', 1);
            if (bottom->label() != label) {
                // Measured before the new label is set, as the box has to cover the old text as
                // well, which must be erased.
                labelBox = xLabelBox(bottom, bottom->label(), label);
                bottom->setLabel(label);
                labelChanged = true;
            }
        }
    }
    unite(dirty, lineStrip(line));
    // Lets mouseMoveEvent() see whether a move has already placed the main cursor.
    if (main)
        ++mainCursorPlacements;
    QRectF band;
    if (main) {
        // The band reaches from the lower end of the line to the bottom of the widget, where the
        // axis label stands. Rows ending at y = 400 in a widget 430 high give a band of 29 pixels.
        int const y = int(line->end->coords().y());
        unite(band, QRectF(0, y, width() - 1, height() - 1 - y));
    }
    // One screen refresh of the union. While the buffers are current, the strip and the band are
    // redrawn apart: their bounding rectangle would be most of the widget.
    QRectF whole = dirty;
    unite(whole, band);
    if (whole.isEmpty())
        return;
    // A single pass over the union is used when the curves must be redrawn anyway, or when just
    // one of the two areas has any size.
    if (curvesStale() || dirty.isEmpty() || band.isEmpty()) {
        refreshCursorLayers(whole);
    } else {
        // Below the rows only the x axis' label can change; the strip above covers the line. The
        // label's box is drawn again with the strip, in one pass, the rest of the band only
        // refreshed on screen.
        if (labelChanged)
            refreshCursorLayers(QVector<QRectF>{dirty, labelBox.isEmpty() ? band : labelBox & band});
        else
            refreshCursorLayers(dirty);
        refreshScreenPart(band);
    }
}

QRectF CommonAxisPlot::xLabelBox(QCPAxis* axis, QString const& before, QString const& after) const
{
    // The axis writes its label centred on the axis rectangle's width, below the axis, in its
    // label font (the selected one while the label is selected: the whole width then).
    if (axis->selectedParts().testFlag(QCPAxis::spAxisLabel))
        return QRectF();
    QFontMetrics const metrics(axis->labelFont());
    int width = 0;
    // The wider of the two texts counts. With widths 120 and 140 on a rectangle that starts at 60
    // and is 800 wide, the centre is 460 and the box runs from 386 to 534.
    for (QString const* label : {&before, &after})
        if (!label->isEmpty())
            width = std::max(width, metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip, *label).width());
    if (width == 0)
        return QRectF();
    QRect const inner = axis->axisRect()->rect();
    double const centre = inner.left() + inner.width() / 2.0;
    // A few pixels to spare for the rounding of the centring and the glyphs' antialiasing.
    double const half = width / 2.0 + 4;
    return QRectF(centre - half, 0, 2 * half, height());
}

void CommonAxisPlot::handlePlayModeChanged(bool playing)
{
    if (playing)
        setMainCursorAt(NaN, true, false);
    else
        setMainCursorAt(GlobalState::instance()->getLastValidCursorPosition().rawValue, true, false);
}

void CommonAxisPlot::toggleExtraCursorAt(double x)
{
    GlobalState* state = GlobalState::instance();
    if (isValid(state->getExtraCursorPosition())) {
        setExtraCursorAt(NaN, true, false);
        state->setExtraCursorPosition(CursorPosition());
    } else {
        setExtraCursorAt(x, true, false);
        // A CursorPosition holds more than an x, such as a unit and lap positions, so the current
        // one is stored instead of building one from x.
        state->setExtraCursorPosition(state->getCursorPosition());
    }
}

unsigned int CommonAxisPlot::newAlternateCursorId() const
{
    unsigned int id;
    // The two fixed ids are excluded because getCursor() tests them first and would return the
    // wrong cursor; ids in use are excluded so that no line is overwritten.
    do {
        id = QRandomGenerator::global()->generate();
    } while (id == MAIN_CURSOR || id == EXTRA_CURSOR || alternateCursors.contains(id));
    return id;
}

unsigned int CommonAxisPlot::addAutomaticAlternateCursorLine(QColor const& color)
{
    unsigned int const id = newAlternateCursorId();
    // The line stays hidden until setCursorAt() places it under the returned id.
    alternateCursors.insert(id, PlotCursor(color, this));
    return id;
}

void CommonAxisPlot::clearAlternateCursorLines()
{
    // Items go through the plot: QCustomPlot 2.1 does not unregister a deleted item.
    for (PlotCursor const& cursor : qAsConst(alternateCursors))
        if (cursor.line && hasItem(cursor.line))
            removeItem(cursor.line);
    alternateCursors.clear();
    setExtraCursorAt(NaN, false, false);
    replotLater();
}

// ---- selection --------------------------------------------------------------------------------

double CommonAxisPlot::getSelectionTop() const
{
    QCPLayoutGrid* grid = plotLayout();
    for (int i = 0; i < grid->elementCount(); ++i)
        if (QCPLayoutElement* element = grid->elementAt(i))
            return element->rect().top();
    return 0;
}

// The inner rectangle ends above the tick labels and the axis label, so cursor lines and selection
// box do not run through them.
double CommonAxisPlot::getSelectionBottom() const
{
    QCPLayoutElement* last = getLastElement();
    return last ? last->rect().bottom() : 0;
}

void CommonAxisPlot::updateSelectionBox()
{
    if (!selectionBox)
        return;
    GlobalState* state = GlobalState::instance();
    double const s = state->getSelectionStart().rawValue;
    double const e = state->getSelectionEnd().rawValue;
    if (std::fabs(s - e) == 0) {
        selectionBox->setVisible(false);
        replotLater();
        return;
    }
    selectionBox->setVisible(true);
    QCPAxis* axis = getLastAxis();
    if (!axis)
        return;
    double const lower = axis->range().lower;
    double const upper = axis->range().upper;
    double const a = s < e ? s : e;
    double const b = s < e ? e : s;
    auto clamp = [lower, upper](double value) {
        // Comparisons with NaN are false, so a NaN comes out as upper. Without a selection both
        // ends meet there, and the box is hidden below for having no width.
        double result = value <= upper ? value : upper;
        return result <= lower ? lower : result;
    };
    double const x1 = clamp(a);
    double const x2 = clamp(b);
    double const sx1 = dataToScreenX(x1);
    double const sx2 = dataToScreenX(x2);
    // In a view from 0 to 100, a selection from 80 to 150 is drawn from 80 to 100. One from 120 to
    // 150 has both ends moved to 100 and is hidden.
    if (!std::isnan(sx1) && !std::isnan(sx2) && sx1 != sx2) {
        selectionBox->topLeft->setCoords(sx1, getSelectionTop());
        selectionBox->bottomRight->setCoords(sx2, getSelectionBottom());
        replot();
    } else {
        selectionBox->setVisible(false);
        replotLater();
    }
}

// ---- mouse ------------------------------------------------------------------------------------

ChannelPlot* CommonAxisPlot::movableRowWithTitleAt(QPoint const& point) const
{
    for (auto const& row : plots)
        if (row && row->isMovable() && row->hitTest(point))
            return row;
    return nullptr;
}

void CommonAxisPlot::mousePressEvent(QMouseEvent* event)
{
    GlobalState* state = GlobalState::instance();
    QPoint const position = event->pos();
    buttons = event->buttons();
    // A press during playback stops it first, because handleMouseAt() leaves the cursor alone
    // while playing. The cursor then stands at the pressed point before the selection begins.
    if (state->getPlayMode() && selectionMode) {
        state->setPlayMode(false);
        handleMouseAt(position);
    }
    JyxPlot::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        return;
    movedSincePress = false;
    pressed = true;
    // A press on the title of a movable row starts dragging that row and no selection. The main
    // cursor is taken away meanwhile.
    if (ChannelPlot* row = movableRowWithTitleAt(position)) {
        setDraggedElement(row->getAxisRect());
        setMainCursorAt(NaN, true, false);
        replotLater();
        if (cursor().shape() == Qt::OpenHandCursor)
            setCursor(Qt::ClosedHandCursor);
    } else if (selectionMode) {
        state->beginSelection();
    }
}

void CommonAxisPlot::mouseMoveEvent(QMouseEvent* event)
{
    QPoint const position = event->pos();
    buttons = event->buttons();
    if (pressed)
        movedSincePress = true;
    bool const wasHovered = mHoveredElement;
    setHoveredElement(nullptr);
    // Titles react to the pointer only while no drag is under way; otherwise panning or selecting
    // across a title would be cut short by the return below.
    if (!movedSincePress) {
        if (ChannelPlot* row = movableRowWithTitleAt(position)) {
            setHoveredElement(row->getAxisRect());
            setMainCursorAt(NaN, true, false);
            replotLater();
            setCursor(Qt::OpenHandCursor);
            return;
        }
        if (wasHovered)
            replotLater();
    }
    if (!mDraggedElement) {
        // The base class goes first, as a drag can shift the range, and handleMouseAt() has to
        // turn the pixel into x with the range that results.
        JyxPlot::mouseMoveEvent(event);
        quint64 const placements = mainCursorPlacements;
        handleMouseAt(position);
        // Placed by the move already, at its stored x: placing it there again would only repeat
        // the work.
        if (mainCursorPlacements != placements)
            refreshOtherCursors();
        else
            refreshCursors();
        setFocus(Qt::MouseFocusReason);
        return;
    }
    moveDraggedRow(position);
}

void CommonAxisPlot::handleMouseAt(QPoint const& point)
{
    // While a button is held the widget also receives moves from outside its area; these are
    // ignored.
    if (point.x() < 0 || point.x() > width() || point.y() < 0 || point.y() > height())
        return;
    GlobalState* state = GlobalState::instance();
    if (cursorFollowsMouse && !state->getPlayMode())
        setMainCursorAt(screenToDataX(point.x()), true, false);
    if (!axisInteraction)
        return;
    QList<ChannelPlot*> const rows = allRows();
    bool axisFound = false;
    for (ChannelPlot* row : rows) {
        // Set for every row, also after the axis was found, to undo the vertical zoom that an
        // earlier move may have left in another row.
        row->setRangeZoom(Qt::Horizontal);
        if (axisFound)
            continue;
        if (row->leftAxis() && row->leftAxis()->getPartAt(point) != QCPAxis::spNone) {
            row->setRangeZoom(Qt::Vertical);
            setCursor(Qt::SizeVerCursor);
            axisFound = true;
        } else if (row->bottomAxis() && row->bottomAxis()->getPartAt(point) != QCPAxis::spNone) {
            setCursor(Qt::SizeHorCursor);
            axisFound = true;
        }
    }
    if (!axisFound) {
        // In selection mode a drag marks a selection, so the rows get no direction to pan in.
        for (ChannelPlot* row : rows)
            row->setRangeDrag(selectionMode ? Qt::Orientations() : (Qt::Horizontal | Qt::Vertical));
        if (selectionMode)
            setCursor(Qt::ArrowCursor);
        else
            setCursor(buttons.testFlag(Qt::LeftButton) ? Qt::ClosedHandCursor
                                                                            : Qt::OpenHandCursor);
    }
    if (selectionMode && buttons.testFlag(Qt::LeftButton))
        state->updateSelection(false);
}

void CommonAxisPlot::mouseReleaseEvent(QMouseEvent* event)
{
    GlobalState* state = GlobalState::instance();
    buttons = event->buttons();
    if (selectionMode)
        state->setPlayMode(false);
    JyxPlot::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        return;
    // A press and release without a move in between counts as a click. It is told before the flags
    // are reset, and not at all when there is no axis to convert the pixel.
    if (pressed && !movedSincePress) {
        double const x = screenToDataX(event->pos().x());
        if (!std::isnan(x))
            emit clickedAt(x);
    }
    pressed = false;
    movedSincePress = false;
    setDraggedElement(nullptr);
    setHoveredElement(nullptr);
    // Run with the press and drag state already cleared, so hover, pointer shape and cursor are
    // set for the release point as for an ordinary move.
    mouseMoveEvent(event);
    replotLater();
    if (selectionMode) {
        CursorPosition const start = state->getSelectionStart();
        CursorPosition const end = state->getSelectionEnd();
        // updateSelection() gets false while the mouse moves and true here, on release. The ends
        // must differ, so a plain click does not pass as a selection.
        if (isValid(start) && isValid(end) && start.rawValue != end.rawValue)
            state->updateSelection(true);
    }
}

void CommonAxisPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    JyxPlot::mouseDoubleClickEvent(event);
    // Qt sends a double click in place of the second press, so it is handled as a press; the
    // release that follows then finds its state set up.
    mousePressEvent(event);
}

void CommonAxisPlot::leaveEvent(QEvent* event)
{
    GlobalState* state = GlobalState::instance();
    if (state->getPlayMode())
        return;
    JyxPlot::leaveEvent(event);
    if (mHoveredElement) {
        setHoveredElement(nullptr);
        replotLater();
    }
    if (cursorFollowsMouse) {
        CursorPosition const extra = state->getExtraCursorPosition();
        // With the mouse gone, the main cursor returns to the extra cursor if one is set and
        // disappears otherwise.
        setMainCursorAt(isValid(extra) ? extra.rawValue : NaN, true, false);
    }
}

void CommonAxisPlot::moveDraggedRow(QPoint const& point)
{
    setCursor(Qt::ClosedHandCursor);
    QCPLayoutGrid* grid = plotLayout();
    if (grid->rowCount() < 2)
        return;
    int dragged = -1;
    int target = -1;
    // Stops before the last grid row, which is the axis row when several channels are shown, so
    // that row can be neither dragged nor displaced.
    for (int i = 0; i <= grid->rowCount() - 2; ++i) {
        QCPLayoutElement* element = grid->element(i, 0);
        if (!element)
            continue;
        if (element == mDraggedElement)
            dragged = i;
        else if (element->selectTest(point, false) > 0)
            target = i;
    }
    if (dragged < 0 || target < 0 || dragged == target)
        return;
    if (ChannelPlot* targetRow = rowOfElement(grid->element(target, 0)))
        if (targetRow != axisPlot && !targetRow->isMovable())
            return;

    QCPLayoutElement* element = mDraggedElement;
    // Remembered because the row inserted for the element starts with the default stretch, which
    // would change its height.
    double const stretch = grid->rowStretchFactors().value(dragged, 1);
    grid->take(element);
    // The dragged row takes the target's place either way. From 0 to 2 it is inserted at 3 and
    // slides to 2 once the emptied row 0 is removed; from 2 to 0 it is inserted at 0.
    int const index = dragged < target ? target + 1 : target;
    grid->insertRow(index);
    grid->addElement(index, 0, element);
    grid->simplify();
    // simplify() has renumbered the rows, so the element is looked up before its stretch is given
    // back.
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->element(i, 0) == element)
            grid->setRowStretchFactor(i, stretch);
    // Laid out at once, because the next mouse move tests its point against the new rectangles.
    grid->update(QCPLayoutElement::upLayout);

    invalidateGraphsCache();
    resetMargins();
    replotLater();

    ChannelList channels;
    for (int i = 0; i < grid->rowCount(); ++i) {
        JyxReference<Channel> const channel = getChannelOfLayoutElement(grid->element(i, 0));
        if (channel)
            channels.append(channel);
    }
    emit channelOrderChanged(channels);
}

// ---- keyboard ---------------------------------------------------------------------------------

bool CommonAxisPlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        // The plot filters its own events. Returning true afterwards keeps normal delivery from
        // calling keyPressEvent() a second time.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return JyxPlot::eventFilter(watched, event);
}

void CommonAxisPlot::keyPressEvent(QKeyEvent* event)
{
    GlobalState* state = GlobalState::instance();
    int const key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        JyxPlot::keyPressEvent(event);
        return;
    }
    QCPAxis* axis = getLastAxis();
    double const x0 = state->getLastValidCursorPosition().rawValue;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        state->setPlayMode(false);
        // Without rows there is no axis to step along.
        if (!axis)
            return;
        double const lower = axis->range().lower;
        double const upper = axis->range().upper;
        bool const left = key == Qt::Key_Left;
        // The cursor wraps round: a step past the left edge continues at the right edge and the
        // other way about. Without an earlier position it starts there too.
        double const fallback = left ? upper : lower;
        double x = fallback;
        if (!std::isnan(x0)) {
            int const step = event->modifiers().testFlag(Qt::ControlModifier) ? 10 : 1;
            // Steps are counted in pixels, so they shrink as the view zooms in. With 100 units
            // across 1000 pixels a step is 0.1, or 1 with Ctrl.
            double const pixel = axis->coordToPixel(x0) + (left ? -step : step);
            x = axis->pixelToCoord(pixel);
            if ((left && x < lower) || (!left && x > upper))
                x = fallback;
        }
        setMainCursorAt(x, true, false);
        return;
    }
    QList<ChannelPlot*> const rows = getPlots(false);
    if (!axis || rows.isEmpty() || !rows.first()->getAxisRect())
        return;
    // The wheel is handed to the top row: its inner rectangle's middle, at the cursor's column
    // (the middle of the view when there is no cursor).
    QCPLayoutElement* top = nullptr;
    for (int i = 0; i < plotLayout()->elementCount() && !top; ++i)
        top = plotLayout()->elementAt(i);
    if (!top)
        return;
    double column = std::isnan(x0) ? axis->coordToPixel(axis->range().center()) : axis->coordToPixel(x0);
    // The last cursor position may lie outside the visible range; its column is then moved to the
    // nearer edge of the widget.
    column = qBound(0.0, column, double(width()));
    QPointF const at(int(column), top->rect().center().y());
    int const delta = key == Qt::Key_Up ? 100 : -100;
    QWheelEvent wheel(at, mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Passed straight to the wheel handler, so the up and down keys zoom by the same path as the
    // mouse wheel.
    wheelEvent(&wheel);
}

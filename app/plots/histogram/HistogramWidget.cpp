/*
 * Draws the stacked bars of a set of histogram views and keeps the vertical axes, the hover
 * readout and the colours in step with them. Views are first collected without bars; rebuildGraph
 * then drops the old bars, sets the bottom axis from the first view, stacks new bars while summing
 * them per container, and hands the sums to the vertical axes. Tick labels are worked out on
 * request: the tickers call back for them, so they follow the widget's current size. Mouse moves
 * walk the stack from its lowest bar upwards to place the readout and the lap labels.
 */
#include "plots/histogram/HistogramWidget.h"

#include "plots/histogram/HistogramTicker.h"
#include "state/GlobalState.h"

#include "model/foundation/TextUtilities.h"
#include "model/values/Units.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <cmath>
#include <limits>

// The positions give way to computed ones in a rebuild, but their count has an effect there:
// setYAxisTicks reads it as the number of steps. Adding or dropping an entry changes how finely a
// new plot's left axis is divided.
QVector<double> const HistogramWidget::INITIAL_TICKS = {0, 0.8, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6};

namespace {

// Gives an empty string for a missing or nameless unit, so that no empty brackets end up in a
// title. The format needs a %1: " [%1]" with the short name "s" gives " [s]".
QString unitSuffix(Unit const* unit, QString const& format)
{
    if (!unit || unit->getShortName().isEmpty())
        return QString();
    return format.arg(unit->getShortName());
}

} // namespace

HistogramWidget::HistogramWidget(bool showLabels, QWidget* parent)
    : QCustomPlot(parent)
    , showXAxisLabels(showLabels)
    , total(0)
    , valueText(new QCPItemText(this))
{
    // Without tracking, Qt delivers move events only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    valueText->setVisible(false);
    valueText->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    valueText->setTextAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The text hangs by its bottom edge, so half a line of bottom padding lifts it clear of the
    // bar it stands on.
    valueText->setPadding(QMargins(0, 0, 0, QFontMetrics(valueText->font()).height() / 2));
    // The legend layer is drawn after the main layer, which keeps the readout in front of the
    // bars.
    valueText->setLayer(QStringLiteral("legend"));

    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        QSharedPointer<HistogramTicker> const ticker = HistogramTicker::of(axis);
        ticker->setTickPositions(INITIAL_TICKS);
        // The source captures the axis, so one method serves all three tickers and picks the text
        // direction from the axis it is given.
        ticker->setLabelSource([this, axis] { return refreshAxisLabels(axis); });
    }

    refreshColors();
    replotWhole();

    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::colorSchemeChanged, this, &HistogramWidget::refresh);
    connect(state, &GlobalState::gridVisibilityChanged, this, &HistogramWidget::handleGridVisibilityChanged);
}

HistogramWidget::~HistogramWidget() = default;

void HistogramWidget::addView(JyxReference<HistogramView> const& view, bool rebuild)
{
    // The null entry marks a view whose bars are not built yet; readers of the map have to check
    // for it until rebuildGraph fills it in.
    barsByView.insert(view, nullptr);
    views.append(view);
    if (rebuild)
        rebuildGraph();
}

void HistogramWidget::addViews(QList<JyxReference<HistogramView>> const& added, bool rebuild)
{
    // Added without a rebuild each, so that a stack of 20 laps is built once and not 20 times.
    for (JyxReference<HistogramView> const& view : added)
        addView(view, false);
    if (rebuild)
        rebuildGraph();
}

void HistogramWidget::removeBars()
{
    // The labels have to go first, as they are reached through the bars, and clearPlottables
    // deletes those.
    for (int i = 0; i < plottableCount(); ++i)
        if (auto* bars = qobject_cast<HistogramBars*>(plottable(i)))
            bars->removeLabels();
    clearPlottables();
    // The map would otherwise keep pointers to deleted bars, which refreshColors and the hover
    // methods would follow.
    for (auto it = barsByView.begin(); it != barsByView.end(); ++it)
        it.value() = nullptr;
}

void HistogramWidget::rebuildGraph()
{
    removeBars();
    if (views.isEmpty())
        return;
    JyxReference<HistogramView> const& first = views.first();
    double const start = first->getContainerStart();
    double const width = first->getContainerWidth();
    int const count = first->getContainerCount();
    if (count == 0)
        return;
    buildXAxis(start, width, count, first->getRangeValues());

    // One sum per container of the first view. A view with fewer values adds nothing to the rest,
    // and values past the count are left out, so the index stays in range.
    QVector<double> sums(count, 0.0);
    HistogramBars* previous = nullptr;
    for (JyxReference<HistogramView> const& view : qAsConst(views)) {
        auto* bars = new HistogramBars(axisRect(), view);
        // Later views go under earlier ones: a loop over the views runs down the stack, while
        // barAbove runs up it.
        if (previous)
            bars->moveBelow(previous);
        barsByView.insert(view, bars);
        bars->addPlottables(this);
        QVector<double> const values = bars->getValues();
        for (int i = 0; i < std::min(count, static_cast<int>(values.size())); ++i)
            sums[i] += values[i];
        previous = bars;
    }
    // Has to wait for the loop to end, because the axis top depends on the height of the full
    // stack, not on a single lap.
    buildYAxis(sums);
    refreshColors();
    refreshAxisLabels();
    replotWhole();
    keepTitlesWhole();
}

void HistogramWidget::keepTitlesWhole()
{
    // The titles stand along the left and right axes: the plot is at least as tall as the longer
    // of them plus the margins above and below its axis rect (the bottom axis's labels among them),
    // as the last replot laid them out.
    int title = 0;
    // The titles are rotated, so their text width is what takes up height. A title of 120 pixels
    // with margins of 10 and 40 asks for 120 + 8 + 10 + 40 = 178 pixels. With no visible title the
    // minimum height stays as it was.
    for (QCPAxis* axis : {yAxis, yAxis2})
        if (axis->visible() && !axis->label().isEmpty())
            title = std::max(title, QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label()));
    if (title == 0)
        return;
    QMargins const margins = axisRect()->margins();
    setMinimumHeight(title + TITLE_ROOM + margins.top() + margins.bottom());
}

void HistogramWidget::buildXAxis(double start, double width, double count, QVector<double> const& ticks)
{
    // Ten containers of width 0.5 from 2 give the range 2 to 7.
    xAxis->setRange(start, start + width * count);
    HistogramTicker::of(xAxis)->setTickPositions(ticks);
    // A plot without labels still gets its range and ticks, so its grid lines up with that of a
    // labelled plot over the same containers.
    if (!showXAxisLabels) {
        xAxis->setTickLabels(false);
        xAxis->setLabel(QString());
        return;
    }
    if (views.isEmpty()) {
        xAxis->setLabel(tr("No data"));
        return;
    }
    JyxReference<HistogramView> const& first = views.first();
    // Both parts go in through one arg call, which replaces the markers in a single pass: a "%1"
    // inside a label or unit is left as it is.
    xAxis->setLabel(QStringLiteral("%1%2").arg(first->getXLabel(),
                                               unitSuffix(first->getDisplayXUnit(), QStringLiteral(" [%1]"))));
}

void HistogramWidget::buildYAxis(QVector<double> const& sums)
{
    if (views.isEmpty()) {
        yAxis->setLabel(tr("No data"));
    } else {
        JyxReference<HistogramView> const& first = views.first();
        QString const inLap = views.size() >= 2 ? tr("In Lap", "used for 'Time In Lap'") : QString();
        yAxis->setLabel(QStringLiteral("%1 %2 %3").arg(first->getYLabel(), inLap,
                                                      unitSuffix(first->getDisplayYUnit(), QStringLiteral("[%1]"))));
    }
    // This is the smallest positive normal double, not the most negative one, so the maximum
    // passed on stays above zero even when the sums are all zero.
    double largest = std::numeric_limits<double>::min();
    // Started afresh on each call, as hoverAt divides by it to get the share of a container.
    total = 0;
    for (double sum : sums) {
        largest = std::max(largest, sum);
        total += sum;
    }
    setYAxisTicks(yAxis, largest, yAxis2, total);
    yAxis2->setLabel(tr("Percent (%)"));
    yAxis2->setVisible(true);
}

// Takes the step count n from the ticks the left axis holds at the time of the call, so the old
// list must still be in place. If maxValue / n rounds to 5 with n = 8, the axis ends at 40; with
// 160 in allTime the right axis then ends at 40 / 160 = 25 percent. When allTime is 0 the axes run
// to 10 and 100.
void HistogramWidget::setYAxisTicks(QCPAxis* axis, double maxValue, QCPAxis* percentAxis, double allTime)
{
    int const n = axisTicks(axis).size();
    double const step = allTime != 0 && maxValue != 0 && n != 0 ? roundRange(maxValue / n, true) : 1.0;
    double const upper = allTime == 0 ? 10.0 : step * n;
    axis->setRange(0, upper);
    double const percentTop = allTime == 0 ? 100.0 : upper / allTime * 100;
    percentAxis->setRange(0, percentTop);
    double const percentStep = n != 0 ? roundRange(percentTop / n, true) : 0.0;

    // Both lists get the same number of entries, but the percent step is rounded by itself, so a
    // right tick need not stand level with the left tick of the same index.
    QVector<double> ticks;
    QVector<double> percentTicks;
    // Each tick from its index, so that rounding cannot lose the top one.
    for (int i = 0; i * step <= upper * (1 + 1e-12); ++i) {
        ticks.append(i * step);
        percentTicks.append(i * percentStep);
    }
    HistogramTicker::of(axis)->setTickPositions(ticks);
    HistogramTicker::of(percentAxis)->setTickPositions(percentTicks);
}

QVector<double> HistogramWidget::axisTicks(QCPAxis* axis)
{
    return axis ? HistogramTicker::of(axis)->tickPositions() : QVector<double>();
}

QVector<QString> HistogramWidget::getAxisLabels(QCPAxis* axis) const
{
    return HistogramTicker::plainLabels(axisTicks(axis));
}

// The list keeps its length, since the axis expects one label per tick. With needed = 900 and
// available = 400, k is 2 and the labels at 0, 4, 8 and so on stay. The division drops the
// remainder, so thinning starts when the need reaches the available space.
QVector<QString> HistogramWidget::thinLabels(QVector<QString> labels, int needed, int available)
{
    if (available <= 0)
        return labels;
    int const k = needed / available;
    if (k < 1)
        return labels;
    // Past 2^30 only the first label could stay anyway.
    qint64 const every = k >= 30 ? (qint64(1) << 30) : (qint64(1) << k);
    for (int i = 0; i < labels.size(); ++i)
        if (i % every != 0)
            labels[i] = QString();
    return labels;
}

// Estimates the space for the full set of labels with 10 pixels of gap for each, then thins them.
// Nine labels 15 pixels high on a vertical axis need 225 pixels; a widget 200 high gives k = 1,
// and every second label is blanked.
QVector<QString> HistogramWidget::refreshAxisLabels(QCPAxis* axis)
{
    if (!axis)
        return {};
    QVector<QString> const labels = getAxisLabels(axis);
    QFontMetrics const metrics(axis->tickLabelFont());
    bool const horizontal = axis->orientation() == Qt::Horizontal;
    int needed = 0;
    if (horizontal) {
        for (QString const& label : labels)
            needed += metrics.horizontalAdvance(label) + 10;
    } else {
        needed = (metrics.height() + 10) * labels.size();
    }
    // Measured on the whole widget, without taking off the margins around the axis rect.
    int const available = horizontal ? width() : height();
    return thinLabels(labels, needed, available);
}

void HistogramWidget::refreshAxisLabels()
{
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2})
        refreshAxisLabels(axis);
}

void HistogramWidget::refresh()
{
    refreshColors();
    refreshAxisLabels();
    replotWhole();
}

void HistogramWidget::refreshColors()
{
    ColorScheme const scheme = GlobalState::instance()->getColorScheme();
    setBackground(QBrush(scheme.background));
    for (HistogramBars* bars : qAsConst(barsByView))
        if (bars)
            bars->refreshColors();
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2})
        setAxisColor(axis);
    valueText->setColor(scheme.foreground);
    // Must stay behind the loop above: setAxisColor turns the grids on, and this puts them back to
    // the user's setting.
    refreshGridVisibility();
}

void HistogramWidget::setAxisColor(QCPAxis* axis)
{
    if (!axis)
        return;
    ColorScheme const scheme = GlobalState::instance()->getColorScheme();
    QCPGrid* const grid = axis->grid();
    // Without a zero line pen, QCustomPlot draws the line at 0 like the other grid lines.
    grid->setZeroLinePen(Qt::NoPen);
    grid->setSubGridPen(QPen(scheme.subGrid, 1));
    grid->setPen(QPen(scheme.grid, 1));
    grid->setVisible(true);
    grid->setSubGridVisible(true);
    QPen const pen(scheme.foreground);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setLabelColor(scheme.foreground);
    axis->setTickLabelColor(scheme.foreground);
    axis->setSelectedLabelColor(scheme.foreground);
    axis->setSelectedTickLabelColor(scheme.foreground);
}

void HistogramWidget::refreshGridVisibility()
{
    bool const visible = GlobalState::instance()->getGridVisibility();
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        axis->grid()->setVisible(visible);
        axis->grid()->setSubGridVisible(visible);
    }
}

void HistogramWidget::handleGridVisibilityChanged()
{
    axisRect()->update(QCPLayoutElement::upLayout);
    refreshGridVisibility();
    replotWhole();
}

// Null while no view has bars, as before the first rebuild; hoverAt then just hides the readout.
HistogramBars* HistogramWidget::firstBars() const
{
    // The first view's bars, as the axes are built from it; the map is ordered by address.
    for (JyxReference<HistogramView> const& view : views)
        if (HistogramBars* bars = barsByView.value(view, nullptr))
            return bars;
    return nullptr;
}

// A view added twice shares one map entry, so the check keeps its bars from being listed twice.
QList<HistogramBars*> HistogramWidget::getBarsFromTop() const
{
    QList<HistogramBars*> result;
    for (JyxReference<HistogramView> const& view : views)
        if (HistogramBars* bars = barsByView.value(view, nullptr))
            if (!result.contains(bars))
                result.append(bars);
    return result;
}

void HistogramWidget::mouseMoveEvent(QMouseEvent* event)
{
    QCustomPlot::mouseMoveEvent(event);
    hoverAt(event->localPos());
}

void HistogramWidget::hoverAt(QPointF const& position)
{
    HistogramBars* const first = firstBars();
    if (!first) {
        if (valueText->visible()) {
            valueText->setVisible(false);
            replotWhole();
        }
        return;
    }
    QPointF const coords(xAxis->pixelToCoord(qRound(position.x())), yAxis->pixelToCoord(qRound(position.y())));
    QFontMetrics const metrics(valueText->font());
    // Levels are added up in axis units, so the pixel height of a text line is converted first.
    double const lineHeight = first->pixelHeightToValueHeight(metrics.height());

    QCPBars* bottom = first;
    while (bottom->barBelow())
        bottom = bottom->barBelow();

    // Walks up the stack. stackTop adds the hit bars' values, while labelLevel rises by at least
    // one text line per bar so that labels do not overlap. With a line worth 2 and values 5, 1 and
    // 4 from the bottom, stackTop goes 5, 6, 10 and labelLevel 5, 7, 10.
    int hovered = -1;
    double stackTop = 0;
    double labelLevel = 0;
    QList<QPair<HistogramBars*, double>> levels;
    for (QCPBars* bars = bottom; bars; bars = bars->barAbove()) {
        auto* histogramBars = qobject_cast<HistogramBars*>(bars);
        if (!histogramBars)
            continue;
        int const hit = histogramBars->hitTest(coords);
        if (hovered == -1 && hit != -1)
            hovered = hit;
        if (hit == -1) {
            labelLevel += lineHeight;
        } else {
            stackTop += histogramBars->getValues().value(hit);
            labelLevel = std::max(stackTop, labelLevel + lineHeight);
        }
        levels.append(qMakePair(histogramBars, labelLevel));
    }
    double const neededTop = labelLevel + 2 * lineHeight;
    double const axisTop = yAxis->range().upper;

    if (hovered == -1) {
        valueText->setVisible(false);
    } else {
        JyxReference<HistogramView> const view = first->getView();
        double const containerWidth = view->getContainerWidth();
        double const key = first->getXValue(hovered);
        QString const timeText = QStringLiteral("%0 s").arg(stackTop, 0, 'f', 3);
        double const share = total > 0 ? stackTop / total * 100 : 0.0;
        QString const percentText = QStringLiteral("%0 %").arg(share, 0, 'f', 3);
        valueText->setText(QStringLiteral("%0\n%1").arg(timeText, percentText));

        double const textWidth = first->pixelWidthToValueWidth(
            std::max(metrics.horizontalAdvance(timeText), metrics.horizontalAdvance(percentText)));
        // The readout moves up to the top label when that label stands above the stack, the text
        // is wide enough to run into it and there is room above; otherwise it sits on the stack.
        double y = labelLevel > stackTop && textWidth > 0.9 * containerWidth && neededTop < axisTop ? labelLevel
                                                                                                     : stackTop;
        double const blockHeight = first->pixelHeightToValueHeight(metrics.height() + 2 * metrics.lineSpacing());
        // Keeps the text inside the plot: with the axis top at 40 and a block 6 high, a y of 37
        // becomes 34.
        if (y + blockHeight > axisTop)
            y = axisTop - blockHeight;

        double const half = textWidth / 2;
        double const margin = 0.1 * containerWidth;
        // Centred on the container unless the text would cross an end of the histogram. With start
        // 0, container width 10, key 5 and text width 16, the left edge would be at -3, so x
        // becomes 0 + 8 + 1 = 9.
        double x = key;
        if (view->getContainerStart() > key - half)
            x = view->getContainerStart() + half + margin;
        else if (key + half > view->getContainerEnd())
            x = view->getContainerEnd() - half - margin;
        valueText->position->setCoords(x, y);
        valueText->setVisible(true);
    }

    // Lap labels are left out, with NaN as their level, when they would reach the axis top or when
    // a single bar makes them needless.
    bool const noLabels = neededTop >= axisTop || levels.size() == 1;
    for (auto const& level : qAsConst(levels))
        level.first->setBarHovered(hovered, noLabels ? std::nan("") : level.second, false);
    replotWhole();
}

void HistogramWidget::clearHover()
{
    valueText->setVisible(false);
    for (HistogramBars* bars : qAsConst(barsByView))
        if (bars)
            bars->setNoBarHovered(false);
    replotWhole();
}

void HistogramWidget::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QCustomPlot::enterEvent(event);
}

void HistogramWidget::leaveEvent(QEvent* event)
{
    // No further move event comes once the pointer has left, so the last hover would otherwise
    // stay on screen.
    clearHover();
    QCustomPlot::leaveEvent(event);
}

void HistogramWidget::replotWhole()
{
    replot(QCustomPlot::rpRefreshHint);
}

/*
 * Plots two channels of the selected laps against each other as clouds of points. A change of
 * laps, channels, units or the power filter ends in configure, which builds an XYView per lap
 * through addLapView and addDataView. refresh then samples these views into graphs, and the colour
 * and label passes finish the plot. viewGraphs holds plain pointers to graphs that the plot owns,
 * so it is emptied along with them. Channel and filter choices go to the user settings, from which
 * loadSettings restores them.
 */
#include "plots/xy/XYWidget.h"

#include "plots/base/JyxGraph.h"
#include "plots/base/JyxGrid.h"
#include "plots/base/JyxPlot.h"
#include "plots/base/SeriesColor.h"
#include "plots/channel/ChannelButton.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/entities/Run.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/values/Units.h"
#include "model/views/IncreasingFilterDataView.h"
#include "model/views/MinMaxEstimateDataView.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

constexpr double RANGE_MARGIN = 0.05;
constexpr int TAB_INDEX = 0;

// Gives for example "Speed [km/h]", or the bare label when there is no display unit or the unit
// has no short name.
QString axisText(JyxReference<DataView> const& view)
{
    if (!view)
        return QString();
    QString unit;
    if (Unit const* display = view->getDisplayYUnit()) {
        QString const shortName = display->getShortName();
        if (!shortName.isEmpty())
            unit = QStringLiteral(" [%1]").arg(shortName);
    }
    // The two-argument arg fills both places in one pass, so a percent sequence inside the label
    // itself is left alone.
    return QStringLiteral("%1%2").arg(view->getYLabel(), unit);
}

} // namespace

XYWidget::XYWidget(JyxReference<Store> const& storeRef, QWidget* parent)
    : JyxWidget(parent)
    , plot(new JyxPlot(this))
    , store(storeRef)
    , noDataLabel(new QLabel(this))
    , stackedLayout(new QStackedLayout(this))
    , versusButton(new QToolButton(this))
    , addingViews(false)
{
    // No grid lines: the grids only compute ticks.
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2})
        JyxGrid::install(axis);

    connect(plot, &QCustomPlot::mouseMove, this, &XYWidget::handleMouseMove);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &XYWidget::handleContextMenuRequested);

    // The toolbar has to exist before retranslateUi, loadSettings and configure, which use its
    // buttons and actions.
    setupToolbar();
    stackedLayout->addWidget(plot);
    stackedLayout->addWidget(noDataLabel);
    noDataLabel->setAlignment(Qt::AlignCenter);
    stackedLayout->setCurrentWidget(noDataLabel);

    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::colorSchemeChanged, this, &XYWidget::handleColorSchemeChanged);
    connect(state, &GlobalState::lapSelectionChanged, this, &XYWidget::handleLapSelectionChanged);
    connect(state, &GlobalState::unitSchemeChanged, this, &XYWidget::configure);
    connect(state, &GlobalState::lapChanged, this, &XYWidget::handleLapChanged);

    retranslateUi();
    loadSettings();
    configure();
}

XYWidget::~XYWidget()
{
    // The base class deletes the child widgets later, when this part of the object is already
    // gone; a signal from them must not reach its slots then.
    disconnectToolbar();
}

QString XYWidget::settingsGroup()
{
    return JyxUserSettings::getXYPlotTabPrefix(TAB_INDEX);
}

void XYWidget::setupToolbar()
{
    toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    // As the layout's menu bar the toolbar stays visible above either page, the plot or the label.
    stackedLayout->setMenuBar(toolBar);

    RunList const runs = GlobalState::instance()->getSelectedRuns();
    ChannelButton::DefaultTypes const horizontalDefaults{{Channel::TYPE_SPEED}};
    ChannelButton::DefaultTypes const verticalDefaults{{Channel::TYPE_RPM}};
    verticalChannelButton =
        new ChannelButton(runs, verticalDefaults, verticalDefaults, verticalDefaults, true, true, toolBar);
    horizontalChannelButton =
        new ChannelButton(runs, horizontalDefaults, horizontalDefaults, horizontalDefaults, true, true, toolBar);
    // Disabled because it is only a caption between the two channel buttons.
    versusButton->setEnabled(false);
    toolBar->addWidget(verticalChannelButton);
    toolBar->addWidget(versusButton);
    toolBar->addWidget(horizontalChannelButton);

    toolBar->addSeparator();
    colorSchemeAction = toolBar->addAction(getIcon(QStringLiteral("darkgraph")), QString());
    colorSchemeAction->setCheckable(true);
    onPowerAction = toolBar->addAction(getIcon(QStringLiteral("lightning")), QString());
    onPowerAction->setCheckable(true);

    toolBar->addSeparator();
    previousLapAction = toolBar->addAction(getIcon(QStringLiteral("prev")), QString());
    nextLapAction = toolBar->addAction(getIcon(QStringLiteral("next")), QString());

    // Kept out of toolbarConnections, so the buttons' run lists stay current even while the
    // toolbar is disconnected.
    connect(GlobalState::instance(), &GlobalState::runSelectionChanged, this, [this] {
        RunList const selected = GlobalState::instance()->getSelectedRuns();
        horizontalChannelButton->setRuns(selected);
        verticalChannelButton->setRuns(selected);
    });
    connectToolbar();
}

void XYWidget::connectToolbar()
{
    // Allows repeated calls: without it the signals would be connected twice and their slots would
    // run twice.
    disconnectToolbar();
    GlobalState* const state = GlobalState::instance();
    toolbarConnections
        << connect(horizontalChannelButton, &ChannelButton::channelSelectionChanged, this,
                   &XYWidget::handleHorizontalChannelSelectionChanged)
        << connect(horizontalChannelButton, &ChannelButton::channelChanged, this, &XYWidget::configure,
                   Qt::DirectConnection)
        << connect(verticalChannelButton, &ChannelButton::channelSelectionChanged, this,
                   &XYWidget::handleVerticalChannelSelectionChanged)
        << connect(verticalChannelButton, &ChannelButton::channelChanged, this, &XYWidget::configure,
                   Qt::DirectConnection)
        << connect(colorSchemeAction, &QAction::toggled, this, &XYWidget::handleColorButtonToggled)
        << connect(onPowerAction, &QAction::toggled, this, &XYWidget::handleOnPowerToggled)
        << connect(previousLapAction, &QAction::triggered, state, &GlobalState::selectPreviousLaps)
        << connect(nextLapAction, &QAction::triggered, state, &GlobalState::selectNextLaps);
}

void XYWidget::disconnectToolbar()
{
    for (QMetaObject::Connection const& connection : qAsConst(toolbarConnections))
        disconnect(connection);
    toolbarConnections.clear();
}

void XYWidget::loadSettings()
{
    QString const group = settingsGroup();
    int const xId = JyxUserSettings::getXYPlotXChannelId(group);
    int const yId = JyxUserSettings::getXYPlotYChannelId(group);
    JyxReference<Channel> const x = xId == -1 || !store ? JyxReference<Channel>() : store->getChannelById(xId);
    JyxReference<Channel> const y = yId == -1 || !store ? JyxReference<Channel>() : store->getChannelById(yId);
    // The pair is restored as a whole or not at all. With a valid x id but -1 for y, both buttons
    // go to their defaults.
    if (!x || !y) {
        horizontalChannelButton->selectDefaultChannels();
        verticalChannelButton->selectDefaultChannels();
    } else {
        horizontalChannelButton->selectChannel(x);
        verticalChannelButton->selectChannel(y);
    }
    // The toolbar is already connected, so an action whose check state changes here runs its
    // handler at once. The constructor's closing configure follows in any case.
    colorSchemeAction->setChecked(GlobalState::instance()->getColorScheme() == ColorScheme::COLOR_SCHEME_DARK);
    onPowerAction->setChecked(JyxUserSettings::isXYPlotOnPower(group));
}

void XYWidget::handleHorizontalChannelSelectionChanged()
{
    JyxReference<Channel> const channel = horizontalChannelButton->getSelectedChannel();
    // For no channel -1 is stored, the value that loadSettings takes as none.
    JyxUserSettings::setXYPlotXChannelId(settingsGroup(), channel ? channel->getId() : -1);
    configure();
}

void XYWidget::handleVerticalChannelSelectionChanged()
{
    JyxReference<Channel> const channel = verticalChannelButton->getSelectedChannel();
    JyxUserSettings::setXYPlotYChannelId(settingsGroup(), channel ? channel->getId() : -1);
    configure();
}

void XYWidget::handleOnPowerToggled(bool checked)
{
    JyxUserSettings::setXYPlotOnPower(settingsGroup(), checked);
    configure();
}

void XYWidget::handleColorButtonToggled(bool checked)
{
    // The scheme is shared through GlobalState; this plot is recoloured only when
    // colorSchemeChanged comes back to handleColorSchemeChanged.
    GlobalState::instance()->setColorScheme(checked ? ColorScheme::COLOR_SCHEME_DARK : ColorScheme::COLOR_SCHEME_LIGHT);
}

void XYWidget::handleLapSelectionChanged()
{
    GlobalState* const state = GlobalState::instance();
    nextLapAction->setEnabled(state->canSelectNextLap());
    previousLapAction->setEnabled(state->canSelectPreviousLap());
    // The number of selected laps picks the plural form of the button texts, so they are set
    // again.
    retranslateUi();
    // An empty choice falls back to the defaults; the ids are stored once and one rebuild follows.
    disconnectToolbar();
    horizontalChannelButton->refreshChannelSelection();
    verticalChannelButton->refreshChannelSelection();
    connectToolbar();
    // Stored by hand, because the handlers that otherwise do it were disconnected during the
    // refresh.
    JyxReference<Channel> const x = horizontalChannelButton->getSelectedChannel();
    JyxReference<Channel> const y = verticalChannelButton->getSelectedChannel();
    JyxUserSettings::setXYPlotXChannelId(settingsGroup(), x ? x->getId() : -1);
    JyxUserSettings::setXYPlotYChannelId(settingsGroup(), y ? y->getId() : -1);
    configure();
}

// Rebuilds the plot from the selected laps and the toolbar's state. While it runs, configuring
// keeps addLapView from starting another rebuild, and addingViews keeps addDataView from
// refreshing after each lap; ranges and graphs are made once at the end.
void XYWidget::configure()
{
    ++configureCount;
    configuring = true;
    onPowerDropped = false;
    addingViews = true;
    LapList const laps = GlobalState::instance()->getSelectedLaps();
    // At most twice: a filter that switches itself off starts the laps over, all unfiltered.
    for (int pass = 0; pass < 2; ++pass) {
        // Read before the laps are added, because addLapView may uncheck the action. If the second
        // of three laps has no reference view, the first is already filtered and the others are
        // not. The next pass adds all three unfiltered, finds filtered false and ends the loop.
        bool const filtered = onPowerAction->isChecked();
        // clearGraphs deletes the graphs, so the pointers in viewGraphs must go with them.
        plot->clearGraphs();
        viewGraphs.clear();
        lapViews.clear();
        for (JyxReference<Lap> const& lap : laps)
            addLapView(lap);
        if (!(filtered && onPowerDropped))
            break;
    }
    addingViews = false;
    configuring = false;
    resetXRange();
    resetYRange();
    refresh();
    stackedLayout->setCurrentWidget(lapViews.isEmpty() ? static_cast<QWidget*>(noDataLabel) : plot);
}

// Opens a batch: until endAddingViews, addDataView only collects the views. A configure in between
// resets the flag and so ends the batch early.
void XYWidget::beginAddingViews()
{
    addingViews = true;
}

void XYWidget::endAddingViews()
{
    addingViews = false;
    resetXRange();
    resetYRange();
    refresh();
}

void XYWidget::dropOnPowerFilter()
{
    {
        // The toggled signal would run handleOnPowerToggled and with it configure, in the middle
        // of adding laps. As it is blocked, the setting has to be stored here.
        QSignalBlocker const blocker(onPowerAction);
        onPowerAction->setChecked(false);
    }
    JyxUserSettings::setXYPlotOnPower(settingsGroup(), false);
    onPowerDropped = true;
}

// Builds the lap's pair of series from the selected channels. When the lap, a channel or a view is
// missing, nothing enters lapViews; if that leaves it empty, configure shows the label instead of
// the plot.
void XYWidget::addLapView(JyxReference<Lap> const& lap)
{
    JyxReference<Channel> const horizontalChannel = horizontalChannelButton->getSelectedChannel();
    JyxReference<Channel> const verticalChannel = verticalChannelButton->getSelectedChannel();
    if (!lap || !horizontalChannel || !verticalChannel)
        return;
    JyxReference<DataView> h = lap->getDataView(horizontalChannel, true, true, true);
    JyxReference<DataView> v = lap->getDataView(verticalChannel, true, true, true);
    if (!h || !v)
        return;
    h = JyxReference<DataView>(new MinMaxEstimateDataView(h, true, MinMaxEstimateDataView::DEFAULT_SAMPLE_COUNT));
    v = JyxReference<DataView>(new MinMaxEstimateDataView(v, true, MinMaxEstimateDataView::DEFAULT_SAMPLE_COUNT));

    // The filter needs an RPM view of the same lap as its reference. If the run, the channel or
    // the view is missing, the filter is switched off for the whole plot and not for this lap
    // alone.
    if (onPowerAction->isChecked()) {
        JyxReference<DataView> reference;
        JyxReference<Run> const run = lap->getRun();
        if (run) {
            // By name when there are several: the set's own order changes from run to run.
            ChannelList const rpm = run->getChannelsWithDataView(JyxSettings::getMode())
                                        .getChannelsWithType(Channel::TYPE_RPM)
                                        .getChannelListSortedByName();
            if (!rpm.isEmpty())
                reference = lap->getDataView(rpm.first(), true, true, true);
        }
        if (!reference) {
            dropOnPowerFilter();
            if (!configuring) {
                // Outside a rebuild the whole plot goes unfiltered now.
                configure();
                // The rebuild has dealt with the laps already; going on would insert another view
                // for this one and refresh once more.
                return;
            }
        } else {
            h = JyxReference<DataView>(new IncreasingFilterDataView(h, reference));
            v = JyxReference<DataView>(new IncreasingFilterDataView(v, reference));
        }
    }
    addDataView(lap, h, v);
}

void XYWidget::addDataView(JyxReference<Lap> const& lap, JyxReference<DataView> const& horizontalView,
                           JyxReference<DataView> const& verticalView)
{
    // The lap is the key, so a second view for it replaces the first. The colour is copied at this
    // moment, which is why a later change needs handleLapChanged.
    lapViews.insert(lap, JyxReference<XYView>(new XYView(horizontalView, verticalView, lap->getColor())));
    if (!addingViews) {
        resetXRange();
        resetYRange();
        refresh();
    }
}

void XYWidget::resetRange(QCPAxis* axis, Qt::Orientation orientation)
{
    // The ends start inverted, so that the first real value replaces both.
    double lo = std::numeric_limits<double>::max();
    double hi = -std::numeric_limits<double>::max();
    for (JyxReference<XYView> const& view : qAsConst(lapViews)) {
        JyxReference<DataView> const& series = orientation == Qt::Horizontal ? view->horizontalView : view->verticalView;
        if (series) {
            lo = nanSafeMin(lo, series->getConvertedMinY());
            hi = nanSafeMax(hi, series->getConvertedMaxY());
        } else {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 100.0);
        }
    }
    // Values from 100 to 300 get a margin of 10 and an axis from 90 to 310. A constant 50 has no
    // span, so 5 % of the value itself is used: 47.5 to 52.5. A constant 0 has no margin either
    // way, and the axis keeps its range.
    double const margin = hi == lo ? RANGE_MARGIN * std::abs(hi) : RANGE_MARGIN * (hi - lo);
    double const lower = lo - margin;
    double const upper = hi + margin;
    // Without views the range is not finite and the axis keeps its own.
    if (std::isfinite(lower) && std::isfinite(upper) && lower < upper)
        axis->setRange(lower, upper);
}

void XYWidget::resetXRange()
{
    resetRange(plot->xAxis, Qt::Horizontal);
}

void XYWidget::resetYRange()
{
    resetRange(plot->yAxis, Qt::Vertical);
}

// Samples lapViews into new graphs and leaves the views as they are. The axis ranges are not
// touched, so callers reset them beforehand.
void XYWidget::refresh()
{
    plot->clearGraphs();
    viewGraphs.clear();
    // The graphs are drawn in lap order, the last on top; the map is ordered by the laps'
    // addresses.
    for (JyxReference<Lap> const& lap : inSelectionOrder(lapViews.keys())) {
        JyxReference<XYView> const view = lapViews.value(lap);
        double min = 0;
        double max = 0;
        if (view->horizontalView && view->verticalView) {
            // The range covers both series, so an x may lie outside one of them. When a series is
            // missing, min and max stay 0, the list of xs is empty and the graph gets no points.
            min = std::min(view->horizontalView->getMinX(), view->verticalView->getMinX());
            max = std::max(view->horizontalView->getMaxX(), view->verticalView->getMaxX());
        }
        QVector<double> const xs = XYView::getCommonValues(min, max, (max - min) / SAMPLE_COUNT);
        // Both series are read at the same xs, so equal indices belong to the same moment of the
        // lap.
        QVector<double> keys = view->getConvertedValues(Qt::Horizontal, xs);
        QVector<double> values = view->getConvertedValues(Qt::Vertical, xs);
        int const count = std::min(keys.size(), values.size());
        keys.resize(count);
        values.resize(count);
        int kept = 0;
        // Moves the complete pairs to the front in place; kept never passes i, so no unread pair
        // is overwritten. Keys 1, NaN, 3 with values 4, 5, 6 become 1, 3 and 4, 6.
        for (int i = 0; i < count; ++i) {
            if (std::isnan(keys[i]) || std::isnan(values[i]))
                continue;
            keys[kept] = keys[i];
            values[kept] = values[i];
            ++kept;
        }
        keys.resize(kept);
        values.resize(kept);

        // Constructing the graph on the axes registers it with their plot, which from then on owns
        // and deletes it.
        auto* graph = new JyxGraph(plot->xAxis, plot->yAxis);
        // Adaptive sampling may leave out points that crowd the same pixels; without it the kept
        // pairs are all handed to drawing.
        graph->setAdaptiveSampling(false);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setPen(QPen(Qt::transparent));
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(view->color), QBrush(), 3));
        graph->setData(keys, values);
        viewGraphs.insert(view, graph);
    }
    handleColorSchemeChanged(GlobalState::instance()->getColorScheme());
    // The colour pass has already asked for a replot, but before these labels were set, hence the
    // second one below.
    refreshAxisLabels();
    replotWhole();
}

void XYWidget::refreshColors()
{
    handleColorSchemeChanged(GlobalState::instance()->getColorScheme());
}

void XYWidget::handleColorSchemeChanged(ColorScheme scheme)
{
    {
        // The toggled signal would send the scheme back to GlobalState through
        // handleColorButtonToggled.
        QSignalBlocker const blocker(colorSchemeAction);
        colorSchemeAction->setChecked(scheme == ColorScheme::COLOR_SCHEME_DARK);
    }
    plot->setBackground(QBrush(scheme.background));
    QCPAxisRect* const rect = plot->axisRect();
    for (QCPAxis::AxisType type : {QCPAxis::atLeft, QCPAxis::atBottom, QCPAxis::atTop})
        setAxisColor(rect->axis(type), scheme);
    for (auto it = viewGraphs.cbegin(); it != viewGraphs.cend(); ++it) {
        auto* graph = static_cast<JyxGraph*>(it.value());
        // scatterStyle returns a copy, which has to be set again. The colour is derived from the
        // view's own colour each time, so repeated scheme changes do not build on one another.
        QCPScatterStyle style = graph->scatterStyle();
        style.setPen(QPen(seriesColor(it.key()->color, scheme)));
        graph->setScatterStyle(style);
        graph->setPen(QPen(Qt::transparent));
    }
    replotWhole();
}

void XYWidget::setAxisColor(QCPAxis* axis, ColorScheme const& scheme)
{
    if (!axis)
        return;
    // The grid of our own (the library's stays silent); its lines stay off.
    if (QCPGrid* const grid = JyxGrid::of(axis)) {
        grid->setPen(QPen(scheme.grid, 1));
        grid->setSubGridPen(QPen(scheme.subGrid, 1));
    }
    QPen const pen(scheme.foreground);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setLabelColor(scheme.foreground);
    axis->setTickLabelColor(scheme.foreground);
    // The selected state gets the same colour, so selecting a label does not make it stand out or
    // clash with the scheme.
    axis->setSelectedLabelColor(scheme.foreground);
    axis->setSelectedTickLabelColor(scheme.foreground);
}

void XYWidget::refreshAxisLabels()
{
    plot->xAxis->setLabel(QString());
    plot->yAxis->setLabel(QString());
    if (lapViews.isEmpty())
        return;
    // The views are built from the same two channels, so the first one can speak for the others.
    JyxReference<XYView> const& first = lapViews.first();
    plot->xAxis->setLabel(axisText(first->horizontalView));
    plot->yAxis->setLabel(axisText(first->verticalView));
}

// The view holds a copy of the old colour, so it is replaced. Its graph goes first, because it is
// found through the view as key; addLapView then enters the lap again and, outside a batch,
// refreshes the plot. Other fields, and laps that are not shown, are ignored.
void XYWidget::handleLapChanged(LapRef lap, Lap::Fields field)
{
    if (field != Lap::COLOR || !lapViews.contains(lap))
        return;
    JyxReference<XYView> const view = lapViews.value(lap);
    if (QCPGraph* graph = viewGraphs.take(view))
        plot->removePlottable(graph);
    lapViews.remove(lap);
    addLapView(lap);
}

void XYWidget::handleMouseMove(QMouseEvent*)
{
    plot->setCursor(Qt::ArrowCursor);
}

QMenu* XYWidget::createContextMenu()
{
    auto* menu = new QMenu(this);
    for (ChannelButton* button : {verticalChannelButton, horizontalChannelButton}) {
        JyxReference<Channel> const channel = button->getSelectedChannel();
        if (!channel)
            continue;
        QAction* action = menu->addAction(getIcon(QStringLiteral("channels")),
                                          QStringLiteral("%1 %2").arg(channel->getDisplayName(), tr("Properties")));
        action->setData(QVariant::fromValue(channel));
        // The channel is captured by value, so the reference keeps it alive for as long as the
        // menu entry exists, whatever the buttons select meanwhile.
        connect(action, &QAction::triggered, this, [this, channel] { showChannelProperties(channel); });
    }
    return menu;
}

void XYWidget::handleContextMenuRequested(QPoint pos)
{
    QMenu* menu = createContextMenu();
    // popup returns at once, so the menu cannot be deleted at the end of this method; it deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(plot->mapToGlobal(pos));
}

void XYWidget::showChannelProperties(JyxReference<Channel> const& channel)
{
    if (channel)
        emit channelPropertiesRequested(channel);
}

// A lap without a view gives a null reference, which has no graph, and so nullptr. The pointer
// holds only until the next refresh or configure, as both delete the graphs.
QCPGraph* XYWidget::getGraph(JyxReference<Lap> const& lap) const
{
    return viewGraphs.value(lapViews.value(lap), nullptr);
}

bool XYWidget::isShowingPlot() const
{
    return stackedLayout->currentWidget() == plot;
}

void XYWidget::retranslateUi()
{
    // Passed to tr as the count that selects the singular or plural text.
    int const laps = GlobalState::instance()->getSelectedLaps().size();
    versusButton->setText(tr("vs", "short for versus"));
    QString const dark = tr("Dark Color Scheme");
    colorSchemeAction->setText(dark);
    colorSchemeAction->setIconText(dark);
    colorSchemeAction->setToolTip(dark);
    QString const previous = tr("Previous Lap(s)", nullptr, laps);
    previousLapAction->setText(previous);
    previousLapAction->setToolTip(previous);
    previousLapAction->setIconText(previous);
    QString const next = tr("Next Lap(s)", nullptr, laps);
    nextLapAction->setText(next);
    nextLapAction->setToolTip(next);
    nextLapAction->setIconText(next);
    noDataLabel->setText(tr("Please select a lap and channels."));
    QString const onPower = tr("On Power");
    onPowerAction->setText(onPower);
    onPowerAction->setToolTip(onPower);
    onPowerAction->setIconText(onPower);
    horizontalChannelButton->retranslateUi();
    verticalChannelButton->retranslateUi();
    refreshAxisLabels();
    replotWhole();
}

void XYWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class gets the event in either case, a language change included.
    JyxWidget::changeEvent(event);
}

void XYWidget::replotWhole()
{
    plot->replot(QCustomPlot::rpRefreshHint, QRectF());
}

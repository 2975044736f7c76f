/*
 * Shows the histograms of the selected laps and channels as a scrolling column of plots under a
 * toolbar. Toolbar presses and changes of the global state mostly end in configureLater, which
 * queues one configure; that saves the settings and has refresh throw away the plots and build new
 * ones. On the way, the value range of the laps is cut into containers, and one histogram view is
 * made per lap and channel. Where code sets a toggle itself, it does so between disconnectSignals
 * and connectSignals, so that the change does not count as a press.
 */
#include "plots/histogram/HistogramsWidget.h"

#include "plots/channel/ChannelButton.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"

#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"
#include "model/views/DataHistogramView.h"
#include "model/views/IncreasingFilterDataView.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// ---- Ui_HistogramsWidget ----------------------------------------------------------------------

void Ui_HistogramsWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("HistogramsWidget"));
    widget->resize(400, 300);
    widget->setWindowIcon(QIcon(QStringLiteral(":/histogram32.png")));
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    labelNoInformation = new QLabel(widget);
    labelNoInformation->setObjectName(QStringLiteral("labelNoInformation"));
    labelNoInformation->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(labelNoInformation, 0, 0);
    // The plots scroll when they need more height than the view has (20 laps one per lap); the
    // area lets the label show through where no plot covers it.
    scrollHistogram = new QScrollArea(widget);
    scrollHistogram->setObjectName(QStringLiteral("scrollHistogram"));
    scrollHistogram->setFrameShape(QFrame::NoFrame);
    // The inner widget grows with the viewport, so few plots fill the height; scrolling starts
    // once their minimum heights add up to more.
    scrollHistogram->setWidgetResizable(true);
    scrollHistogram->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollHistogram->viewport()->setAutoFillBackground(false);
    histogramArea = new QWidget();
    histogramArea->setObjectName(QStringLiteral("histogramArea"));
    layoutHistogram = new QVBoxLayout(histogramArea);
    layoutHistogram->setObjectName(QStringLiteral("layoutHistogram"));
    layoutHistogram->setSpacing(0);
    layoutHistogram->setContentsMargins(0, 0, 0, 0);
    // Hands the parentless area over to the scroll area, which owns it from here on. Qt wants the
    // area's layout to be in place before this call.
    scrollHistogram->setWidget(histogramArea);
    // (The scroll area fills the background of the widget it is given.)
    histogramArea->setAutoFillBackground(false);
    // Shares cell 0,0 with the label. Being created later, the scroll area lies on top, and the
    // label is seen when there are no plots.
    gridLayout->addWidget(scrollHistogram, 0, 0);
    retranslateUi(widget);
}

void Ui_HistogramsWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("HistogramsWidget", "Histogram"));
    labelNoInformation->setText(
        QCoreApplication::translate("HistogramsWidget", "Please select a lap and channel to see the histogram."));
}

// ---- HistogramsWidget -------------------------------------------------------------------------

HistogramsWidget::HistogramsWidget(JyxReference<Store> const& storeRef, QWidget* parent)
    : JyxWidget(parent)
    , ui(new Ui_HistogramsWidget)
    , store(storeRef)
    , containerCount(CONTAINER_COUNT)
    , configurePending(false)
{
    ui->setupUi(this);

    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::lapChanged, this, [this](LapRef const& lap, Lap::Fields) { handleLapChanged(lap); });
    connect(state, &GlobalState::lapSelectionChanged, this, &HistogramsWidget::refreshSelectedLaps);
    connect(state, &GlobalState::colorSchemeChanged, this, &HistogramsWidget::handleColorSchemeChanged);
    connect(state, &GlobalState::gridVisibilityChanged, this, &HistogramsWidget::handleGridVisibilityChanged);

    toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    // As the layout's menu bar, the toolbar sits above the grid without taking up a cell, so the
    // label and the plots keep cell 0,0.
    ui->gridLayout->setMenuBar(toolBar);

    ChannelButton::DefaultTypes const defaults{{Channel::TYPE_RPM}};
    channelButton = new ChannelButton(state->getSelectedRuns(), defaults, defaults, defaults, true, false, toolBar);
    connect(state, &GlobalState::runSelectionChanged, this, &HistogramsWidget::handleRunSelectionChanged);

    toolBar->addWidget(channelButton);
    toolBar->addSeparator();
    darkColorsAction = toolBar->addAction(getIcon(QStringLiteral("darkgraph")), QString());
    darkColorsAction->setCheckable(true);
    gridAction = toolBar->addAction(getIcon(QStringLiteral("grid")), QString());
    gridAction->setCheckable(true);
    toolBar->addSeparator();
    oneHistogramPerLapAction = toolBar->addAction(getIcon(QStringLiteral("onehistogramperlap")), QString());
    oneHistogramPerLapAction->setCheckable(true);
    onPowerAction = toolBar->addAction(getIcon(QStringLiteral("lightning")), QString());
    onPowerAction->setCheckable(true);
    onPowerAction->setChecked(true);
    // Needs the channel button and the four toggles, so it comes after them. The lap actions below
    // are connected directly and stay connected while disconnectSignals is in effect.
    setupSignals();
    toolBar->addSeparator();
    previousLapsAction = toolBar->addAction(getIcon(QStringLiteral("prev")), QString());
    nextLapsAction = toolBar->addAction(getIcon(QStringLiteral("next")), QString());
    connect(previousLapsAction, &QAction::triggered, state, &GlobalState::selectPreviousLaps);
    connect(nextLapsAction, &QAction::triggered, state, &GlobalState::selectNextLaps);

    restoreSettings();
    // The rebuild runs from the event loop, after the constructor has finished. The request that
    // retranslateUi makes through refreshSelectedLaps falls into the same run.
    configureLater();
    // Comes last because it sets texts on the channel button and on all the toolbar's actions,
    // which must exist by then.
    retranslateUi();
}

HistogramsWidget::~HistogramsWidget()
{
    // Frees just the struct of pointers; the widgets in it belong to their Qt parents.
    delete ui;
}

void HistogramsWidget::setupSignals()
{
    // These connections form the group that disconnectSignals and connectSignals switch as one.
    // The signal and slot names are strings looked up at run time, so renaming a slot still
    // compiles but breaks its connection.
    addSignal(channelButton, SIGNAL(channelSelectionChanged()), this, SLOT(configureLater()));
    addSignal(channelButton, SIGNAL(channelChanged(ChannelRef)), this, SLOT(configureLater()));
    addSignal(darkColorsAction, SIGNAL(toggled(bool)), this, SLOT(handleColorButtonPress()));
    addSignal(gridAction, SIGNAL(toggled(bool)), this, SLOT(handleGridButtonPress()));
    addSignal(oneHistogramPerLapAction, SIGNAL(toggled(bool)), this, SLOT(handleOneGraphPerLapPress()));
    addSignal(onPowerAction, SIGNAL(toggled(bool)), this, SLOT(handleOnPowerPress()));
    connectSignals();
}

void HistogramsWidget::saveSettings()
{
    // Covers this view's own settings. The colour scheme and the grid are read from GlobalState,
    // so they are not written here.
    JyxUserSettings::setOneHistogramPerLap(oneHistogramPerLapAction->isChecked());
    JyxUserSettings::setHistogramOnPower(onPowerAction->isChecked());
    channelButton->saveChannelSelectionToSettings(HISTOGRAMS_SELECTED_CHANNELS);
}

void HistogramsWidget::restoreSettings()
{
    GlobalState* const state = GlobalState::instance();
    // With the signals on, the first setChecked could run a press handler, which saves all the
    // settings at once and would overwrite stored values not yet read back.
    disconnectSignals();
    oneHistogramPerLapAction->setChecked(JyxUserSettings::isOneHistogramPerLap());
    // Set by hand, as the handler that normally does it is disconnected at this point.
    channelButton->setSelectionExclusivity(oneHistogramPerLapAction->isChecked());
    gridAction->setChecked(state->getGridVisibility());
    onPowerAction->setChecked(JyxUserSettings::isHistogramOnPower());
    channelButton->loadChannelSelectionFromSettings(store, HISTOGRAMS_SELECTED_CHANNELS);
    darkColorsAction->setChecked(state->getColorScheme() == ColorScheme::COLOR_SCHEME_DARK);
    connectSignals();
}

// Folds requests into one: selecting a lap may call this several times, but the first call sets
// the flag and the rest return until configure has run. The method is invoked by name, so
// configure must stay known to Qt's meta-object system.
void HistogramsWidget::configureLater()
{
    if (configurePending)
        return;
    configurePending = true;
    QMetaObject::invokeMethod(this, "configure", Qt::QueuedConnection);
}

void HistogramsWidget::configure()
{
    // Cleared before the work starts, so a request made during refresh queues another run and is
    // not lost.
    configurePending = false;
    saveSettings();
    refresh();
}

void HistogramsWidget::handleColorButtonPress()
{
    GlobalState::instance()->setColorScheme(darkColorsAction->isChecked() ? ColorScheme::COLOR_SCHEME_DARK
                                                                          : ColorScheme::COLOR_SCHEME_LIGHT);
}

void HistogramsWidget::handleGridButtonPress()
{
    GlobalState::instance()->setGridVisibility(gridAction->isChecked());
}

void HistogramsWidget::handleOneGraphPerLapPress()
{
    // One plot per lap shows a single channel, the first, so the button's exclusivity has to
    // follow the toggle before the selection is saved.
    channelButton->setSelectionExclusivity(oneHistogramPerLapAction->isChecked());
    saveSettings();
    configureLater();
}

void HistogramsWidget::handleOnPowerPress()
{
    saveSettings();
    configureLater();
}

// Just the toggle has to follow here. The plots listen to gridVisibilityChanged themselves, so no
// rebuild is queued.
void HistogramsWidget::handleGridVisibilityChanged(bool visible)
{
    disconnectSignals();
    gridAction->setChecked(visible);
    connectSignals();
}

void HistogramsWidget::handleColorSchemeChanged()
{
    // The toggle follows a scheme chosen elsewhere; the change does not come back as a press.
    disconnectSignals();
    darkColorsAction->setChecked(GlobalState::instance()->getColorScheme() == ColorScheme::COLOR_SCHEME_DARK);
    connectSignals();
    configureLater();
}

void HistogramsWidget::handleLapChanged(LapRef const&)
{
    configureLater();
}

void HistogramsWidget::handleRunSelectionChanged()
{
    channelButton->setRuns(GlobalState::instance()->getSelectedRuns());
}

void HistogramsWidget::refreshSelectedLaps()
{
    GlobalState* const state = GlobalState::instance();
    int const laps = getSelectedLaps().size();
    nextLapsAction->setEnabled(state->canSelectNextLap());
    previousLapsAction->setEnabled(state->canSelectPreviousLap());
    // The count selects the plural form in the translation, so one lap and several laps can read
    // differently.
    QString const next = tr("Next Lap(s)", nullptr, laps);
    nextLapsAction->setText(next);
    nextLapsAction->setToolTip(next);
    QString const previous = tr("Previous Lap(s)", nullptr, laps);
    previousLapsAction->setText(previous);
    previousLapsAction->setToolTip(previous);
    channelButton->refreshChannelSelection();
    configureLater();
}

void HistogramsWidget::retranslateUi()
{
    ui->retranslateUi(this);
    toolBar->setWindowTitle(tr("Histogram Toolbar"));
    channelButton->retranslateUi();
    QList<QPair<QAction*, QString>> const toggles = {
        {darkColorsAction, tr("Dark Color Scheme")},
        {gridAction, tr("Show Grid Lines")},
        {oneHistogramPerLapAction, tr("One Graph Per Lap")},
        {onPowerAction, tr("On Power")},
    };
    for (auto const& toggle : toggles) {
        toggle.first->setText(toggle.second);
        toggle.first->setToolTip(toggle.second);
    }
    // Sets the texts of the two lap actions, which are not in the list above, and queues a
    // rebuild, which creates the axis titles anew in the current language.
    refreshSelectedLaps();
}

void HistogramsWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

QList<JyxReference<Lap>> HistogramsWidget::getSelectedLaps() const
{
    // Limits the number of laps drawn; a shorter selection passes unchanged.
    return GlobalState::instance()->getSelectedLaps().mid(0, MAX_LAPS);
}

// A null lap or channel gives a null view, so callers test the result alone. The On Power filter
// relies on this when there is no engine speed channel.
JyxReference<DataView> HistogramsWidget::lapView(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel)
{
    if (!lap || !channel)
        return {};
    return lap->getDataView(channel, channel->getDisplayUnit() != nullptr, true, true);
}

HistogramsWidget::ContainerProperties HistogramsWidget::getContainerProperties(ChannelList const& channels)
{
    // Starts with the limits swapped, so the first real value replaces both. If no lap has a view,
    // end stays below start, which makeHistogramViews takes as nothing to draw. Laps from 1000 to
    // 6000 and from 1500 to 7000 give 1000 to 7000, and with ten containers a width of 600.
    double start = std::numeric_limits<double>::max();
    double end = -std::numeric_limits<double>::max();
    // The range spans the whole selection, not just the laps that getSelectedLaps lets through.
    LapSet const laps = GlobalState::instance()->getUnsortedSelectedLaps();
    for (JyxReference<Channel> const& channel : channels) {
        for (JyxReference<Lap> const& lap : laps) {
            JyxReference<DataView> const view = lapView(lap, channel);
            if (!view)
                continue;
            start = nanSafeMin(view->getConvertedMinY(), start);
            end = nanSafeMax(view->getConvertedMaxY(), end);
        }
    }
    double const width = (end - start) / (containerCount == 0 ? 1 : containerCount);
    return ContainerProperties{start, end, width};
}

HistogramsWidget::ContainerProperties HistogramsWidget::getContainerProperties(JyxReference<Channel> const& channel)
{
    ChannelList channels;
    channels.append(channel);
    return getContainerProperties(channels);
}

// Rounds the width first, then the start to that width, and moves back half a container so that
// the rounded start is the middle of the first one. The end follows from the rounded width and not
// from the largest value.
HistogramsWidget::ContainerProperties HistogramsWidget::containersFor(double start, double width, int count)
{
    if (width == 0) {
        // All values equal: one container about a tenth of the value wide, centred on it. The
        // width is the value's magnitude over ten, so that a negative value gets a real width.
        count = 1;
        // A constant -50 gives a width of 5; if the rounding leaves both as they are, the single
        // container runs from -52.5 to -47.5. A constant 0 has no magnitude to go by and starts
        // from width 1.
        width = start != 0 ? std::abs(start) / 10 : 1;
    }
    width = roundRange(width, true);
    start = roundValue(start, width, false) - width / 2;
    return ContainerProperties{start, start + count * width, width};
}

HistogramsWidget::HistogramViewMap HistogramsWidget::makeHistogramViews(ChannelList const& channels,
                                                                        bool& filterDropped)
{
    HistogramViewMap result;
    bool const onePerLap = oneHistogramPerLapAction->isChecked();
    bool const onPower = onPowerAction->isChecked();
    // In per-lap mode one range over all the channels serves each plot; otherwise a channel gets
    // its own range inside the loop.
    ContainerProperties const together = onePerLap ? getContainerProperties(channels) : ContainerProperties{};
    // Stays null when the filter is off or there is no store; it is used under onPower alone.
    JyxReference<Channel> const rpm = onPower && store ? store->getChannelByType(Channel::TYPE_RPM) : ChannelRef();
    QList<JyxReference<Lap>> const laps = getSelectedLaps();
    for (JyxReference<Channel> const& channel : channels) {
        ContainerProperties const range = onePerLap ? together : getContainerProperties(channel);
        // No lap has a value of the channel: nothing to bin.
        if (!std::isfinite(range.start) || !std::isfinite(range.end) || range.end < range.start)
            continue;
        // Worked out once per channel and shared by its laps. HistogramWidget adds the stacked
        // values index by index, which makes sense only if container i covers the same values in
        // each lap.
        ContainerProperties const containers = containersFor(range.start, range.width, containerCount);
        for (JyxReference<Lap> const& lap : laps) {
            JyxReference<DataView> view = lapView(lap, channel);
            if (!view)
                continue;
            if (onPower) {
                JyxReference<DataView> const reference = lapView(lap, rpm);
                if (!reference) {
                    // No engine speed: the filter switches itself off, saved, without a press.
                    disconnectSignals();
                    onPowerAction->setChecked(false);
                    connectSignals();
                    JyxUserSettings::setHistogramOnPower(false);
                    filterDropped = true;
                    return result;
                }
                // The containers come from the unfiltered values, so switching On Power changes
                // the bar heights but does not shift the bottom axis.
                view = JyxReference<DataView>(new IncreasingFilterDataView(view, reference));
            }
            // The key is the lap with its channel, in that order; refresh looks the views up the
            // same way.
            result.insert(qMakePair(lap, channel),
                          JyxReference<HistogramView>(new DataHistogramView(
                              view, containers.start, containers.width, containers.end, lap->getColor())));
        }
    }
    return result;
}

// Runs at most twice: dropping the filter also unchecks the toggle, which the second pass reads,
// so it cannot drop again. The part result of the first pass is replaced, since it would mix
// filtered laps with missing ones.
HistogramsWidget::HistogramViewMap HistogramsWidget::getHistogramViews(ChannelList const& channels)
{
    bool filterDropped = false;
    HistogramViewMap result = makeHistogramViews(channels, filterDropped);
    // The filter went off part way: every lap again, all unfiltered.
    if (filterDropped)
        result = makeHistogramViews(channels, filterDropped);
    return result;
}

// The plot comes back empty; the caller adds the views and refresh rebuilds it later. Plots stand
// from top to bottom in the order they are created.
QPointer<HistogramWidget> HistogramsWidget::newHistogramWidget(bool showXAxisLabels)
{
    QPointer<HistogramWidget> widget(new HistogramWidget(showXAxisLabels, this));
    histogramWidgets.append(widget);
    ui->layoutHistogram->addWidget(widget);
    widget->show();
    return widget;
}

void HistogramsWidget::clearWidgets()
{
    // The pointers turn null if a plot was deleted elsewhere. The others are taken out of the
    // layout and hidden at once, as deleteLater destroys them only when control is back in the
    // event loop and new plots are added before that.
    for (QPointer<HistogramWidget> const& widget : qAsConst(histogramWidgets)) {
        if (!widget)
            continue;
        ui->layoutHistogram->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    histogramWidgets.clear();
}

void HistogramsWidget::refresh()
{
    ++refreshCount;
    // Keeps the half-built column off the screen. Each way out of this method has to switch
    // updates on again, or the widget would stay frozen.
    setUpdatesEnabled(false);
    clearWidgets();
    ChannelList const channels = channelButton->getSelectedChannels().getChannelListSortedByName();
    QList<JyxReference<Lap>> const laps = getSelectedLaps();
    if (channels.isEmpty() || laps.isEmpty()) {
        setUpdatesEnabled(true);
        return;
    }
    HistogramViewMap const views = getHistogramViews(channels);
    if (views.isEmpty()) {
        setUpdatesEnabled(true);
        return;
    }
    if (!oneHistogramPerLapAction->isChecked()) {
        // One plot per channel, in name order, with its laps stacked. A missing pair gives a null
        // view and is skipped, and a channel without views gets no plot.
        for (JyxReference<Channel> const& channel : channels) {
            QList<JyxReference<HistogramView>> stack;
            for (JyxReference<Lap> const& lap : laps) {
                JyxReference<HistogramView> const view = views.value(qMakePair(lap, channel));
                if (view)
                    stack.append(view);
            }
            if (!stack.isEmpty())
                newHistogramWidget(true)->addViews(stack, false);
        }
    } else {
        JyxReference<Channel> const& channel = channels.first();
        // Finds the lowest plot, the one that carries the bottom axis labels. The search goes
        // backwards for a lap that has a view: if the last of laps A, B and C has none, B gets the
        // labels.
        JyxReference<Lap> last = laps.first();
        for (int i = laps.size() - 1; i >= 0; --i) {
            if (views.contains(qMakePair(laps.at(i), channel))) {
                last = laps.at(i);
                break;
            }
        }
        for (JyxReference<Lap> const& lap : laps) {
            JyxReference<HistogramView> const view = views.value(qMakePair(lap, channel));
            if (view)
                newHistogramWidget(lap == last)->addView(view, false);
        }
    }
    // The views were added without a rebuild, so this is where the bars and axes come into being,
    // after the whole column is in the layout.
    for (QPointer<HistogramWidget> const& widget : qAsConst(histogramWidgets))
        if (widget)
            widget->rebuildGraph();
    setUpdatesEnabled(true);
}

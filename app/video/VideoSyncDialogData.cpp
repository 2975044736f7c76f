// The "Data" group of the alignment dialog: the tool bar with the channel chooser and the zoom
// actions, the graph of the chosen channel and the small track map.

#include "video/VideoSyncDialog.h"

#include "plots/channel/ChannelButton.h"
#include "plots/map/MapPlot.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "video/player/ExternalClock.h"
#include "video/widgets/PlaySliderWidget.h"

#include "model/channels/Channel.h"
#include "model/platform/Icons.h"
#include "model/views/DataView.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by the view of the graph and by the two coordinate views of the map.
QColor const red(Qt::red);

// The channel type the chooser starts on: RPM; else GPS speed when the run prefers GPS distance or
// has no speed; else speed; else the type of the first channel; else no type.
Channel::Type defaultChannelType(JyxReference<Run> const& run)
{
    if (!run)
        return Channel::TYPE_NONE;
    ChannelSet const channels = run->getChannelsWithData();
    if (channels.containsChannelsWithType(Channel::TYPE_RPM))
        return Channel::TYPE_RPM;
    bool const speed = channels.containsChannelsWithType(Channel::TYPE_SPEED);
    if (channels.containsChannelsWithType(Channel::TYPE_GPS_SPEED) && (run->getPreferGPSDistance() || !speed))
        return Channel::TYPE_GPS_SPEED;
    if (speed)
        return Channel::TYPE_SPEED;
    if (!channels.isEmpty())
        return (*channels.begin())->getType();
    return Channel::TYPE_NONE;
}

} // namespace

// Builds the bar and makes the first channel selection. getChannel() reads that selection from
// channelButton, so setupData() finds a view to plot only once this has run.
void VideoSyncDialog::setupToolbar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("dataToolBar"));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    ui->verticalLayout_5->insertWidget(0, toolBar);

    // Without a run the default type is TYPE_NONE and the chooser gets an empty run list.
    ChannelButton::DefaultTypes const defaults{{defaultChannelType(run)}};
    RunList runs;
    if (run)
        runs.append(run);
    channelButton = new ChannelButton(runs, defaults, defaults, defaults, true, true, this);
    toolBar->addWidget(channelButton);
    channelButton->loadChannelSelectionFromSettings(store, VIDEO_SYNC_SELECTED_CHANNELS);
    // The stored selection comes first; the default is taken only when loading leaves nothing
    // selected.
    if (channelButton->getSelectedChannels().isEmpty())
        channelButton->selectDefaultChannels();
    // Connected after the first selection is made, so that making it neither rebuilds the plot nor
    // writes the settings.
    connect(channelButton, &ChannelButton::channelSelectionChanged, this,
            &VideoSyncDialog::handleChannelSelectionChanged);
    connect(channelButton, &ChannelButton::channelChanged, this, &VideoSyncDialog::handleChannelSelectionChanged);

    toolBar->addSeparator();
    // Zooming in and out goes through the dialog, which zooms around the data clock; zooming to
    // the run goes straight to the plot.
    zoomInAction = toolBar->addAction(getIcon(QStringLiteral("zoomin")), tr("Zoom In"), this,
                                      &VideoSyncDialog::dataZoomIn);
    zoomOutAction = toolBar->addAction(getIcon(QStringLiteral("zoomout")), tr("Zoom Out"), this,
                                       &VideoSyncDialog::dataZoomOut);
    zoomToRunAction = toolBar->addAction(getIcon(QStringLiteral("zoomone")), tr("Zoom to Run"), ui->dataPlot,
                                         &CommonAxisPlot::zoomToEntirePlot);
}

// Prepares the plot and the map for the run. The plot starts on the page without a graph, and
// resetData() turns to the graph only when the chosen channel gives a view.
void VideoSyncDialog::setupData()
{
    ui->dataPlotStackedWidget->setCurrentWidget(ui->pageNoPlot);
    if (!run)
        return;
    CommonAxisPlot* const plot = ui->dataPlot;
    plot->setShowXValue(false);
    // The same narrowest width, in seconds, that dataZoomIn() works with; change both together.
    plot->setMinHorizontalZoomRange(10);
    plot->setCursorFollowsMouse(false);
    plot->setKeepCursorInView(true);
    plot->setSelectionMode(false);
    plot->setShowPlotTitles(false);
    CommonAxisPlot::Range range;
    range.range = QCPRange(0, 60);
    range.mode = 1;
    resetData(range);
    // Clicks before the start or past the end of the run move nothing.
    connect(plot, &CommonAxisPlot::clickedAt, this, [this](double x) {
        if (x >= 0 && x <= run->getRunTimeInSeconds())
            seekData(x);
    });

    auto* mapLayout = new QVBoxLayout(ui->trackMapFrame);
    mapLayout->setSizeConstraint(QLayout::SetMaximumSize);
    mapLayout->setSpacing(1);
    mapLayout->setContentsMargins(0, 0, 0, 0);

    ChannelSet const channels = run->getChannelsWithData();
    ChannelSet const latitudes = channels.getChannelsWithType(Channel::TYPE_LATITUDE);
    ChannelSet const longitudes = channels.getChannelsWithType(Channel::TYPE_LONGITUDE);
    // The map needs both coordinates: one alone hides the frame just as none does.
    if (latitudes.isEmpty() || longitudes.isEmpty()) {
        ui->trackMapFrame->hide();
        return;
    }
    JyxReference<DataView> const latitude = run->getDataView(*latitudes.begin(), red, false, false, false);
    JyxReference<DataView> const longitude = run->getDataView(*longitudes.begin(), red, false, false, false);
    if (!latitude || !longitude) {
        ui->trackMapFrame->hide();
        return;
    }
    mapPlot = new MapPlot(this);
    mapPlot->setObjectName(QStringLiteral("mapPlot"));
    // The centre lies halfway between the extremes: latitudes from 50.0 to 50.2 give 50.1.
    mapPlot->projectionCenter = Location2D((latitude->getMinY(false) + latitude->getMaxY(false)) / 2,
                                           (longitude->getMinY(false) + longitude->getMaxY(false)) / 2);
    if (mapPlot->keepCompleteLapInView)
        mapPlot->zoomToCompleteLap();
    mapPlot->beginAddingTraces();
    mapPlot->addTrace(latitude, longitude);
    mapPlot->showSplits();
    mapPlot->setFrameStyle(0);
    mapPlot->keepCompleteLapInView = true;
    mapPlot->zoomToCompleteLap();
    mapPlot->enableGpsImage(JyxUserSettings::getGpsImageVisibility());
    mapPlot->refreshGridLines(JyxUserSettings::getGridVisibility());
    mapLayout->addWidget(mapPlot);

    // Starts the data timer once, the clock standing still.
    startData(false);
}

// Adds the chosen channel's view afresh and shows the given range; the zoom actions and a channel
// change come through here too. Without a view only the page changes and the plot is not touched.
void VideoSyncDialog::resetData(CommonAxisPlot::Range const& range)
{
    JyxReference<DataView> const view = getDataView();
    if (!view) {
        ui->dataPlotStackedWidget->setCurrentWidget(ui->pageNoPlot);
        return;
    }
    ui->dataPlot->beginAddingViews();
    ui->dataPlot->addView(getChannel(), view, 1.0, true, 0, false);
    ui->dataPlot->finishAddingViews(range);
    ui->dataPlotStackedWidget->setCurrentWidget(ui->pagePlot);
}

// Takes the first selected channel. The result is null while there is no chooser or nothing is
// selected, so callers must check it.
JyxReference<Channel> VideoSyncDialog::getChannel() const
{
    if (!channelButton)
        return JyxReference<Channel>();
    ChannelSet const selected = channelButton->getSelectedChannels();
    return selected.isEmpty() ? JyxReference<Channel>() : *selected.begin();
}

JyxReference<DataView> VideoSyncDialog::getDataView() const
{
    JyxReference<Channel> const channel = getChannel();
    if (!channel || !run)
        return JyxReference<DataView>();
    return run->getDataView(channel, red, true, true, true);
}

// Shrinks the range to 80 percent around the data clock, which keeps its relative place in the
// graph: 0 to 60 with the clock at 30 becomes 6 to 54. When the clock is out of view there is
// nothing to zoom around, and the plot's own zoom is used.
void VideoSyncDialog::dataZoomIn()
{
    CommonAxisPlot::Range current = ui->dataPlot->getRange();
    double const t = dataClock->value();
    double const l = current.range.lower;
    double const u = current.range.upper;
    if (t < l || t > u) {
        ui->dataPlot->zoomIn();
        return;
    }
    if (u - l == 10)
        return;
    // A range narrower than 10 seconds is widened to 10 from its lower end.
    if (u - l < 10) {
        current.range = QCPRange(l, l + 10);
    } else {
        double const lower = t - 0.8 * (t - l);
        // The upper end gives way to keep 10 seconds: 0 to 12 with the clock at 6 would shrink to
        // 1.2 to 10.8, so it ends at 11.2.
        current.range = QCPRange(lower, std::max(t + 0.8 * (u - t), lower + 10));
    }
    resetData(current);
}

// Undoes a step of dataZoomIn() by dividing by 0.8, again around the data clock: 6 to 54 with the
// clock at 30 goes back to 0 to 60.
void VideoSyncDialog::dataZoomOut()
{
    CommonAxisPlot::Range current = ui->dataPlot->getRange();
    double const t = dataClock->value();
    double const l = current.range.lower;
    double const u = current.range.upper;
    if (t < l || t > u) {
        ui->dataPlot->zoomOut();
        return;
    }
    double const d = run->getRunTimeInSeconds();
    // A range as wide as the run or wider snaps to exactly the run: for a run of 50 seconds, 0 to
    // 60 becomes 0 to 50.
    if (u - l >= d) {
        if (u - l == d && l == 0)
            return;
        current.range = QCPRange(0, d);
    } else {
        // Each end stops at the run's own limit, so near the start or the end the range grows on
        // one side only.
        current.range = QCPRange(std::max(0.0, t - (t - l) / 0.8), std::min(d, t + (u - t) / 0.8));
    }
    resetData(current);
}

// Carries the visible range over to the new channel, so it is read before resetData() rebuilds the
// graph.
void VideoSyncDialog::handleChannelSelectionChanged()
{
    CommonAxisPlot* const plot = ui->dataPlot;
    CommonAxisPlot::Range range = plot->getRange();
    double const width = range.range.size();
    double const extent = plot->getMaxRange() - plot->getMinRange();
    // A plot that shows its whole extent passes on an empty range instead of the old limits:
    // extent 90 at width 90 is dropped, at width 30 it is kept. The width is tested before it
    // divides.
    if (plot->isEmpty() || width == 0 || extent / width == 1)
        range.range = QCPRange(0, 0);
    resetData(range);
    channelButton->saveChannelSelectionToSettings(VIDEO_SYNC_SELECTED_CHANNELS);
}

void VideoSyncDialog::handleNoData()
{
    ui->dataPlotStackedWidget->setCurrentWidget(ui->pageNoPlot);
}

void VideoSyncDialog::handleNoGPSData()
{
    ui->trackMapFrame->hide();
}

#pragma once
// GraphsWidget: one graphs layout. A common-axis plot with one row per chosen channel, each row a
// graph per selected lap (the first 20 of the shared selection) against time or distance, and an
// optional half-height row of time deltas against the fastest lap, below all channel rows.
//
// Per lap and channel the pipeline is: the lap's view of the channel → a 250-sample min/max
// estimate → in distance mode a distance view → when stretching applies, a stretch view that
// aligns the laps (sector by sector in car mode with equal split counts, else onto the longest
// lap). The views of the last rebuild are kept: cursor moves and play ticks map through them and
// never rebuild a view.
//
// Outside play mode the plot's cursor is the source of the shared cursor (handleCursorAt): it
// gives every lap its own time from its lap start, all laps in one move of the shared cursor. In
// play mode the shared cursor moves and each lap gets its own cursor line at its own position.
// An extra cursor placed on the other kind of axis (distance, and now time, or back) is placed
// anew where its laps' positions lie on this one, and the shared extra cursor takes that x.
//
// The toolbar (channel button, the main window's dock toggles, display switches, zooms, lap
// stepping), the context menu, the PNG export and the settings group of the layout live here too;
// the tab widget (GraphsTabWidget) names the group and saves it on settingChanged().
//
// Rebuilds are deferred and coalesced (configureLater) and only run while the layout is visible.
// GUI thread only.

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"
#include "model/values/Units.h"
#include "model/views/DataViewMap.h"
#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "settings/ColorScheme.h"
#include "state/CursorPosition.h"
#include "widgets/JyxWidget.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <limits>

class ChannelButton;
class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QToolBar;

// The layout's form: the grid, the plot and the prompt label behind it.
class Ui_GraphsWidget
{
public:
    QGridLayout* gridLayout = nullptr;
    CommonAxisPlot* plot = nullptr;
    QLabel* label = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class GraphsWidget : public JyxWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    // At most this many of the selected laps take part.
    static int constexpr MAX_LAPS = 20;

    explicit GraphsWidget(JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~GraphsWidget() override;

    QList<JyxReference<Lap>> getSelectedLaps() const;
    DataViewMap getDataViews(ChannelList const& channels);
    // The views of the last rebuild (channel rows under (lap, channel), deltas under (lap, null)).
    DataViewMap const& getShownViews() const { return shownViews; }
    DataViewMap const& getDeltaViews() const { return deltaViews; }
    void addViews();
    void addDeltaViews(int row);
    void configureLater();
    void setTimeMode(bool timeMode);

    // Toolbar, dock toggles, settings.
    void setCurrentValuesAction(QAction* action);
    void setMapAction(QAction* action);
    void setVideoAction(QAction* action);
    void loadSettings(QString const& group);
    void saveSettings(QString const& group);
    void loadSpecificSettings(QString const& group);
    void loadDefaultSettings();
    void loadOldSettings();
    static void removeOldSettings();
    void setChannelPriorities(QList<int> const& ids);
    void setSelectedChannels(QSet<int> const& ids);
    void setName(QString const& name);
    QString getName() const { return name; }
    void setShowValues(bool show);
    bool isDeltaGraphOn() const;
    void retranslateUi();
    // Asks for the channel's properties window (channelPropertiesRequested); nothing for null.
    void showChannelProperties(JyxReference<Channel> const& channel);
    // The context menu for a point of the plot (built, not shown); the caller owns it.
    QMenu* createContextMenu(QPoint const& pos);
    // Writes the plot as a PNG of its current size; false (with a warning naming the file) when
    // the file cannot be written.
    bool exportPng(QString const& fileName);

    // Parts, for the main window and tests.
    CommonAxisPlot* getPlot() const { return ui.plot; }
    QLabel* getPromptLabel() const { return ui.label; }
    QToolBar* getToolBar() const { return toolBar; }
    ChannelButton* getChannelButton() const { return channelButton; }
    ChannelList getChannelPriorities() const { return channelPriorities; }
    double getDeltaOffset() const { return deltaOffset; }
    QMap<JyxReference<Lap>, unsigned int> getLapCursorIds() const { return lapCursorIds; }
    CommonAxisPlot::Range getSavedRange() const { return savedRange; }
    int getRebuildCount() const { return rebuildCount; }

    QAction* darkAction = nullptr;
    QAction* gridAction = nullptr;
    QAction* valuesAction = nullptr;
    QAction* zeroOriginsAction = nullptr;
    QAction* deltaAction = nullptr;
    QAction* stretchAction = nullptr;
    QAction* timeModeAction = nullptr;
    QAction* splitsAction = nullptr;
    QAction* selectModeAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* zoomToLapAction = nullptr;
    QAction* zoomToSelectionAction = nullptr;
    QAction* previousLapsAction = nullptr;
    QAction* nextLapsAction = nullptr;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

signals:
    void settingChanged();
    // The user asked for a channel's properties (context menu); the window that owns the
    // channel properties window opens it.
    void channelPropertiesRequested(ChannelRef channel);

public slots:
    void configure();
    void handleTimeModeToggle();
    void toggleStretch();
    void toggleDelta();
    void refreshLapSelection();
    void handleLapChanged(JyxReference<Lap> const& lap, Lap::Fields field);
    void handleRunChanged(JyxReference<Run> const& run, Run::Fields field);
    void handleChannelSelectionChanged();
    void handleChannelChanged();
    void handleChannelOrderChanged(ChannelList const& order);
    void handleUnitSchemeChanged(UnitScheme scheme);
    void handleColorSchemeChanged(ColorScheme const& scheme);
    void handleGridVisibilityChanged(bool visible);
    void handleCursorAt(double x);
    void handleCursorPositionChanged(CursorPosition const& position);
    void handleExtraCursorPositionChanged(CursorPosition const& extra);
    void on_plot_clickedAt(double x);
    void on_plot_customContextMenuRequested(QPoint const& pos);
    void handlePlotExport();
    void handleColorButtonPress();
    void handleGridButtonPress();
    void handleValuesButtonPress();
    void toggleNonZeroOrigins();
    void selectModeToggled();
    void toggleSplits();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupToolBar();
    void setupSignalConnections();
    void setDockAction(QPointer<QAction>& kept, QAction* action);
    void retranslateActions();
    bool canConfigure() const;
    // The unit of the plot's x for the selected laps: seconds against time; against distance the
    // display unit of the first lap's run's distance channel (null without one).
    static Unit const* xUnitOfLaps(bool timeMode);
    ChannelList orderedChannels() const;
    // The plot x at which the lap is `seconds` from its start, through the lap's view of the
    // first of `chosen` it has (NaN without one).
    double plotXOf(JyxReference<Lap> const& lap, double seconds, ChannelList const& chosen) const;
    // The plot x of the first shown lap that has a position among `positions` (NaN for none).
    double plotXOfPositions(QMap<JyxReference<Lap>, DataPosition> const& positions) const;

    Ui_GraphsWidget ui;
    JyxReference<Store> store;
    QList<JyxReference<Channel>> monitoredDistanceChannels; // watched since construction
    ChannelButton* channelButton = nullptr;
    QToolBar* toolBar = nullptr;
    QPointer<QAction> mapAction;
    QPointer<QAction> currentValuesAction;
    QPointer<QAction> videoAction;
    ChannelList channelPriorities;
    bool configurePending = false;
    QString name;
    CommonAxisPlot::Range savedRange;
    // The unit the plot's x range and cursors were in at the last rebuild (null before the first).
    Unit const* plotXUnit = nullptr;
    QMap<JyxReference<Lap>, unsigned int> lapCursorIds;
    double deltaOffset = 0;
    DataViewMap shownViews;
    // The laps of shownViews: a selected lap among them is placed by a cursor move, any other has
    // no position.
    QSet<JyxReference<Lap>> drawnLaps;
    DataViewMap deltaViews;
    // The x of each lap's cursor line as last drawn in play mode.
    QMap<JyxReference<Lap>, double> lapCursorXs;
    // The channel choice already fell back to the defaults since the last rebuild that showed a
    // view: a second empty rebuild leaves the choice alone instead of rebuilding without end.
    bool fellBackToDefaults = false;
    // What a cursor move needs of the laps, found at the first move after a rebuild.
    QMap<JyxReference<Lap>, JyxReference<DataView>> lapDistanceViews;
    JyxReference<Lap> cursorUnitLap;
    Unit const* cursorUnit = nullptr;
    bool cursorUnitKnown = false;
    int rebuildCount = 0;
    // The unit scheme changed since the last rebuild: the next one keeps the selection range.
    bool unitSchemeChanged = false;
};

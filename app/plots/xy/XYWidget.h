#pragma once
// XYWidget: the XY plot view. One scatter graph per selected lap of one channel (vertical) against
// another (horizontal), each lap in its colour; a toolbar chooses the two channels, the colour
// scheme and the "On Power" filter (samples where the engine speed rises) and steps the lap
// selection. The channel choice and the filter are kept per user in "XYPlotSettings_0".
//
// Rebuilds: a change of the lap selection, of a channel, of the filter or of the unit scheme
// rebuilds every lap view (configure); a colour-scheme change recolours; a lap's colour change
// rebuilds that lap's view. When the filter cannot be applied (a lap's run has no engine speed)
// it switches itself off and the rebuild under way starts over unfiltered: one rebuild, never a
// nested one.
//
// Graphs are QCustomPlot 2.1 plottables owned by the plot: they leave through removePlottable.
// GUI thread only.

#include "plots/xy/XYView.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/storage/Store.h"
#include "settings/ColorScheme.h"
#include "widgets/JyxWidget.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPoint>

class ChannelButton;
class JyxPlot;
class QAction;
class QCPAxis;
class QCPGraph;
class QLabel;
class QMenu;
class QMouseEvent;
class QStackedLayout;
class QToolBar;
class QToolButton;

class XYWidget : public JyxWidget
{
    Q_OBJECT

public:
    // Samples per lap along the laps' common x range.
    static constexpr int SAMPLE_COUNT = 1000;

    explicit XYWidget(JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~XYWidget() override;

    void setupToolbar();
    void connectToolbar();
    void disconnectToolbar();
    void loadSettings();
    void configure();
    void retranslateUi();
    void addLapView(JyxReference<Lap> const& lap);
    void addDataView(JyxReference<Lap> const& lap, JyxReference<DataView> const& horizontalView,
                     JyxReference<DataView> const& verticalView);
    void beginAddingViews();
    void endAddingViews();
    void resetXRange();
    void resetYRange();
    void refresh();
    void refreshColors();
    void refreshAxisLabels();
    void setAxisColor(QCPAxis* axis, ColorScheme const& scheme);
    // Asks for the channel's properties dialog (channelPropertiesRequested); nothing for null.
    void showChannelProperties(JyxReference<Channel> const& channel);
    // The context menu of the plot: one "<channel> Properties" entry per chosen channel, the
    // vertical one first. The caller owns the menu.
    QMenu* createContextMenu();

    // The parts, for the main window and tests.
    JyxPlot* getPlot() const { return plot; }
    QLabel* getNoDataLabel() const { return noDataLabel; }
    ChannelButton* getHorizontalChannelButton() const { return horizontalChannelButton; }
    ChannelButton* getVerticalChannelButton() const { return verticalChannelButton; }
    QAction* getColorSchemeAction() const { return colorSchemeAction; }
    QAction* getOnPowerAction() const { return onPowerAction; }
    QAction* getPreviousLapAction() const { return previousLapAction; }
    QAction* getNextLapAction() const { return nextLapAction; }
    QToolBar* getToolBar() const { return toolBar; }
    QMap<JyxReference<Lap>, JyxReference<XYView>> const& getLapViews() const { return lapViews; }
    QCPGraph* getGraph(JyxReference<Lap> const& lap) const;
    bool isShowingPlot() const;
    // How many full rebuilds (configure) ran.
    int getConfigureCount() const { return configureCount; }

signals:
    // The user asked for a channel's properties (context menu); the window that owns the
    // channel properties dialog opens it.
    void channelPropertiesRequested(ChannelRef channel);

public slots:
    void handleColorSchemeChanged(ColorScheme scheme);
    void handleLapSelectionChanged();
    void handleVerticalChannelSelectionChanged();
    void handleHorizontalChannelSelectionChanged();
    void handleColorButtonToggled(bool checked);
    void handleOnPowerToggled(bool checked);
    void handleLapChanged(LapRef lap, Lap::Fields field);
    void handleMouseMove(QMouseEvent* pEvent);
    void handleContextMenuRequested(QPoint pos);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QString settingsGroup();
    // Unchecks "On Power" without feeding the toggle back, stores it off and notes the drop.
    void dropOnPowerFilter();
    void resetRange(QCPAxis* axis, Qt::Orientation orientation);
    void replotWhole();

    JyxPlot* plot;
    JyxReference<Store> store;
    QLabel* noDataLabel;
    QMap<JyxReference<Lap>, JyxReference<XYView>> lapViews;
    QMap<JyxReference<XYView>, QCPGraph*> viewGraphs;
    QStackedLayout* stackedLayout;
    QToolBar* toolBar = nullptr;
    ChannelButton* horizontalChannelButton = nullptr;
    QToolButton* versusButton;
    ChannelButton* verticalChannelButton = nullptr;
    QAction* colorSchemeAction = nullptr;
    QAction* onPowerAction = nullptr;
    QAction* previousLapAction = nullptr;
    QAction* nextLapAction = nullptr;
    bool addingViews;
    QList<QMetaObject::Connection> toolbarConnections;

    bool configuring = false;
    bool onPowerDropped = false;
    int configureCount = 0;
};

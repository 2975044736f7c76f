#pragma once
// HistogramsWidget: the histograms view. For the chosen channels it shows how long each selected
// lap (the first 20) spent in each of 22 value ranges: one plot per channel with the laps' bars
// stacked, or with "One Graph Per Lap" one plot per lap of the first channel, only the lowest
// with bottom-axis labels. The plots share the view's height and scroll when their axis titles
// would not fit in it. "On Power" keeps only samples where the engine speed rises; without
// engine-speed data it switches itself off and the rebuild under way goes on unfiltered for
// every lap.
//
// Every change (laps, selection, colour scheme, the view's controls) queues one configure();
// a burst of changes thus rebuilds once, from the event loop. Plots are replaced, never rebuilt.
// The dark-scheme toggle follows scheme changes made elsewhere without feeding them back.
// GUI thread only.

#include "plots/histogram/HistogramWidget.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/storage/Store.h"
#include "widgets/JyxWidget.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>

class ChannelButton;
class QAction;
class QGridLayout;
class QLabel;
class QScrollArea;
class QToolBar;
class QVBoxLayout;

struct Ui_HistogramsWidget
{
    QGridLayout* gridLayout = nullptr;
    QLabel* labelNoInformation = nullptr;
    QScrollArea* scrollHistogram = nullptr;
    QWidget* histogramArea = nullptr;
    QVBoxLayout* layoutHistogram = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class HistogramsWidget : public JyxWidget
{
    Q_OBJECT

public:
    // The most laps the view shows.
    static constexpr int MAX_LAPS = 20;
    static constexpr int CONTAINER_COUNT = 22;

    struct ContainerProperties
    {
        double start;
        double end;
        double width;
    };

    using HistogramViewMap = QMap<QPair<JyxReference<Lap>, JyxReference<Channel>>, JyxReference<HistogramView>>;

    explicit HistogramsWidget(JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~HistogramsWidget() override;

    void saveSettings();
    void restoreSettings();
    void setupSignals();
    void retranslateUi();
    QList<JyxReference<Lap>> getSelectedLaps() const;
    ContainerProperties getContainerProperties(ChannelList const& channels);
    ContainerProperties getContainerProperties(JyxReference<Channel> const& channel);
    HistogramViewMap getHistogramViews(ChannelList const& channels);
    QPointer<HistogramWidget> newHistogramWidget(bool showXAxisLabels);
    void clearWidgets();

    // The start, width and count of the containers for a value range (start, raw width).
    static ContainerProperties containersFor(double start, double width, int count);

    // The parts, for the main window and tests.
    ChannelButton* getChannelButton() const { return channelButton; }
    QAction* getDarkColorsAction() const { return darkColorsAction; }
    QAction* getGridAction() const { return gridAction; }
    QAction* getOneHistogramPerLapAction() const { return oneHistogramPerLapAction; }
    QAction* getOnPowerAction() const { return onPowerAction; }
    QAction* getPreviousLapsAction() const { return previousLapsAction; }
    QAction* getNextLapsAction() const { return nextLapsAction; }
    QToolBar* getToolBar() const { return toolBar; }
    QLabel* getNoInformationLabel() const { return ui->labelNoInformation; }
    QScrollArea* getScrollArea() const { return ui->scrollHistogram; }
    QList<QPointer<HistogramWidget>> const& getHistogramWidgets() const { return histogramWidgets; }
    // How many rebuilds (refresh) ran.
    int getRefreshCount() const { return refreshCount; }

public slots:
    void refresh();
    void refreshSelectedLaps();
    void handleLapChanged(LapRef const& lap);
    void handleColorSchemeChanged();
    void handleGridVisibilityChanged(bool visible);
    void configureLater();
    void configure();
    void handleColorButtonPress();
    void handleGridButtonPress();
    void handleOneGraphPerLapPress();
    void handleOnPowerPress();
    void handleRunSelectionChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The lap's view of the channel as the histograms read it; null without data.
    static JyxReference<DataView> lapView(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel);
    HistogramViewMap makeHistogramViews(ChannelList const& channels, bool& filterDropped);

    Ui_HistogramsWidget* ui;
    JyxReference<Store> store;
    QToolBar* toolBar = nullptr;
    ChannelButton* channelButton = nullptr;
    QAction* darkColorsAction = nullptr;
    QAction* gridAction = nullptr;
    QAction* oneHistogramPerLapAction = nullptr;
    QAction* previousLapsAction = nullptr;
    QAction* nextLapsAction = nullptr;
    QAction* onPowerAction = nullptr;
    int containerCount;
    QList<QPointer<HistogramWidget>> histogramWidgets;
    bool configurePending;
    int refreshCount = 0;
};

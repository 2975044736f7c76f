#pragma once
// The minimum/average/maximum view: a row per lap of every selected run, the lap time and up to
// three columns (Min, Avg, Max; toggled in the toolbar and kept per user) per channel, in the
// channel order of the priority window. In each column the greatest value is green, the least
// red, a value that is both gets the green-to-red gradient; hidden laps are grey and take no
// part in the marking.
//
// Selection changes, priority changes, toggles, language changes and removed runs or laps
// rebuild the table (a burst of requests gives one queued rebuild); a change of a lap rewrites
// its row only and recolours the table. The widget monitors every channel the selected runs
// offer; a channel change re-reads the selection (queued, never inside the notification).

#include "widgets/TableHost.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"

#include <QBrush>
#include <QMap>

class QAction;
class QGridLayout;
class QLabel;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;

struct Ui_ChannelMinMaxWidget
{
    QGridLayout* gridLayout = nullptr;
    QTableWidget* tableChannelValues = nullptr;
    QLabel* labelNoRuns = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class ChannelMinMaxWidget : public ResizeToFitTableWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    static QBrush const GREATEST_BRUSH;
    static QBrush const LEAST_BRUSH;
    static QBrush const BOTH_BRUSH;
    static QColor const HIDDEN_COLOR;
    static QBrush const HIDDEN_BRUSH;
    static QColor const LAPTIME_COLOR;

    ChannelMinMaxWidget(JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~ChannelMinMaxWidget() override;

    void fullRefreshLater();
    void resetChannels();
    void setRow(JyxReference<Lap> lap);
    void updateColoring();
    void retranslateUi() override;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    QTableWidget* table() const;
    // The lap-time column kept at the table's left edge while the values scroll sideways.
    QTableView* lapTimesView() const { return m_lapTimes; }
    QLabel* hintLabel() const;
    QAction* minimumAction() const { return m_minimumAction; }
    QAction* averageAction() const { return m_averageAction; }
    QAction* maximumAction() const { return m_maximumAction; }
    QToolButton* channelButton() const { return m_channelButton; }
    ChannelList const& getShownChannels() const { return shownChannels; }
    bool isRefreshPending() const { return refreshPending; }

public slots:
    void refreshSelectedRuns();
    void actionPrioritizeChannels_triggered();
    void fullRefresh();
    void handleRunChanged(JyxReference<Run> const& run);
    void handleLapChanged(JyxReference<Lap> const& lap);
    void channelChanged(JyxReference<Channel> channel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpLapTimes();
    void placeLapTimes();
    // The toggles' states in the order minimum, average, maximum.
    QList<bool> checkedStatistics() const;
    // setRow with the hidden channels and selected runs read once by the caller.
    void setRow(JyxReference<Lap> const& lap, ChannelSet const& hidden, QList<JyxReference<Run>> const& runs);
    void releaseChannels();

    Ui_ChannelMinMaxWidget* ui;
    ChannelSet channelSet;
    QMap<JyxReference<Lap>, int> lapRows;
    ChannelList shownChannels;
    bool refreshPending = false;
    JyxReference<Store> store;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_channelButton = nullptr;
    QAction* m_minimumAction = nullptr;
    QAction* m_averageAction = nullptr;
    QAction* m_maximumAction = nullptr;
    QTableView* m_lapTimes = nullptr;
};

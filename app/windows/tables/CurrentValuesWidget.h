#pragma once
// The current-values dock: the values of all channels at the data cursor, one column per
// selected lap (and, with exactly two laps, a "Difference" column: first minus second), one row
// for the time within the lap and one per channel in the priority order of the channel window.
// Every lap cell also draws a bar (ProgressBarItemDelegate): the cursor's place in the lap, or
// the value against the range of the channel over all selected laps. With an extra cursor set,
// each cell adds the change since it in parentheses.
//
// Work is chained and deferred: a lap selection sets the columns (refreshSelectedLaps), which
// queues the rows and views (refresh), which queues the texts and bar values (configureValues).
// A cursor move runs only configureValues, which reads the views kept by the last refresh and
// writes the columns in view; a column that scrolls or grows into view is written then.
// Column widths are the user's stored ones; a column without one fits its header and the widest
// text it may show (refresh: the value and its change since an extra cursor at the ends of the
// channel's range). Cursor moves and clicks never change a width; what does not fit is cut to
// "<value> ...". The columns never widen the dock: its width is the user's, whatever the number of
// laps, and the table scrolls sideways when its columns need more.
// While the dock is hidden refresh builds nothing; showing it queues one.
//
// A lap that has no cursor position shows "-" and no bar rather than its values at time 0.

#include "state/CursorPosition.h"
#include "widgets/JyxWidget.h"

#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/foundation/SimpleChangeMonitor.h"
#include "model/storage/Store.h"
#include "model/views/DataView.h"

#include <QFont>
#include <QFontMetrics>
#include <QMap>
#include <QPair>

#include <memory>

class QAction;
class QGridLayout;
class QLabel;
class QTableWidget;
class QToolBar;

struct Ui_CurrentValuesWidget
{
    QGridLayout* gridLayout = nullptr;
    QTableWidget* tableWidget = nullptr;
    QLabel* labelNoRuns = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class CurrentValuesWidget : public JyxWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    using LapViews = QMap<QPair<JyxReference<Lap>, JyxReference<Channel>>, JyxReference<DataView>>;

    CurrentValuesWidget(JyxReference<Store> const& store, QWidget* parent = nullptr);
    ~CurrentValuesWidget() override;

    void configureValuesLater();
    void retranslateUi();

    double getCurrentTimeForLap(JyxReference<Lap> const& lap) const;
    double getExtraTimeForLap(JyxReference<Lap> const& lap) const;
    double getValue(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const;
    double getExtraValue(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const;
    QString getValueText(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const;
    QString getExtraValueText(JyxReference<Lap> const& lap, JyxReference<Channel> const& channel) const;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    QTableWidget* table() const;
    QLabel* hintLabel() const;
    QAction* channelAction() const { return m_channelAction; }
    ChannelList const& getShownChannels() const { return shownChannels; }
    LapViews const& getLapViews() const { return lapViews; }
    int getDifferenceColumn() const { return differenceColumn; }
    bool isRefreshPending() const { return refreshPending; }
    bool isConfigurePending() const { return configurePending; }
    // The width that shows every column of the laps chosen now, their values written first.
    int widthForColumns();

public slots:
    void refreshSelectedLaps();
    void configureValues();
    void refresh();
    void handleColumnResize(int logicalIndex, int oldSize, int newSize);
    void handleRowMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void actionPrioritizeChannels_triggered();
    void refreshLater();
    void handleCursorPositionChanged(CursorPosition const& position);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A resize of the table's viewport brings columns into view: they are written.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first and last column in the table's view (by the viewport's left and right edge);
    // every column while the table is not on screen.
    QPair<int, int> columnsInView() const;
    // Sets the display of a cell, shortened to "<text> ..." when it takes 90 % of the column.
    void setElidedDisplay(int row, int column, QString const& text, QString const& display);
    // The width of a text in the cells' font.
    int textWidth(QFont const& font, QString const& text);
    // At least the width of a text of plain characters (ASCII) in the font, from the widths of
    // its characters, measured once per font: a text well inside its column needs no shaping.
    // -1 for a text with another character.
    int widthBound(QFont const& font, QString const& text);
    // Widens the columns without a width of the user's to the widest text (by column) they may
    // show; never narrows a column.
    void widenColumnsForTexts(QVector<int> const& widest);
    void releaseChannels();

    Ui_CurrentValuesWidget* ui;
    JyxReference<Store> store;
    QAction* m_channelAction = nullptr;
    bool movingRows = false;
    ChannelList shownChannels;
    ChannelSet channelSet;
    int differenceColumn = -1;
    LapViews lapViews;
    bool configurePending = false;
    bool refreshPending = false;
    bool m_settingWidths = false;
    // Per column: sized by its contents (no stored width of the user's).
    QVector<bool> m_sizedByContents;
    QFont m_metricsFont;
    std::unique_ptr<QFontMetrics> m_metrics;
    // The widths of the ASCII characters in m_metricsFont (-1: not measured yet).
    QVector<int> m_characterWidths;
};

#pragma once
// SessionWidget: one open session (run) of the lap panel: a SessionHeader over the run's laps as
// a one-column ListViewWithLeftAndRightText on a LapModel in the just-time view.
//
// The list's highlighted rows are always the run's laps that GlobalState holds as selected, and
// every selection the user makes in it goes to GlobalState in one lap batch; while the widget
// changes the list itself its recorded connections are off, so the change does not come back.
// A click on the header toggles the list with a short height animation. The widget carries the
// lap list and header context menus and turns their entries into signals that the panel
// forwards. Sessions owned by another cloud user are read-only: no split moves, no sharing and
// only the DashWare, RaceRender and Google Earth exports.

#include "windows/laps/ExportMenu.h"

#include "widgets/JyxWidget.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"

#include <QItemSelection>

class LapModel;
class ListViewWithLeftAndRightText;
class QMenu;
class QVBoxLayout;
class SessionHeader;

class Ui_SessionWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    SessionHeader* sessionHeader = nullptr;
    ListViewWithLeftAndRightText* listLaps = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class SessionWidget : public JyxWidget
{
    Q_OBJECT

public:
    SessionWidget(RunRef const& run, QWidget* parent);
    ~SessionWidget() override;

    RunRef const& getRun() const { return run; }
    Ui_SessionWidget* form() const { return ui; }
    LapModel* lapModel() const;

    void expand(bool animate);
    void collapse(bool animate);
    bool isExpanded() const;
    int collapsedHeight() const;
    int expandedHeight() const;

    void editLapColor(QModelIndex const& index);
    void refreshLapList();
    void refreshRunData();
    void updateSelectedLaps();
    void selectBestLap();
    bool isReadOnly() const;
    void retranslateUi();

    // The two context menus, built for the current selection (the slots show them).
    QMenu* buildLapListMenu();
    QMenu* buildHeaderMenu();

public slots:
    void toggleExpand();
    void editRun();
    void closeRun();
    void exportLaps(ExportMenu::ExportType type);
    void exportRun_triggered(ExportMenu::ExportType type);
    void editSelectedLapColor();
    void on_listLaps_rightIconClicked(QModelIndex const& index);
    void on_listLaps_singleSelectedClicked(QModelIndex const& index);
    void listSelectionChanged(QItemSelection const& selected, QItemSelection const& deselected);
    void refreshLapHighlighting();
    void showLaps();
    void hideLaps();
    void handleRunChanged(RunRef const& run, Run::Fields field);
    void handleLapChanged(LapRef const& lap, Lap::Fields field);
    void animationFinished();
    void on_listLaps_customContextMenuRequested(QPoint const& position);
    void on_sessionHeader_customContextMenuRequested(QPoint const& position);

signals:
    void addRunRequested();
    void runPropertiesRequested(RunRef const& run);
    void exportLapsRequested(LapList const& laps, ExportMenu::ExportType type);
    void exportRunRequested(RunRef const& run, ExportMenu::ExportType type);
    void editLapColorRequested(LapRef const& lap);
    void driverPropertiesRequested(DriverRef const& driver);
    void expandStateChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupSignals();
    void fitListHeight();
    void animateNewHeight(int height);
    void addShareEntry(QMenu* menu);

    Ui_SessionWidget* ui;
    RunRef const run;
};

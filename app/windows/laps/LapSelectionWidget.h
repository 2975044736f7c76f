#pragma once
// LapSelectionWidget: the lap selection panel, one SessionWidget per run that GlobalState holds
// as selected, grouped under one TrackLabel per track layout in GlobalState's order of the
// selected runs. The panel follows the shared run selection and keeps none of its own. Opening
// a session without selected laps selects its best lap. Sessions the user expanded are stored
// (per-user "LastExpandedRuns") and restored when they open again; while at most two runs are
// selected, newly opened sessions open expanded without storing it, and so does a session opened
// on its own that holds a selected lap. Requests that need a window leave as signals for the
// main window.

#include "windows/laps/ExportMenu.h"
#include "windows/laps/SessionWidget.h"

#include "widgets/JyxWidget.h"

#include "model/entities/TrackLayout.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <QMap>
#include <QPointer>

class QFrame;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TrackLabel;

class Ui_LapSelectionWidget
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* leftLayout = nullptr;
    QToolButton* buttonOpenRun = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class LapSelectionWidget : public JyxWidget, public virtual SimpleChangeMonitor
{
    Q_OBJECT

public:
    explicit LapSelectionWidget(QWidget* parent);
    ~LapSelectionWidget() override;

    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    void openRun(RunRef const& run);
    void closeRun(RunRef const& run);
    QPointer<SessionWidget> getSubWidget(RunRef const& run);
    void addSessionWidget(QPointer<SessionWidget> widget);
    void removeSessionWidget(QPointer<SessionWidget> widget);
    void refreshTrackLayouts();
    void makeLayoutWidget(JyxReference<TrackLayout> const& layout);
    void resortWidgets();
    QVBoxLayout* getScrollableLayout() const { return runListLayout; }
    bool runWasExpanded(RunRef const& run) const;
    void retranslateUi();

    Ui_LapSelectionWidget* form() const { return ui; }
    QPointer<SessionWidget> sessionWidget(RunRef const& run) const { return sessionWidgets.value(run); }
    QMap<JyxReference<TrackLayout>, QPointer<TrackLabel>> const& labels() const { return trackLabels; }
    // The width that shows every track label, session title and lap row whole.
    int wantedWidth() const;

public slots:
    void refreshRunSelection();
    void handleRunChanged(RunRef const& run, Run::Fields field);
    void trackLabelClicked();
    void saveStoredExpanded();
    void handleDeleteRunRequested(RunRef const& run);

signals:
    void addRunRequested();
    void runPropertiesRequested(RunRef const& run);
    void exportLapsRequested(LapList const& laps, ExportMenu::ExportType type);
    void exportRunRequested(RunRef const& run, ExportMenu::ExportType type);
    void editLapColorRequested(LapRef const& lap);
    void driverPropertiesRequested(DriverRef const& driver);
    void removeSelectedTrackRequested(TrackLayoutRef const& pLayout);
    void deleteRunsRequested(RunList const& runs);
    // The sessions or labels changed what wantedWidth() answers.
    void widthWanted(int width);

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_LapSelectionWidget* ui;
    QMap<RunRef, QPointer<SessionWidget>> sessionWidgets;
    QMap<JyxReference<TrackLayout>, QPointer<TrackLabel>> trackLabels;
    bool restoringExpansion = false;
    QFrame* runList = nullptr;
    QVBoxLayout* runListLayout = nullptr;
};

#pragma once
// TrackManagementWindow: the "Track Management" dialog, in which the user creates, renames,
// re-types and deletes tracks and their layouts, sets their country and timing receivers, and sees
// how many sessions and laps were driven on each. A track and its layout are one item: one list
// row per layout, whose name, country and official flag go to its track as well.
//
// Every edit goes to working copies (UiTrackLayout), one per layout of the store; they reach the
// store only through apply() (Apply, OK), as one transaction: a failure writes nothing, tells the
// user and keeps the edits. Cancel drops them. Each list row carries a copy of its working copy
// (Qt::UserRole); the current working copy is the current row's, or the empty copy.
//
// The window watches the stored layout of every working copy and follows changes made elsewhere
// through one deferred refresh per burst. Programmatic updates of the editors are bracketed by the
// ConnectionManager's disconnectSignals/connectSignals; the read-only state (official layouts,
// layouts of another cloud owner, no current row) holds one disconnect level of its own.
// GUI thread only.

#include "windows/tracks/TrackLoader.h"
#include "windows/tracks/UiTrackLayout.h"

#include "model/foundation/ChangeMonitor.h"
#include "model/storage/Store.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>

class QAbstractButton;
class QAction;
class QListWidgetItem;
class Ui_TrackManagementWindow;

class TrackManagementWindow : public TrackLoader, public virtual ChangeMonitor
{
    Q_OBJECT

public:
    // recalculateAll: after split points change, recalculate every session of the layout without
    // asking. A non-null layout is selected as soon as the event loop runs.
    TrackManagementWindow(JyxReference<Store> const& store, bool recalculateAll,
                          JyxReference<TrackLayout> const& layout, QWidget* parent);
    ~TrackManagementWindow() override;

    // The current row's working copy, or the empty copy.
    UiTrackLayout getCurrentLayout() const;
    QList<UiTrackLayout> const& getWorkingCopies() const { return workingCopies; }

    Ui_TrackManagementWindow* form() const { return ui; }
    QAction* newAction() const { return actionNew; }
    QAction* deleteAction() const { return actionDelete; }
    QAction* saveAction() const { return actionSave; }
    QAction* loadAction() const { return actionLoad; }
    QAction* showTracksWithRunsAction() const { return actionShowTracksWithRuns; }

    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;

public slots:
    // Closes unless the apply of the OK that led here failed.
    void accept() override;

private slots:
    void newActionTriggered();
    void deleteActionTriggered();
    void on_buttonBox_clicked(QAbstractButton* button);
    void listSelectionChanged();
    void showTracksWithRunsChanged(bool checked);
    void handleCountryFilterChanged(int index);
    void handleCountryFilterCleared();

    void nameChanged(QString const& name);
    void comboStartFinishReceiverChanged(int index);
    void typeChanged(int index);
    void magnetCountChanged(int count);
    void magnetDelayChanged(int delay);
    void IRDelayTimeChanged(int seconds);
    void loopDelayTimeChanged(int seconds);
    void handleCountryChanged(int index);
    void on_lineEditName_editingFinished();

private:
    void buildToolBar();
    void revert();
    // Writes every working copy to the store in one transaction; false (after telling the user)
    // when the store failed, which writes nothing and keeps the edits.
    bool apply();
    void refreshTrackList();
    void refreshCountryList();
    void refreshTrackListLater();
    void refreshLayoutsLater();
    void refreshChangedLayouts();

    void setCurrentLayout(UiTrackLayout const& copy);
    void updateCurrentLayout(UiTrackLayout const& changed);
    void loadLayout(UiTrackLayout const& copy);
    void reloadCurrentLayout();
    void loadLayoutInformation(UiTrackLayout const& copy);
    void loadCurrentLayoutProperties();
    void setReadOnly(bool readOnly);
    void updateEnabledProperties();
    void disableInformation();
    void disableProperties();
    void enableRightSide();
    void clearLayout();

    void sortWorkingCopies();
    void watch(JyxReference<TrackLayout> const& layout);
    void unwatchAll();
    // Shows the copy in the row: text, icon and the carried copy.
    void showInRow(QListWidgetItem* item, UiTrackLayout const& copy);
    // "new", "linked", the country's flag or "world"; each read once per window.
    QIcon rowIcon(UiTrackLayout const& copy);
    static UiTrackLayout copyOf(QListWidgetItem const* item);
    void setVehicleCaption();
    QList<QLocale::Country> savedCountryFilter() const;

    Ui_TrackManagementWindow* ui;
    JyxReference<Store> store;
    bool recalculateAll;
    bool readOnly = false;
    bool layoutsRefreshPending = false;
    QSet<JyxReference<TrackLayout>> changedLayouts;
    QAction* actionNew = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionSave = nullptr;
    QAction* actionLoad = nullptr;
    QAction* actionShowTracksWithRuns = nullptr;
    QList<UiTrackLayout> workingCopies;
    bool trackListRefreshPending = false;
    bool applyFailed = false;
    QHash<int, QIcon> rowIcons;
    // The tabs show the current copy from the first turn of the event loop on: the constructor
    // empties them at its end, so loading them while it runs would be work thrown away.
    bool tabsFilled = false;
};

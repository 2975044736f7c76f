#pragma once
// LibraryManagementDialog: what the driver and the vehicle dialogs share. On the left the
// objects of a list model, sorted by name and renamed in place; on the right how many sessions
// and laps the selected object has, on which track layouts, and who owns it.
//
// Every edit (a new object, a rename, a deletion, a new icon) is buffered in a
// WithChangesProxyModel over the given list model (not owned) and reaches the store only on
// Apply or OK; Cancel drops it. Names are compared through normalize (accents and case apart);
// a name another object has, and an empty or blank name, is not taken.
//
// An object belongs to the current user when its cloud owner id (the current user's id when it
// has none) is the id of the most recently logged-in user; another user's object cannot be
// deleted and shows its owner as a link. GUI thread only.

#include "windows/library/LibraryDialogFrame.h"

#include "model/entities/Run.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QAction>
#include <QDialog>
#include <QItemSelection>
#include <QModelIndex>
#include <QPointer>

class NonSubmittingListView;
class QAbstractButton;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QSortFilterProxyModel;
class QToolBar;
class QToolButton;
class WithChangesProxyModel;
class WithProperties;

// The form of both dialogs; the icon row (labelTracks_2, btnIcon) only in the driver dialog.
class Ui_LibraryManagementDialog : public LibraryDialogFrame
{
public:
    void setupUi(QDialog* dialog, bool withIconRow);
    void retranslateUi(QDialog* dialog);

    NonSubmittingListView* listView = nullptr;
    QToolBar* toolBar = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* labelNumberOfRuns = nullptr;
    QLabel* labelRunCount = nullptr;
    QLabel* labelNumberOfLaps = nullptr;
    QLabel* labelLapCount = nullptr;
    QLabel* labelTracks = nullptr;
    QLabel* labelTrackList = nullptr;
    QLabel* labelTracks_2 = nullptr;
    QToolButton* btnIcon = nullptr;
    QLabel* labelOwner = nullptr;
    QLabel* labelOwnerName = nullptr;
};

class LibraryManagementDialog : public QDialog
{
    Q_OBJECT

public:
    ~LibraryManagementDialog() override;

    Ui_LibraryManagementDialog* form() const { return ui; }
    // The list view's model (the sort proxy): what the dialog reads and writes.
    QAbstractItemModel* listModel() const;
    WithChangesProxyModel* changesModel() const { return changes; }
    QAction* deleteAction() const { return m_deleteAction; }

    // The first row (of the list's model) whose name equals the name after normalize; invalid
    // for a null name or when none does.
    QModelIndex getIndexOfSimilarName(QString const& name) const;

    // The id of the most recently logged-in user; empty when nobody has logged in.
    static QString currentUserId();
    // The track layouts of the runs, distinct, by name (case-sensitive), joined with ", ".
    static QString trackListOf(RunList const& runs);

public slots:
    void newActionTriggered();
    void deleteActionTriggered();
    virtual void listSelectionChanged(QItemSelection const& selection) = 0;
    void on_listView_aboutToCommit(QString const& name);
    // Apply and OK submit the buffered changes (then, where the dialog does so, the row at the
    // same position becomes current again).
    void on_buttonBox_clicked(QAbstractButton* button);
    virtual void disableRightSide();
    void enableRightSide();

protected:
    // objectRole: the role that carries the stored object (null on rows not applied yet).
    LibraryManagementDialog(QAbstractItemModel* model, JyxReference<Store> const& store, int objectRole,
        bool withIconRow, bool showToolbar, QWidget* parent);

    // The name of a new object; a null text when the user cancels.
    virtual QString askName(QString const& title, QString const& label);
    virtual QString newObjectTitle() const = 0;
    virtual QString newObjectLabel() const = 0;
    // Sets what a new row holds besides its name (the name is already set).
    virtual void fillNewRow(QModelIndex const& index);

    // The single newly selected index, or invalid.
    static QModelIndex singleIndex(QItemSelection const& selection);
    bool isOwned(WithProperties* object, QString* ownerId) const;
    // Shows the owner's link when the object is not owned and the owner's driver record is
    // known, and hides the owner row otherwise.
    void showOwner(bool owned, QString const& ownerId);
    void showUsage(int runCount, int lapCount, RunList const& runs);
    void setApplyEnabled(bool enabled);
    void makeCurrent(QModelIndex const& index);

    Ui_LibraryManagementDialog* ui;
    WithChangesProxyModel* changes;
    QSortFilterProxyModel* sorted;
    JyxReference<Store> store;
    QPointer<QAction> m_deleteAction;
    int objectRole;
    bool restoreRowAfterApply = false;
};

/*
 * Stacks the given list model under a buffer of changes and a sorting proxy (sorted over changes
 * over the model) and shows the top of that stack in the list. Renames and deletions enter through
 * sorted, new rows through changes, and a submit on sorted passes down the stack. Signals of the
 * buffer switch the Apply button and sort the list again. A selection change goes to the subclass,
 * which can pass the owner id from isOwned on to showOwner and fill the counts with showUsage.
 */
#include "windows/library/LibraryManagementDialog.h"

#include "settings/JyxSettings.h"
#include "widgets/ContentFit.h"
#include "widgets/ListViews.h"
#include "widgets/WithChangesProxyModel.h"

#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/WithProperties.h"
#include "model/foundation/TextUtilities.h"
#include "model/platform/Icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the form code the translation context of the dialog, so its texts sit beside those the
// dialog class looks up through its own tr.
QString tr(char const* text)
{
    return QCoreApplication::translate("LibraryManagementDialog", text);
}

QLabel* formLabel(QWidget* parent, char const* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* valueLabel(QWidget* parent, char const* name)
{
    QLabel* label = formLabel(parent, name);
    label->setMargin(8);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

void Ui_LibraryManagementDialog::setupUi(QDialog* dialog, bool withIconRow)
{
    // The list has to exist before setupFrame, which receives it; frameRight is touched only after
    // that call.
    listView = new NonSubmittingListView(dialog);
    setupFrame(dialog, QSize(600, 400), listView);
    frameRight->setFrameShape(QFrame::StyledPanel);
    frameRight->setFrameShadow(QFrame::Raised);
    formLayout = new QFormLayout(frameRight);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelNumberOfRuns = formLabel(frameRight, "labelNumberOfRuns");
    labelRunCount = valueLabel(frameRight, "labelRunCount");
    formLayout->addRow(labelNumberOfRuns, labelRunCount);
    labelNumberOfLaps = formLabel(frameRight, "labelNumberOfLaps");
    labelLapCount = valueLabel(frameRight, "labelLapCount");
    formLayout->addRow(labelNumberOfLaps, labelLapCount);
    labelTracks = formLabel(frameRight, "labelTracks");
    labelTrackList = valueLabel(frameRight, "labelTrackList");
    labelTrackList->setWordWrap(true);
    formLayout->addRow(labelTracks, labelTrackList);
    // Without the icon row both pointers stay null, and retranslateUi relies on that to skip them.
    if (withIconRow) {
        labelTracks_2 = formLabel(frameRight, "labelTracks_2");
        btnIcon = new QToolButton(frameRight);
        btnIcon->setObjectName(QStringLiteral("btnIcon"));
        btnIcon->setMinimumSize(64, 64);
        formLayout->addRow(labelTracks_2, btnIcon);
    }
    labelOwner = formLabel(frameRight, "labelOwner");
    labelOwnerName = valueLabel(frameRight, "labelOwnerName");
    // The owner's name arrives as a link, so the label reads its text as rich text, and a click
    // opens the target outside the program instead of reaching a slot here.
    labelOwnerName->setTextFormat(Qt::RichText);
    labelOwnerName->setOpenExternalLinks(true);
    labelOwnerName->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    formLayout->addRow(labelOwner, labelOwnerName);
    // Comes last because retranslateUi uses the labels without a null check, the icon row
    // excepted.
    retranslateUi(dialog);
}

void Ui_LibraryManagementDialog::retranslateUi(QDialog*)
{
    labelNumberOfRuns->setText(tr("Number of sessions:"));
    labelNumberOfLaps->setText(tr("Number of laps:"));
    labelTracks->setText(tr("Tracks:"));
    // Both counts go back to 0 here, so a call made while an object is shown wipes its figures
    // until showUsage runs again.
    labelRunCount->setText(QStringLiteral("0"));
    labelLapCount->setText(QStringLiteral("0"));
    // btnIcon is created together with labelTracks_2, so one test covers both.
    if (labelTracks_2) {
        labelTracks_2->setText(tr("Change Icon:"));
        btnIcon->setText(tr("No Icon"));
    }
    labelOwner->setText(tr("Owner:"));
}

LibraryManagementDialog::LibraryManagementDialog(QAbstractItemModel* model, JyxReference<Store> const& store,
    int objectRole, bool withIconRow, bool showToolbar, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_LibraryManagementDialog)
    , store(store)
    , objectRole(objectRole)
{
    ui->setupUi(this, withIconRow);
    // Without a toolbar m_deleteAction stays null, so code that enables or disables it has to test
    // it first.
    if (showToolbar) {
        ui->toolBar = new QToolBar(ui->frameLeft);
        ui->toolBar->setObjectName(QStringLiteral("toolBar"));
        ui->toolBar->setFloatable(false);
        ui->toolBar->setMovable(false);
        ui->toolBar->setIconSize(QSize(16, 16));
        ui->toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ui->verticalLayoutLeft->addWidget(ui->toolBar);
        QAction* add = ui->toolBar->addAction(getIcon(QStringLiteral("add")), tr("New"));
        connect(add, &QAction::triggered, this, &LibraryManagementDialog::newActionTriggered);
        m_deleteAction = ui->toolBar->addAction(getIcon(QStringLiteral("delete")), tr("Delete"));
        connect(m_deleteAction, &QAction::triggered, this, &LibraryManagementDialog::deleteActionTriggered);
    }

    changes = new WithChangesProxyModel(this);
    changes->setSourceModel(model);
    sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(changes);
    sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Until sort is called the proxy keeps the order of its source. Case is ignored, so "bravo"
    // stands between "Alpha" and "Charlie".
    sorted->sort(0, Qt::AscendingOrder);
    ui->listView->setModel(sorted);
    // Every name shows whole, and so does the list of tracks beside it, however it wraps.
    keepWideForRows(ui->listView);
    keepTallForWrappedTexts(ui->frameRight);
    // setModel gives the view a new selection model, so this connection has to follow it. The slot
    // is pure virtual in this class: no row may be selected before the subclass constructor runs,
    // or the call would find no implementation.
    connect(ui->listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &LibraryManagementDialog::listSelectionChanged);
    connect(
        ui->listView, &NonSubmittingListView::aboutToCommit, this, &LibraryManagementDialog::on_listView_aboutToCommit);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &LibraryManagementDialog::on_buttonBox_clicked);
    // A buffered edit may change a name, so the rows are put in order again as well as Apply being
    // enabled.
    connect(changes, &WithChangesProxyModel::changesMade, this, [this] {
        setApplyEnabled(true);
        sorted->sort(0, Qt::AscendingOrder);
    });
    // After a submit or a revert nothing is left in the buffer, so Apply has nothing to do.
    connect(changes, &WithChangesProxyModel::changesSubmitted, this, [this] { setApplyEnabled(false); });
    connect(changes, &WithChangesProxyModel::changesReverted, this, [this] { setApplyEnabled(false); });
    // The owner row stays hidden until showOwner finds a driver record to show.
    ui->labelOwner->hide();
    ui->labelOwnerName->hide();
}

LibraryManagementDialog::~LibraryManagementDialog()
{
    delete ui;
}

QAbstractItemModel* LibraryManagementDialog::listModel() const
{
    return sorted;
}

void LibraryManagementDialog::setApplyEnabled(bool enabled)
{
    // button() returns null when the box has no Apply button; the call then does nothing.
    if (QPushButton* apply = ui->buttonBox->button(QDialogButtonBox::Apply))
        apply->setEnabled(enabled);
}

// The index must come from sorted, the view's own model; an index of changes does not fit here.
void LibraryManagementDialog::makeCurrent(QModelIndex const& index)
{
    ui->listView->setCurrentIndex(index);
}

QModelIndex LibraryManagementDialog::singleIndex(QItemSelection const& selection)
{
    // The selection comes from selectionChanged and holds only what was newly selected. Clearing
    // the list gives 0 indexes and selecting two rows at once gives 2; both yield an invalid
    // index.
    QModelIndexList const indexes = selection.indexes();
    return indexes.size() == 1 ? indexes.first() : QModelIndex();
}

// Scans the rows in list order and normalizes both sides. Because sorted lies over the buffer,
// names not applied yet are compared too. The index returned belongs to sorted and can go straight
// to makeCurrent.
QModelIndex LibraryManagementDialog::getIndexOfSimilarName(QString const& name) const
{
    if (name.isNull())
        return QModelIndex();
    QString const wanted = normalize(name);
    for (int row = 0; row < sorted->rowCount(); ++row) {
        QModelIndex const index = sorted->index(row, 0);
        if (normalize(index.data(Qt::DisplayRole).toString()) == wanted)
            return index;
    }
    return QModelIndex();
}

QString LibraryManagementDialog::askName(QString const& title, QString const& label)
{
    bool ok = false;
    QString const name = QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Cancel must be told apart from a typed text, hence the null string and not whatever the
    // input field held.
    return ok ? name : QString();
}

// Called by newActionTriggered once the name is set. The index belongs to changes, not to sorted,
// so an override has to write through that model.
void LibraryManagementDialog::fillNewRow(QModelIndex const&)
{
}

void LibraryManagementDialog::newActionTriggered()
{
    QString const name = askName(newObjectTitle(), newObjectLabel());
    // Nothing nameless is made: a blank name counts as none.
    if (name.trimmed().isEmpty())
        return;
    // A name already in the list makes no second object; the existing row becomes current instead.
    QModelIndex const similar = getIndexOfSimilarName(name);
    if (similar.isValid()) {
        makeCurrent(similar);
        return;
    }
    // New rows go to the end of the buffer: with 5 rows there, the new one gets row 5. Sorting
    // moves rows in the proxy only, so the index taken below keeps pointing at the new row while
    // its name is set.
    int const row = changes->rowCount();
    if (!changes->insertRows(row, 1))
        return;
    QModelIndex const added = changes->index(row, 0);
    // Both roles are needed: getIndexOfSimilarName compares the display text, while the match
    // below searches the edit text.
    changes->setData(added, name, Qt::DisplayRole);
    changes->setData(added, name, Qt::EditRole);
    fillNewRow(added);
    QModelIndexList const found
        = sorted->match(sorted->index(0, 0), Qt::EditRole, name, 1, Qt::MatchStartsWith | Qt::MatchWrap);
    if (!found.isEmpty())
        makeCurrent(found.first());
    sorted->sort(0, Qt::AscendingOrder);
}

// The row number is one of sorted, so the removal goes through that proxy, which maps it to the
// buffer. With no selection, or more than one index, nothing is removed. Ownership is not tested
// here; it rests on the selection handler disabling the action.
void LibraryManagementDialog::deleteActionTriggered()
{
    QModelIndexList const selected = ui->listView->selectionModel()->selectedIndexes();
    if (selected.size() == 1)
        sorted->removeRows(selected.first().row(), 1);
}

// Runs before an in-place rename is written. A spelling that normalize treats as equal to the
// row's old name finds that same row and passes; a blank name or a match in another row cancels
// the commit, and in the second case the other row becomes current.
void LibraryManagementDialog::on_listView_aboutToCommit(QString const& name)
{
    QModelIndex const similar = getIndexOfSimilarName(name);
    bool const sameObject = !similar.isValid() || similar == ui->listView->currentIndex();
    if (!name.trimmed().isEmpty() && sameObject)
        return;
    ui->listView->cancelCommit();
    if (similar.isValid() && similar != ui->listView->currentIndex())
        makeCurrent(similar);
}

void LibraryManagementDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    QDialogButtonBox::ButtonRole const role = ui->buttonBox->buttonRole(button);
    if (role != QDialogButtonBox::ApplyRole && role != QDialogButtonBox::AcceptRole)
        return;
    // The row is noted before submit, which may change the list. It is a position, not an object:
    // after row 4 and a list shrunk to 4 rows, nothing is restored. A row of -1 means there was no
    // current index.
    int const row = ui->listView->currentIndex().row();
    sorted->submit();
    if (restoreRowAfterApply && row >= 0 && row < sorted->rowCount())
        makeCurrent(sorted->index(row, 0));
}

// Clears the figures as well as disabling the frame, so those of the previous object do not
// linger. The visibility of the owner row is left to showOwner.
void LibraryManagementDialog::disableRightSide()
{
    ui->frameRight->setEnabled(false);
    ui->labelLapCount->setText(QStringLiteral("0"));
    ui->labelRunCount->setText(QStringLiteral("0"));
    ui->labelTrackList->clear();
}

void LibraryManagementDialog::enableRightSide()
{
    ui->frameRight->setEnabled(true);
}

QString LibraryManagementDialog::currentUserId()
{
    return JyxSettings::getMostRecentUser().id;
}

// ownerId must not be null; it is written whatever the answer, so the caller can pass it to
// showOwner. With nobody logged in the user id is empty, and an object without an owner id then
// counts as owned.
bool LibraryManagementDialog::isOwned(WithProperties* object, QString* ownerId) const
{
    QString const user = currentUserId();
    *ownerId = QjStore::getQjOwnerId(object, user);
    return *ownerId == user;
}

void LibraryManagementDialog::showOwner(bool owned, QString const& ownerId)
{
    JyxReference<Driver> owner;
    // Without a store, or with an empty id, no lookup is made; owner stays null, which hides both
    // labels and clears the previous link.
    if (!owned && !ownerId.isEmpty() && store)
        owner = store->getDriverWithProperty(WithProperties::CLOUD_ID, ownerId);
    ui->labelOwner->setVisible(bool(owner));
    ui->labelOwnerName->setVisible(bool(owner));
    ui->labelOwnerName->setText(
        owner ? QjStore::getUserHandleLink(owner, JyxSettings::getQuorvaneWebSite()) : QString());
}

void LibraryManagementDialog::showUsage(int runCount, int lapCount, RunList const& runs)
{
    ui->labelRunCount->setText(QString::number(runCount));
    ui->labelLapCount->setText(QString::number(lapCount));
    ui->labelTrackList->setText(trackListOf(runs));
}

// Duplicates are found by layout object, not by name: runs on "South", "North" and the same
// "South" again give "North, South", while two layout objects of one name are both listed. Runs
// without a layout are skipped, but the run references themselves must not be null.
QString LibraryManagementDialog::trackListOf(RunList const& runs)
{
    QSet<TrackLayout*> seen;
    QStringList names;
    for (RunRef const& run : runs) {
        TrackLayoutRef const layout = run->getTrackLayout();
        if (!layout || seen.contains(layout.data()))
            continue;
        seen.insert(layout.data());
        names.append(layout->getName());
    }
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

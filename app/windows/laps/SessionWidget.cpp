/*
 * Shows one session as a header above its laps and keeps the list's selection in step with
 * GlobalState, which holds the selection shared by all sessions. A choice in the list goes through
 * listSelectionChanged to GlobalState, and a change there comes back through
 * refreshLapHighlighting. Code that rebuilds or reselects the list runs between disconnectSignals
 * and connectSignals, so its own changes do not echo. fitListHeight fixes the height of the list,
 * and the expanded height used by expand and the animation is derived from it. Editing and export
 * requests leave as signals.
 */
#include "windows/laps/SessionWidget.h"

#include "windows/laps/LapModel.h"
#include "windows/laps/SessionHeader.h"

#include "settings/JyxSettings.h"
#include "state/GlobalState.h"

#include "widgets/ListViews.h"

#include "cloud/ShareRunDialog.h"
#include "cloud/sync/QjStore.h"

#include "model/platform/Icons.h"

#include <QCoreApplication>
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// n picks the plural form and fills %n in the text; the default of -1 does neither.
QString trWidget(char const* text, int n = -1)
{
    return QCoreApplication::translate("SessionWidget", text, nullptr, n);
}

} // namespace

void Ui_SessionWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("SessionWidget"));
    widget->resize(150, 412);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    widget->setMinimumSize(100, 0);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    sessionHeader = new SessionHeader(widget);
    sessionHeader->setObjectName(QStringLiteral("sessionHeader"));
    sessionHeader->setMinimumSize(0, 34);
    // 16777215 is Qt's largest widget size, so the width stays free and only the height is capped.
    sessionHeader->setMaximumSize(16777215, 34);
    sessionHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(sessionHeader);
    listLaps = new ListViewWithLeftAndRightText(widget);
    listLaps->setObjectName(QStringLiteral("listLaps"));
    listLaps->setContextMenuPolicy(Qt::CustomContextMenu);
    listLaps->setFrameShape(QFrame::Box);
    listLaps->setFrameShadow(QFrame::Sunken);
    listLaps->setAlternatingRowColors(true);
    listLaps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLaps->setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalLayout->addWidget(listLaps);
    retranslateUi(widget);
}

void Ui_SessionWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(trWidget("Lap Selection"));
}

SessionWidget::SessionWidget(RunRef const& run, QWidget* parent)
    : JyxWidget(parent)
    , ui(new Ui_SessionWidget)
    , run(run)
{
    ui->setupUi(this);
    ui->listLaps->setAttribute(Qt::WA_MacShowFocusRect, false);

    SessionHeader* const header = ui->sessionHeader;
    connect(header, &SessionHeader::doubleClicked, this, &SessionWidget::editRun);
    connect(header, &SessionHeader::clicked, this, &SessionWidget::toggleExpand);
    connect(header, &SessionHeader::closeClicked, this, &SessionWidget::closeRun);
    connect(header, &SessionHeader::driverPropertiesRequested, this, &SessionWidget::driverPropertiesRequested);
    connect(header, &QWidget::customContextMenuRequested, this,
            &SessionWidget::on_sessionHeader_customContextMenuRequested);
    connect(ui->listLaps, &QWidget::customContextMenuRequested, this,
            &SessionWidget::on_listLaps_customContextMenuRequested);
    connect(ui->listLaps, &ListViewWithLeftAndRightText::rightIconClicked, this,
            &SessionWidget::on_listLaps_rightIconClicked);
    connect(ui->listLaps, &ListViewWithLeftAndRightText::singleSelectedClicked, this,
            &SessionWidget::on_listLaps_singleSelectedClicked);
    header->setRun(run);

    disconnectSignals();
    refreshLapList();
    refreshLapHighlighting();
    connectSignals();
    // The rows have to be in the list by now, since its height is taken from them. The widget's
    // own height is not fixed here; expand() or collapse() does that.
    fitListHeight();
    // The manager starts switched off: this first switch-on makes the recorded connections live.
    setupSignals();
    connectSignals();
}

// The widgets made by setupUi have this widget as ancestor and are deleted by Qt; ui itself has no
// parent.
SessionWidget::~SessionWidget()
{
    delete ui;
}

LapModel* SessionWidget::lapModel() const
{
    return qobject_cast<LapModel*>(ui->listLaps->model());
}

// Has to run again after each setModel on the list: the view then makes a new selection model, and
// a connection recorded for the old one would no longer report the list's selection. The compiler
// does not check the SIGNAL and SLOT texts, so a changed signature must be changed here too.
void SessionWidget::setupSignals()
{
    clearSignals();
    GlobalState* const state = GlobalState::instance();
    addSignal(ui->listLaps->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
              SLOT(listSelectionChanged(QItemSelection, QItemSelection)));
    addSignal(state, SIGNAL(lapChanged(LapRef, Lap::Fields)), this, SLOT(handleLapChanged(LapRef, Lap::Fields)));
    addSignal(state, SIGNAL(runChanged(RunRef, Run::Fields)), this, SLOT(handleRunChanged(RunRef, Run::Fields)));
    addSignal(state, SIGNAL(lapSelectionChanged()), this, SLOT(refreshLapHighlighting()));
}

// Equal limits give the list one fixed height with room for its rows. expandedHeight() reads it
// back: content of 100 pixels makes the list 104 and the open session 104 + 34 = 138. Call this
// before expandedHeight() when the number of rows has changed.
void SessionWidget::fitListHeight()
{
    int const height = ui->listLaps->totalContentHeight() + 4;
    ui->listLaps->setMinimumHeight(height);
    ui->listLaps->setMaximumHeight(height);
}

int SessionWidget::collapsedHeight() const
{
    return ui->sessionHeader->maximumHeight();
}

int SessionWidget::expandedHeight() const
{
    return ui->listLaps->maximumHeight() + ui->sessionHeader->maximumHeight();
}

bool SessionWidget::isExpanded() const
{
    return ui->sessionHeader->isExpanded();
}

// Minimum and maximum end at the same value, so the layout cannot stretch or squeeze the session.
// The header flag is set at once, even if the animation has yet to run: isExpanded() tells the
// state aimed at, not the height reached. No signal goes out from here or from collapse();
// toggleExpand reports the change.
void SessionWidget::expand(bool animate)
{
    if (animate) {
        animateNewHeight(expandedHeight());
    } else {
        setMaximumHeight(expandedHeight());
        setMinimumHeight(expandedHeight());
        ui->listLaps->show();
    }
    ui->sessionHeader->setExpanded(true);
    ui->sessionHeader->update();
}

void SessionWidget::collapse(bool animate)
{
    if (animate) {
        // The list stays visible while the session shrinks over it; animationFinished hides it at
        // the end.
        animateNewHeight(collapsedHeight());
    } else {
        ui->listLaps->hide();
        setMaximumHeight(collapsedHeight());
        setMinimumHeight(collapsedHeight());
    }
    ui->sessionHeader->setExpanded(false);
    ui->sessionHeader->update();
}

void SessionWidget::toggleExpand()
{
    if (isExpanded())
        collapse(true);
    else
        expand(true);
    emit expandStateChanged();
}

void SessionWidget::animateNewHeight(int height)
{
    // An equal height counts as not growing. That does not hide an open list, because
    // animationFinished looks at the header flag first.
    bool const growing = maximumHeight() < height;
    if (growing)
        ui->listLaps->show();
    // Puts the list below the header in stacking order, so the header stays on top where they
    // overlap during the movement.
    ui->listLaps->lower();
    // Both limits have to move together: with the maximum alone, the old minimum would keep the
    // session from shrinking.
    auto* const maximum = new QPropertyAnimation(this, "maximumHeight", this);
    maximum->setDuration(250);
    maximum->setStartValue(maximumHeight());
    maximum->setEndValue(height);
    auto* const minimum = new QPropertyAnimation(this, "minimumHeight", this);
    minimum->setDuration(250);
    minimum->setStartValue(minimumHeight());
    minimum->setEndValue(height);
    if (!growing) {
        connect(maximum, &QAbstractAnimation::finished, this, &SessionWidget::animationFinished);
        connect(minimum, &QAbstractAnimation::finished, this, &SessionWidget::animationFinished);
    }
    // Every animation, growing or shrinking, goes when it ends.
    maximum->start(QAbstractAnimation::DeleteWhenStopped);
    minimum->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs once for each of the two animations. Shrinking need not mean collapsing: an open session
// that loses a lap of 20 pixels goes from 138 to 118 with its flag still set, and its list has to
// stay visible.
void SessionWidget::animationFinished()
{
    if (!ui->sessionHeader->isExpanded())
        ui->listLaps->hide();
}

void SessionWidget::editRun()
{
    emit runPropertiesRequested(run);
}

// Changes just the shared selection. The widget does not remove itself; that is left to the panel,
// which follows the selection.
void SessionWidget::closeRun()
{
    GlobalState::instance()->deselectRun(run);
}

// Sends the selected laps of all sessions as GlobalState holds them, not just the rows selected in
// this list.
void SessionWidget::exportLaps(ExportMenu::ExportType type)
{
    emit exportLapsRequested(GlobalState::instance()->getSelectedLaps(), type);
}

void SessionWidget::exportRun_triggered(ExportMenu::ExportType type)
{
    emit exportRunRequested(run, type);
}

// Does nothing unless exactly one row is selected, the same condition that enables the menu entry.
void SessionWidget::editSelectedLapColor()
{
    QModelIndexList const selected = ui->listLaps->selectionModel()->selectedIndexes();
    if (selected.size() == 1)
        editLapColor(selected.first());
}

void SessionWidget::editLapColor(QModelIndex const& index)
{
    if (!index.isValid())
        return;
    if (LapRef const lap = index.data(LapModel::LapRole).value<LapRef>())
        emit editLapColorRequested(lap);
}

void SessionWidget::on_listLaps_rightIconClicked(QModelIndex const& index)
{
    editLapColor(index);
}

// Hands over the clicked row as deselected, so the click takes its lap out of the shared
// selection. The list's own selection mode keeps a lone selected row selected on a plain click and
// so reports no change.
void SessionWidget::on_listLaps_singleSelectedClicked(QModelIndex const& index)
{
    listSelectionChanged(QItemSelection(), QItemSelection(index, index));
}

// Passes on just the difference, so laps selected in other sessions are not touched here. With
// laps 1 and 2 selected, a plain click on lap 3 arrives as selected 3 and deselected 1 and 2. The
// begin and end calls bracket these edits as one group. Rows without a lap are skipped, and the
// final refresh makes the list show what GlobalState now holds.
void SessionWidget::listSelectionChanged(QItemSelection const& selected, QItemSelection const& deselected)
{
    disconnectSignals();
    GlobalState* const state = GlobalState::instance();
    state->beginSelectingLaps();
    for (QModelIndex const& index : deselected.indexes()) {
        if (LapRef const lap = index.data(LapModel::LapRole).value<LapRef>())
            state->deselectLap(lap);
    }
    for (QModelIndex const& index : selected.indexes()) {
        if (LapRef const lap = index.data(LapModel::LapRole).value<LapRef>())
            state->selectLap(lap);
    }
    state->endSelectingLaps();
    refreshLapHighlighting();
    connectSignals();
}

void SessionWidget::refreshLapHighlighting()
{
    // With the connections live, the selection made below would call listSelectionChanged and
    // write back to GlobalState what was just read from it.
    disconnectSignals();
    QItemSelectionModel* const selection = ui->listLaps->selectionModel();
    QAbstractItemModel* const model = ui->listLaps->model();
    if (selection && model) {
        LapSet const selectedLaps = GlobalState::instance()->getUnsortedSelectedLaps();
        QItemSelection wanted;
        for (int row = 0, rows = model->rowCount(); row < rows; ++row) {
            QModelIndex const index = model->index(row, 0);
            if (selectedLaps.contains(index.data(LapModel::LapRole).value<LapRef>()))
                wanted.select(index, index);
        }
        // One call replaces the whole selection; an empty set clears it.
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    }
    connectSignals();
}

void SessionWidget::refreshLapList()
{
    disconnectSignals();
    if (QAbstractItemModel* const old = ui->listLaps->model())
        old->deleteLater();
    auto* const model = new LapModel(this, LapModel::JUST_TIME_VIEW);
    ui->listLaps->setModel(model);
    setupSignals();
    model->setRuns(RunList{run});
    // The new selection model starts empty, so the shared selection is put back once the rows are
    // there.
    refreshLapHighlighting();
    connectSignals();
}

void SessionWidget::refreshRunData()
{
    disconnectSignals();
    refreshLapList();
    refreshLapHighlighting();
    connectSignals();
}

void SessionWidget::updateSelectedLaps()
{
    disconnectSignals();
    refreshLapHighlighting();
    connectSignals();
}

// Selects through the list, not through GlobalState: setCurrentIndex selects the row, and the
// resulting selectionChanged carries the lap on to listSelectionChanged. The signals therefore
// have to be connected when this is called. If no lap qualifies or no row holds it, the list is
// left without a current row.
void SessionWidget::selectBestLap()
{
    // A session of one segment has no other lap to show than that one, hidden as it is.
    LapRef best = run->getBestLap(false);
    if (!best && run->getLapCount() == 1 && run->getFirstLap()->getLapTime() > 0)
        best = run->getFirstLap();
    QAbstractItemModel* const model = ui->listLaps->model();
    if (best && model) {
        for (int row = 0, rows = model->rowCount(); row < rows; ++row) {
            QModelIndex const index = model->index(row, 0);
            if (index.data(LapModel::LapRole).value<LapRef>() == best) {
                ui->listLaps->setCurrentIndex(index);
                return;
            }
        }
    }
    ui->listLaps->setCurrentIndex(QModelIndex());
}

// Goes by the shared selection narrowed to this run, then selects the rows again to match it.
void SessionWidget::showLaps()
{
    for (LapRef const& lap : GlobalState::instance()->getSelectedLaps(run))
        lap->setHidden(false);
    refreshLapHighlighting();
}

void SessionWidget::hideLaps()
{
    for (LapRef const& lap : GlobalState::instance()->getSelectedLaps(run))
        lap->setHidden(true);
    refreshLapHighlighting();
}

// Worked out at each call, so the menus follow a change of user the next time they are built.
bool SessionWidget::isReadOnly() const
{
    return QjStore::isOwnedByAnother(run.data(), JyxSettings::getMostRecentUser().id);
}

void SessionWidget::handleRunChanged(RunRef const& changed, Run::Fields field)
{
    // Sync bookkeeping (updated-on time, dirty flag, ...) changes with every lap edit, a tag
    // edit included, and shows nothing in the list.
    if (changed != run || (field > 0 && field < Run::GENERAL))
        return;
    disconnectSignals();
    refreshLapList();
    refreshLapHighlighting();
    connectSignals();
    // The list is refitted first because expandedHeight() reads its height. With rows of 20
    // pixels, going from five laps to six takes the list from 104 to 124 and an open session from
    // 138 to 158. A collapsed session stays at 34 and uses the new height when it next expands.
    if (field == Run::LAPS || field == Run::GENERAL) {
        fitListHeight();
        if (isExpanded()) {
            animateNewHeight(expandedHeight());
            ui->sessionHeader->setExpanded(true);
        }
    }
}

void SessionWidget::handleLapChanged(LapRef const& lap, Lap::Fields field)
{
    // GlobalState reports laps of other sessions too. The run is asked for its present laps, so
    // one added after this widget was built counts as well.
    if (!run->getLaps().contains(lap))
        return;
    switch (field) {
    case Lap::GENERAL:
    case Lap::REMOVED:
    case Lap::SPLIT_TIMES:
    case Lap::HIDDEN:
    case Lap::LAP_TYPE:
    case Lap::COLOR:
        refreshLapList();
        break;
    default:
        break;
    }
}

// Adds its own separator along with the entry, so a menu without sharing does not end up with two
// in a row.
void SessionWidget::addShareEntry(QMenu* menu)
{
    if (!JyxSettings::profileDownloaded() || isReadOnly())
        return;
    menu->addAction(getIcon(QStringLiteral("upload")), trWidget("Share"), this, [this] {
        ShareRunDialog dialog(run, this);
        // exec() blocks until the dialog is closed, which is why it can live on the stack.
        dialog.exec();
    });
    menu->addSeparator();
}

QMenu* SessionWidget::buildLapListMenu()
{
    // Counts the rows selected in this list; it feeds the plural forms and decides whether the
    // colour entry is enabled.
    int const n = ui->listLaps->selectionModel()->selectedIndexes().size();
    auto* const menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    menu->addAction(getIcon(QStringLiteral("shown")), trWidget("Show Lap(s)", n), this, &SessionWidget::showLaps);
    menu->addAction(getIcon(QStringLiteral("hidden")), trWidget("Hide Lap(s)", n), this, &SessionWidget::hideLaps);
    menu->addSeparator();
    addShareEntry(menu);
    // The submenus have the menu as parent and are deleted with it.
    auto* const lapExport = new ExportMenu(true, !isReadOnly(), menu);
    lapExport->setTitle(trWidget("Export Lap(s)", n));
    lapExport->setIcon(getIcon(QStringLiteral("exportlap")));
    // QMenu has a triggered signal of its own that passes a QAction, so the overload has to be
    // named.
    connect(lapExport, qOverload<ExportMenu::ExportType>(&ExportMenu::triggered), this, &SessionWidget::exportLaps);
    menu->addMenu(lapExport);
    auto* const runExport = new ExportMenu(true, !isReadOnly(), menu);
    runExport->setTitle(trWidget("Export Session"));
    runExport->setIcon(getIcon(QStringLiteral("exportrun")));
    connect(runExport, qOverload<ExportMenu::ExportType>(&ExportMenu::triggered), this,
            &SessionWidget::exportRun_triggered);
    menu->addMenu(runExport);
    menu->addSeparator();
    QAction* const color = menu->addAction(getIcon(QStringLiteral("lapcolors")), trWidget("Change Lap Color"), this,
                                           &SessionWidget::editSelectedLapColor);
    color->setEnabled(n == 1);
    return menu;
}

QMenu* SessionWidget::buildHeaderMenu()
{
    auto* const menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    // Splits can be moved if the session is not another user's and its split source has at least
    // one magnet. Otherwise both entries stay visible but disabled.
    bool const movable = !isReadOnly() && run->getSplitSource().info.magnetCount > 0;
    QAction* const forward = menu->addAction(getIcon(QStringLiteral("right")), trWidget("Move Splits Forward"), this,
                                             [this] { run->moveSplitsForward(); });
    forward->setEnabled(movable);
    QAction* const backward = menu->addAction(getIcon(QStringLiteral("left")), trWidget("Move Splits Backward"),
                                              this, [this] { run->moveSplitsBackward(); });
    backward->setEnabled(movable);
    menu->addSeparator();
    addShareEntry(menu);
    auto* const runExport = new ExportMenu(true, !isReadOnly(), menu);
    runExport->setTitle(trWidget("Export Session"));
    runExport->setIcon(getIcon(QStringLiteral("exportrun")));
    connect(runExport, qOverload<ExportMenu::ExportType>(&ExportMenu::triggered), this,
            &SessionWidget::exportRun_triggered);
    menu->addMenu(runExport);
    menu->addAction(getIcon(QStringLiteral("editrun")), trWidget("Edit Session"), this, &SessionWidget::editRun);
    menu->addSeparator();
    menu->addAction(getIcon(QStringLiteral("cancel")), trWidget("Close Session"), this, &SessionWidget::closeRun);
    menu->addAction(getIcon(QStringLiteral("add")), trWidget("Open Session"), this, &SessionWidget::addRunRequested);
    return menu;
}

void SessionWidget::on_listLaps_customContextMenuRequested(QPoint const&)
{
    QMenu* const menu = buildLapListMenu();
    // exec() returns once the menu has closed, so the menu can be released right after it.
    menu->exec(QCursor::pos());
    menu->deleteLater();
}

void SessionWidget::on_sessionHeader_customContextMenuRequested(QPoint const&)
{
    QMenu* const menu = buildHeaderMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->move(QCursor::pos());
    menu->popup(QCursor::pos());
}

// The context menus need nothing here: they are built at each request and take up the new language
// then.
void SessionWidget::retranslateUi()
{
    ui->retranslateUi(this);
    ui->listLaps->viewport()->update();
}

void SessionWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

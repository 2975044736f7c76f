/*
 * Shows the selected runs as a scrollable column of session cards grouped under track labels,
 * following the run selection in GlobalState. refreshRunSelection closes cards whose run has left
 * the selection and opens cards for new runs; resortWidgets then lays out labels and cards again
 * in selection order. The methods share two maps, run to card and track layout to label, and both
 * must be updated before GlobalState is called, since its signals can lead straight back here.
 * Which cards are expanded is read from the user settings on opening and written back on changes,
 * except while restoringExpansion is set.
 */
#include "windows/laps/LapSelectionWidget.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "widgets/Labels.h"

#include "model/entities/SortPredicates.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString trPanel(char const* text)
{
    return QCoreApplication::translate("LapSelectionWidget", text);
}

} // namespace

void Ui_LapSelectionWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("LapSelectionWidget"));
    widget->resize(152, 369);
    // Unlike NoContextMenu, this does not defer the menu request to the parent, so a right click
    // here opens no menu of a surrounding widget.
    widget->setContextMenuPolicy(Qt::PreventContextMenu);
    widget->setWindowIcon(QIcon(QStringLiteral(":/lapselection32.png")));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout = new QVBoxLayout();
    leftLayout->setObjectName(QStringLiteral("leftLayout"));
    leftLayout->setSpacing(0);
    buttonOpenRun = new QToolButton(widget);
    buttonOpenRun->setObjectName(QStringLiteral("buttonOpenRun"));
    buttonOpenRun->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    buttonOpenRun->setIcon(QIcon(QStringLiteral(":/lapselection_add16.png")));
    buttonOpenRun->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    leftLayout->addWidget(buttonOpenRun);
    scrollArea = new QScrollArea(widget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setMinimumSize(150, 0);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFrameShadow(QFrame::Plain);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollArea->setWidget(scrollAreaWidgetContents);
    leftLayout->addWidget(scrollArea);
    horizontalLayout->addLayout(leftLayout);
    retranslateUi(widget);
}

void Ui_LapSelectionWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(trPanel("Lap Selection"));
    buttonOpenRun->setText(trPanel("Open Session ..."));
    buttonOpenRun->setToolTip(trPanel("Add Session"));
}

LapSelectionWidget::LapSelectionWidget(QWidget* parent)
    : JyxWidget(parent)
    , ui(new Ui_LapSelectionWidget)
{
    ui->setupUi(this);
    GlobalState* const state = GlobalState::instance();
    connect(state, &GlobalState::runSelectionChanged, this, &LapSelectionWidget::refreshRunSelection);
    connect(state, &GlobalState::runChanged, this, &LapSelectionWidget::handleRunChanged);
    connect(ui->buttonOpenRun, &QToolButton::clicked, this, &LapSelectionWidget::addRunRequested);

    runList = new QFrame();
    runList->setFrameStyle(0);
    runListLayout = new QVBoxLayout(runList);
    runListLayout->setContentsMargins(0, 0, 0, 0);
    runListLayout->setMargin(0);
    runListLayout->setSpacing(5);
    // The stretch keeps the cards at the top and must remain the last item: addSessionWidget
    // inserts just before it and resortWidgets takes off the last item as the stretch.
    runListLayout->addStretch();
    // QScrollArea deletes its previous widget when given a new one, so the pointer to the contents
    // made in setupUi has to be replaced as well.
    ui->scrollArea->setWidget(runList);
    ui->scrollAreaWidgetContents = runList;

    // Picks up runs that were selected before this widget was connected.
    refreshRunSelection();
}

LapSelectionWidget::~LapSelectionWidget()
{
    // The null key belongs to the label for runs without a track layout; makeLayoutWidget
    // registered no monitor for it.
    for (auto it = trackLabels.cbegin(); it != trackLabels.cend(); ++it) {
        if (it.key())
            it.key()->removeMonitor(this);
    }
    delete ui;
}

void LapSelectionWidget::refreshRunSelection()
{
    QList<RunRef> const selected = GlobalState::instance()->getSelectedRuns();
    // keys() returns a copy, which lets closeRun remove entries from the map during the loop.
    for (RunRef const& run : sessionWidgets.keys()) {
        if (!selected.contains(run))
            closeRun(run);
    }
    QList<QPointer<SessionWidget>> opened;
    // The best laps of all sessions opened here reach the other views as one lap batch.
    GlobalState* const state = GlobalState::instance();
    state->beginSelectingLaps();
    for (RunRef const& run : selected) {
        if (!sessionWidgets.contains(run)) {
            openRun(run);
            opened.append(sessionWidgets.value(run));
        }
    }
    state->endSelectingLaps();
    if (!opened.isEmpty())
        resortWidgets();
    // While at most two runs are selected, every session opened here shows its laps. So does a
    // session opened on its own (one import, one session added) that holds a selected lap: its
    // stored state is always collapsed (only open sessions are stored), and a collapsed card
    // would hide the lap just selected. Neither expansion is stored.
    bool const single = opened.size() == 1;
    for (QPointer<SessionWidget> const& widget : opened) {
        if (!widget || widget->isExpanded())
            continue;
        // With three runs selected, two cards opened together keep their restored state, while one
        // opened alone with a selected lap is expanded. openRun has by then asked a run without
        // selected laps to select its best one.
        if (selected.size() <= 2 || (single && !state->getSelectedLaps(widget->getRun()).isEmpty()))
            widget->expand(false);
    }
}

// Creates and connects a card but does not place it; openRun enters it in the map and
// addSessionWidget puts it into the layout. Requests are passed on as this widget's own signals,
// and a change of expansion leads to saveStoredExpanded.
QPointer<SessionWidget> LapSelectionWidget::getSubWidget(RunRef const& run)
{
    if (!run)
        return nullptr;
    QPointer<SessionWidget> const widget = new SessionWidget(run, runList);
    connect(widget, &SessionWidget::addRunRequested, this, &LapSelectionWidget::addRunRequested);
    connect(widget, &SessionWidget::runPropertiesRequested, this, &LapSelectionWidget::runPropertiesRequested);
    connect(widget, &SessionWidget::exportLapsRequested, this, &LapSelectionWidget::exportLapsRequested);
    connect(widget, &SessionWidget::exportRunRequested, this, &LapSelectionWidget::exportRunRequested);
    connect(widget, &SessionWidget::editLapColorRequested, this, &LapSelectionWidget::editLapColorRequested);
    connect(widget, &SessionWidget::driverPropertiesRequested, this, &LapSelectionWidget::driverPropertiesRequested);
    connect(widget, &SessionWidget::expandStateChanged, this, &LapSelectionWidget::saveStoredExpanded);
    return widget;
}

void LapSelectionWidget::openRun(RunRef const& run)
{
    if (!run)
        return;
    QPointer<SessionWidget> const widget = getSubWidget(run);
    // Entered before the selection calls below: if they cause another refreshRunSelection, the run
    // already has a card and is not opened twice.
    sessionWidgets.insert(run, widget);
    addSessionWidget(widget);
    GlobalState* const state = GlobalState::instance();
    if (state->getSelectedLaps(run).isEmpty())
        widget->selectBestLap();
    state->selectRun(run);
    refreshTrackLayouts();
    bool const wasRestoring = restoringExpansion;
    // Blocks saveStoredExpanded while the stored state is being applied. With runs 4 and 7 stored
    // and only 4 opened so far, a save would keep just 4, and 7 would then come up collapsed.
    restoringExpansion = true;
    if (widget) {
        if (runWasExpanded(run))
            widget->expand(false);
        else
            widget->collapse(false);
    }
    // Puts back the earlier value and not simply false, so that a nested call does not lift the
    // block of an outer one.
    restoringExpansion = wasRestoring;
}

void LapSelectionWidget::closeRun(RunRef const& run)
{
    if (!run)
        return;
    QPointer<SessionWidget> const widget = sessionWidgets.value(run);
    removeSessionWidget(widget);
    sessionWidgets.remove(run);
    // Deletion waits for the event loop, because the call may have begun in a signal of the card
    // itself.
    if (widget)
        widget->deleteLater();
    // The map entry is gone by now, so a refresh caused by this call finds no card for the run and
    // does not close it again.
    GlobalState::instance()->deselectRun(run);
    refreshTrackLayouts();
    saveStoredExpanded();
}

void LapSelectionWidget::addSessionWidget(QPointer<SessionWidget> widget)
{
    if (!widget)
        return;
    // Index count - 1 is the place of the stretch, so with three items the card goes in at index 2
    // and the stretch moves to 3.
    runListLayout->insertWidget(runListLayout->count() - 1, widget);
    widget->collapse(false);
    widget->show();
}

void LapSelectionWidget::removeSessionWidget(QPointer<SessionWidget> widget)
{
    if (!widget)
        return;
    widget->hide();
    runListLayout->removeWidget(widget);
}

// Matches the labels to the layouts of the selected runs: missing labels are created, unused ones
// dropped together with their monitor. It does not position new labels, so resortWidgets has to
// follow before they show.
void LapSelectionWidget::refreshTrackLayouts()
{
    QSet<JyxReference<TrackLayout>> layouts;
    for (RunRef const& run : GlobalState::instance()->getSelectedRunSet())
        layouts.insert(run->getTrackLayout());
    for (JyxReference<TrackLayout> const& layout : layouts) {
        if (!trackLabels.contains(layout))
            makeLayoutWidget(layout);
    }
    for (JyxReference<TrackLayout> const& layout : trackLabels.keys()) {
        if (layouts.contains(layout))
            continue;
        QPointer<TrackLabel> const label = trackLabels.take(layout);
        if (label) {
            runListLayout->removeWidget(label);
            label->hide();
            label->deleteLater();
        }
        if (layout)
            layout->removeMonitor(this);
    }
}

void LapSelectionWidget::makeLayoutWidget(JyxReference<TrackLayout> const& layout)
{
    auto* const label = new TrackLabel(layout ? layout->getName() : trPanel("Unknown"), runList);
    // Hidden and outside the layout until resortWidgets places it above the first run of its
    // track.
    label->hide();
    connect(label, &TrackLabel::clicked, this, &LapSelectionWidget::trackLabelClicked);
    trackLabels.insert(layout, label);
    if (layout)
        layout->addMonitor(this);
}

void LapSelectionWidget::resortWidgets()
{
    setUpdatesEnabled(false);
    // takeAt hands over ownership of the layout item, hence the delete. The stretch goes first so
    // that the cards added below do not end up behind it.
    delete runListLayout->takeAt(runListLayout->count() - 1);
    for (QPointer<SessionWidget> const& widget : sessionWidgets) {
        if (widget)
            runListLayout->removeWidget(widget);
    }
    for (QPointer<TrackLabel> const& label : trackLabels) {
        if (label)
            runListLayout->removeWidget(label);
    }
    // Needed for a first run without a track layout: its null layout equals the initial value of
    // previous, and the "Unknown" label would be left out.
    bool first = true;
    JyxReference<TrackLayout> previous;
    for (RunRef const& run : GlobalState::instance()->getSelectedRuns()) {
        JyxReference<TrackLayout> const layout = run->getTrackLayout();
        // A label is placed where the layout changes from one run to the next, so runs on tracks
        // A, A, B give label A, two cards, label B, one card.
        if (first || layout != previous) {
            if (QPointer<TrackLabel> const label = trackLabels.value(layout)) {
                runListLayout->addWidget(label);
                label->show();
            }
        }
        first = false;
        previous = layout;
        if (QPointer<SessionWidget> const widget = sessionWidgets.value(run))
            runListLayout->addWidget(widget);
    }
    runListLayout->addStretch();
    setUpdatesEnabled(true);
    emit widthWanted(wantedWidth());
}

int LapSelectionWidget::wantedWidth() const
{
    // The scroll bar is counted even when it is not showing, so the cards still fit once it
    // appears. A list of 180 with a bar of 16 and no frame gives 196, unless the button needs
    // more.
    int const listWidth = runList->sizeHint().width() + ui->scrollArea->verticalScrollBar()->sizeHint().width()
                          + 2 * ui->scrollArea->frameWidth();
    return qMax(listWidth, ui->buttonOpenRun->sizeHint().width());
}

void LapSelectionWidget::handleRunChanged(RunRef const& run, Run::Fields field)
{
    if (run->isRemoved()) {
        closeRun(run);
        return;
    }
    // These fields can alter the grouping or order of the cards. Labels are brought up to date
    // first because resortWidgets looks them up.
    if (field == Run::TRACK_LAYOUT || field == Run::START_TIME || field == Run::GENERAL) {
        refreshTrackLayouts();
        refreshRunSelection();
        // Called explicitly, since refreshRunSelection sorts only when it has opened a card and a
        // changed start time opens none.
        resortWidgets();
    }
}

void LapSelectionWidget::trackLabelClicked()
{
    auto* const label = qobject_cast<TrackLabel*>(sender());
    if (!label)
        return;
    // The label does not know its layout, so the map is searched by value. For the "Unknown" label
    // the signal carries a null layout.
    for (auto it = trackLabels.cbegin(); it != trackLabels.cend(); ++it) {
        if (it.value() == label) {
            emit removeSelectedTrackRequested(it.key());
            return;
        }
    }
}

void LapSelectionWidget::saveStoredExpanded()
{
    if (restoringExpansion)
        return;
    // In the order of the runs, as they are listed: the map's order is their addresses.
    QList<RunRef> expanded;
    for (auto it = sessionWidgets.cbegin(); it != sessionWidgets.cend(); ++it) {
        if (it.value() && it.value()->isExpanded())
            expanded.append(it.key());
    }
    std::sort(expanded.begin(), expanded.end(), runsLessThanByTrackLayoutsThenStart);
    QList<int> ids;
    for (RunRef const& run : qAsConst(expanded))
        ids.append(run->getId());
    JyxUserSettings::setLastExpandedRunIds(ids);
}

bool LapSelectionWidget::runWasExpanded(RunRef const& run) const
{
    return run && JyxUserSettings::getLastExpandedRunIds().contains(run->getId());
}

void LapSelectionWidget::handleDeleteRunRequested(RunRef const& run)
{
    emit deleteRunsRequested(RunList{run});
}

void LapSelectionWidget::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    JyxReference<TrackLayout> const layout = object.dynamicCast<TrackLayout>();
    if (!layout)
        return;
    if (QPointer<TrackLabel> const label = trackLabels.value(layout)) {
        // A renamed layout may need a wider or narrower label, so the wanted width is announced
        // again.
        label->setTitle(layout->getName());
        emit widthWanted(wantedWidth());
    }
}

void LapSelectionWidget::retranslateUi()
{
    ui->retranslateUi(this);
    // Only the label under the null key holds translated text; the others show the names of their
    // layouts.
    if (QPointer<TrackLabel> const label = trackLabels.value(JyxReference<TrackLayout>()))
        label->setTitle(trPanel("Unknown"));
}

void LapSelectionWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    JyxWidget::changeEvent(event);
}

/*
 * Gives laps to runs without a layout and spreads one confirmed set of split points to the runs
 * driven nearby. A row's button only emits createTrack(); the dialog does the work and answers
 * through beginProcessing, finishProcessingRun for each listed run, and finishProcessing. They
 * must come in that order, since the first locks the buttons and the last frees them. Rows ask the
 * run for its layout at each refresh and keep no copy, so a change of the run only has to trigger
 * refreshTrackLabel().
 */
#include "windows/tracks/CreateTrackAndSetSplitsDialog.h"

#include "windows/tracks/SetSplitsDialog.h"
#include "windows/tracks/SplitPointForms.h"
#include "windows/tracks/TrackPrompts.h"

#include "widgets/Labels.h"

#include "model/entities/Track.h"
#include "model/entities/TrackReceiver.h"
#include "model/storage/StoreTransaction.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

// ---- Row -----------------------------------------------------------------------------------------

CreateTrackAndSetSplitsRow::CreateTrackAndSetSplitsRow(JyxReference<Run> const& run, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_CreateTrackAndSetSplitsRow)
    , run(run)
{
    ui->setupUi(this);
    // Both texts go into one arg() call, which fills the places in a single pass. With two chained
    // calls, a run name containing "%1" would have the date put into it.
    QString const name = QStringLiteral("%0 - %1").arg(run->getName(),
                                                       QLocale().toString(run->getStartTime(), QLocale::ShortFormat));
    ui->labelRunName->setElidedText(name);
    ui->labelRunName->setToolTip(name);
    run->addMonitor(this);
    if (JyxReference<TrackLayout> const layout = run->getTrackLayout())
        layout->addMonitor(this);
    refreshTrackLabel();
}

CreateTrackAndSetSplitsRow::~CreateTrackAndSetSplitsRow()
{
    delete ui;
}

void CreateTrackAndSetSplitsRow::refreshTrackLabel()
{
    JyxReference<TrackLayout> const layout = run->getTrackLayout();
    if (!layout) {
        ui->stackedWidget->setCurrentWidget(ui->pageButton);
        return;
    }
    // The page has a fixed width: a long name is shortened, and shown whole as the tool tip.
    QString const name = layout->getName();
    // Leaves room for the tick and 12 pixels of spacing: a page 200 wide with a tick of 16 gives
    // the name 172.
    int const room = ui->stackedWidget->width() - ui->labelCheckmark->sizeHint().width() - 12;
    ui->labelTrackName->setText(ui->labelTrackName->fontMetrics().elidedText(name, Qt::ElideRight, room));
    ui->labelTrackName->setToolTip(name);
    // handleBeginProcessing() hides the tick, so it has to be brought back here.
    ui->labelCheckmark->show();
    ui->stackedWidget->setCurrentWidget(ui->pageTrackLabel);
}

void CreateTrackAndSetSplitsRow::handleBeginProcessing()
{
    if (run->getTrackLayout()) {
        refreshTrackLabel();
        return;
    }
    ui->labelCheckmark->hide();
    ui->labelTrackName->setText(tr("Processing..."));
    ui->labelTrackName->setToolTip(QString());
    ui->stackedWidget->setCurrentWidget(ui->pageTrackLabel);
    // A refresh during processing can bring the button page back for a run still without a layout,
    // so the button is disabled as well as hidden.
    ui->buttonCreateTrack->setEnabled(false);
}

void CreateTrackAndSetSplitsRow::handleFinishedProcessingRun(RunRef finished)
{
    // The signal reaches every row; only the row of the finished run reacts.
    if (finished == run)
        refreshTrackLabel();
}

void CreateTrackAndSetSplitsRow::handleFinishedProcessing()
{
    ui->buttonCreateTrack->setEnabled(true);
}

void CreateTrackAndSetSplitsRow::on_buttonCreateTrack_clicked()
{
    emit createTrack(run);
}

void CreateTrackAndSetSplitsRow::objectChanged(JyxReference<JyxMonitorableObject> const& object,
                                               QVariant const& value)
{
    // The cast gives null for an object that is not a run, which never equals this row's run.
    if (object.dynamicCast<Run>() == run) {
        Run::Fields const field = Run::toField(value);
        if (field == Run::TRACK_LAYOUT || field == Run::GENERAL)
            refreshTrackLabel();
        return;
    }
    if (object.dynamicCast<TrackLayout>()) {
        bool const isField = value.userType() == qMetaTypeId<TrackLayout::Fields>();
        int const field = isField ? int(value.value<TrackLayout::Fields>()) : 0;
        if (!isField || field == TrackLayout::NAME || field == Run::GENERAL)
            refreshTrackLabel();
    }
}

// ---- Dialog --------------------------------------------------------------------------------------

CreateTrackAndSetSplitsDialog::CreateTrackAndSetSplitsDialog(JyxReference<Store> const& store, RunList const& runs,
                                                             QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_CreateTrackAndSetSplitsDialog)
    , store(store)
    , runs(runs)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->label->setText(tr("The following session(s) you imported has(s) no laps. Would you like to create laps for "
                          "it(s) using GPS?",
                          nullptr, runs.size()));
    for (RunRef const& run : runs) {
        auto* const item = new QListWidgetItem(ui->listWidget);
        auto* const row = new CreateTrackAndSetSplitsRow(run, ui->listWidget);
        // The list does not size an item by its widget, so the row's height has to be handed over.
        item->setData(Qt::SizeHintRole, row->sizeHint());
        ui->listWidget->setItemWidget(item, row);
        connect(row, &CreateTrackAndSetSplitsRow::createTrack, this, &CreateTrackAndSetSplitsDialog::handleCreateTrack);
        connect(this, &CreateTrackAndSetSplitsDialog::beginProcessing, row,
                &CreateTrackAndSetSplitsRow::handleBeginProcessing);
        connect(this, &CreateTrackAndSetSplitsDialog::finishProcessingRun, row,
                &CreateTrackAndSetSplitsRow::handleFinishedProcessingRun);
        connect(this, &CreateTrackAndSetSplitsDialog::finishProcessing, row,
                &CreateTrackAndSetSplitsRow::handleFinishedProcessing);
    }
}

CreateTrackAndSetSplitsDialog::~CreateTrackAndSetSplitsDialog()
{
    delete ui;
}

CreateTrackAndSetSplitsRow* CreateTrackAndSetSplitsDialog::row(int index) const
{
    return qobject_cast<CreateTrackAndSetSplitsRow*>(ui->listWidget->itemWidget(ui->listWidget->item(index)));
}

void CreateTrackAndSetSplitsDialog::handleCreateTrack(RunRef run)
{
    if (!run)
        return;
    JyxReference<TrackLayout> layout = run->getTrackLayout();
    // Stays null when the run already had a layout; takeBack() then leaves that layout alone.
    JyxReference<Track> createdTrack;
    if (!layout) {
        // Track, layout and the run's link to it are made in one transaction, so they belong to a
        // single step.
        inStoreTransaction(store, "createGpsTrackLayout", [&] {
            createdTrack = store->newTrack();
            layout = createdTrack->newTrackLayout();
            layout->setName(tr("Unknown GPS Track"));
            layout->setStartFinishReceiver(TrackReceiver::GPS);
            layout->setSplitReceiver(TrackReceiver::GPS);
            run->setTrackLayout(layout);
        });
    }
    // Giving up takes back what was made for it: the run keeps no layout, and no unused
    // "Unknown GPS Track" stays behind.
    auto takeBack = [&] {
        if (!createdTrack)
            return;
        inStoreTransaction(store, "takeBackGpsTrackLayout", [&] {
            // The run lets go of the layout before it is removed, and the layout goes before its
            // track: the reverse of how they were made.
            run->setTrackLayout(JyxReference<TrackLayout>());
            layout->remove();
            createdTrack->remove();
        });
    };

    SetSplitsDialog dialog(store, this);
    // The split dialog is only run when it could load the layout; a failed load counts as giving
    // up, just like a rejected dialog.
    if (!dialog.setTrackLayout(layout) || TrackPrompts::runSetSplitsDialog(dialog) != QDialog::Accepted) {
        takeBack();
        return;
    }

    emit beginProcessing();
    // Runs on every way out of the method from here on, so the buttons locked by beginProcessing()
    // are freed even if a recalculation throws.
    auto const finished = qScopeGuard([this] { emit finishProcessing(); });
    run->recalculateLapsWithGPSTiming();
    Location2D const midpoint = run->getGPSMidpoint();
    for (RunRef const& other : qAsConst(runs)) {
        // Distance is measured from the clicked run, not from run to run: a run 16 km away stays
        // out even if another one lies halfway between. The clicked run has its layout by now, so
        // it is not recalculated twice.
        if (!other->getTrackLayout() && other->getGPSMidpoint().distanceTo(midpoint) < NEARBY_DISTANCE) {
            other->setTrackLayout(layout);
            other->recalculateLapsWithGPSTiming();
        }
        // Sent for skipped runs too, so that a row showing "Processing..." goes back to its button
        // when its run got no layout.
        emit finishProcessingRun(other);
        QCoreApplication::processEvents();
    }
}

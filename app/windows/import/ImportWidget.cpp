// The import widget's frame: the file queue, the parse loop with its progress and cancellation,
// the error report, busy sections and the close protocol.

#include "windows/import/ImportWidget.h"

#include "windows/import/ImportErrorDialog.h"
#include "widgets/TableHost.h"

#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "settings/JyxSettings.h"

#include "cloud/sync/QjStore.h"
#include "import/framework/ImportDriver.h"
#include "model/entities/Driver.h"
#include "model/entities/Team.h"
#include "model/foundation/Exception.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <future>

namespace {

// The share of the bar that the parse fills while a file is read; copying its source files
// fills the rest.
constexpr double PARSE_SHARE = 0.95;

} // namespace

ImportWidget::ImportWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_ImportWidget)
    , driver(new ImportDriver)
{
    init();
}

// The store is set before reading starts because the parse is given it. Reading waits for a
// zero-delay timer, so the constructor returns before a parse begins to handle events.
ImportWidget::ImportWidget(JyxReference<Store> store, QStringList fileNames, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_ImportWidget)
    , driver(new ImportDriver)
{
    init();
    setFileNames(fileNames);
    setActualStore(store);
    QTimer::singleShot(0, this, &ImportWidget::loadFirstFile);
}

void ImportWidget::init()
{
    qRegisterMetaType<UnmappedChannelWidget::MapState>("UnmappedChannelWidget::MapState");
    ui->setupUi(this);
    // close emits finished, and dialog_finished then shows the reports still held back.
    connect(this, &ImportWidget::finished, this, &ImportWidget::dialog_finished);
    connect(ui->btnFillFromPrevious, &QToolButton::clicked, this, &ImportWidget::on_btnFillFromPrevious_clicked);
    connect(ui->btnFindVideo, &QToolButton::clicked, this, &ImportWidget::on_btnFindVideo_clicked);
    connect(ui->comboVehicle, &QComboBox::editTextChanged, this, &ImportWidget::on_comboVehicle_editTextChanged);
    connect(ui->buttonImportLeaveOnDevice, &QPushButton::clicked, this,
        &ImportWidget::on_buttonImportLeaveOnDevice_clicked);
    connect(ui->buttonAddAll, &QPushButton::clicked, this, &ImportWidget::on_buttonAddAll_clicked);
    connect(ui->buttonImportNew, &QPushButton::clicked, this, &ImportWidget::on_buttonImportNew_clicked);
    connect(ui->buttonIgnoreRun, &QPushButton::clicked, this, &ImportWidget::on_buttonIgnoreRun_clicked);

    ui->comboSetup->hide();
    ui->labelCar->setText(JyxSettings::getModeVehicleString());
    setThreeButtonMode();
    ui->buttonImportNew->hide();
    for (QWidget* shareRow : std::initializer_list<QWidget*>{ui->labelShareWith, ui->sharedWith, ui->shareWith, ui->labelSharedWith})
        shareRow->hide();
    ui->dateStartTime->clear();
    ui->lineEditName->clear();
    ui->lineTags->clear();
    ui->lineEditVideoPath->clear();
    ui->txtNotes->clear();
    QPalette palette = ui->scrollAreaMappings->palette();
    // A fully transparent window brush in each colour group lets the background behind the
    // mappings show through.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, QBrush(QColor(0, 0, 0, 0)));
    ui->scrollAreaMappings->setPalette(palette);
    ui->scrollAreaMappings->setBackgroundRole(QPalette::Window);
    ui->tabLayoutRunInfoChannels->setCurrentWidget(ui->pageRunInfo);
    ui->tabLayoutRunInfoChannels->setTabEnabled(ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping), false);
}

// The store of the last parsed file can still be open if the widget goes before its queue has run
// out.
ImportWidget::~ImportWidget()
{
    if (parseStore)
        parseStore->close();
    delete ui;
}

// Replaces the queue, leaving out an .xrz whose .xrk is also given and a .log that sorts right
// after its .lap. From a.lap, a.log, b.xrk and b.xrz remain a.lap and b.xrk. An empty result
// leaves the session count and the buttons as they were.
void ImportWidget::setFileNames(QStringList const& names)
{
    QStringList kept;
    for (QString const& name : names) {
        if (name.endsWith(".xrz")) {
            QString twin = name;
            twin.chop(4);
            if (names.contains(twin + ".xrk"))
                continue;
        }
        kept.append(name);
    }
    // The pass below compares neighbours only, so it needs a sorted list.
    std::sort(kept.begin(), kept.end());
    // Runs backwards so that a removal does not shift the pairs still to be compared.
    for (int i = kept.size() - 2; i >= 0; --i) {
        QString const& earlier = kept.at(i);
        QString const& later = kept.at(i + 1);
        if (earlier.size() == later.size() && later.endsWith(".log") && earlier.endsWith(".lap")
            && earlier.left(earlier.size() - 4) == later.left(later.size() - 4))
            kept.removeAt(i + 1);
    }
    fileQueue.clear();
    for (QString const& name : kept)
        fileQueue.enqueue(name);
    if (fileQueue.isEmpty())
        return;
    // Each file counts as one session until it is read; advanceToNextFile then puts in its real
    // number of runs.
    sessionCount = fileQueue.size();
    if (fileQueue.size() == 1)
        setTwoButtonMode();
    else
        setThreeButtonMode();
}

void ImportWidget::setParsers(QList<Parser const*> const& parsers)
{
    driver.reset(new ImportDriver(parsers));
}

void ImportWidget::setActualStore(JyxReference<Store> const& store)
{
    actualStore = store;
    setupModels();
    // What follows fills the sharing row, which is done for a QjStore only.
    if (!store.dynamicCast<QjStore>())
        return;
    // The logged-in user's driver is listed first and cannot be removed; the user's teams can.
    JyxReference<Driver> const me
        = store->getDriverWithProperty(WithProperties::CLOUD_ID, JyxSettings::getMostRecentUser().id);
    if (me)
        ui->sharedWith->add(QjStore::getQjHandle(me.data()), false, false, SharedWithWidget::UserRecipient);
    for (JyxReference<Team> const& team : store->getTeamsOfDriver(me)) {
        QString const handle = QjStore::getQjHandle(team.data());
        // A team without a handle is listed under its name.
        ui->sharedWith->add(handle.isEmpty() ? team->getName() : handle, true, false, SharedWithWidget::TeamRecipient);
    }
    // Drops the connections of an earlier call; otherwise one signal would run its lambda once for
    // each call made so far.
    disconnect(ui->sharedWith, &SharedWithWidget::removed, this, nullptr);
    disconnect(ui->shareWith, &ShareWithWidget::shareClicked, this, nullptr);
    connect(ui->sharedWith, &SharedWithWidget::removed, this, [this](QString const& name) { pendingInvites.remove(name); });
    connect(ui->shareWith, &ShareWithWidget::shareClicked, this, [this](QString const& recipient, QString const& type) {
        pendingInvites.insert(recipient, {recipient, type});
        ui->sharedWith->add(recipient, true, true, SharedWithWidget::shareTypeFromString(type));
    });
    ui->shareWith->initialize(actualStore);
}

// The outer disableAll keeps busyDepth above zero through the nested pairs, so a close requested
// during the read is carried out by the enableAll here, after advanceToNextRun has returned.
void ImportWidget::loadFirstFile()
{
    disableAll();
    advanceToNextRun(false);
    enableAll();
}

// Steps to the next run of the parsed file, or to the next file once its runs are used up. With 2
// runs, index 2 is past the end, so the next file is read and the index starts at 0 again.
// deferErrors holds back the error dialog; the reports stay collected for a later showErrors.
void ImportWidget::advanceToNextRun(bool deferErrors)
{
    if (fileQueue.isEmpty()) {
        close();
        return;
    }
    ++sessionIndex;
    ++runIndexInFile;
    if (!parseStore || runIndexInFile >= parseStore->getRuns().size())
        advanceToNextFile(false, deferErrors);
    // Cancel (or a close) came while the file was read: the window ends without its review.
    if (closeRequested)
        return;
    updateUIWithCurrentRun();
    fillInMappingsForCurrentRun();
}

// The file being read or reviewed stays at the head of the queue until the next call here. A
// parseStore shows that the head was parsed and can go; dropHead says the same for a file whose
// parse failed and left none. On the first call neither holds, so the head itself is read.
void ImportWidget::advanceToNextFile(bool dropHead, bool deferErrors)
{
    runIndexInFile = 0;
    if (fileQueue.isEmpty()) {
        close();
        return;
    }
    clearArchiveBit();
    if (dropHead || parseStore)
        fileQueue.dequeue();
    if (parseStore)
        parseStore->close();
    unmappedData.clear();
    parseStore = JyxReference<Store>();
    if (fileQueue.isEmpty()) {
        close();
        return;
    }
    // The three ways out below, cancelled, failed and read, each call enableAll. One without it
    // would leave the controls disabled.
    disableAll();
    beginWork(Work::Reading);
    QList<QString> sourceFiles;
    // A copy, because a failed file is taken off the queue before its sources are backed up.
    QString const head = fileQueue.head();
    // The files of a parse that failed or was cancelled are kept with the chosen file among
    // them, also when nothing was read of it (a compressed file refused before it was opened).
    auto const unimported = [&sourceFiles, &head] {
        QStringList files = sourceFiles;
        if (!files.contains(head))
            files.prepend(head);
        return files;
    };
    try {
        // The parse reports to this widget through the named updateProgressBar, which also hands
        // back a wish to cancel.
        parseStore = driver->parseFile(head, sourceFiles, fileWarnings, unmappedData, actualStore, this, "updateProgressBar");
    } catch (ParsingCancelledException const&) {
        endWork();
        backupFilesResponsively(QString(), unimported(), false);
        // What the cancelled file brought is dropped; what earlier files reported is still shown
        // when the widget finishes.
        fileWarnings.remove(head);
        for (QString const& source : sourceFiles)
            fileWarnings.remove(source);
        unmappedData.clear();
        enableAll();
        return;
    } catch (DataException const& e) {
        endWork();
        fileErrors.insert(QFileInfo(head).fileName(), e.getMessage());
        if (!deferErrors)
            showErrors();
        // The failed file was counted as a session: 3 queued files now leave 2.
        --sessionCount;
        // Goes on to the next file at once and nests one call per failure. sourceFiles and head
        // belong to this call, so the backup afterwards still names the failed file's own sources.
        advanceToNextFile(true, deferErrors);
        backupFilesResponsively(QString(), unimported(), false);
        enableAll();
        return;
    }
    // After a Cancel the warnings wait for the end, which is near.
    if (!fileWarnings.isEmpty() && !deferErrors && !closeRequested)
        showErrors();
    RunList const runs = parseStore ? parseStore->getRuns() : RunList();
    // Still reading: a long recording takes a while to copy, and the window stays responsive.
    backupFilesResponsively(runs.isEmpty() ? QString() : runs.first()->getSourceFileChecksum(), sourceFiles, true);
    // The file is read.
    showWorkProgress(1.0);
    endWork();
    enableAll();
    // Swaps the one session counted for the file with its runs: 3 files, the first with 4 runs,
    // give 3 + 4 - 1 = 6. A file without runs lowers the count by one.
    sessionCount += runs.size() - 1;
    if (!closeRequested)
        updateProgressBar(-1);
}

// Copies on a second thread while this one handles events about every 5 ms, and returns when the
// copy has ended. A Cancel meanwhile is noted but does not stop the copy.
void ImportWidget::backupFilesResponsively(QString const& subfolder, QStringList const& files, bool showProgress)
{
    if (files.isEmpty())
        return;
    qint64 total = 0;
    for (QString const& file : files)
        total += QFileInfo(file).size();
    // The thread writes to this local through a pointer. It is declared before the future so that,
    // if an exception leaves the loop, the future's destructor waits for the thread while the
    // counter still exists.
    std::atomic<qint64> copied{0};
    std::future<void> copy
        = std::async(std::launch::async, [subfolder, files, &copied] { backupFiles(subfolder, files, &copied); });
    while (copy.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        // The copy fills the last part of the bar: half of the bytes gives 0.95 + 0.05 * 0.5 =
        // 0.975. The check on total avoids a division by zero when the files are empty.
        if (showProgress && total > 0)
            showWorkProgress(PARSE_SHARE + (1.0 - PARSE_SHARE) * double(copied.load()) / double(total));
        QCoreApplication::processEvents();
    }
    // Rethrows here an exception that ended the copy thread.
    copy.get();
}

// Null when no file is parsed or the index lies outside its runs, so callers must check.
JyxReference<Run> ImportWidget::getCurrentRun() const
{
    if (!parseStore)
        return JyxReference<Run>();
    RunList const runs = parseStore->getRuns();
    if (runIndexInFile < 0 || runIndexInFile >= runs.size())
        return JyxReference<Run>();
    return runs.at(runIndexInFile);
}

QDateTime ImportWidget::getStartTime() const
{
    return QDateTime(ui->dateStartTime->date(), ui->timeStartTime->time(), Qt::LocalTime);
}

// cancel is filled in before events are handled, so a Cancel clicked during this call reaches the
// parse with its next report. While reading, a report of 80 is shown as 76, which leaves room for
// the copy.
void ImportWidget::updateProgressBar(int intraFileProgress, bool* cancel)
{
    if (cancel)
        *cancel = closeRequested;
    // A parse reports how far it is through the file; copying the file's sources comes after it.
    showProgress(intraFileProgress >= 0 && work == Work::Reading ? int(intraFileProgress * PARSE_SHARE)
                                                                 : intraFileProgress);
    // Events handled here can call back into this widget in the middle of a parse; disableAll and
    // busyDepth keep the review controls and the Return key out of it.
    if (sessionCount > 0)
        QCoreApplication::processEvents();
}

// A value of -1 means that the session is under review and hides the bar. Other values are bar
// positions, and work then decides between the importing and the reading text.
void ImportWidget::showProgress(int value)
{
    if (sessionCount == 0) {
        ui->labelProgress->setText(tr("No Sessions to Import"));
        ui->progressImportRunTracker->setValue(0);
        return;
    }
    QString const text = value == -1 ? tr("Reviewing session %1 of %2:")
        : work == Work::Storing      ? tr("Importing session %1 of %2:")
                                     : tr("Reading session %1 of %2:");
    // sessionIndex counts from 0, and sessionCount shrinks when files fail. The limit shows 3 of 3
    // where index 3 would give 4 of 3.
    ui->labelProgress->setText(text.arg(std::min(sessionIndex + 1, sessionCount)).arg(sessionCount));
    if (value == -1) {
        ui->progressImportRunTracker->setValue(value);
        ui->progressImportRunTracker->hide();
    } else {
        ui->progressImportRunTracker->show();
        ui->progressImportRunTracker->setValue(value);
        int const height = ui->progressImportRunTracker->height();
        // The label keeps the height of the bar, so the row does not shrink when the bar is
        // hidden.
        if (height > ui->labelProgress->minimumHeight())
            ui->labelProgress->setMinimumHeight(height);
    }
}

void ImportWidget::showErrors()
{
    if (fileErrors.isEmpty() && fileWarnings.isEmpty())
        return;
    {
        ImportErrorDialog dialog(fileErrors, fileWarnings, this);
        dialog.exec();
    }
    // Emptied once shown, so the next report holds new problems only.
    fileErrors.clear();
    fileWarnings.clear();
}

void ImportWidget::showStoreException(StoreException const& exception)
{
    QMessageBox box(this);
    box.setText(exception.getMessage());
    box.setInformativeText(exception.getDetail());
    box.exec();
}

void ImportWidget::setTwoButtonMode()
{
    ui->buttonAddAll->hide();
    ui->buttonImportNew->hide();
    setIgnoreText(tr("&Cancel"));
}

void ImportWidget::setThreeButtonMode()
{
    ui->buttonAddAll->show();
    setIgnoreText(tr("&Ignore session"));
}

void ImportWidget::setIgnoreText(QString const& text)
{
    ignoreText = text;
    // While the button reads Cancel the text is only stored; refreshCancelButton puts it on later.
    if (!isCancelShown())
        ui->buttonIgnoreRun->setText(text);
}

// Calls nest and must be paired with enableAll. For two nested pairs the depth runs 1, 2, 1, 0,
// and the controls change only at the first and the last step.
void ImportWidget::disableAll()
{
    if (busyDepth <= 0) {
        busyDepth = 0;
        setReviewEnabled(false);
    }
    ++busyDepth;
    refreshCancelButton();
}

void ImportWidget::enableAll()
{
    --busyDepth;
    if (busyDepth <= 0) {
        busyDepth = 0;
        setReviewEnabled(true);
        // Carries out a close that closeEvent refused while the widget was busy.
        if (closeRequested)
            close();
    }
    refreshCancelButton();
}

void ImportWidget::setReviewEnabled(bool enabled)
{
    // The controls one by one, not their frame: the first button may have to stay enabled.
    for (QWidget* control : ui->runInfoAndControlsWidget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control != ui->buttonIgnoreRun)
            control->setEnabled(enabled);
    }
    refreshCancelButton();
}

// Decides whether buttonIgnoreRun acts as Cancel. importingAll keeps it so in the gaps between two
// pieces of work.
bool ImportWidget::isCancelShown() const
{
    return busyDepth > 0 && (work != Work::None || importingAll) && !hasFinished;
}

void ImportWidget::refreshCancelButton()
{
    bool const cancel = isCancelShown();
    ui->buttonIgnoreRun->setText(cancel ? tr("&Cancel") : ignoreText);
    // Busy without anything to cancel leaves the button disabled under its ordinary text.
    ui->buttonIgnoreRun->setEnabled(cancel || busyDepth <= 0);
}

void ImportWidget::beginWork(Work kind)
{
    // Set before the progress is shown, since showProgress picks its text by it.
    work = kind;
    refreshCancelButton();
    showWorkProgress(0.0);
    // Seen at once, before the work takes its first report.
    repaint();
}

void ImportWidget::endWork()
{
    work = Work::None;
    refreshCancelButton();
}

void ImportWidget::showWorkProgress(double fraction)
{
    // Scaled to the bar's maximum, so 0.5 of 100 gives 50. The bounds also keep the result from
    // ever being -1, which would mean review.
    showProgress(int(qBound(0.0, fraction, 1.0) * ui->progressImportRunTracker->maximum()));
}

// Cancelling a store only sets a flag for the storing code, while cancelling a read also ends the
// window. In both cases importingAll is cleared first.
void ImportWidget::cancelWork()
{
    if (!isCancelShown())
        return;
    importingAll = false;
    switch (work) {
    case Work::Storing:
        storeCancelRequested = true;
        break;
    case Work::Reading:
        // As a close: the parse stops at its next report and the window ends.
        closeRequested = true;
        break;
    case Work::None:
        break;
    }
    refreshCancelButton();
}

void ImportWidget::closeEvent(QCloseEvent* event)
{
    // Closing now would end the widget under calls that are still running, so the wish is kept for
    // the last enableAll.
    if (busyDepth > 0) {
        closeRequested = true;
        event->ignore();
        return;
    }
    event->accept();
}

// Returns false when closeEvent refused because of running work; enableAll then calls this again.
bool ImportWidget::close()
{
    if (hasFinished)
        return true;
    bool const closed = QWidget::close();
    if (closed) {
        // The widget finishes once: later closes (a queue found empty again) change nothing.
        hasFinished = true;
        closeRequested = false;
        // Sent after hasFinished is set: dialog_finished may open the error dialog, and a close
        // arriving during it returns at once.
        emit finished(0);
    }
    return closed;
}

void ImportWidget::dialog_finished(int result)
{
    // close sends 0, so this is where reports held back by deferErrors or a cancel appear.
    if (result == 0)
        showErrors();
}

void ImportWidget::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter imports the run on screen; other keys go to the base class.
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        // Not while busy: the run on screen is being read or imported already.
        if (busyDepth > 0)
            return;
        doImport(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

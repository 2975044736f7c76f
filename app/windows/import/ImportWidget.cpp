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

ImportWidget::ImportWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_ImportWidget)
    , driver(new ImportDriver)
{
    init();
}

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
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, QBrush(QColor(0, 0, 0, 0)));
    ui->scrollAreaMappings->setPalette(palette);
    ui->scrollAreaMappings->setBackgroundRole(QPalette::Window);
    ui->tabLayoutRunInfoChannels->setCurrentWidget(ui->pageRunInfo);
    ui->tabLayoutRunInfoChannels->setTabEnabled(ui->tabLayoutRunInfoChannels->indexOf(ui->pageChannelMapping), false);
}

ImportWidget::~ImportWidget()
{
    if (parseStore)
        parseStore->close();
    delete ui;
}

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
    std::sort(kept.begin(), kept.end());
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
    if (!store.dynamicCast<QjStore>())
        return;
    // The logged-in user's driver is listed first and cannot be removed; the user's teams can.
    JyxReference<Driver> const me
        = store->getDriverWithProperty(WithProperties::CLOUD_ID, JyxSettings::getMostRecentUser().id);
    if (me)
        ui->sharedWith->add(QjStore::getQjHandle(me.data()), false, false, SharedWithWidget::UserRecipient);
    for (JyxReference<Team> const& team : store->getTeamsOfDriver(me)) {
        QString const handle = QjStore::getQjHandle(team.data());
        ui->sharedWith->add(handle.isEmpty() ? team->getName() : handle, true, false, SharedWithWidget::TeamRecipient);
    }
    disconnect(ui->sharedWith, &SharedWithWidget::removed, this, nullptr);
    disconnect(ui->shareWith, &ShareWithWidget::shareClicked, this, nullptr);
    connect(ui->sharedWith, &SharedWithWidget::removed, this, [this](QString const& name) { pendingInvites.remove(name); });
    connect(ui->shareWith, &ShareWithWidget::shareClicked, this, [this](QString const& recipient, QString const& type) {
        pendingInvites.insert(recipient, {recipient, type});
        ui->sharedWith->add(recipient, true, true, SharedWithWidget::shareTypeFromString(type));
    });
    ui->shareWith->initialize(actualStore);
}

void ImportWidget::loadFirstFile()
{
    disableAll();
    advanceToNextRun(false);
    enableAll();
}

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
    updateUIWithCurrentRun();
    fillInMappingsForCurrentRun();
}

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
    disableAll();
    QList<QString> sourceFiles;
    QString const head = fileQueue.head();
    try {
        parseStore = driver->parseFile(head, sourceFiles, fileWarnings, unmappedData, actualStore, this, "updateProgressBar");
    } catch (ParsingCancelledException const&) {
        backupFiles(QString(), sourceFiles);
        // What the cancelled file brought is dropped; what earlier files reported is still shown
        // when the widget finishes.
        fileWarnings.remove(head);
        for (QString const& source : sourceFiles)
            fileWarnings.remove(source);
        unmappedData.clear();
        enableAll();
        return;
    } catch (DataException const& e) {
        fileErrors.insert(QFileInfo(head).fileName(), e.getMessage());
        if (!deferErrors)
            showErrors();
        --sessionCount;
        advanceToNextFile(true, deferErrors);
        backupFiles(QString(), sourceFiles);
        enableAll();
        return;
    }
    if (!fileWarnings.isEmpty() && !deferErrors)
        showErrors();
    RunList const runs = parseStore ? parseStore->getRuns() : RunList();
    // Still busy: a long recording takes a while to copy, and the window stays responsive.
    backupFilesResponsively(runs.isEmpty() ? QString() : runs.first()->getSourceFileChecksum(), sourceFiles);
    enableAll();
    sessionCount += runs.size() - 1;
    updateProgressBar(-1);
}

void ImportWidget::backupFilesResponsively(QString const& subfolder, QStringList const& files)
{
    if (files.isEmpty())
        return;
    std::future<void> copy = std::async(std::launch::async, [subfolder, files] { backupFiles(subfolder, files); });
    while (copy.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    copy.get();
}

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

void ImportWidget::updateProgressBar(int intraFileProgress, bool* cancel)
{
    if (cancel)
        *cancel = closeRequested;
    if (sessionCount == 0) {
        ui->labelProgress->setText(tr("No Sessions to Import"));
        ui->progressImportRunTracker->setValue(0);
        return;
    }
    QString const text = intraFileProgress == -1 ? tr("Reviewing session %1 of %2:") : tr("Reading session %1 of %2:");
    ui->labelProgress->setText(text.arg(std::min(sessionIndex + 1, sessionCount)).arg(sessionCount));
    ui->progressImportRunTracker->setValue(intraFileProgress);
    if (intraFileProgress == -1) {
        ui->progressImportRunTracker->hide();
    } else {
        ui->progressImportRunTracker->show();
        int const height = ui->progressImportRunTracker->height();
        if (height > ui->labelProgress->minimumHeight())
            ui->labelProgress->setMinimumHeight(height);
    }
    QCoreApplication::processEvents();
}

void ImportWidget::showErrors()
{
    if (fileErrors.isEmpty() && fileWarnings.isEmpty())
        return;
    {
        ImportErrorDialog dialog(fileErrors, fileWarnings, this);
        dialog.exec();
    }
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
    ui->buttonIgnoreRun->setText(tr("&Cancel"));
}

void ImportWidget::setThreeButtonMode()
{
    ui->buttonAddAll->show();
    ui->buttonIgnoreRun->setText(tr("&Ignore session"));
}

void ImportWidget::disableAll()
{
    if (busyDepth <= 0) {
        busyDepth = 0;
        ui->runInfoAndControlsWidget->setEnabled(false);
    }
    ++busyDepth;
}

void ImportWidget::enableAll()
{
    --busyDepth;
    if (busyDepth <= 0) {
        busyDepth = 0;
        ui->runInfoAndControlsWidget->setEnabled(true);
        if (closeRequested)
            close();
    }
}

void ImportWidget::closeEvent(QCloseEvent* event)
{
    if (busyDepth > 0) {
        closeRequested = true;
        event->ignore();
        return;
    }
    event->accept();
}

bool ImportWidget::close()
{
    if (hasFinished)
        return true;
    bool const closed = QWidget::close();
    if (closed) {
        // The widget finishes once: later closes (a queue found empty again) change nothing.
        hasFinished = true;
        closeRequested = false;
        emit finished(0);
    }
    return closed;
}

void ImportWidget::dialog_finished(int result)
{
    if (result == 0)
        showErrors();
}

void ImportWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        doImport(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

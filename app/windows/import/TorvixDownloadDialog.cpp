/*
 * Runs one download on a worker thread and shows it as a progress bar, an error text or a note
 * that there is nothing to fetch. The constructor queues connectSignalsAndDataLink, which wires up
 * the connection and calls downloadRuns; that moves the connection to the thread, after which
 * requests to it go out as signals and its reports come back as queued calls. Success, failure,
 * cancel and destruction all pass through closeConnection, which sets closedHere so that late
 * reports are ignored. The folder being written is held in madeDirectory until the download
 * completes, then in downloadDirectory, and is removed by a different path in each case.
 */
#include "windows/import/TorvixDownloadDialog.h"

#include "windows/import/TorvixDialogParts.h"

#include "application/JyxApplication.h"
#include "settings/JyxSettings.h"
#include "startup/Startup.h"

#include "devices/log/TorvixConnectionLogger.h"
#include "model/platform/ScratchFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <chrono>

namespace {

void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}

} // namespace

void Ui_TorvixDownloadDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TorvixDownloadDialog"));
    dialog->resize(400, 143);
    dialog->setWindowTitle(QDialog::tr("Importing from Torvix device"));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are made without a parent; addWidget on the stacked widget takes them over. The
    // first page added, the progress page, is the current one.
    pageProgress = new QWidget();
    pageProgress->setObjectName(QStringLiteral("pageProgress"));
    verticalLayout_2 = makeTorvixPageLayout(pageProgress, "verticalLayout_2");
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    labelProgress = new QLabel(QDialog::tr("Connecting..."), pageProgress);
    labelProgress->setObjectName(QStringLiteral("labelProgress"));
    verticalLayout_2->addWidget(labelProgress);
    progressBar = new QProgressBar(pageProgress);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // Minimum and maximum both 0 make the bar a busy indicator, which fits as long as no byte
    // total is known.
    progressBar->setMaximum(0);
    verticalLayout_2->addWidget(progressBar);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The indexes follow the order of adding: 0 and 3 are the spacers, 1 the label and 2 the bar.
    // Spare height is shared 21 to 13, so label and bar sit a little below the middle.
    verticalLayout_2->setStretch(0, 21);
    verticalLayout_2->setStretch(3, 13);
    stackedWidget->addWidget(pageProgress);

    pagePassword = new QWidget();
    pagePassword->setObjectName(QStringLiteral("pagePassword"));
    verticalLayout_3 = makeTorvixPageLayout(pagePassword, "verticalLayout_3");
    labelPassword = new QLabel(QDialog::tr("Please enter the passcode for your TORVIX lap timer."), pagePassword);
    labelPassword->setObjectName(QStringLiteral("labelPassword"));
    labelPassword->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(labelPassword);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    lineEditPassword = new QLineEdit(pagePassword);
    setUpPassCodeEdit(lineEditPassword);
    horizontalLayout->addWidget(lineEditPassword);
    verticalLayout_3->addLayout(horizontalLayout);
    stackedWidget->addWidget(pagePassword);

    pageError = new QWidget();
    pageError->setObjectName(QStringLiteral("pageError"));
    verticalLayout_4 = makeTorvixPageLayout(pageError, "verticalLayout_4", false);
    textError = new QTextBrowser(pageError);
    textError->setObjectName(QStringLiteral("textError"));
    textError->setFrameShadow(QFrame::Plain);
    verticalLayout_4->addWidget(textError);
    stackedWidget->addWidget(pageError);
    verticalLayout->addWidget(stackedWidget);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);
}

TorvixDownloadDialog::TorvixDownloadDialog(TorvixAddress const& address_, QPointer<TorvixConnection> connection_,
                                           QList<Torvix::RunSummary> const& runs_, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_TorvixDownloadDialog)
    , address(address_)
    , connection(connection_)
    , thread(new QThread)
    , runs(runs_)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Connected by hand, because setupUi makes no call to connectSlotsByName and the slot's name
    // alone would connect nothing.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &TorvixDownloadDialog::on_buttonBox_clicked);
    // A steady clock does not follow changes of the system time, so the time since the last move
    // cannot turn negative or jump. Only differences are used, so its starting point does not
    // matter.
    clock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    progressPause.setSingleShot(true);
    connect(&progressPause, &QTimer::timeout, this, [this] {
        // The pause is over: the count reported within it shows now.
        if (pendingProgress != ui->progressBar->value()) {
            updateProgress(pendingProgress);
            lastMove = clock();
        }
    });

    if (connection) {
        QString const name = connection->getDeviceName();
        if (name.isEmpty()) {
            ui->labelPassword->setText(tr("Please enter the passcode for your TORVIX lap timer."));
            setWindowTitle(tr("Importing from TORVIX lap timer"));
        } else {
            ui->labelPassword->setText(tr("Please enter the passcode for %1.").arg(name));
            setWindowTitle(tr("Importing from %1").arg(name));
        }
    }
    showProgress(tr("Downloading") + QStringLiteral("..."), 0, 0, 0);
    // Runs from the event loop, after the constructor has returned, so the caller can still call
    // setClock and setCloseWait before the download begins. If the dialog is destroyed first, the
    // call is dropped.
    QTimer::singleShot(0, this, &TorvixDownloadDialog::connectSignalsAndDataLink);
}

TorvixDownloadDialog::~TorvixDownloadDialog()
{
    // The order matters: the thread is asked to stop before any folder is removed.
    // removeUnfinishedFolder must also come before the thread's deleteLater is connected below, so
    // that a postponed removal runs before the thread object goes.
    closeConnection();
    removeUnfinishedFolder();
    if (!downloadDirectory.isEmpty() && QFileInfo::exists(downloadDirectory) && !removeDownloadFolder(downloadDirectory))
        log(QStringLiteral("Removing of download directory failed: %1").arg(downloadDirectory));
    if (thread->isRunning()) {
        // Never destroyed running: it deletes itself once its last read has ended.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    } else {
        delete thread;
    }
    // This frees just the struct of pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

void TorvixDownloadDialog::showProgress(QString const& text, int minimum, int maximum, int value)
{
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    ui->labelProgress->setText(text);
    // The range is set before the value because QProgressBar ignores a value outside its current
    // range.
    ui->progressBar->setRange(minimum, maximum);
    ui->progressBar->setValue(value);
    ui->stackedWidget->setCurrentWidget(ui->pageProgress);
}

void TorvixDownloadDialog::updateProgress(int value)
{
    ui->progressBar->setValue(value);
}

// Borrows the error page for a plain ending; the Close button instead of Cancel is what tells the
// two apart.
void TorvixDownloadDialog::showDone(QString const& text)
{
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    ui->textError->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
}

void TorvixDownloadDialog::showError(QString const& text)
{
    log(QStringLiteral("Displaying error: %1").arg(text));
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    ui->textError->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
}

void TorvixDownloadDialog::connectSignalsAndDataLink()
{
    if (!connection) {
        log(QStringLiteral("Cannot connect a null connection"));
        return;
    }
    // The handles are kept so that closeConnection can cut exactly these reports. The connections
    // are made before the move to the worker thread, yet still work across it: Qt compares the
    // threads at each emit, so the slots run in the dialog's thread.
    reports = {
        connect(connection, &TorvixConnection::stateChanged, this, &TorvixDownloadDialog::handleConnectionStateChanged),
        connect(connection, &TorvixConnection::downloadProgress, this, &TorvixDownloadDialog::handleDownloadProgress),
        connect(connection, &TorvixConnection::downloadError, this, &TorvixDownloadDialog::handleDownloadError),
        connect(connection, &TorvixConnection::downloadComplete, this, &TorvixDownloadDialog::handleDownloadComplete),
    };
    // Where the connection made its folder counts even after the dialog closed it: that folder goes too.
    connect(connection, &TorvixConnection::downloadFolderCreated, this,
            &TorvixDownloadDialog::handleDownloadFolderCreated);
    // These two run from the dialog to the connection and are not in reports, so a request to
    // close still gets through after the reports are cut.
    connect(this, &TorvixDownloadDialog::requestConnectionClose, connection, &TorvixConnection::close);
    connect(this, &TorvixDownloadDialog::requestConnectionAuthentication, connection,
            &TorvixConnection::authenticate);
    downloadRuns();
}

void TorvixDownloadDialog::downloadRuns()
{
    if (!connection) {
        qCritical("Trying to download runs on a null connection.");
        return;
    }
    // Summed in 64 bits and capped for the bar, which takes an int: two runs of 1,500,000,000
    // bytes give 3,000,000,000, and the bar ends at 2,147,483,647.
    qint64 total = 0;
    for (Torvix::RunSummary const& run : runs)
        total += run.size();
    // Runs that are all of size 0 count as nothing to download, just like an empty list. The
    // thread has not been started at this point.
    if (total == 0 || runs.isEmpty()) {
        showDone(tr("No runs found on lap timer."));
        closeConnection();
        return;
    }
    showProgress(tr("Downloading") + QStringLiteral("..."), 0, int(qMin<qint64>(total, INT_MAX)), 0);
    // The settings are made by direct calls, so they have to come before the connection is handed
    // to the worker thread.
    connection->setRunsToDownload(runs);
    // The runs go below the data folder's "Temp", a plain folder (never what a link there points to).
    QString const temp = QDir(JyxApplication::dataFolder()).filePath(Startup::TEMP_FOLDER);
    ensureScratchFolder(temp);
    connection->setDownloadParentFolder(temp);
    // Qt refuses to move an object that has a parent to another thread.
    connection->setParent(nullptr);
    connection->moveToThread(thread);
    // A connection still alive when its thread ends goes with it.
    connect(thread, &QThread::finished, connection, &QObject::deleteLater, Qt::DirectConnection);
    // Posted after the move, so beginDownload runs in the worker thread once its event loop is up,
    // not here.
    QTimer::singleShot(0, connection, &TorvixConnection::beginDownload);
    reports.append(connect(connection, &TorvixConnection::tryingToClose, this, [this] {
        log(QStringLiteral("Trying to close connection..."));
        stopThread();
        log(QStringLiteral("Connection closed"));
    }));
    log(QStringLiteral("Beginning download thread"));
    thread->start(QThread::InheritPriority);
}

// quit only ends the event loop, which cannot happen before the slot running in it returns; a
// blocking read therefore holds the thread until it is done or timed out. On a thread that was
// never started, quit does nothing and wait returns true at once.
bool TorvixDownloadDialog::stopThread()
{
    thread->quit();
    return thread->wait(closeWaitMs);
}

void TorvixDownloadDialog::handleDownloadProgress(int totalBytesDownloaded)
{
    // Reports come for every packet: the bar moves at most once a PROGRESS_PAUSE_MS, with the
    // latest count, and at once when the end is reached. A count reported within the pause
    // shows when the pause ends, even when no other report follows.
    // The link counts a little more than the runs' bytes (the sectors it reads first): a count
    // beyond the end shows the end.
    int const maximum = ui->progressBar->maximum();
    // The upper bound is needed because setValue ignores a value beyond the maximum: with an end
    // of 10000, a count of 10200 would leave the bar where it was.
    pendingProgress = qBound(ui->progressBar->minimum(), totalBytesDownloaded, maximum);
    qint64 const now = clock();
    qint64 const sinceMove = now - lastMove;
    // Example with an end of 10000 and a last move at 1000 ms: a count of 4000 at 1020 ms starts
    // the timer for the remaining 30 ms. A count of 5000 at 1035 ms finds it active and just
    // replaces pendingProgress, so 5000 shows at about 1050 ms. A count at the end skips the
    // pause, and so does the first report, as lastMove is still -1.
    if (lastMove >= 0 && sinceMove < PROGRESS_PAUSE_MS && pendingProgress < maximum) {
        if (!progressPause.isActive())
            progressPause.start(int(PROGRESS_PAUSE_MS - sinceMove));
        return;
    }
    progressPause.stop();
    updateProgress(pendingProgress);
    lastMove = now;
}

// This signal is left out of reports, so it can arrive after closeConnection. The folder is then
// unwanted and is removed at once, or when the thread ends.
void TorvixDownloadDialog::handleDownloadFolderCreated(QString path)
{
    madeDirectory = path;
    if (closedHere)
        removeUnfinishedFolder();
}

void TorvixDownloadDialog::handleDownloadComplete(QString tempDirPath)
{
    // Cutting the connection does not take back a call already queued, so a completion can still
    // arrive after a cancel.
    if (closedHere)
        return;
    // The folder passes from madeDirectory to downloadDirectory, so removeUnfinishedFolder no
    // longer touches it; it stays for the caller until the destructor removes it.
    madeDirectory.clear();
    closeConnection();
    progressPause.stop();
    updateProgress(ui->progressBar->maximum());
    downloadDirectory = tempDirPath;
    // close() ends the dialog as rejected, the same as a cancel; success shows in a download
    // directory that is not empty.
    close();
}

void TorvixDownloadDialog::handleDownloadError()
{
    // A link that broke may have closed and deleted the connection already: the report still counts.
    if (closedHere)
        return;
    log(QStringLiteral("Error while downloading"));
    handleBadConnection();
}

void TorvixDownloadDialog::handleConnectionStateChanged(TorvixConnection::ConnectionStateType state)
{
    if (closedHere)
        return;
    log(QStringLiteral("State Changed: %1").arg(int(state)));
    if (state == TorvixConnection::AuthenticationFailed) {
        handleBadConnection();
    } else if (state == TorvixConnection::ConnectionError) {
        if (connection)
            log(QStringLiteral("Connection error occured: %1 message %2")
                    .arg(connection->getError())
                    .arg(connection->getErrorString()));
        handleBadConnection();
    }
}

// The hint is made first because closeConnection clears the connection pointer it is built from.
// Closing also sets closedHere, so when a failure is reported both as a state and as a download
// error, the first report decides the text shown.
void TorvixDownloadDialog::handleBadConnection()
{
    QString const hint = torvixConnectionHint(address, connection);
    closeConnection();
    removeUnfinishedFolder();
    showError(hint);
}

void TorvixDownloadDialog::closeConnection()
{
    log(QStringLiteral("Closing connection..."));
    // What the connection still reports after this is of no use to anyone.
    closedHere = true;
    // On the download thread the connection may close and delete itself at any moment (a broken
    // link): it is only ever sent the request, and its reports are cut by their own handles.
    if (!connection)
        log(QStringLiteral("Connection already closed."));
    // Without a living connection the signal has no receiver, so no null check is needed here.
    emit requestConnectionClose();
    for (QMetaObject::Connection const& report : qAsConst(reports))
        disconnect(report);
    reports.clear();
    // A connection that closed itself (a broken link) may leave its thread still ending.
    if (thread->isRunning() && !stopThread())
        log(QStringLiteral("Download thread still busy; it ends on its own"));
    // This drops the pointer and deletes nothing: a connection that was moved to the thread is
    // deleted when the thread finishes.
    connection.clear();
    log(QStringLiteral("Connection closed."));
}

void TorvixDownloadDialog::removeUnfinishedFolder()
{
    if (madeDirectory.isEmpty())
        return;
    QString const path = madeDirectory;
    // Cleared before the removal, so a second call, such as the destructor's after a cancel, finds
    // nothing to do.
    madeDirectory.clear();
    auto const remove = [path] {
        if (QFileInfo::exists(path) && !removeDownloadFolder(path))
            log(QStringLiteral("Removing of download directory failed: %1").arg(path));
    };
    if (thread->isRunning()) {
        // A thread still writing into it would only make it again: it goes once the thread ended
        // (the thread object outlives the dialog until then).
        connect(thread, &QThread::finished, thread, remove);
        return;
    }
    remove();
}

// Both paths are compared in canonical form, with links and ".." resolved; an empty one means that
// the path does not exist. The added slash keeps out the "Temp" folder itself and neighbours with
// a longer name: "Temp/a" passes, "Temp" and "Temp2/a" do not.
bool TorvixDownloadDialog::removeDownloadFolder(QString const& path)
{
    QFileInfo const folder(path);
    if (folder.isSymLink() || !folder.isDir())
        return false;
    QString const temp = QFileInfo(QDir(JyxApplication::dataFolder()).filePath(Startup::TEMP_FOLDER)).canonicalFilePath();
    QString const canonical = folder.canonicalFilePath();
    if (temp.isEmpty() || canonical.isEmpty() || !canonical.startsWith(temp + QLatin1Char('/')))
        return false;
    // removeRecursively deletes links, never what they point to.
    return QDir(canonical).removeRecursively();
}

void TorvixDownloadDialog::on_buttonBox_clicked(QAbstractButton* clicked)
{
    // The button is recognised by its standard role, not by pointer, because each
    // setStandardButtons call replaces the button objects.
    switch (ui->buttonBox->standardButton(clicked)) {
    case QDialogButtonBox::Cancel:
    case QDialogButtonBox::Close:
        closeConnection();
        removeUnfinishedFolder();
        close();
        break;
    case QDialogButtonBox::Ok: {
        QString const passCode = ui->lineEditPassword->text();
        if (!address.isNull())
            JyxSettings::setLastUsedTorvixBluetoothAddress(address, passCode);
        emit requestConnectionAuthentication(passCode);
        break;
    }
    default:
        break;
    }
}

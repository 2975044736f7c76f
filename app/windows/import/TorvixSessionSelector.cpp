/*
 * Drives one lap timer from search to a ticked list of runs, as a chain of signals inside a single
 * dialog. The constructor queues the start; a discoverer or the caller supplies the connection,
 * whose state changes lead through the pass code to findRuns() and then to the table. The
 * connection pointer is the shared state: handlers check it, and null means there is no link to
 * act on. Failures meet in handleBadConnection(), which closes the link and offers Retry.
 * Accepting leaves the link open for the caller; cancelling closes it.
 */
#include "windows/import/TorvixSessionSelector.h"

#include "windows/import/TorvixDialogParts.h"
#include "windows/import/TorvixLinkFactory.h"

#include "settings/JyxSettings.h"

#include "devices/log/TorvixConnectionLogger.h"
#include "devices/torvix/TorvixDiscoverer.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/ValueFormatter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QThread>
#include <QVBoxLayout>
#include <QtDebug>

// Builds four pages in one stack, of which one shows at a time; the show methods and
// handleRunsFound() choose the page and its buttons together. Pages are created without a parent
// and get one from addWidget(), so the dialog owns the whole tree.
void Ui_TorvixSessionSelector::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TorvixSessionSelector"));
    dialog->resize(500, 247);
    dialog->setWindowTitle(QStringLiteral("TORVIX Download"));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    pageSessions = new QWidget();
    pageSessions->setObjectName(QStringLiteral("pageSessions"));
    verticalLayout_3 = makeTorvixPageLayout(pageSessions, "verticalLayout_3");
    tableSessions = new QTableWidget(pageSessions);
    tableSessions->setObjectName(QStringLiteral("tableSessions"));
    tableSessions->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    tableSessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableSessions->setDropIndicatorShown(false);
    tableSessions->setAlternatingRowColors(false);
    // No Qt selection: a chosen run is marked by the check state in column 0, which
    // getSelectedSessions() reads.
    tableSessions->setSelectionMode(QAbstractItemView::NoSelection);
    tableSessions->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableSessions->setWordWrap(false);
    tableSessions->setCornerButtonEnabled(false);
    tableSessions->horizontalHeader()->setStretchLastSection(false);
    tableSessions->verticalHeader()->setVisible(false);
    verticalLayout_3->addWidget(tableSessions);
    stackedWidget->addWidget(pageSessions);

    pageProgress = new QWidget();
    pageProgress->setObjectName(QStringLiteral("pageProgress"));
    verticalLayout_4 = makeTorvixPageLayout(pageProgress, "verticalLayout_4");
    labelProgress = new QLabel(pageProgress);
    labelProgress->setObjectName(QStringLiteral("labelProgress"));
    labelProgress->setAlignment(Qt::AlignCenter);
    labelProgress->setWordWrap(true);
    verticalLayout_4->addWidget(labelProgress);
    stackedWidget->addWidget(pageProgress);

    pageError = new QWidget();
    pageError->setObjectName(QStringLiteral("pageError"));
    verticalLayout_2 = makeTorvixPageLayout(pageError, "verticalLayout_2");
    textError = new QTextBrowser(pageError);
    textError->setObjectName(QStringLiteral("textError"));
    verticalLayout_2->addWidget(textError);
    stackedWidget->addWidget(pageError);

    pagePassword = new QWidget();
    pagePassword->setObjectName(QStringLiteral("pagePassword"));
    verticalLayout_5 = makeTorvixPageLayout(pagePassword, "verticalLayout_5");
    verticalLayout_5->addStretch(1);
    labelPassword = new QLabel(pagePassword);
    labelPassword->setObjectName(QStringLiteral("labelPassword"));
    labelPassword->setAlignment(Qt::AlignCenter);
    verticalLayout_5->addWidget(labelPassword);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    lineEditPassword = new QLineEdit(pagePassword);
    setUpPassCodeEdit(lineEditPassword);
    horizontalLayout->addStretch(1);
    horizontalLayout->addWidget(lineEditPassword);
    horizontalLayout->addStretch(1);
    verticalLayout_5->addLayout(horizontalLayout);
    verticalLayout_5->addStretch(1);
    stackedWidget->addWidget(pagePassword);
    verticalLayout->addWidget(stackedWidget);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);
}

TorvixSessionSelector::TorvixSessionSelector(TorvixAddress const& address_, QPointer<TorvixConnection> connection_,
                                             QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_TorvixSessionSelector)
    , address(address_)
    , connection(connection_)
{
    TorvixLinkFactory const& factory = TorvixLinkFactory::instance();
    // A null address means the USB cable. The same test below picks which of the two found-signals
    // is connected.
    discoverer = address.isNull() ? factory.makeUSBDiscoverer() : factory.makeBluetoothDiscoverer();
    discoverer->setParent(this);
    discoverer->setTargetAddress(address.getBluetoothAddress());

    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &TorvixSessionSelector::on_buttonBox_clicked);
    // Connected once: the table may be filled again after a Retry.
    connect(ui->tableSessions, &QTableWidget::cellClicked, this, [this](int row, int) { toggleRow(row); });

    if (address.isNull())
        connect(discoverer, &TorvixDiscoverer::usbServiceDiscovered, this,
                &TorvixSessionSelector::handleUSBServiceDiscovered);
    else
        connect(discoverer, &TorvixDiscoverer::bluetoothServiceDiscovered, this,
                &TorvixSessionSelector::handleBluetoothServiceDiscovered);
    // Only noted here; handleBadConnection() shows it when the search ends, in place of the
    // general hint.
    connect(discoverer, &TorvixDiscoverer::bluetoothUnavailable, this,
            [this](TorvixDiscoverer::BluetoothProblem problem) { bluetoothProblem = torvixBluetoothProblemText(problem); });
    connect(discoverer, &TorvixDiscoverer::discoveryComplete, this, &TorvixSessionSelector::handleDiscoveryComplete);

    // A QTimer repeats by default, so the handler has to stop it, or the error page would be set
    // up again every 10 seconds.
    timer.setInterval(WATCHDOG_MS);
    connect(&timer, &QTimer::timeout, this, &TorvixSessionSelector::handleBadConnection);

    setDeviceName(address.getDeviceName());
    showProgress(tr("Connecting") + QStringLiteral("..."));

    // Whether a connection was handed in is read now, while the work waits for the event loop, so
    // the dialog is fully constructed before a link can report success or failure.
    bool const given = !connection.isNull();
    QTimer::singleShot(0, this, [this, given] {
        if (given)
            connectSignalsAndDataLink();
        else
            discoverConnection();
    });
}

TorvixSessionSelector::~TorvixSessionSelector()
{
    // A connection handed on to a download runs on that download's thread: it is not ours to close.
    if (connection && connection->thread() != QThread::currentThread())
        connection.clear();
    // Does nothing when the pointer was cleared above. Otherwise a link still on this thread is
    // closed here, even after an accepted dialog whose caller did not move it.
    closeConnection();
    if (discoverer) {
        // Cut off before it is stopped, so that a signal sent while stopping cannot reach a dialog
        // being destroyed. Without a parent it outlives the dialog until the event loop deletes
        // it.
        disconnect(discoverer, nullptr, this, nullptr);
        discoverer->disconnectDiscoverer();
        discoverer->setParent(nullptr);
        discoverer->deleteLater();
    }
    // Frees just the struct of pointers; the widgets go with the dialog as its children.
    delete ui;
}

QPushButton* TorvixSessionSelector::button(int which) const
{
    // Null when the current page does not have that button. setStandardButtons() deletes the old
    // buttons and makes new ones, so look a button up again after a page change instead of keeping
    // its pointer.
    return ui->buttonBox->button(QDialogButtonBox::StandardButton(which));
}
QPushButton* TorvixSessionSelector::downloadButton() const { return button(QDialogButtonBox::Yes); }
QPushButton* TorvixSessionSelector::downloadAllButton() const { return button(QDialogButtonBox::YesToAll); }
QPushButton* TorvixSessionSelector::cancelButton() const { return button(QDialogButtonBox::Cancel); }
QPushButton* TorvixSessionSelector::retryButton() const { return button(QDialogButtonBox::Retry); }
QPushButton* TorvixSessionSelector::closeButton() const { return button(QDialogButtonBox::Close); }
QPushButton* TorvixSessionSelector::okButton() const { return button(QDialogButtonBox::Ok); }

void TorvixSessionSelector::showProgress(QString const& text)
{
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    ui->labelProgress->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageProgress);
}

void TorvixSessionSelector::showDone(QString const& text)
{
    // A final message without Retry, shown on the same page as the errors.
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    ui->textError->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
}

void TorvixSessionSelector::showError(QString const& text)
{
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Retry);
    ui->textError->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
}

void TorvixSessionSelector::showPassword()
{
    // The address names the device first; if that name is empty the connection is asked, and with
    // neither the text stays general.
    QString name = address.getDeviceName();
    if (name.isEmpty() && connection)
        name = connection->getDeviceName();
    ui->labelPassword->setText(name.isEmpty() ? tr("Please enter the passcode for your TORVIX lap timer.")
                                              : tr("Please enter the passcode for %1.").arg(name));
    // A refused code is not left in the field for the next try.
    ui->lineEditPassword->clear();
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ui->stackedWidget->setCurrentWidget(ui->pagePassword);
    ui->lineEditPassword->setFocus();
}

void TorvixSessionSelector::setDeviceName(QString const& name)
{
    setWindowTitle(name.isEmpty() ? tr("Importing from TORVIX lap timer") : tr("Importing from %1").arg(name));
}

void TorvixSessionSelector::closeConnection()
{
    if (!connection)
        return;
    // The member is cleared and the signals are cut before close(), so whatever close() emits
    // finds no listener here and a nested call returns at once. The state is read before close()
    // too, because close() can change it, and only a link that was closed already needs
    // deleteLater() from here.
    TorvixConnection* const link = connection;
    connection.clear();
    disconnect(link, nullptr, this, nullptr);
    bool const closedBefore = link->getState() == TorvixConnection::Closed;
    link->close(); // schedules the deletion of a connection that it closes
    if (closedBefore)
        link->deleteLater();
}

void TorvixSessionSelector::discoverConnection()
{
    // Every search, the first or one after Retry, starts with no link, no running watchdog and no
    // Bluetooth problem left from the last one. The watchdog stays off while searching: it starts
    // with a link, and a search without one ends through discoveryComplete.
    closeConnection();
    discoverer->disconnectDiscoverer();
    timer.stop();
    bluetoothProblem.clear();
    showProgress(tr("Connecting") + QStringLiteral("..."));
    discoverer->beginDiscovery();
}

void TorvixSessionSelector::handleUSBServiceDiscovered(QSerialPortInfo service)
{
    // The first usable port wins: once a connection is set, later finds are ignored. A port that
    // gives no connection leaves the search running.
    if (connection)
        return;
    TorvixConnection* const made = TorvixLinkFactory::instance().makeUSBConnection(service, this);
    if (!made)
        return; // an invalid port
    timer.stop();
    connection = made;
    connectSignalsAndDataLink();
}

void TorvixSessionSelector::handleBluetoothServiceDiscovered(TorvixService service)
{
    // Services without an address are passed over, as are those found after a link was chosen.
    if (service.getAddress().isNull() || connection)
        return;
    TorvixConnection* const made = TorvixLinkFactory::instance().makeBluetoothConnection(service, this);
    if (!made)
        return;
    timer.stop();
    connection = made;
    // The title set in the constructor came from the address; the link's own name replaces it.
    setDeviceName(connection->getDeviceName());
    connectSignalsAndDataLink();
}

void TorvixSessionSelector::handleDiscoveryComplete(bool finished)
{
    // A finished search with a link is a success, and the link goes on by itself. Anything else
    // counts as a failure: finished with nothing found shows the hint, and finished == false
    // closes even a link already made.
    if (finished && connection)
        return;
    handleBadConnection();
}

void TorvixSessionSelector::connectSignalsAndDataLink()
{
    if (!connection)
        return;
    // Handlers are connected and the watchdog is started before the link is opened, because a link
    // may report at once: a signal sent earlier would be lost, and a timer started after an
    // immediate failure would run on with no link to watch.
    connect(connection, &TorvixConnection::stateChanged, this, &TorvixSessionSelector::handleConnectionStateChanged);
    connect(connection, &TorvixConnection::runsFound, this, &TorvixSessionSelector::handleRunsFound);
    connect(connection, &TorvixConnection::runFindingError, this, &TorvixSessionSelector::handleRunFindingError);
    timer.start();
    // The connection's own connect(), which opens the link, not QObject::connect().
    connection->connect();
}

void TorvixSessionSelector::handleBadConnection()
{
    // The hint is worked out before closeConnection() clears the pointer that it is made from. A
    // Bluetooth problem noted during the search takes precedence.
    QString const hint = bluetoothProblem.isEmpty() ? torvixConnectionHint(address, connection) : bluetoothProblem;
    closeConnection();
    timer.stop();
    showError(hint);
}

void TorvixSessionSelector::rememberDevice()
{
    // Reached at Authenticating and again at Authenticated. A USB link has a null address, so it
    // is not recorded.
    if (!address.isNull())
        JyxSettings::setLastUsedTorvixBluetoothAddress(address, QString());
}

void TorvixSessionSelector::handleConnectionStateChanged(TorvixConnection::ConnectionStateType state)
{
    if (!connection) {
        qCritical("Connection state changed on a null connection.");
        return;
    }
    // Each state leads to the next step: Connected sends the stored pass code after a pause,
    // BadPassword asks the user, and Authenticated starts the run search. States not named, such
    // as Closed, need no step here.
    switch (state) {
    case TorvixConnection::Connected: {
        // The link is open, so the watchdog ends here and cannot fire later while the user types a
        // pass code.
        timer.stop();
        // During the pause the link can be deleted, or replaced after a Retry. The guarded copy
        // turns null in the first case and differs from the member in the second, so the pass code
        // does not go to a dead or superseded link.
        QPointer<TorvixConnection> const link = connection;
        int const pause = TorvixLinkFactory::instance().authenticationDelayMs;
        // A pause of -1 becomes 1000 ms; 0 waits just for the next turn of the event loop.
        QTimer::singleShot(pause >= 0 ? pause : AUTHENTICATION_DELAY_MS, this, [this, link] {
            if (link && link == connection)
                link->authenticate(JyxSettings::getTorvixBluetoothPassword(address));
        });
        break;
    }
    case TorvixConnection::Authenticating:
        rememberDevice();
        break;
    case TorvixConnection::BadPassword:
        // The stored (or default) pass code was refused: ask for the right one.
        showPassword();
        break;
    case TorvixConnection::AuthenticationFailed:
        handleBadConnection();
        break;
    case TorvixConnection::Authenticated:
        rememberDevice();
        showProgress(tr("Finding runs") + QStringLiteral("..."));
        // Refilled for each authenticated link, so failures on an earlier one do not count.
        remainingAttempts = RUN_FINDING_ATTEMPTS;
        connection->findRuns();
        break;
    case TorvixConnection::ConnectionError:
        // Logged first, since handleBadConnection() drops the link that holds the error.
        qCritical() << "Connection error occured:" << connection->getError() << "message:"
                    << connection->getErrorString();
        handleBadConnection();
        break;
    default:
        break;
    }
}

void TorvixSessionSelector::handleRunFindingError()
{
    if (!connection) {
        qCritical("Run finding error on a null connection.");
        return;
    }
    // The count is read before it drops. Starting from 5, the first four errors take 5, 4, 3 and
    // 2, and each asks again; the fifth takes 1 and gives up. Together with the call made at
    // Authenticated, that is five searches in all.
    int const taken = remainingAttempts--;
    if (taken < 2) {
        qCritical("Error while finding runs.");
        handleBadConnection();
        return;
    }
    qWarning("Error while finding runs, retrying...");
    showProgress(tr("Finding runs") + QStringLiteral("..."));
    connection->findRuns();
}

void TorvixSessionSelector::handleRunsFound(QList<Torvix::RunSummary> runs, int)
{
    if (!connection) {
        qCritical("Runs found on a null connection.");
        return;
    }
    // A lap timer without runs is an ordinary end, not an error: the page offers just Close, and
    // the link has no further use.
    if (runs.isEmpty()) {
        showDone(tr("No runs found on lap timer."));
        closeConnection();
        return;
    }
    QTableWidget* table = ui->tableSessions;
    // clear() drops items and headers but keeps the rows, so the row count is reset as well.
    // Otherwise new runs would be added below blank rows left from an earlier list.
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({tr("Start Time"), tr("Driver"), tr("Track"), tr("Lap Count"), tr("Best Lap")});
    for (Torvix::RunSummary const& run : runs) {
        // Runs without a lap are left out, so a row number is not an index into runs: lap counts
        // 0, 12 and 8 give rows 0 and 1 for the second and third run. The row's first item
        // therefore carries the whole summary.
        if (run.lapCount == 0)
            continue;
        int const row = table->rowCount();
        table->insertRow(row);
        // The lap time is widened to 64 bits before it is scaled from milliseconds, so the product
        // is not computed in a narrower type that could overflow.
        QString const texts[5] = {
            QLocale::system().toString(run.startDateTime, QLocale::ShortFormat), run.driverName, run.layoutName,
            QString::number(run.lapCount), formatTimeDelta(qint64(run.bestLapTime) * TD_ONE_MSECOND, false)};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignCenter);
            if (column == 0) {
                // The item is enabled but not user-checkable, so Qt draws the box without flipping
                // it on a click. toggleRow() does that for a click anywhere in the row; with both
                // at work, a click on the box itself would toggle twice.
                item->setFlags(Qt::ItemIsEnabled);
                item->setCheckState(Qt::Unchecked);
                item->setData(RUN_SUMMARY_ROLE, QVariant::fromValue(run));
            }
            table->setItem(row, column, item);
        }
    }
    ui->stackedWidget->setCurrentWidget(ui->pageSessions);
    // These are new button objects, so their texts and the disabled state have to be set
    // afterwards. Download stays off until a row is ticked.
    ui->buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll | QDialogButtonBox::Close);
    downloadButton()->setText(tr("Download"));
    downloadButton()->setEnabled(false);
    downloadAllButton()->setText(tr("Download All"));
    // Comes last, because it measures the filled table on the page that is now current.
    fitColumns();
}

void TorvixSessionSelector::fitColumns()
{
    // Every column but the track's as wide as its contents; the track takes the room left, and
    // the dialog widens (within the screen) until whole track names fit. A long track name is
    // elided rather than pushing the best lap out of sight.
    QTableWidget* table = ui->tableSessions;
    QHeaderView* header = table->horizontalHeader();
    int wanted = 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        header->setSectionResizeMode(column, column == TRACK_COLUMN ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        // A column needs the larger of its contents and its header; the stretched track column
        // counts with its full text. The cast is there because QTableView makes
        // sizeHintForColumn() protected; the call is virtual, so the table's own version still
        // runs.
        wanted += qMax(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(column), header->sectionSizeHint(column));
    }
    // The table's room as the page shown now lays it out.
    layout()->activate();
    int const missing = wanted - table->viewport()->width();
    if (missing > 0) {
        // Growth stops at twice the present width or nine tenths of the screen, whichever is less.
        // A 500 pixel dialog on a 1920 pixel screen has a limit of min(1000, 1728) = 1000: with
        // 180 missing and a 15 pixel scroll bar it becomes 695 wide, with 700 missing it stops at
        // 1000.
        int limit = 2 * width();
        if (QScreen const* screen = this->screen())
            limit = qMin(limit, screen->availableGeometry().width() * 9 / 10);
        resize(qBound(width(), width() + missing + table->verticalScrollBar()->sizeHint().width(), limit), height());
    }
}

void TorvixSessionSelector::toggleRow(int row)
{
    QTableWidgetItem* item = ui->tableSessions->item(row, 0);
    if (!item)
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // The button is null when another page has replaced the list's buttons. It follows the ticks
    // in both directions, so unticking the last row turns it off again.
    if (downloadButton())
        downloadButton()->setEnabled(!getSelectedSessions().isEmpty());
}

void TorvixSessionSelector::setAllChecked(bool checked)
{
    // Leaves the Download button as it is: both uses come just before the dialog closes.
    for (int row = 0; row < ui->tableSessions->rowCount(); ++row)
        if (QTableWidgetItem* item = ui->tableSessions->item(row, 0))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<Torvix::RunSummary> TorvixSessionSelector::getSelectedSessions() const
{
    // Reads the check marks themselves, in row order, so the caller can still ask after exec() for
    // as long as the dialog exists.
    QList<Torvix::RunSummary> runs;
    for (int row = 0; row < ui->tableSessions->rowCount(); ++row) {
        QTableWidgetItem* item = ui->tableSessions->item(row, 0);
        if (item && item->checkState() == Qt::Checked)
            runs.append(item->data(RUN_SUMMARY_ROLE).value<Torvix::RunSummary>());
    }
    return runs;
}

void TorvixSessionSelector::handOverConnection()
{
    // The download runs the connection on a thread of its own: what it reports from now on (its
    // errors, a state queued just before it is deleted) is the download's.
    timer.stop();
    // The pointer itself stays set, so getConnection() can still give the open link to the caller.
    if (connection)
        disconnect(connection, nullptr, this, nullptr);
}

void TorvixSessionSelector::on_buttonBox_clicked(QAbstractButton* clicked)
{
    switch (ui->buttonBox->standardButton(clicked)) {
    case QDialogButtonBox::Yes:
        handOverConnection();
        accept();
        break;
    case QDialogButtonBox::YesToAll:
        // Ticked before accept(), so getSelectedSessions() returns every listed run.
        setAllChecked(true);
        handOverConnection();
        accept();
        break;
    case QDialogButtonBox::Close:
    case QDialogButtonBox::Cancel:
        // A rejected dialog then reports no runs, even if some were ticked.
        setAllChecked(false);
        closeConnection();
        reject();
        break;
    case QDialogButtonBox::Retry:
        closeConnection();
        discoverConnection();
        break;
    case QDialogButtonBox::Ok: {
        // The pass code typed after a refusal; never written to a log line or an error text.
        QString const passCode = ui->lineEditPassword->text();
        // Exactly six characters are needed. With a shorter or longer code, or with the link gone,
        // the page stays as it is.
        if (!connection || passCode.size() != 6)
            return;
        if (!address.isNull())
            JyxSettings::setLastUsedTorvixBluetoothAddress(address, passCode);
        showProgress(tr("Connecting") + QStringLiteral("..."));
        // The answer arrives as a state change: Authenticated goes on to the runs, BadPassword
        // brings this page back.
        connection->authenticate(passCode);
        break;
    }
    default:
        break;
    }
}

/*
 * Searches for lap timers over Bluetooth in repeated passes and lets the user pick one to download
 * from. The discoverer's signals drive the dialog: a found service becomes a connection, an
 * address and a list row under the same index, and the end of a pass starts a timer for the next.
 * The selected row leads back to its connection, which enables the download button. After
 * acceptance that connection outlives the dialog, while the destructor closes the others.
 */
#include "windows/import/TorvixDiscoveryDialog.h"

#include "windows/import/TorvixDialogParts.h"
#include "windows/import/TorvixLinkFactory.h"

#include "devices/torvix/TorvixConnection.h"
#include "devices/torvix/TorvixDiscoverer.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Builds the widgets by hand: the explanation, a stack with the device list and the message page,
// and a bottom row with animation and buttons. It does not connect slots by name; initializeUi()
// connects the list's slots itself.
void Ui_TorvixDiscoveryDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TorvixDiscoveryDialog"));
    dialog->resize(261, 300);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    labelExplanation = new QLabel(dialog);
    labelExplanation->setObjectName(QStringLiteral("labelExplanation"));
    labelExplanation->setAlignment(Qt::AlignCenter);
    labelExplanation->setWordWrap(true);
    labelExplanation->setText(QDialog::tr(
        "Make sure your device is in Bluetooth mode and paired in your operating system's Bluetooth settings and "
        "then select the device name from the list below."));
    verticalLayout->addWidget(labelExplanation);

    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // Created without a parent, like pageLabel below; addWidget() makes the stacked widget the
    // owner of both.
    pageList = new QWidget();
    pageList->setObjectName(QStringLiteral("pageList"));
    verticalLayout_2 = new QVBoxLayout(pageList);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    listConnections = new QListWidget(pageList);
    listConnections->setObjectName(QStringLiteral("listConnections"));
    QFont font(QStringLiteral("Consolas"), 20);
    font.setStyleHint(QFont::Monospace); // the fall-back when Consolas is not installed
    listConnections->setFont(font);
    listConnections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listConnections->setAutoScroll(false);
    listConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listConnections->setDropIndicatorShown(false);
    listConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    listConnections->setTextElideMode(Qt::ElideNone);
    listConnections->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listConnections->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalLayout_2->addWidget(listConnections);
    stackedWidget->addWidget(pageList);

    pageLabel = new QWidget();
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    horizontalLayout_2 = new QHBoxLayout(pageLabel);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    labelSearching = new QLabel(pageLabel);
    labelSearching->setObjectName(QStringLiteral("labelSearching"));
    labelSearching->setFrameShape(QFrame::StyledPanel);
    labelSearching->setAlignment(Qt::AlignCenter);
    labelSearching->setWordWrap(true); // why Bluetooth is not available takes several lines
    labelSearching->setText(QDialog::tr("Looking for TORVIX devices ..."));
    horizontalLayout_2->addWidget(labelSearching);
    stackedWidget->addWidget(pageLabel);
    verticalLayout->addWidget(stackedWidget);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    labelAnimation = new QLabel(dialog);
    labelAnimation->setObjectName(QStringLiteral("labelAnimation"));
    horizontalLayout->addWidget(labelAnimation);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout);

    // Ok and Cancel end the dialog through accept() and reject(). The result they leave decides in
    // closeConnections() whether the selected connection is kept.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

TorvixDiscoveryDialog::TorvixDiscoveryDialog(QWidget* parent)
    : TorvixDiscoveryDialog(TorvixLinkFactory::instance().makeBluetoothDiscoverer(), parent)
{
}

// Takes over the given discoverer, which must not be null, and starts searching at once. The timer
// and the signal connections are set up before beginDiscovery(), because the handlers use them and
// a signal sent earlier would be lost.
TorvixDiscoveryDialog::TorvixDiscoveryDialog(TorvixDiscoverer* ownDiscoverer, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_TorvixDiscoveryDialog)
    , discoverer(ownDiscoverer)
{
    discoverer->setParent(this);
    discoverer->setTargetAddress(QBluetoothAddress());
    initializeUi();

    restart = new QTimer(this);
    // Fires once per start. handleDiscoveryComplete() starts it again after each pass, so the
    // passes repeat with a pause of RESTART_DELAY_MS between them.
    restart->setSingleShot(true);
    restart->setTimerType(Qt::CoarseTimer);
    restart->setInterval(RESTART_DELAY_MS);
    connect(restart, &QTimer::timeout, this, [this] {
        if (discoverer)
            discoverer->beginDiscovery();
    });

    connect(discoverer, &TorvixDiscoverer::bluetoothServiceDiscovered, this,
            &TorvixDiscoveryDialog::handleBluetoothServiceDiscovered);
    connect(discoverer, &TorvixDiscoverer::discoveryComplete, this,
            &TorvixDiscoveryDialog::handleDiscoveryComplete);
    // A new pass puts the searching text back, which also removes the reason shown if Bluetooth
    // was not available before.
    connect(discoverer, &TorvixDiscoverer::discoveryStarted, this, [this] {
        ui->labelSearching->setText(QDialog::tr("Looking for TORVIX devices ..."));
        movie->start();
        ui->labelAnimation->show();
    });
    // Said at once; the passes go on, so that a service started meanwhile is found.
    connect(discoverer, &TorvixDiscoverer::bluetoothUnavailable, this,
            [this](TorvixDiscoverer::BluetoothProblem problem) {
                ui->labelSearching->setText(torvixBluetoothProblemText(problem));
                // The reason takes several lines: the dialog grows to show them whole.
                layout()->activate();
                // The height needed at the present width. With 340 needed and a height of 300 the
                // dialog grows to 340; with 280 needed it keeps its size.
                int const needed = layout()->totalHeightForWidth(width());
                if (needed > height())
                    resize(width(), needed);
            });
    discoverer->beginDiscovery();
}

// The order counts: closeConnections() reads the selection from the list, so it must run before
// the widgets and ui go. The timer is stopped next, so that no further pass begins during the
// teardown.
TorvixDiscoveryDialog::~TorvixDiscoveryDialog()
{
    closeConnections();
    restart->stop();
    if (discoverer) {
        // Stopping a running pass reports its end: nothing of this dialog may answer any more.
        disconnect(discoverer, nullptr, this, nullptr);
        discoverer->disconnectDiscoverer();
        // Without this the dialog, as parent, would delete the discoverer right away; released, it
        // lives until the event loop handles deleteLater().
        discoverer->setParent(nullptr);
        discoverer->deleteLater();
    }
    delete ui;
}

void TorvixDiscoveryDialog::initializeUi()
{
    ui->setupUi(this);
    // The message page stays in front until the first device is listed.
    ui->stackedWidget->setCurrentWidget(ui->pageLabel);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    downloadButton()->setEnabled(false);
    downloadButton()->setText(tr("Download"));
    setWindowTitle(tr("Discovering Devices") + QStringLiteral(" ..."));
    movie = new QMovie(QStringLiteral(":/wait.gif"), QByteArray(), ui->labelAnimation);
    movie->setScaledSize(QSize(15, 15));
    ui->labelAnimation->setMovie(movie);
    ui->labelAnimation->hide();

    connect(ui->listConnections, &QListWidget::itemSelectionChanged, this,
            &TorvixDiscoveryDialog::on_listConnections_itemSelectionChanged);
    connect(ui->listConnections, &QListWidget::doubleClicked, this,
            &TorvixDiscoveryDialog::on_listConnections_doubleClicked);
}

QPushButton* TorvixDiscoveryDialog::downloadButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Ok);
}

// List rows, connections and addresses are appended together and not removed singly, so the row is
// the index into both lists. The result is null without a selection, and also when the connection
// has been deleted meanwhile.
QPointer<TorvixConnection> TorvixDiscoveryDialog::getSelectedConnection() const
{
    QList<QListWidgetItem*> const selected = ui->listConnections->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    int const row = ui->listConnections->row(selected.first());
    return row >= 0 && row < connections.size() ? connections.at(row) : nullptr;
}

TorvixAddress TorvixDiscoveryDialog::getSelectedAddress() const
{
    QList<QListWidgetItem*> const selected = ui->listConnections->selectedItems();
    if (selected.isEmpty())
        return TorvixAddress();
    int const row = ui->listConnections->row(selected.first());
    // Gives an address just while its connection still exists, so that it agrees with
    // getSelectedConnection().
    return row >= 0 && row < addresses.size() && connections.at(row) ? addresses.at(row) : TorvixAddress();
}

// Adds a row for a newly found device. Later passes report the same devices again, so one whose
// name already has a living connection is ignored. A deleted connection leaves a null pointer and
// does not count, and its device then gets a new row.
void TorvixDiscoveryDialog::handleBluetoothServiceDiscovered(TorvixService service)
{
    TorvixAddress const address = service.getAddress();
    if (address.isNull())
        return;
    QString const name = address.getDeviceName();
    for (QPointer<TorvixConnection> const& connection : connections)
        if (connection && connection->getDeviceName() == name)
            return;

    // Made without a parent, so that destroying the dialog does not delete the connection the
    // caller goes on using.
    TorvixConnection* const connection = TorvixLinkFactory::instance().makeBluetoothConnection(service, nullptr);
    if (!connection)
        return;
    // These two lists and the list widget must grow together, with nothing returning in between,
    // or the rows would point to the wrong device.
    connections.append(connection);
    addresses.append(address);
    auto* item = new QListWidgetItem(name);
    item->setTextAlignment(Qt::AlignCenter);
    ui->listConnections->addItem(item);
    ui->stackedWidget->setCurrentWidget(ui->pageList);
}

void TorvixDiscoveryDialog::handleDiscoveryComplete(bool)
{
    movie->stop();
    ui->labelAnimation->hide();
    // The search goes on after a pass whether or not it found something, so a device switched on
    // later still appears.
    restart->start();
}

void TorvixDiscoveryDialog::handleBadConnection()
{
    closeConnections();
}

void TorvixDiscoveryDialog::on_listConnections_itemSelectionChanged()
{
    // A selected row is not enough: its connection may be gone, and then there is nothing to
    // download from.
    downloadButton()->setEnabled(!getSelectedConnection().isNull());
}

void TorvixDiscoveryDialog::on_listConnections_doubleClicked(QModelIndex)
{
    // A double click acts like the download button and is held to the same condition.
    if (getSelectedConnection())
        accept();
}

// Closes the connections the dialog made, except the selected one after acceptance, which passes
// to the caller. Before acceptance, or after cancelling, nothing is kept.
void TorvixDiscoveryDialog::closeConnections()
{
    TorvixConnection* const keep = result() == QDialog::Accepted ? getSelectedConnection().data() : nullptr;
    for (QPointer<TorvixConnection> const& connection : connections) {
        // Skips pointers that became null because their connection was deleted elsewhere.
        if (!connection || connection == keep)
            continue;
        // close() schedules the deletion of a connection that it closes; one closed before is
        // deleted here.
        bool const closedBefore = connection->getState() == TorvixConnection::Closed;
        // The state is read before this call, since afterwards a connection closed just now could
        // not be told from one closed earlier.
        connection->close();
        if (closedBefore)
            connection->deleteLater();
    }
}

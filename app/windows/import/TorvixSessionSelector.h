#pragma once
// TorvixSessionSelector: opens the link to one Torvix lap timer (USB cable for a null address,
// Bluetooth otherwise), authenticates with the stored pass code, lists the runs stored on it and
// lets the user tick the runs to download. It downloads nothing: after an accepted exec() the
// caller takes the ticked runs, the address and the still open connection.
//
// A pass code that the lap timer refuses is asked for on a page of its own and tried again; a
// Bluetooth lap timer's typed code is stored for it (in the secret store, through JyxSettings),
// the USB cable's is used once.

#include "devices/bluetooth/TorvixAddress.h"
#include "devices/bluetooth/TorvixService.h"
#include "devices/torvix/TorvixConnection.h"
#include "devices/torvix/TorvixTypes.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSerialPortInfo>
#include <QTimer>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTextBrowser;
class QVBoxLayout;
class QHBoxLayout;
class QWidget;
class TorvixDiscoverer;

class Ui_TorvixSessionSelector
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageSessions = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QTableWidget* tableSessions = nullptr;
    QWidget* pageProgress = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* labelProgress = nullptr;
    QWidget* pageError = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QTextBrowser* textError = nullptr;
    QWidget* pagePassword = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* labelPassword = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLineEdit* lineEditPassword = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};

class TorvixSessionSelector : public QDialog
{
    Q_OBJECT

public:
    static constexpr int WATCHDOG_MS = 10000;
    static constexpr int AUTHENTICATION_DELAY_MS = 1000;
    static constexpr int RUN_FINDING_ATTEMPTS = 5;
    static constexpr int RUN_SUMMARY_ROLE = Qt::UserRole + 48; // 304
    static constexpr int TRACK_COLUMN = 2;

    TorvixSessionSelector(TorvixAddress const& address, QPointer<TorvixConnection> connection, QWidget* parent);
    ~TorvixSessionSelector() override;

    QList<Torvix::RunSummary> getSelectedSessions() const;
    TorvixAddress const& getAddress() const { return address; }
    QPointer<TorvixConnection> getConnection() const { return connection; }
    Ui_TorvixSessionSelector const& form() const { return *ui; }
    // The watchdog on the link: runs from the start of a connection until it authenticates or fails.
    QTimer* watchdogTimer() { return &timer; }

    QPushButton* downloadButton() const;
    QPushButton* downloadAllButton() const;
    QPushButton* cancelButton() const;
    QPushButton* retryButton() const;
    QPushButton* closeButton() const;
    QPushButton* okButton() const; // of the pass-code page

    void showProgress(QString const& text);
    void showDone(QString const& text);
    void showError(QString const& text);
    void showPassword();
    void setDeviceName(QString const& name);
    void closeConnection();

public slots:
    void handleUSBServiceDiscovered(QSerialPortInfo service);
    void handleBluetoothServiceDiscovered(TorvixService service);
    void handleDiscoveryComplete(bool finished);
    void handleBadConnection();
    void discoverConnection();
    void connectSignalsAndDataLink();
    void handleConnectionStateChanged(TorvixConnection::ConnectionStateType state);
    void handleRunsFound(QList<Torvix::RunSummary> runs, int totalBytesToDownload);
    void handleRunFindingError();
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    // Accepted: the connection goes on to the download, and no longer reports here.
    void handOverConnection();
    void toggleRow(int row);
    void fitColumns();
    void setAllChecked(bool checked);
    void rememberDevice();
    QPushButton* button(int which) const;

    Ui_TorvixSessionSelector* ui;
    TorvixAddress address;
    QPointer<TorvixDiscoverer> discoverer;
    QPointer<TorvixConnection> connection;
    QTimer timer;
    int remainingAttempts = 0;
    // Why this search cannot use Bluetooth; empty while nothing says so.
    QString bluetoothProblem;
};

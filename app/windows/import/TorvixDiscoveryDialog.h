#pragma once
// TorvixDiscoveryDialog: searches for Torvix lap timers over Bluetooth, in passes 3 s apart for as
// long as it lives, and lists each one found once by its device name. A computer without usable
// Bluetooth (no BlueZ, no adapter) is told so in place of the search text, at the first pass. It creates an unconnected
// Bluetooth connection (no QObject parent) for every listed lap timer; when the dialog is
// accepted the chosen one survives it, every other one is closed and deleted.

#include "devices/bluetooth/TorvixAddress.h"
#include "devices/bluetooth/TorvixService.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPointer>

class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMovie;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;
class TorvixConnection;
class TorvixDiscoverer;

class Ui_TorvixDiscoveryDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelExplanation = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageList = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QListWidget* listConnections = nullptr;
    QWidget* pageLabel = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelSearching = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelAnimation = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};

class TorvixDiscoveryDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RESTART_DELAY_MS = 3000;

    explicit TorvixDiscoveryDialog(QWidget* parent = nullptr);
    // Tests hand in the discoverer (taken over as a QObject child).
    TorvixDiscoveryDialog(TorvixDiscoverer* discoverer, QWidget* parent);
    ~TorvixDiscoveryDialog() override;

    QPointer<TorvixConnection> getSelectedConnection() const;
    TorvixAddress getSelectedAddress() const;
    QPushButton* downloadButton() const;
    Ui_TorvixDiscoveryDialog const& form() const { return *ui; }
    // Started when a pass completes; its timeout begins the next pass. A child of the dialog.
    QTimer* restartTimer() const { return restart; }

    void closeConnections();

public slots:
    void handleBluetoothServiceDiscovered(TorvixService service);
    void handleDiscoveryComplete(bool finished);
    void handleBadConnection();
    void on_listConnections_itemSelectionChanged();
    void on_listConnections_doubleClicked(QModelIndex index);

private:
    void initializeUi();

    Ui_TorvixDiscoveryDialog* ui;
    QMovie* movie = nullptr;
    QTimer* restart = nullptr;
    QPointer<TorvixDiscoverer> discoverer;
    QList<QPointer<TorvixConnection>> connections;
    QList<TorvixAddress> addresses; // the address each connection was created for, by row
};

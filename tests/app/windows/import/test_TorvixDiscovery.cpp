// The lap-timer discovery dialog: one row per lap timer, however often it is found, passes 3 s
// apart, and which connections survive Ok and Cancel.

#include "support_ImportFixture.h"

#include "windows/import/TorvixDiscoveryDialog.h"
#include "windows/import/TorvixLinkFactory.h"

#include "devices/torvix/TorvixConnection.h"
#include "devices/torvix/TorvixDiscoverer.h"

#include <QBluetoothDeviceInfo>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace pellwick::test;

namespace {

// Counts the passes it is asked for; the test reports what a pass found.
class CountingDiscoverer : public TorvixDiscoverer
{
public:
    explicit CountingDiscoverer(int* passes)
        : m_passes(passes)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        ++*m_passes;
        emit discoveryStarted();
        return true;
    }
    void disconnectDiscoverer() override {}

    void found(QString const& address)
    {
        QBluetoothServiceInfo info;
        info.setDevice(QBluetoothDeviceInfo(QBluetoothAddress(address), "Lap timer", 0));
        emit bluetoothServiceDiscovered(TorvixService(info));
    }
    void finish(bool finished = true) { emit discoveryComplete(finished); }

private:
    int* m_passes;
};

// An unconnected stand-in for the Bluetooth connection (the real one needs a Bluetooth stack).
class IdleConnection : public TorvixConnection
{
public:
    explicit IdleConnection(TorvixAddress const& address)
        : m_address(address)
    {
    }
    void connect() override {}
    int getError() const override { return 0; }
    QString getErrorString() const override { return QString(); }
    QString getDeviceName() const override { return m_address.getDeviceName(); }

protected:
    void internalClose() override {}
    qint64 sendData(QByteArray const&) override { return -1; }
    QByteArray readData(int, int) override { return QByteArray(); }
    bool isConnectionOpen() const override { return false; }
    void discardPendingInput() override {}

private:
    TorvixAddress m_address;
};

class TorvixDiscovery : public ImportFixture
{
protected:
    // Qt's Bluetooth module reports once per process that this machine has no Bluetooth stack.
    std::unique_ptr<MessageCatcher> bluetoothNotes;

    void SetUp() override
    {
        ImportFixture::SetUp();
        bluetoothNotes = std::make_unique<MessageCatcher>();
        TorvixLinkFactory factory;
        factory.makeBluetoothConnection = [](TorvixService const& service, QObject* parent) -> TorvixConnection* {
            auto* connection = new IdleConnection(service.getAddress());
            connection->setParent(parent);
            return connection;
        };
        TorvixLinkFactory::install(factory);
    }
    void TearDown() override
    {
        TorvixLinkFactory::install(TorvixLinkFactory());
        for (QString const& problem : bluetoothNotes->problems())
            EXPECT_TRUE(problem.contains("Bluez") || problem.contains("HCI") || problem.contains("Bluetooth LE")
                        || problem.contains("propagateSizeHints"))
                << problem.toStdString();
        bluetoothNotes.reset();
        ImportFixture::TearDown();
    }
};

QStringList rows(TorvixDiscoveryDialog const& dialog)
{
    QStringList texts;
    for (int row = 0; row < dialog.form().listConnections->count(); ++row)
        texts.append(dialog.form().listConnections->item(row)->text());
    return texts;
}

TEST_F(TorvixDiscovery, ListsEachLapTimerOnceAndSearchesAgainEveryThreeSeconds)
{
    int passes = 0;
    auto* discoverer = new CountingDiscoverer(&passes);
    auto dialog = std::make_unique<TorvixDiscoveryDialog>(discoverer, nullptr);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(dialog->windowTitle(), "Discovering Devices ...");
    EXPECT_EQ(dialog->form().stackedWidget->currentWidget(), dialog->form().pageLabel);
    EXPECT_EQ(dialog->downloadButton()->text(), "Download");
    EXPECT_FALSE(dialog->downloadButton()->isEnabled());

    discoverer->found("00:00:00:00:00:00"); // a null address
    EXPECT_EQ(dialog->form().stackedWidget->currentWidget(), dialog->form().pageLabel);
    // Found through two adapters in the first pass, then again in two more passes.
    discoverer->found("00:11:22:33:44:55");
    discoverer->found("00:11:22:33:44:55");
    // Each completed pass (a failed one too) starts the 3000 ms wait; its end begins the next pass.
    QPointer<QTimer> const restart = dialog->restartTimer();
    ASSERT_TRUE(restart);
    EXPECT_FALSE(restart->isActive());
    discoverer->finish();
    EXPECT_FALSE(dialog->form().labelAnimation->isVisibleTo(dialog.get()));
    EXPECT_TRUE(restart->isActive());
    EXPECT_TRUE(restart->isSingleShot());
    EXPECT_EQ(restart->interval(), 3000);
    EXPECT_EQ(passes, 1);
    fireNow(restart);
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(restart->isActive());
    discoverer->found("00:11:22:33:44:55");
    discoverer->finish(false);
    EXPECT_TRUE(restart->isActive());
    EXPECT_EQ(restart->interval(), 3000);
    fireNow(restart);
    EXPECT_EQ(passes, 3);
    discoverer->found("00:11:22:33:44:55");
    EXPECT_EQ(rows(*dialog), QStringList{"TORVIX-4455"});
    EXPECT_EQ(dialog->form().stackedWidget->currentWidget(), dialog->form().pageList);

    // No pass after destruction, even with a restart pending: the wait goes with the dialog.
    discoverer->finish();
    EXPECT_TRUE(restart->isActive());
    dialog.reset();
    EXPECT_FALSE(restart);
    settle();
    EXPECT_EQ(passes, 3);
}

TEST_F(TorvixDiscovery, OkKeepsOnlyTheChosenConnectionUnconnectedAndCancelDeletesAll)
{
    for (bool const accept : {true, false}) {
        SCOPED_TRACE(accept ? "Ok" : "Cancel");
        int passes = 0;
        auto* discoverer = new CountingDiscoverer(&passes);
        QPointer<TorvixConnection> chosen;
        QPointer<TorvixConnection> other;
        TorvixAddress chosenAddress;
        {
            TorvixDiscoveryDialog dialog(discoverer, nullptr);
            discoverer->found("00:11:22:33:44:55");
            discoverer->found("AA:BB:CC:DD:EE:0F");
            EXPECT_EQ(rows(dialog), (QStringList{"TORVIX-4455", "TORVIX-EE0F"}));
            EXPECT_FALSE(dialog.getSelectedConnection());
            EXPECT_TRUE(dialog.getSelectedAddress().isNull());

            dialog.form().listConnections->setCurrentRow(1);
            EXPECT_TRUE(dialog.downloadButton()->isEnabled());
            chosen = dialog.getSelectedConnection();
            chosenAddress = dialog.getSelectedAddress();
            dialog.form().listConnections->setCurrentRow(0);
            other = dialog.getSelectedConnection();
            dialog.form().listConnections->setCurrentRow(1);
            ASSERT_TRUE(chosen && other && chosen != other);
            if (accept)
                saveScreenshot(&dialog, QStringLiteral("torvix-discovery"));
            EXPECT_EQ(chosen->parent(), nullptr);

            if (accept) {
                // A double click on a row accepts at once.
                QListWidget* list = dialog.form().listConnections;
                emit list->doubleClicked(list->model()->index(1, 0));
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
            } else {
                dialog.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
                EXPECT_EQ(dialog.result(), QDialog::Rejected);
            }
        }
        settle();
        EXPECT_FALSE(other);
        EXPECT_EQ(bool(chosen), accept);
        if (accept) {
            EXPECT_EQ(chosenAddress.getDeviceName(), "TORVIX-EE0F");
            EXPECT_EQ(chosen->getState(), TorvixConnection::Initial);
            delete chosen.data();
        }
    }
}

// A computer without BlueZ, or without an adapter, is told so at once in place of the search
// text, and why; the passes go on, so that the service started meanwhile is found.
TEST_F(TorvixDiscovery, NoBluetoothIsSaidAtOnceAndWhy)
{
    bool serviceRuns = false;
    auto* discoverer = new TorvixBluetoothDiscoverer([] { return QList<QBluetoothHostInfo>(); }, nullptr,
                                                     [&serviceRuns] { return serviceRuns; });
    TorvixDiscoveryDialog dialog(discoverer, nullptr);
    dialog.show();
    QLabel const* label = dialog.form().labelSearching;
    EXPECT_EQ(dialog.form().stackedWidget->currentWidget(), dialog.form().pageLabel);
    EXPECT_TRUE(label->text().startsWith("Bluetooth is not available: BlueZ, the Linux Bluetooth service, is not running."))
        << label->text().toStdString();
    EXPECT_FALSE(dialog.form().labelAnimation->isVisibleTo(&dialog));
    // The whole text shows: the label wraps it and has the height for it.
    EXPECT_TRUE(label->wordWrap());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    saveScreenshot(&dialog, QStringLiteral("torvix-discovery-no-bluez"));

    serviceRuns = true;
    ASSERT_TRUE(dialog.restartTimer()->isActive());
    fireNow(dialog.restartTimer());
    EXPECT_TRUE(label->text().startsWith("Bluetooth is not available: this computer has no Bluetooth adapter."))
        << label->text().toStdString();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_TRUE(dialog.restartTimer()->isActive());
}

TEST_F(TorvixDiscovery, SelectionDrivesTheDownloadButton)
{
    int passes = 0;
    auto* discoverer = new CountingDiscoverer(&passes);
    TorvixDiscoveryDialog dialog(discoverer, nullptr);
    discoverer->found("00:11:22:33:44:55");
    QListWidget* list = dialog.form().listConnections;
    list->setCurrentRow(0);
    EXPECT_TRUE(dialog.downloadButton()->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(dialog.downloadButton()->isEnabled());
    // A double click that leaves no row selected does not accept.
    dialog.on_listConnections_doubleClicked(QModelIndex());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

} // namespace

// The main window's lap-timer road: Import menu → session selector → download dialog → import of
// the downloaded container files, over a simulated USB lap timer; the Bluetooth warning and a
// remembered lap timer that needs no discovery.

#include "support_MainWindowFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"

#include "windows/import/TorvixDiscoveryDialog.h"
#include "windows/import/TorvixDownloadDialog.h"
#include "windows/import/TorvixLinkFactory.h"
#include "windows/import/TorvixSessionSelector.h"

#include "settings/JyxSettings.h"

#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using namespace pellwick::test;

namespace {

// Reports the cable (USB) or nothing (Bluetooth) in each pass, before it returns.
class RoadDiscoverer : public TorvixDiscoverer
{
public:
    explicit RoadDiscoverer(bool cable)
        : m_cable(cable)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        if (m_cable)
            emit usbServiceDiscovered(QSerialPortInfo());
        emit discoveryComplete(true);
        return true;
    }
    void disconnectDiscoverer() override {}

private:
    bool m_cable;
};

class TorvixRoad : public MainWindowFixture
{
protected:
    SimulatedTorvix logger;
    std::unique_ptr<PtyTorvix> peer;
    QStringList modalsSeen;
    QTimer driver;
    std::function<void(QWidget*)> answer;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        logger.setParameters(2, 0x100);
        logger.addRun(0, 0x60000, 0x800, 5);
        logger.addRun(1, 0x62000, 0x800, 4);
        peer = std::make_unique<PtyTorvix>(logger);
        TorvixLinkFactory factory;
        factory.makeUSBDiscoverer = [] { return new RoadDiscoverer(true); };
        factory.makeBluetoothDiscoverer = [] { return new RoadDiscoverer(false); };
        QString const port = peer->portName();
        factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
            return new TorvixUSBConnection(port, parent);
        };
        TorvixLinkFactory::install(factory);
        // Answers whatever modal window is up.
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QString const kind = modal->metaObject()->className();
            if (modalsSeen.isEmpty() || modalsSeen.last() != kind)
                modalsSeen.append(kind);
            if (answer)
                answer(modal);
        });
        driver.start();
    }
    void TearDown() override
    {
        driver.stop();
        TorvixLinkFactory::install(TorvixLinkFactory());
        peer.reset();
        MainWindowFixture::TearDown();
    }
};

TEST_F(TorvixRoad, UsbDownloadReachesTheImportWindowWhileItsFolderLives)
{
    OffscreenMessages messages;
    std::unique_ptr<TestWindow> window = makeWindow();
    answer = [](QWidget* modal) {
        if (auto* selector = qobject_cast<TorvixSessionSelector*>(modal))
            if (selector->form().stackedWidget->currentWidget() == selector->form().pageSessions)
                selector->downloadAllButton()->click();
    };
    window->importMenu()->actions().value(1)->trigger(); // "From USB ..."
    EXPECT_EQ(modalsSeen, (QStringList{"TorvixSessionSelector", "TorvixDownloadDialog"}));
    ASSERT_EQ(window->importedFiles.size(), 2);
    EXPECT_TRUE(window->importedFilesExisted);
    QStringList names;
    for (QString const& file : window->importedFiles)
        names.append(QFileInfo(file).fileName());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Run1.jyxtvx", "Run2.jyxtvx"}));
    // Gone with the download dialog.
    EXPECT_FALSE(QFileInfo::exists(window->importedFiles.first()));
    settle();
}

TEST_F(TorvixRoad, NeverShowAgainSticksAndARememberedLapTimerNeedsNoDiscovery)
{
    OffscreenMessages messages;
    std::unique_ptr<TestWindow> window = makeWindow();
    TorvixAddress const remembered(QBluetoothAddress("00:11:22:33:44:55"));
    answer = [](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Never show this again")
                    button->click();
        } else if (auto* selector = qobject_cast<TorvixSessionSelector*>(modal)) {
            if (selector->cancelButton() && selector->retryButton())
                selector->cancelButton()->click();
        }
    };
    ASSERT_TRUE(JyxSettings::torvixBluetoothOnMacWarningEnabled());
    window->handleImportFromTorvixBluetooth(remembered);
    EXPECT_EQ(modalsSeen, (QStringList{"QMessageBox", "TorvixSessionSelector"}));
    EXPECT_FALSE(JyxSettings::torvixBluetoothOnMacWarningEnabled());

    modalsSeen.clear();
    window->handleImportFromTorvixBluetooth(remembered);
    EXPECT_EQ(modalsSeen, QStringList{"TorvixSessionSelector"});
    EXPECT_TRUE(window->importedFiles.isEmpty());
    settle();
}

} // namespace

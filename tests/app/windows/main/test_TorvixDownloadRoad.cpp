// The main window's lap-timer road: Import menu → session selector → download dialog → import of
// the downloaded container files, over a simulated USB lap timer; the Bluetooth warning and a
// remembered lap timer that needs no discovery, and the driver name it remembers (over Bluetooth,
// with the simulated lap timer behind the socket).

#include "WithoutFileAccessOverride.h"
#include "support_MainWindowFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"
#include "../../../core/devices/torvix/SimulatedSocket.h"

#include "windows/import/TorvixDiscoveryDialog.h"
#include "windows/import/TorvixDownloadDialog.h"
#include "windows/import/TorvixLinkFactory.h"
#include "windows/import/TorvixSessionSelector.h"

#include "settings/JyxSettings.h"

#include "devices/torvix/TorvixBluetoothConnection.h"
#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTimer>

using namespace pellwick::test;

namespace {

// Reports the cable (USB), or the lap timer at 00:11:22:33:44:55 when it is in range
// (Bluetooth), in each pass, before it returns.
class RoadDiscoverer : public TorvixDiscoverer
{
public:
    RoadDiscoverer(bool cable, bool const* inRange)
        : m_cable(cable)
        , m_inRange(inRange)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        if (m_cable)
            emit usbServiceDiscovered(QSerialPortInfo());
        else if (*m_inRange)
            emit bluetoothServiceDiscovered(serviceAt(0x001122334455));
        emit discoveryComplete(true);
        return true;
    }
    void disconnectDiscoverer() override {}

private:
    bool m_cable;
    bool const* m_inRange;
};

// Notes each modal window as it is shown, by its class, once for a run of the same class: a
// window that comes and goes between two ticks of the test's driver is noted too.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(QStringList* seen)
        : m_seen(seen)
    {
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto const* widget = static_cast<QWidget const*>(object);
            QString const kind = QString::fromLatin1(widget->metaObject()->className());
            if (widget->isWindow() && widget->isModal() && (m_seen->isEmpty() || m_seen->last() != kind))
                m_seen->append(kind);
        }
        return false;
    }

private:
    QStringList* m_seen;
};

class TorvixRoad : public MainWindowFixture
{
protected:
    SimulatedTorvix logger;
    std::unique_ptr<PtyTorvix> peer;
    bool inRange = false;
    QStringList modalsSeen;
    ModalWatcher watcher{&modalsSeen};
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
        factory.makeUSBDiscoverer = [this] { return new RoadDiscoverer(true, &inRange); };
        factory.makeBluetoothDiscoverer = [this] { return new RoadDiscoverer(false, &inRange); };
        factory.makeBluetoothConnection = [this](TorvixService const& service, QObject* parent) -> TorvixConnection* {
            return new TorvixBluetoothConnection(service, parent, new SimulatedSocket(logger, SimulatedSocket::Connects),
                                                 {}, [](qint64) {});
        };
        QString const port = peer->portName();
        factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
            return new TorvixUSBConnection(port, parent);
        };
        TorvixLinkFactory::install(factory);
        qApp->installEventFilter(&watcher);
        // Answers whatever modal window is up.
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && answer)
                answer(modal);
        });
        driver.start();
    }
    void TearDown() override
    {
        driver.stop();
        qApp->removeEventFilter(&watcher);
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
    // The cable's page is a setting.
    EXPECT_EQ(JyxSettings::getTorvixUsbCablePage(), "https://www.pellwick.com/torvix-usb-cable");
    JyxSettings().setValue("TorvixUsbCablePage", "https://cables.example/torvix?a=1&b=2");
    QString informative;
    QString title;
    answer = [&informative, &title](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            informative = box->informativeText();
            title = box->windowTitle();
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
    // This is no Mac: the warning says what Bluetooth needs here.
    EXPECT_EQ(title, "Bluetooth downloads");
    EXPECT_TRUE(informative.contains("<a href=\"https://cables.example/torvix?a=1&amp;b=2\">the USB cable from Torvix</a>"))
        << informative.toStdString();

    modalsSeen.clear();
    window->handleImportFromTorvixBluetooth(remembered);
    EXPECT_EQ(modalsSeen, QStringList{"TorvixSessionSelector"});
    EXPECT_TRUE(window->importedFiles.isEmpty());
    settle();
}

// Why a link cannot be made, in the selector's own words: a USB port this user may not open
// (the serial ports' group "dialout"), and a remembered lap timer on a computer without BlueZ.
TEST_F(TorvixRoad, ARefusedPortOrMissingBlueZIsExplained)
{
    OffscreenMessages messages;
    std::unique_ptr<TestWindow> window = makeWindow();
    JyxSettings::setTorvixBluetoothOnMacWarningEnabled(false);
    QString shown;
    answer = [&shown](QWidget* modal) {
        if (auto* selector = qobject_cast<TorvixSessionSelector*>(modal)) {
            if (selector->form().stackedWidget->currentWidget() == selector->form().pageError && selector->cancelButton()) {
                shown = selector->form().textError->toPlainText();
                selector->cancelButton()->click();
            }
        }
    };

    // A port with no rights for anybody; the root user's right to open it anyway is set aside.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString const port = folder.filePath("ttyUSB0");
    QFile file(port);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    TorvixLinkFactory factory;
    factory.makeUSBDiscoverer = [this] { return new RoadDiscoverer(true, &inRange); };
    factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
        return new TorvixUSBConnection(port, parent);
    };
    factory.makeBluetoothDiscoverer = [] {
        return new TorvixBluetoothDiscoverer([] { return QList<QBluetoothHostInfo>(); }, nullptr, [] { return false; });
    };
    TorvixLinkFactory::install(factory);
    {
        WithoutFileAccessOverride const asAUser;
        window->importMenu()->actions().value(1)->trigger(); // "From USB ..."
    }
    EXPECT_TRUE(shown.contains("your user may not use serial ports")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("sudo adduser $USER dialout")) << shown.toStdString();
    // The selector logs the failed link; the terminal's line is not what the user is told.
    QStringList const logged = messages.catcher().problems();
    EXPECT_TRUE(logged.filter("Connection error occured:").size() == 1) << logged.join('\n').toStdString();
    messages.catcher().clear();

    shown.clear();
    window->handleImportFromTorvixBluetooth(TorvixAddress(QBluetoothAddress("00:11:22:33:44:55")));
    EXPECT_TRUE(shown.startsWith("Bluetooth is not available: BlueZ, the Linux Bluetooth service, is not running."))
        << shown.toStdString();
    EXPECT_TRUE(window->importedFiles.isEmpty());
    settle();
}

TEST_F(TorvixRoad, TheLastRunsDriverNameIsRememberedUnlessItIsEmpty)
{
    OffscreenMessages messages;
    MessageCatcher noBluez; // Qt asks for a Bluetooth stack this machine lacks
    TorvixAddress const remembered(QBluetoothAddress("00:11:22:33:44:55"));
    JyxSettings::setTorvixBluetoothOnMacWarningEnabled(false);
    inRange = true;
    answer = [](QWidget* modal) {
        if (auto* selector = qobject_cast<TorvixSessionSelector*>(modal))
            if (selector->form().stackedWidget->currentWidget() == selector->form().pageSessions)
                selector->downloadAllButton()->click();
    };
    QDateTime const started(QDate(2024, 6, 8), QTime(10, 15));
    struct Case
    {
        QByteArray lastDriver;
        QString remembered;
    };
    // Eleven runs: Run10 and Run11 come after Run2 (the lap timer's order, not the names').
    for (Case const& test : {Case{"Alex Smith", "Alex Smith"}, Case{"", "Jamie Lee"}}) {
        SCOPED_TRACE(test.lastDriver.constData());
        logger = SimulatedTorvix();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        logger.setParameters(11, 0x100);
        for (int i = 0; i < 11; ++i)
            logger.addNamedRun(i, 0x60000 + quint32(i) * 0x1000, 0x400, 5, started.addSecs(i * 1800),
                               i == 10 ? test.lastDriver : QByteArray("Chris Doe"), "Redgate Circuit", 61234);
        JyxSettings::setLastUsedTorvixBluetoothAddress(remembered, QString());
        JyxSettings::rememberDriverNameForTorvixDevice("Jamie Lee", remembered);

        std::unique_ptr<TestWindow> window = makeWindow();
        window->handleImportFromTorvixBluetooth(remembered);
        EXPECT_EQ(window->importedFiles.size(), 11);
        EXPECT_EQ(QFileInfo(window->importedFiles.value(10)).fileName(), "Run11.jyxtvx");
        EXPECT_EQ(JyxSettings::getTorvixBluetoothDriverName(remembered), test.remembered);
        modalsSeen.clear();
        settle();
    }
}

} // namespace

// The lap-timer session selector over the USB cable to a simulated lap timer behind a
// pseudo-terminal: authentication, the run table and its ticks, a refused pass code typed anew,
// run-finding retries and the connection-error page.

#include "support_ImportFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"

#include "windows/import/TorvixLinkFactory.h"
#include "windows/import/TorvixSessionSelector.h"

#include "settings/JyxSettings.h"

#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

using namespace pellwick::test;

namespace {

// Reports one cable per pass (or none), as the real USB discoverer does, before it returns.
class OneCableDiscoverer : public TorvixDiscoverer
{
public:
    explicit OneCableDiscoverer(bool const* present)
        : m_present(present)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        emit discoveryStarted();
        if (*m_present)
            emit usbServiceDiscovered(QSerialPortInfo());
        emit discoveryComplete(true);
        return true;
    }
    void disconnectDiscoverer() override {}

private:
    bool const* m_present;
};

class TorvixSelector : public ImportFixture
{
protected:
    SimulatedTorvix logger;
    std::unique_ptr<PtyTorvix> peer;
    bool cablePresent = true;

    void SetUp() override
    {
        ImportFixture::SetUp();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        logger.setParameters(3, 0x200);
        logger.addRun(0, 0x60000, 0x400, 5);
        logger.addRun(1, 0x61000, 0x400, 0); // no laps: not listed
        logger.addRun(2, 0x62000, 0x400, 7);
        peer = std::make_unique<PtyTorvix>(logger);
        TorvixLinkFactory factory;
        factory.makeUSBDiscoverer = [this] { return new OneCableDiscoverer(&cablePresent); };
        QString const port = peer->portName();
        factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
            return new TorvixUSBConnection(port, parent);
        };
        TorvixLinkFactory::install(factory);
    }
    void TearDown() override
    {
        TorvixLinkFactory::install(TorvixLinkFactory());
        peer.reset();
        ImportFixture::TearDown();
    }
    static bool showing(TorvixSessionSelector const& selector, QWidget* page, int timeoutMs = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (selector.form().stackedWidget->currentWidget() != page && timer.elapsed() < timeoutMs)
            QTest::qWait(20);
        return selector.form().stackedWidget->currentWidget() == page;
    }
    static void clickRow(TorvixSessionSelector& selector, int row)
    {
        QTableWidget* table = selector.form().tableSessions;
        QRect const cell = table->visualItemRect(table->item(row, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(TorvixSelector, ListsRunsWithLapsAndTicksOnePerClick)
{
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    EXPECT_EQ(selector.windowTitle(), "Importing from TORVIX lap timer");
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    QTableWidget* table = selector.form().tableSessions;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), "5");
    EXPECT_EQ(table->item(1, 3)->text(), "7");
    EXPECT_EQ(table->item(0, 0)->data(TorvixSessionSelector::RUN_SUMMARY_ROLE).value<Torvix::RunSummary>().recordStart,
              0x60000u);
    EXPECT_EQ(selector.downloadButton()->text(), "Download");
    EXPECT_EQ(selector.downloadAllButton()->text(), "Download All");
    EXPECT_FALSE(selector.downloadButton()->isEnabled());
    EXPECT_TRUE(selector.closeButton());

    clickRow(selector, 1);
    EXPECT_TRUE(selector.downloadButton()->isEnabled());
    clickRow(selector, 1);
    EXPECT_FALSE(selector.downloadButton()->isEnabled());
    clickRow(selector, 1);
    ASSERT_EQ(selector.getSelectedSessions().size(), 1);
    EXPECT_EQ(selector.getSelectedSessions().first().lapCount, 7);

    selector.downloadAllButton()->click();
    EXPECT_EQ(selector.result(), QDialog::Accepted);
    QList<Torvix::RunSummary> const chosen = selector.getSelectedSessions();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).recordStart, 0x60000u);
    EXPECT_EQ(chosen.at(1).recordStart, 0x62000u);
    ASSERT_TRUE(selector.getConnection());
    EXPECT_EQ(selector.getConnection()->getState(), TorvixConnection::Authenticated);
}

TEST_F(TorvixSelector, RefusedPassCodeIsAskedForAndUsedOnceForTheCable)
{
    logger.passCode = "123456";
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pagePassword));
    EXPECT_EQ(selector.form().labelPassword->text(), "Please enter the passcode for TORVIX-USB.");
    QTest::keyClicks(selector.form().lineEditPassword, "123456");
    selector.okButton()->click();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    EXPECT_EQ(selector.form().tableSessions->rowCount(), 2);
    // The cable's code is not remembered anywhere.
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(TorvixAddress()), TORVIX_DEFAULT_PASSWORD);
    selector.cancelButton() ? selector.cancelButton()->click() : selector.closeButton()->click();
    EXPECT_TRUE(selector.getSelectedSessions().isEmpty());
}

TEST_F(TorvixSelector, NoCableShowsTheUsbHintAndRetryFindsTheRunsAgain)
{
    cablePresent = false;
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageError));
    EXPECT_TRUE(selector.form().textError->toPlainText().contains("USB mode"));
    ASSERT_TRUE(selector.retryButton());
    EXPECT_TRUE(selector.cancelButton());

    cablePresent = true;
    selector.retryButton()->click();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    EXPECT_EQ(selector.form().tableSessions->rowCount(), 2);
    clickRow(selector, 0);
    EXPECT_EQ(selector.getSelectedSessions().size(), 1);
}

TEST_F(TorvixSelector, EmptyLapTimerSaysSoWithCloseOnly)
{
    logger.setParameters(0, 0x200);
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageError));
    EXPECT_EQ(selector.form().textError->toPlainText(), "No runs found on lap timer.");
    EXPECT_TRUE(selector.closeButton());
    EXPECT_FALSE(selector.cancelButton());
    EXPECT_FALSE(selector.getConnection());
}

} // namespace

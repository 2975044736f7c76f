// The lap-timer session selector over the USB cable to a simulated lap timer behind a
// pseudo-terminal, and over Bluetooth to one behind the socket: authentication, the run table and
// its ticks, a refused pass code typed anew (and where it is kept), the history, run-finding
// retries, the connection-error page and its watchdog.

#include "support_ImportFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"
#include "../../../core/devices/torvix/SimulatedSocket.h"

#include "windows/import/TorvixLinkFactory.h"
#include "windows/import/TorvixSessionSelector.h"

#include "settings/JyxSettings.h"
#include "settings/SecretStore.h"

#include "devices/torvix/TorvixBluetoothConnection.h"
#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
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
    // Keeps a pointer to the caller's flag, not its value, so a test can plug the cable in between
    // two passes and the next pass sees it. The flag must outlive the discoverer.
    explicit OneCableDiscoverer(bool const* present)
        : m_present(present)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        // With the flag set a pass emits started, found, complete, in that order; without it, only
        // started and complete. All are emitted before the call returns, so a directly connected
        // slot runs inside beginDiscovery().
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

// Puts a simulated lap timer with three runs behind a pseudo-terminal and installs a link factory
// that leads the selector to it. Tests pass a null address and no connection to take the cable's
// path, and change logger or cablePresent to choose what the selector meets.
class TorvixSelector : public ImportFixture
{
protected:
    SimulatedTorvix logger;
    // Declared after logger, which it serves, so it is destroyed first even if TearDown did not
    // reset it.
    std::unique_ptr<PtyTorvix> peer;
    bool cablePresent = true;

    void SetUp() override
    {
        setUpFolders();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        // The first argument is the number of runs the lap timer reports, whatever addRun stored:
        // a test that adds runs must raise it, and 0 makes the lap timer look empty.
        logger.setParameters(3, 0x200);
        logger.addRun(0, 0x60000, 0x400, 5);
        logger.addRun(1, 0x61000, 0x400, 0); // no laps: not listed
        logger.addRun(2, 0x62000, 0x400, 7);
        // Works on logger itself, so a pass code or run count that a test sets later still reaches
        // the simulated lap timer.
        peer = std::make_unique<PtyTorvix>(logger);
        TorvixLinkFactory factory;
        factory.authenticationDelayMs = 0; // the simulated lap timer takes the pass code at once
        // Hands out a new discoverer per call, all reading the fixture's one flag.
        factory.makeUSBDiscoverer = [this] { return new OneCableDiscoverer(&cablePresent); };
        // The port name is copied into the lambda, which therefore needs no access to peer. The
        // port info it receives is ignored, as the discoverer above reports an empty one.
        QString const port = peer->portName();
        factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
            return new TorvixUSBConnection(port, parent);
        };
        TorvixLinkFactory::install(factory);
    }
    void TearDown() override
    {
        // The default factory comes back first, because the installed lambdas point into this
        // fixture and must not be called once its parts are gone.
        TorvixLinkFactory::install(TorvixLinkFactory());
        peer.reset();
        ImportFixture::TearDown();
    }
public:
    // Waits for a page that stays until someone acts (sessions, pass code, error).
    static bool showingPage(TorvixSessionSelector const& selector, QWidget* page)
    {
        // Runs the event loop while it polls, for at most 30 s, and returns false when the time is
        // up. A page shown only in passing can fall between two polls. Public because the
        // Bluetooth fixture, which does not derive from this one, uses it too.
        return QTest::qWaitFor([&] { return selector.form().stackedWidget->currentWidget() == page; }, 30000);
    }

protected:
    static bool showing(TorvixSessionSelector const& selector, QWidget* page) { return showingPage(selector, page); }
    static void clickRow(TorvixSessionSelector& selector, int row)
    {
        // The rectangle is in the viewport's coordinates, so the click goes to the viewport and
        // not to the table. The row must exist and be in view. Column 2 holds the track name, so
        // the click lands on plain text.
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
    // Three runs are stored, but the one without laps is left out, so a row's number is not the
    // run's number: row 1 is run 2, with 7 laps.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), "5");
    EXPECT_EQ(table->item(1, 3)->text(), "7");
    // The run's summary travels with the item in column 0, which ties a row to its run although
    // the numbers differ.
    EXPECT_EQ(table->item(0, 0)->data(TorvixSessionSelector::RUN_SUMMARY_ROLE).value<Torvix::RunSummary>().recordStart,
              0x60000u);
    EXPECT_EQ(selector.downloadButton()->text(), "Download");
    EXPECT_EQ(selector.downloadAllButton()->text(), "Download All");
    EXPECT_FALSE(selector.downloadButton()->isEnabled());
    EXPECT_TRUE(selector.closeButton());

    // Three clicks on one row must tick, untick and tick it. Were a click handled twice, the first
    // would tick and untick at once and leave Download disabled.
    clickRow(selector, 1);
    EXPECT_TRUE(selector.downloadButton()->isEnabled());
    clickRow(selector, 1);
    EXPECT_FALSE(selector.downloadButton()->isEnabled());
    clickRow(selector, 1);
    ASSERT_EQ(selector.getSelectedSessions().size(), 1);
    EXPECT_EQ(selector.getSelectedSessions().first().lapCount, 7);

    // Only row 1 is ticked here, yet both listed runs are taken, in table order. The run without
    // laps at 0x61000 stays out.
    selector.downloadAllButton()->click();
    EXPECT_EQ(selector.result(), QDialog::Accepted);
    QList<Torvix::RunSummary> const chosen = selector.getSelectedSessions();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).recordStart, 0x60000u);
    EXPECT_EQ(chosen.at(1).recordStart, 0x62000u);
    // Accepting leaves the link open and authenticated, so the download can start without giving
    // the pass code again.
    ASSERT_TRUE(selector.getConnection());
    EXPECT_EQ(selector.getConnection()->getState(), TorvixConnection::Authenticated);
}

// Accepted, the selector hands its connection on to the download, which runs it on a thread of its
// own: what the connection reports from then on (an error of the download, a state queued just
// before the download deleted it) is no longer the selector's to act on or to log.
TEST_F(TorvixSelector, AConnectionHandedOnToTheDownloadNoLongerReachesTheSelector)
{
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    selector.downloadAllButton()->click();
    ASSERT_EQ(selector.result(), QDialog::Accepted);
    QPointer<TorvixConnection> const handed = selector.getConnection();
    ASSERT_TRUE(handed);

    // Starts after the dialog was accepted, so it holds only what the two signals below cause.
    MessageCatcher catcher;
    // Emitting the signal by hand does not change the connection's own state, which is why
    // getState() still says Authenticated below. A selector that still listened would leave the
    // sessions page.
    emit handed->stateChanged(TorvixConnection::ConnectionError);
    emit handed->runFindingError();
    // Delivers queued calls as well; without it a slot connected through the event loop would not
    // have run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(selector.form().stackedWidget->currentWidget(), selector.form().pageSessions);
    EXPECT_EQ(handed->getState(), TorvixConnection::Authenticated);
    EXPECT_TRUE(catcher.problems().isEmpty()) << catcher.problems().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TorvixSelector, RealisticRunsShowWholeInTheirColumns)
{
    // Runs 0 to 2 exist from SetUp and are redefined below. Run 1 now has 15 laps instead of none,
    // so all five runs are listed.
    logger.setParameters(5, 0x200);
    QByteArray const longTrack = "Circuit de Barcelona-Catalunya National";
    logger.addNamedRun(0, 0x60000, 0x400, 12, QDateTime(QDate(2024, 6, 8), QTime(9, 12)), "Alex Smith",
                       "Snetterton 300", 118412);
    logger.addNamedRun(1, 0x61000, 0x400, 15, QDateTime(QDate(2024, 6, 8), QTime(10, 40)), "Alex Smith",
                       "Snetterton 300", 117903);
    logger.addNamedRun(2, 0x62000, 0x400, 9, QDateTime(QDate(2024, 6, 8), QTime(13, 5)), "Maria Lopez",
                       "Snetterton 300", 121877);
    logger.addNamedRun(3, 0x63000, 0x400, 18, QDateTime(QDate(2024, 6, 9), QTime(9, 30)), "Jordan Brooks", longTrack,
                       99560);
    logger.addNamedRun(4, 0x64000, 0x400, 20, QDateTime(QDate(2024, 6, 9), QTime(14, 20)), "Sam Taylor",
                       "Brands Hatch Indy", 52881);
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    QTableWidget* table = selector.form().tableSessions;
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(3, 1)->text(), "Jordan Brooks");
    EXPECT_EQ(table->item(3, 2)->text(), QString::fromLatin1(longTrack));
    // The best lap is given in milliseconds: 99560 is one minute (60000) and 39560 more, shown as
    // 1:39.560.
    EXPECT_EQ(table->item(3, 4)->text(), "1:39.560");
    // Two rows are ticked before measuring, so the widths are checked, and the screenshot taken,
    // with ticks in the table.
    clickRow(selector, 1);
    clickRow(selector, 3);
    settle(); // the layout requests of the grown dialog

    // Every column inside the table's view and wide enough for its texts; the track's only once
    // the dialog has grown as wide as the screen allows (it elides the names then).
    QFontMetrics const metrics(table->font());
    // Nine tenths of the usable screen width counts as the limit: on a screen 1000 pixels wide, a
    // dialog of 900 or more is at it.
    bool const atScreenLimit = selector.width() >= selector.screen()->availableGeometry().width() * 9 / 10;
    for (int column = 0; column < table->columnCount(); ++column) {
        SCOPED_TRACE(column);
        // A column's right edge must lie inside the view: one that starts at 300 and is 120 wide
        // needs a viewport of at least 420. This holds for the track column too, even when its
        // names are elided.
        EXPECT_LE(table->columnViewportPosition(column) + table->columnWidth(column), table->viewport()->width());
        if (column == TorvixSessionSelector::TRACK_COLUMN && atScreenLimit)
            continue;
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_LE(metrics.horizontalAdvance(table->item(row, column)->text()), table->columnWidth(column));
    }
    saveScreenshot(&selector, QStringLiteral("torvix-selector"));
}

TEST_F(TorvixSelector, RefusedPassCodeIsAskedForAndUsedOnceForTheCable)
{
    // Changed after SetUp, so the default code that the selector tries first is refused and the
    // pass code page appears.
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
    // Clicks whichever of the two buttons the page offers. Either way the dialog is left without
    // accepting, so it must report no sessions.
    selector.cancelButton() ? selector.cancelButton()->click() : selector.closeButton()->click();
    EXPECT_TRUE(selector.getSelectedSessions().isEmpty());
}

TEST_F(TorvixSelector, NoCableShowsTheUsbHintAndRetryFindsTheRunsAgain)
{
    // Set before the selector exists, so that its first pass already finds no cable.
    cablePresent = false;
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageError));
    EXPECT_TRUE(selector.form().textError->toPlainText().contains("USB mode"));
    ASSERT_TRUE(selector.retryButton());
    EXPECT_TRUE(selector.cancelButton());

    // Retry starts a new pass, which reads the flag again and now reports the cable.
    cablePresent = true;
    selector.retryButton()->click();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    EXPECT_EQ(selector.form().tableSessions->rowCount(), 2);
    clickRow(selector, 0);
    EXPECT_EQ(selector.getSelectedSessions().size(), 1);
    // One row is still ticked at this point. Closing must drop the ticks and the connection, so a
    // caller who ignores the result still gets nothing to download.
    selector.closeButton()->click();
    EXPECT_EQ(selector.result(), QDialog::Rejected);
    EXPECT_TRUE(selector.getSelectedSessions().isEmpty());
    EXPECT_FALSE(selector.getConnection());
}

TEST_F(TorvixSelector, EmptyLapTimerSaysSoWithCloseOnly)
{
    // The runs added by SetUp stay in place; the reported count of 0 alone makes the lap timer
    // empty.
    logger.setParameters(0, 0x200);
    TorvixSessionSelector selector(TorvixAddress(), nullptr, nullptr);
    selector.show();
    ASSERT_TRUE(showing(selector, selector.form().pageError));
    EXPECT_EQ(selector.form().textError->toPlainText(), "No runs found on lap timer.");
    // The lap timer answered, so the page offers Close and no Cancel, unlike the page for a
    // missing cable.
    EXPECT_TRUE(selector.closeButton());
    EXPECT_FALSE(selector.cancelButton());
    EXPECT_FALSE(selector.getConnection());
}

// A connection to the simulated lap timer in memory (time-outs cost no time) that goes through
// Connecting to Connected when asked to connect, as a fresh link does.
class FreshMemoryConnection : public MemoryTorvixConnection
{
public:
    using MemoryTorvixConnection::MemoryTorvixConnection;
    // Both states are set before the call returns, so a selector connected directly goes on to the
    // pass code from inside connect().
    void connect() override
    {
        setState(Connecting);
        setState(Connected);
    }
};

TEST_F(TorvixSelector, RunFindingIsTriedFiveTimesBeforeTheErrorPage)
{
    struct Case
    {
        int failures;
        bool listed;
    };
    // The two cases sit on either side of the limit: after 4 failures the fifth search succeeds
    // and lists the run, while a fifth failure ends in the error page.
    for (Case const test : {Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(test.failures);
        SimulatedTorvix memory;
        memory.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        memory.setParameters(1, 0x200);
        memory.addRun(0, 0x60000, 0x400, 5);
        int failed = 0;
        // Every read after the pass code goes unanswered until the wanted number of searches failed.
        memory.tamper = [&](int, QByteArray const& frame, QByteArray const& reply) {
            // The pass code and test frames are always answered, so it is the search for runs that
            // fails and not the link. With 4 failures wanted, reads stay silent while failed is 0
            // to 3 and are answered from the fifth search on.
            bool const reading = quint8(frame[0]) != SimulatedTorvix::Authenticate
                                 && quint8(frame[0]) != SimulatedTorvix::Test;
            return reading && failed < test.failures ? QByteArray() : reply;
        };
        auto* connection = new FreshMemoryConnection(memory);
        // Counted before the selector sees the error (it searches again from inside the signal).
        QObject::connect(connection, &TorvixConnection::runFindingError, [&failed] { ++failed; });
        MessageCatcher retries;
        TorvixSessionSelector selector(TorvixAddress(), connection, nullptr);
        QWidget* const expected = test.listed ? selector.form().pageSessions : selector.form().pageError;
        ASSERT_TRUE(showing(selector, expected));
        EXPECT_EQ(failed, test.failures);
        if (test.listed) {
            EXPECT_EQ(selector.form().tableSessions->rowCount(), 1);
        } else {
            // The address is null, so the selector shows the cable's hint although this connection
            // lives in memory.
            EXPECT_TRUE(selector.form().textError->toPlainText().contains("USB mode"));
            EXPECT_TRUE(selector.retryButton());
            EXPECT_FALSE(selector.getConnection());
        }
        settle();
    }
}

// Finds the lap timer at 00:11:22:33:44:55 in each pass (when it is in range) and hands over its
// service.
class InRangeDiscoverer : public TorvixDiscoverer
{
public:
    // Holds a pointer for the same reason as the cable's discoverer: a lap timer can come into
    // range between two passes.
    explicit InRangeDiscoverer(bool const* inRange)
        : m_inRange(inRange)
    {
    }
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        if (*m_inRange)
            emit bluetoothServiceDiscovered(serviceAt(0x001122334455));
        // Completion is reported even when nothing was found; that is how the selector learns that
        // the pass came up empty.
        emit discoveryComplete(true);
        return true;
    }
    void disconnectDiscoverer() override {}

private:
    bool const* m_inRange;
};

// A persistent secret store (the keyring's stand-in) whose contents the test sees.
class VisibleSecretStore : public SecretStore
{
public:
    explicit VisibleSecretStore(QHash<QString, QString>* secrets)
        : m_secrets(secrets)
    {
    }
    // A missing key gives an empty string, the same answer as for a secret that was cleared.
    QString readSecret(QString const& key) const override { return m_secrets->value(key); }
    // An empty secret removes the key, so no empty entries stay in the map. The confirmation is
    // optional and, when given, is called before the function returns and always reports success.
    void writeSecretAndConfirm(QString const& key, QString const& secret, WriteConfirmation confirmed) override
    {
        if (secret.isEmpty())
            m_secrets->remove(key);
        else
            m_secrets->insert(key, secret);
        if (confirmed)
            confirmed(true);
    }
    void removeSecret(QString const& key) override { m_secrets->remove(key); }
    bool isPersistent() const override { return true; }

private:
    // Owned by the fixture, not by the store, so the test can still look inside after the store
    // was handed to SecretStore::install.
    QHash<QString, QString>* m_secrets;
};

// The Bluetooth counterpart of TorvixSelector: the lap timer answers through a simulated socket,
// and pass codes go to a store the test can inspect. The factory's lambdas read inRange and
// onConnect when they are used, so a test can change the fault from one selector to the next.
class TorvixSelectorBluetooth : public ImportFixture
{
protected:
    TorvixAddress const lapTimer = TorvixAddress(QBluetoothAddress(quint64(0x001122334455)));
    TorvixAddress const other = TorvixAddress(QBluetoothAddress(quint64(0x00AABBCC0001)));
    SimulatedTorvix logger;
    bool inRange = true;
    SimulatedSocket::OnConnect onConnect = SimulatedSocket::Connects;
    QHash<QString, QString> secrets;
    // Lives as long as the fixture, so it also collects whatever is logged while a pass code is in
    // use; the pass code test searches it.
    MessageCatcher noBluez; // Qt asks for a Bluetooth stack this machine lacks

    void SetUp() override
    {
        setUpFolders();
        SecretStore::install(std::make_unique<VisibleSecretStore>(&secrets));
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        logger.setParameters(2, 0x200);
        logger.addRun(0, 0x60000, 0x400, 5);
        logger.addRun(1, 0x62000, 0x400, 7);
        TorvixLinkFactory factory;
        factory.authenticationDelayMs = 0; // the simulated lap timer takes the pass code at once
        factory.makeBluetoothDiscoverer = [this] { return new InRangeDiscoverer(&inRange); };
        // Each connection gets a socket of its own, which behaves as onConnect says at that
        // moment. Changing onConnect later does not alter a socket already made.
        factory.makeBluetoothConnection = [this](TorvixService const& service, QObject* parent) -> TorvixConnection* {
            return new TorvixBluetoothConnection(service, parent, new SimulatedSocket(logger, onConnect), {},
                                                 [](qint64) {});
        };
        TorvixLinkFactory::install(factory);
    }
    void TearDown() override
    {
        TorvixLinkFactory::install(TorvixLinkFactory());
        // The store points to the secrets map of this fixture, so it is taken out before the map
        // is destroyed.
        SecretStore::install(nullptr);
        ImportFixture::TearDown();
    }
    static bool showing(TorvixSessionSelector const& selector, QWidget* page)
    {
        return TorvixSelector::showingPage(selector, page);
    }
    static QByteArray settingsFile()
    {
        // Reads the raw file rather than asking for single settings, so a pass code would be found
        // under any key. A file that cannot be opened gives empty bytes.
        QFile file(JyxSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TorvixSelectorBluetooth, TypedPassCodeGoesToTheSecretStoreAndTheLapTimerFirstInTheHistory)
{
    logger.passCode = "123456";
    // The second call puts the other lap timer first, so that lapTimer has a place to move up
    // from; otherwise finding it first later would prove nothing.
    JyxSettings::setLastUsedTorvixBluetoothAddress(lapTimer, QString());
    JyxSettings::setLastUsedTorvixBluetoothAddress(other, QString());
    ASSERT_EQ(JyxSettings::loadTorvixBluetoothConnections().first().address, other);
    // Starts before the selector is made, so it covers the refused code as well as the typed one.
    LogLines log;

    TorvixSessionSelector selector(lapTimer, nullptr, nullptr);
    selector.show();
    // The name ends in the last two bytes of the address: 44:55 gives TORVIX-4455.
    EXPECT_EQ(selector.windowTitle(), "Importing from TORVIX-4455");
    ASSERT_TRUE(showing(selector, selector.form().pagePassword));
    EXPECT_EQ(selector.form().labelPassword->text(), "Please enter the passcode for TORVIX-4455.");
    // The refused default code already put the lap timer first (state 3).
    EXPECT_EQ(JyxSettings::loadTorvixBluetoothConnections().first().address, lapTimer);

    QTest::keyClicks(selector.form().lineEditPassword, "123456");
    selector.okButton()->click();
    ASSERT_TRUE(showing(selector, selector.form().pageSessions));
    EXPECT_EQ(selector.form().tableSessions->rowCount(), 2);
    EXPECT_EQ(JyxSettings::getTorvixBluetoothPassword(lapTimer), "123456");
    EXPECT_EQ(JyxSettings::loadTorvixBluetoothConnections().first().address, lapTimer);
    // Looks at the values only, so the test does not depend on how the store's keys are formed.
    EXPECT_TRUE(secrets.values().contains("123456"));
    EXPECT_FALSE(settingsFile().contains("123456"));
    EXPECT_FALSE(log.lines().join('\n').contains("123456"));
    for (CaughtMessage const& message : noBluez.messages())
        EXPECT_FALSE(message.text.contains("123456"));
}

TEST_F(TorvixSelectorBluetooth, FailedLinksShowTheBluetoothHintWithCancelAndRetry)
{
    enum Fault { RefusedOtherwise, SocketError, NeverConnects, NotInRange };
    for (Fault const fault : {RefusedOtherwise, SocketError, NeverConnects, NotInRange}) {
        SCOPED_TRACE(int(fault));
        // Both this and onConnect are set anew in each round, because the rounds share one fixture
        // and a fault must not carry over into the next.
        logger.otherAuthenticationReply = fault == RefusedOtherwise ? 0x33 : 0; // state 5
        onConnect = fault == SocketError    ? SimulatedSocket::Fails      // state 9
                    : fault == NeverConnects ? SimulatedSocket::Nothing   // no state 2: the watchdog
                                             : SimulatedSocket::Connects;
        inRange = fault != NotInRange;
        TorvixSessionSelector selector(lapTimer, nullptr, nullptr);
        selector.show();
        if (fault == NeverConnects) {
            // The link never reports: only the watchdog ends the wait.
            QTimer* const watchdog = selector.watchdogTimer();
            // The timer may start only after the selector has found the lap timer, hence the wait
            // before its interval is read.
            ASSERT_TRUE(QTest::qWaitFor([&] { return watchdog->isActive(); }, 30000));
            EXPECT_EQ(watchdog->interval(), 10000);
            // With all pending events handled, the progress page must still show and the timer
            // still run; this proves that nothing else ends the wait.
            settle();
            EXPECT_EQ(selector.form().stackedWidget->currentWidget(), selector.form().pageProgress);
            ASSERT_TRUE(watchdog->isActive());
            // Ends the wait at once instead of letting the 10 s pass.
            fireNow(watchdog);
        }
        ASSERT_TRUE(showing(selector, selector.form().pageError));
        EXPECT_TRUE(selector.form().textError->toPlainText().contains("Bluetooth mode"));
        EXPECT_TRUE(selector.cancelButton());
        EXPECT_TRUE(selector.retryButton());
        EXPECT_FALSE(selector.getConnection());
        if (fault == NotInRange) {
            // Back in range, Retry lists the runs; one click still ticks one run.
            inRange = true;
            selector.retryButton()->click();
            ASSERT_TRUE(showing(selector, selector.form().pageSessions));
            QTableWidget* table = selector.form().tableSessions;
            // Retry goes through the whole setup a second time. If that connected the table's
            // click again, one click would tick and untick the row, and the count would be 0
            // instead of 1.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 2)).center());
            EXPECT_EQ(selector.getSelectedSessions().size(), 1);
        }
        settle();
    }
}

} // namespace

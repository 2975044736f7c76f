// The lap-timer download dialog over the USB cable and Bluetooth to a simulated lap timer: the
// bar's range, the folder's life, Cancel in the middle of a download, a link that breaks (its
// transport's hint, no folder left), a read that ignores close, and which folders it ever removes.

#include "support_ImportFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"
#include "../../../core/devices/torvix/SimulatedSocket.h"

#include "windows/import/TorvixDownloadDialog.h"

#include "application/JyxApplication.h"
#include "settings/JyxSettings.h"
#include "startup/Startup.h"

#include "devices/torvix/TorvixBluetoothConnection.h"
#include "devices/torvix/TorvixUSBConnection.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include <atomic>

using namespace pellwick::test;

namespace {

class TorvixDownload : public ImportFixture
{
protected:
    SimulatedTorvix logger;

    void SetUp() override
    {
        setUpFolders();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
        logger.setParameters(2, 0x100);
        logger.addRun(0, 0x60000, 0x1000, 5);
        logger.addRun(1, 0x62000, 0x6000, 3);
    }

    // An authenticated connection to the lap timer behind the pseudo-terminal, and its runs.
    static QPointer<TorvixConnection> authenticated(PtyTorvix& peer, QList<Torvix::RunSummary>* runs)
    {
        auto* connection = new TorvixUSBConnection(peer.portName());
        connection->connect();
        EXPECT_TRUE(
            QTest::qWaitFor([connection] { return connection->getState() == TorvixConnection::Connected; }, 30000));
        connection->authenticate(TORVIX_DEFAULT_PASSWORD);
        EXPECT_EQ(connection->getState(), TorvixConnection::Authenticated);
        EXPECT_EQ(chooseAllRuns(*connection), 2);
        *runs = connection->getRunsToDownload();
        return connection;
    }

    static QString tempFolder() { return QDir(JyxApplication::dataFolder()).filePath(Startup::TEMP_FOLDER); }
    static QStringList tempEntries()
    {
        return QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static bool showingError(TorvixDownloadDialog const& dialog)
    {
        return QTest::qWaitFor(
            [&dialog] { return dialog.form().stackedWidget->currentWidget() == dialog.form().pageError; }, 30000);
    }
};

// The download goes into the data folder's "Temp", a folder of its own even where a link to a
// folder of the user's was.
TEST_F(TorvixDownload, CompletedDownloadKeepsItsFolderUntilTheDialogGoes)
{
    QTemporaryDir users;
    QFile(users.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QDir(tempFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(JyxApplication::dataFolder()));
    ASSERT_TRUE(QFile::link(users.path(), tempFolder()));
    pellwick::test::MessageCatcher linkWarning;

    PtyTorvix peer(logger);
    QList<Torvix::RunSummary> runs;
    QPointer<TorvixConnection> connection = authenticated(peer, &runs);
    auto dialog = std::make_unique<TorvixDownloadDialog>(TorvixAddress(), connection, runs.mid(0, 1), nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Importing from TORVIX-USB");
    QTest::qWait(0);
    EXPECT_EQ(dialog->form().progressBar->maximum(), 4096);
    dialog->exec(); // closes by itself when the download completed

    QString const folder = dialog->getDownloadDirectory();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(dialog->form().progressBar->value(), 4096);
    EXPECT_TRUE(folder.startsWith(tempFolder() + "/"));
    EXPECT_FALSE(QFileInfo(tempFolder()).isSymLink());
    EXPECT_EQ(QDir(users.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
    QStringList problems = linkWarning.problems();
    problems.removeAll("This plugin does not support propagateSizeHints()"); // the offscreen platform's
    ASSERT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
    EXPECT_TRUE(problems.first().contains("is a link to"));
    EXPECT_EQ(QDir(folder).entryList({"*.jyxtvx"}, QDir::Files), QStringList{"Run1.jyxtvx"});
    EXPECT_FALSE(dialog->getThread()->isRunning());
    settle();
    EXPECT_FALSE(connection);
    dialog.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Reports fed at chosen times on the dialog's clock: the bar moves at once, then at most once a
// pause with the latest count (at the pause's end when no report follows), and at once at the end.
TEST_F(TorvixDownload, BarMovesAtMostOncePerPauseAndAtOnceAtTheEnd)
{
    TorvixDownloadDialog dialog(TorvixAddress(), nullptr, {}, nullptr);
    qint64 now = 5000;
    dialog.setClock([&now] { return now; });
    dialog.showProgress(QStringLiteral("Downloading..."), 0, 1000, 0);
    QProgressBar const* bar = dialog.form().progressBar;
    QTimer* const pause = dialog.progressPauseTimer();
    QList<QPair<qint64, int>> moves;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { moves.append({now, value}); });
    auto report = [&](qint64 at, int count) {
        now = at;
        dialog.handleDownloadProgress(count);
    };

    report(5000, 100); // the first report moves the bar
    report(5020, 200); // within the pause: held, the pause's end shows it
    EXPECT_TRUE(pause->isActive());
    EXPECT_EQ(pause->interval(), 30);
    report(5049, 300);
    EXPECT_EQ(bar->value(), 100);
    report(5050, 400); // the pause is over: the latest count shows at once
    EXPECT_FALSE(pause->isActive());
    report(5060, 500);
    EXPECT_EQ(pause->interval(), 40);
    now = 5100;
    pellwick::test::fireNow(pause); // no report came before the pause ended
    report(5120, 600);
    report(5130, 5000); // beyond the end: the end, at once
    EXPECT_FALSE(pause->isActive());
    EXPECT_EQ(moves, (QList<QPair<qint64, int>>{{5000, 100}, {5050, 400}, {5100, 500}, {5130, 1000}}));

    // A pause that ends with nothing new leaves the bar alone.
    report(5200, 1000);
    pellwick::test::fireNow(pause);
    EXPECT_EQ(moves.size(), 4);
}

TEST_F(TorvixDownload, RunsOfNoBytesNeedNoThread)
{
    PtyTorvix peer(logger);
    QList<Torvix::RunSummary> runs;
    QPointer<TorvixConnection> connection = authenticated(peer, &runs);
    Torvix::RunSummary empty = runs.first();
    empty.recordEnd = empty.recordStart;
    TorvixDownloadDialog dialog(TorvixAddress(), connection, {empty}, nullptr);
    QTest::qWait(0);
    EXPECT_EQ(dialog.form().stackedWidget->currentWidget(), dialog.form().pageError);
    EXPECT_EQ(dialog.form().textError->toPlainText(), "No runs found on lap timer.");
    EXPECT_FALSE(dialog.getThread()->isRunning());
    settle();
    EXPECT_FALSE(connection);
}

TEST_F(TorvixDownload, CancelInTheMiddleStopsTheThreadAndLeavesNoFolder)
{
    // The lap timer holds back its answer to the first read of a run's data, which comes after
    // the sectors' reading moved the bar: Cancel then falls in the middle of the download however
    // fast or loaded the machine. Released at the end, before the lap timer's thread is joined.
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    PtyTorvix peer(logger);
    QList<Torvix::RunSummary> runs;
    QPointer<TorvixConnection> connection = authenticated(peer, &runs);
    struct Release
    {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } const release{released};
    quint32 const runData = runs.first().recordStart;
    logger.tamper = [&](int, QByteArray const& frame, QByteArray const& reply) {
        quint8 const opcode = quint8(frame[0]);
        bool const flashRead = opcode == TorvixConnection::ReadFlash || opcode == TorvixConnection::ReadFlashPackets;
        if (flashRead && SimulatedTorvix::getLe(frame, 1, 3) >= runData && !holding.exchange(true)) {
            while (!released)
                QThread::msleep(2);
        }
        return reply;
    };
    TorvixDownloadDialog dialog(TorvixAddress(), connection, runs, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding && dialog.form().progressBar->value() > 0; }, 30000));
    ASSERT_TRUE(dialog.getThread()->isRunning());
    saveScreenshot(&dialog, QStringLiteral("torvix-download"));
    MessageCatcher late; // a report already on its way when Cancel was clicked
    dialog.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(dialog.getDownloadDirectory().isEmpty());
    // Joined at once, or (a read already waiting for its time-out) soon after.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.getThread()->isRunning(); }, 30000));
    settle();
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(TorvixDownload, RemovesOnlyFoldersBelowTempWithoutFollowingLinks)
{
    QDir().mkpath(tempFolder());
    QTemporaryDir outside;
    QFile(outside.filePath("keep")).open(QIODevice::WriteOnly);
    QString const made = QDir(tempFolder()).filePath("download-1");
    QDir().mkpath(made);
    QFile::link(outside.path(), made + "/link");
    QFile::link(outside.path(), QDir(tempFolder()).filePath("linked"));

    EXPECT_FALSE(TorvixDownloadDialog::removeDownloadFolder(outside.path()));
    EXPECT_FALSE(TorvixDownloadDialog::removeDownloadFolder(QDir(tempFolder()).filePath("linked")));
    EXPECT_FALSE(TorvixDownloadDialog::removeDownloadFolder(tempFolder()));
    EXPECT_TRUE(TorvixDownloadDialog::removeDownloadFolder(made));
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep")));
}

TEST_F(TorvixDownload, BrokenLinkShowsItsTransportsHintAndRemovesTheFolder)
{
    // The cable pulled, or the Bluetooth socket failing (state 9), after the folder was made.
    for (bool const bluetooth : {false, true}) {
        SCOPED_TRACE(bluetooth ? "Bluetooth" : "USB");
        MessageCatcher failures;
        std::unique_ptr<PtyTorvix> peer;
        QList<Torvix::RunSummary> runs;
        QPointer<TorvixConnection> connection;
        TorvixAddress address;
        if (bluetooth) {
            address = TorvixAddress(QBluetoothAddress(quint64(0x001122334455)));
            auto* socket = new SimulatedSocket(logger);
            auto* link = new TorvixBluetoothConnection(serviceAt(0x001122334455), nullptr, socket, {}, [](qint64) {});
            emit socket->socketState(int(QBluetoothSocket::ConnectedState));
            link->authenticate(TORVIX_DEFAULT_PASSWORD);
            ASSERT_EQ(chooseAllRuns(*link), 2);
            runs = link->getRunsToDownload();
            socket->failAtSend = logger.frames.size() + 4;
            connection = link;
        } else {
            peer = std::make_unique<PtyTorvix>(logger);
            connection = authenticated(*peer, &runs);
            peer->cutAfter = logger.frames.size() + 4;
        }
        QString made;
        QObject::connect(connection, &TorvixConnection::downloadFolderCreated, [&made](QString const& path) { made = path; });
        {
            TorvixDownloadDialog dialog(address, connection, runs, nullptr);
            dialog.show();
            ASSERT_TRUE(showingError(dialog));
            EXPECT_TRUE(dialog.form().textError->toPlainText().contains(bluetooth ? "Bluetooth mode" : "USB mode"));
            EXPECT_TRUE(dialog.form().buttonBox->button(QDialogButtonBox::Cancel));
            EXPECT_FALSE(dialog.form().buttonBox->button(QDialogButtonBox::Retry));
            EXPECT_FALSE(dialog.getThread()->isRunning());
            EXPECT_TRUE(dialog.getDownloadDirectory().isEmpty());
            EXPECT_TRUE(made.startsWith(tempFolder() + "/"));
            EXPECT_FALSE(QFileInfo::exists(made)) << "the failed download's folder is removed at once";
        }
        settle();
        EXPECT_FALSE(connection);
        EXPECT_TRUE(tempEntries().isEmpty());
        logger.frames.clear();
    }
}

// A connection whose read, once started, ignores close() until released (or for 30 s).
class StuckConnection : public MemoryTorvixConnection
{
public:
    using MemoryTorvixConnection::MemoryTorvixConnection;
    std::atomic<int> reads{0};
    std::atomic<int> stickAt{-1};
    std::atomic<bool> released{false};

protected:
    QByteArray readData(int length, int timeoutMs) override
    {
        if (++reads == stickAt) {
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 30000)
                QThread::msleep(5);
            return QByteArray();
        }
        return MemoryTorvixConnection::readData(length, timeoutMs);
    }
};

TEST_F(TorvixDownload, ReadIgnoringCloseNeitherFreezesTheWindowNorOutlivesItsThread)
{
    auto* stuck = new StuckConnection(logger);
    stuck->authenticate(TORVIX_DEFAULT_PASSWORD);
    ASSERT_EQ(chooseAllRuns(*stuck), 2);
    QList<Torvix::RunSummary> const runs = stuck->getRunsToDownload();
    stuck->stickAt = stuck->reads + 3;
    // Deleted on the worker thread: told through an atomic flag, not a guarded pointer.
    std::atomic<bool> gone{false};
    QObject::connect(stuck, &QObject::destroyed, [&gone] { gone = true; });
    QPointer<TorvixConnection> const connection(stuck);
    QPointer<QThread> thread;
    {
        MessageCatcher late;
        TorvixDownloadDialog dialog(TorvixAddress(), connection, runs, nullptr);
        dialog.setCloseWait(20);
        dialog.show();
        thread = dialog.getThread();
        ASSERT_TRUE(QTest::qWaitFor([stuck] { return stuck->reads >= stuck->stickAt; }, 30000));
        settle(); // what the connection reported before it got stuck
        // Cancel comes back after the bounded wait, the read still going on.
        dialog.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
        EXPECT_TRUE(thread->isRunning());
        EXPECT_FALSE(gone);
    }
    // The thread outlives the dialog, then goes with the connection once the read ends.
    ASSERT_TRUE(thread);
    stuck->released = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thread && gone; }, 30000));
    EXPECT_TRUE(gone);
    EXPECT_FALSE(thread);
    settle();
    EXPECT_TRUE(tempEntries().isEmpty()) << "the cancelled download's folder goes once its thread ended";
}

} // namespace

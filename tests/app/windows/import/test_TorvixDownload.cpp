// The lap-timer download dialog over the USB cable to a simulated lap timer: the bar's range,
// the folder's life, Cancel in the middle of a download, and which folders it ever removes.

#include "support_ImportFixture.h"

#include "../../../core/devices/torvix/PtyTorvix.h"

#include "windows/import/TorvixDownloadDialog.h"

#include "application/JyxApplication.h"
#include "settings/JyxSettings.h"
#include "startup/Startup.h"

#include "devices/torvix/TorvixUSBConnection.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

using namespace pellwick::test;

namespace {

class TorvixDownload : public ImportFixture
{
protected:
    SimulatedTorvix logger;

    void SetUp() override
    {
        ImportFixture::SetUp();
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
        QElapsedTimer timer;
        timer.start();
        while (connection->getState() != TorvixConnection::Connected && timer.elapsed() < 5000)
            QTest::qWait(10);
        connection->authenticate(TORVIX_DEFAULT_PASSWORD);
        EXPECT_EQ(connection->getState(), TorvixConnection::Authenticated);
        EXPECT_EQ(chooseAllRuns(*connection), 2);
        *runs = connection->getRunsToDownload();
        return connection;
    }

    static QString tempFolder() { return QDir(JyxApplication::dataFolder()).filePath(Startup::TEMP_FOLDER); }
};

TEST_F(TorvixDownload, CompletedDownloadKeepsItsFolderUntilTheDialogGoes)
{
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
    EXPECT_TRUE(folder.startsWith(tempFolder() + "/"));
    EXPECT_EQ(QDir(folder).entryList({"*.jyxtvx"}, QDir::Files), QStringList{"Run1.jyxtvx"});
    EXPECT_FALSE(dialog->getThread()->isRunning());
    settle();
    EXPECT_FALSE(connection);
    dialog.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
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
    PtyTorvix peer(logger, 1 << 20, 40000); // paced: about half a second of download
    QList<Torvix::RunSummary> runs;
    QPointer<TorvixConnection> connection = authenticated(peer, &runs);
    TorvixDownloadDialog dialog(TorvixAddress(), connection, runs, nullptr);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    while (dialog.form().progressBar->value() <= 0 && timer.elapsed() < 10000)
        QTest::qWait(5);
    ASSERT_GT(dialog.form().progressBar->value(), 0);
    ASSERT_TRUE(dialog.getThread()->isRunning());
    MessageCatcher late; // a report already on its way when Cancel was clicked
    dialog.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.getThread()->isRunning());
    EXPECT_TRUE(dialog.getDownloadDirectory().isEmpty());
    settle();
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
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

} // namespace

/*
 * Exercises how the properties window of a run copies the kept source files into a zip, re-imports
 * them, removes the runs that a re-import replaced, and asks the cloud for files that are not
 * there. A typical test puts files into the folder of a checksum, ties a run to that checksum,
 * triggers a button or slot, and then checks the dialogs, the runs and the files on disk.
 * ModalAnswerer stands in for the user and collects the titles and texts of the dialogs. The
 * reveal and import hooks are static, so the fixture clears them after each test.
 */
#include "windows/browser/RunPropertiesWindow.h"
#include "windows/browser/SourceFilesArchive.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "cloud/sync/QjSyncLogger.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportedFiles.h"

#include "FakeQuorvaneService.h"

#include "support_BrowserFixture.h"

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using pellwick::test::BrowserFixture;
using pellwick::test::ModalAnswerer;

namespace {

class SourceFilesTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The lambda holds the fixture's address, so it must not stay installed once the test
        // object is gone; TearDown replaces it with an empty one.
        SourceFilesArchive::setRevealer([this](QString const& path) { revealed.append(path); });
    }

    void TearDown() override
    {
        SourceFilesArchive::setRevealer({});
        // Cleared for each test, even those that set no runner: a runner may capture locals of its
        // test by reference, and those die with the test body.
        RunPropertiesWindow::setImportRunner({});
        // Checksum folders lie outside the temporary folder of the test, so without this a later
        // test could find files that it never put there.
        QDir(importedFilesFolder()).removeRecursively();
        BrowserFixture::TearDown();
    }

    // Puts the files (name -> content) into the folder of the checksum.
    static void keepSourceFiles(QString const& checksum, QList<QPair<QString, QByteArray>> const& files)
    {
        // mkpath also succeeds when the folder exists already, so a test may add files to the same
        // checksum in several calls.
        QDir().mkpath(sourceFileFolder(checksum));
        for (auto const& file : files) {
            QFile out(QDir(sourceFileFolder(checksum)).filePath(file.first));
            // A failed assertion here leaves only this helper; the calling test carries on,
            // already marked as failed.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.second);
        }
    }

    // Paths given to the revealer, in call order. An empty list shows that no archive was
    // presented to the user.
    QStringList revealed;
    QTemporaryDir target;
};

} // namespace

TEST_F(SourceFilesTest, OnlyPlainChecksumsNameAFolder)
{
    struct Case
    {
        QString checksum;
        bool valid;
    };
    // The length limit is tested on both sides: 128 characters pass, 129 do not. The other
    // rejected values are the empty string, parent folders, separators, a space, a trailing
    // newline and an absolute path, so a checksum can never lead out of the imported files folder.
    for (Case const& c : {Case{QStringLiteral("a1B2_c3-d4"), true}, Case{QString(128, QLatin1Char('f')), true},
                          Case{QString(129, QLatin1Char('f')), false}, Case{QString(), false},
                          Case{QStringLiteral(".."), false}, Case{QStringLiteral("../../etc"), false},
                          Case{QStringLiteral("a/b"), false}, Case{QStringLiteral("a b"), false},
                          Case{QStringLiteral("abc\n"), false}, Case{QStringLiteral("/tmp"), false}}) {
        SCOPED_TRACE(c.checksum.toStdString());
        EXPECT_EQ(isValidSourceFileChecksum(c.checksum), c.valid);
        // An invalid checksum must give a null path, not merely an empty or harmless one, because
        // callers can then tell it from a real folder.
        QString const folder = sourceFileFolder(c.checksum);
        if (c.valid)
            EXPECT_EQ(folder, QDir(importedFilesFolder()).filePath(c.checksum));
        else
            EXPECT_TRUE(folder.isNull());
    }
    EXPECT_TRUE(importedFilesFolder().endsWith(QStringLiteral("/ImportedFiles")));
}

TEST_F(SourceFilesTest, CopyToWritesAStoredZipThatReadsBackWithValidChecksums)
{
    // 70000 bytes are more than a 16-bit size can express (65535), and more than a 64 KiB buffer
    // takes in one pass.
    QByteArray const big(70000, 'x');
    // Three different cases: a plain file, a file without content, and a non-ASCII name that needs
    // the UTF-8 flag checked below.
    keepSourceFiles(QStringLiteral("sum1"), {{QStringLiteral("a.drk"), QByteArray("first file")},
                                            {QStringLiteral("empty.gpk"), QByteArray()},
                                            {QStringLiteral("\u00e9t\u00e9.csv"), big}});
    RunRef const run = makeRun({60.0});
    run->setSourceFileChecksum(QStringLiteral("sum1"));
    // Windows file names cannot contain double quotes; the copy has to work for a run named with
    // them.
    run->setName(QStringLiteral("My \"best\" run"));
    QString const zipPath = target.filePath(QStringLiteral("out.zip"));
    {
        // The answerer is created before the window and so outlives it. The block ends before the
        // zip is opened for reading.
        ModalAnswerer answerer(zipPath);
        RunPropertiesWindow window(store, run, nullptr);
        QTest::mouseClick(window.copyToButton(), Qt::LeftButton);
        // A successful copy shows no message; if one appears, its text becomes the failure output.
        EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(revealed, QStringList{zipPath});

    QuaZip zip(zipPath);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    QMap<QString, QByteArray> contents;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        ASSERT_TRUE(zip.getCurrentFileInfo(&info));
        // Method 0 means stored: the bytes lie in the archive uncompressed.
        EXPECT_EQ(info.method, 0) << info.name.toStdString();
        // The upper 16 bits carry the Unix mode. Octal 0100644 is a regular file that its owner
        // can read and write and others can only read.
        EXPECT_EQ(info.externalAttr >> 16, 0100644u);
        EXPECT_EQ(info.flags & 0x0800, 0x0800); // UTF-8 name
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents.insert(info.name, file.readAll());
        file.close();
        // The checksum is compared when the entry is closed after being read to its end, so the
        // error code has to be queried after close(), not before.
        EXPECT_EQ(file.getZipError(), UNZ_OK) << "checksum of " << info.name.toStdString();
    }
    EXPECT_EQ(contents.size(), 3);
    EXPECT_EQ(contents.value(QStringLiteral("a.drk")), QByteArray("first file"));
    // value() would return an empty array for a missing entry as well, so the empty file is
    // checked with contains().
    EXPECT_TRUE(contents.contains(QStringLiteral("empty.gpk")));
    EXPECT_EQ(contents.value(QStringLiteral("\u00e9t\u00e9.csv")), big);
}

TEST_F(SourceFilesTest, AnUnwritableTargetSaysSoAndWritesNoFile)
{
    keepSourceFiles(QStringLiteral("sum2"), {{QStringLiteral("a.drk"), QByteArray("data")}});
    RunRef const run = makeRun({60.0});
    run->setSourceFileChecksum(QStringLiteral("sum2"));
    // Neither "missing" nor "folder" exists below the target, so the zip file cannot be created
    // there.
    QString const zipPath = target.filePath(QStringLiteral("missing/folder/out.zip"));
    ModalAnswerer answerer(zipPath);
    {
        RunPropertiesWindow window(store, run, nullptr);
        window.on_btnCopyTo_clicked();
    }
    EXPECT_EQ(answerer.titles, QStringList{QStringLiteral("Unable to copy files")});
    EXPECT_FALSE(QFile::exists(zipPath));
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(SourceFilesTest, MissingSourceFilesAreReportedAsNotFound)
{
    RunRef const run = makeRun({60.0});
    // This checksum is not a valid one, so it names no folder: the path is null and the copy ends
    // as "not found" instead of looking beside the imported files folder.
    run->setSourceFileChecksum(QStringLiteral("../outside"));
    ModalAnswerer answerer(target.filePath(QStringLiteral("x.zip")));
    RunPropertiesWindow window(store, run, nullptr);
    EXPECT_TRUE(window.getBackupPath().isNull());
    window.on_btnCopyTo_clicked();
    EXPECT_EQ(answerer.titles, QStringList{QStringLiteral("Original files not found")});
}

// Covers the three outcomes of removeReplacedRuns, which compares the number of old runs with the
// number of imported ones and, if they differ, looks for a duplicate of the edited run. It returns
// whether the edited run was removed.
TEST_F(SourceFilesTest, ReimportRemovesOnlyWhatTheImportProvablyReplaced)
{
    auto runWith = [this](QString const& checksum, int minute) {
        RunRef const run = makeRun({60.0}, {}, minute);
        run->setSourceFileChecksum(checksum);
        return run;
    };
    // A duplicate here is a new run with the same source file checksum and the same start time;
    // nothing else is copied.
    auto duplicateOf = [this](RunRef const& run) {
        RunRef const fresh = store->newRun();
        fresh->setSourceFileChecksum(run->getSourceFileChecksum());
        fresh->setStartTime(run->getStartTime());
        return fresh;
    };

    // Equal counts: every run of the same source files goes.
    RunRef const edited = runWith(QStringLiteral("s"), 0);
    // Two old runs face two imported ones, so both old runs are removed without any message.
    RunRef const sibling = runWith(QStringLiteral("s"), 5);
    {
        ModalAnswerer answerer;
        EXPECT_TRUE(RunPropertiesWindow::removeReplacedRuns(edited, {edited, sibling},
                                                            {duplicateOf(edited), duplicateOf(sibling)}, nullptr));
        EXPECT_TRUE(answerer.titles.isEmpty());
    }
    EXPECT_TRUE(edited->isRemoved());
    EXPECT_TRUE(sibling->isRemoved());

    // Other counts, the edited run re-imported: only it goes, with a warning.
    RunRef const edited2 = runWith(QStringLiteral("t"), 0);
    // Two old runs face one imported run, which matches the edited run. The sibling has no
    // counterpart, so removing it would lose data.
    RunRef const sibling2 = runWith(QStringLiteral("t"), 5);
    {
        ModalAnswerer answerer;
        EXPECT_TRUE(RunPropertiesWindow::removeReplacedRuns(edited2, {edited2, sibling2}, {duplicateOf(edited2)}, nullptr));
        EXPECT_EQ(answerer.titles, QStringList{QStringLiteral("Did not remove duplicate files")});
    }
    EXPECT_TRUE(edited2->isRemoved());
    EXPECT_FALSE(sibling2->isRemoved());

    // Other counts and nothing duplicates the edited run: nothing goes.
    RunRef const edited3 = runWith(QStringLiteral("u"), 0);
    RunRef const other = store->newRun();
    other->setSourceFileChecksum(QStringLiteral("u"));
    // One second of difference is enough for the run not to count as a duplicate, although the
    // checksum is the same.
    other->setStartTime(edited3->getStartTime().addSecs(1));
    {
        ModalAnswerer answerer;
        EXPECT_FALSE(RunPropertiesWindow::removeReplacedRuns(edited3, {edited3, runWith(QStringLiteral("u"), 9)},
                                                             {other}, nullptr));
        EXPECT_EQ(answerer.titles.size(), 1);
        // value(0) gives an empty string if no text was collected, so the check fails instead of
        // reading past the end of the list.
        EXPECT_TRUE(answerer.texts.value(0).contains(QStringLiteral("removed nothing")));
    }
    EXPECT_FALSE(edited3->isRemoved());
}

TEST_F(SourceFilesTest, ReimportHandsTheParsableFilesToTheImportAndReportsItsRuns)
{
    keepSourceFiles(QStringLiteral("sum3"), {{QStringLiteral("log.drk"), QByteArray("t,v\n")},
                                            {QStringLiteral("notes.txt"), QByteArray("x")}});
    RunRef const run = makeRun({60.0});
    run->setSourceFileChecksum(QStringLiteral("sum3"));
    QStringList handed;
    RunRef fresh;
    // Replaces the real import. It notes the files it was given and returns one run with the
    // checksum and start time of the old one, so the counts are one and one.
    RunPropertiesWindow::setImportRunner([&](StoreRef const&, QStringList const& files, QWidget*) {
        handed = files;
        fresh = store->newRun();
        fresh->setSourceFileChecksum(run->getSourceFileChecksum());
        fresh->setStartTime(run->getStartTime());
        return RunSet{fresh};
    });
    RunPropertiesWindow window(store, run, nullptr);
    QList<RunSet> imported;
    // Connected before the slot runs, because the signal is expected by the time
    // on_btnReimport_clicked() returns.
    QObject::connect(&window, &RunPropertiesWindow::runsImported, [&imported](RunSet const& runs) { imported.append(runs); });
    ASSERT_TRUE(window.reimportButton()->isEnabled());
    window.on_btnReimport_clicked();
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.first(), RunSet{fresh});
    EXPECT_TRUE(run->isRemoved()); // one run before, one after: replaced
    EXPECT_FALSE(fresh->isRemoved());
    // Both files lie in the folder, but only log.drk is passed on, with its full path; notes.txt
    // is left out.
    EXPECT_EQ(handed, QStringList{QDir(sourceFileFolder(QStringLiteral("sum3"))).filePath(QStringLiteral("log.drk"))});
}

TEST_F(SourceFilesTest, MissingSourceFilesOfACloudSessionAreFetchedOnce)
{
    installLoggerChannelTables();
    QString const previous = QDir::currentPath();
    // The shared sync log takes its file in the current folder on first use: one that outlives
    // the test.
    static QTemporaryDir logFolder;
    QDir::setCurrent(logFolder.path());
    // Called while the current folder is logFolder, so the log file is created there and not in
    // the folder that is deleted at the end of this test.
    QjSyncLogger::getLogger();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    pellwick::test::FakeQuorvaneService cloud;
    Quorvane::Auth& client = Quorvane::Auth::instance();
    client.setConfiguration(cloud.configuration());
    client.environment = Quorvane::Auth::ENVIRONMENT_PRODUCTION;
    cloud.acceptRefreshToken(QStringLiteral("token"));
    // The spy has to exist before login(), or a signal sent early would be missed and the wait
    // would run into its timeout.
    QSignalSpy authenticated(&client, &Quorvane::Auth::authenticated);
    client.login(QStringLiteral("token"));
    ASSERT_TRUE(authenticated.wait(30000));
    {
        JyxReference<QjStore> cloudStore = QjStore::getStore(QStringLiteral("u1"), QStringLiteral("me"), nullptr);
        RunRef const run = cloudStore->newRun();
        QjStore::setQjId(run.data(), QStringLiteral("3e5b9f00-0000-4000-8000-000000000001"));
        run->setSourceFileChecksum(QStringLiteral("sum-cloud"));
        ModalAnswerer answerer(target.filePath(QStringLiteral("x.zip")));
        RunPropertiesWindow window(cloudStore, run, nullptr);
        WaitToolButton* const copy = window.copyToButton();
        // Kept for later: the download replaces the tool tip, and the old one must come back
        // afterwards.
        QString const toolTip = copy->toolTip();
        // The slot returns while the download is still under way, so the waiting state can be
        // checked right after it.
        window.on_btnCopyTo_clicked();
        // The service holds no source files of it: asked once, with the spinner meanwhile.
        EXPECT_TRUE(copy->isWaiting());
        EXPECT_EQ(copy->toolTip(), QStringLiteral("Downloading original files..."));
        EXPECT_FALSE(window.reimportButton()->isEnabled());
        // Runs the event loop until the first dialog has been recorded, for five seconds at most.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.titles.isEmpty(); }, 5000));
        EXPECT_FALSE(copy->isWaiting());
        EXPECT_EQ(copy->toolTip(), toolTip);
        EXPECT_EQ(answerer.titles, QStringList{QStringLiteral("Download Error")});
        EXPECT_EQ(answerer.texts, QStringList{QStringLiteral(
                                      "I'm sorry, I'm unable to download the original files for this data: No original data files found.")});
        // After the failed download the button stays disabled, so the user cannot send the same
        // request again from this window.
        EXPECT_FALSE(copy->isEnabled());
        EXPECT_EQ(cloud.apiRequests("GET", QStringLiteral("entityfiles")).size(), 1);
        // The client is a single shared instance, so the login would otherwise carry over into
        // later tests.
        client.logout();
        cloudStore->close();
    }
    QDir::setCurrent(previous);
}

/*
 * Runs the store backup dialog and its failure handler on real files in temporary folders. The
 * fixture points HOME at one temporary folder, makes a second one the current directory and writes
 * a patterned store there under the guest name. Some tests go through handleStoreOpenFailure while
 * a timer clicks the message boxes; others run a StoreBackupDialog directly and compare its result
 * and paths with the files left on disk. Report texts come from buildReport, which needs no
 * dialog. Environment and current directory belong to the whole process, so SetUp saves them and
 * TearDown puts them back.
 */
#include "windows/dialogs/StoreBackupDialog.h"

#include "cloud/sync/QjStore.h"
#include "TestSupport.h"

#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A file that cannot be opened and an empty file both give an empty array, so only a comparison
// with non-empty bytes also proves that the file exists.
QByteArray contents(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only: after a failed open the calling test is marked failed
// but runs on.
void writeFile(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A store-open failure in a temporary data folder, with a temporary HOME whose XDG user folders
// are named in its own user-dirs.dirs.
class StoreBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_messages = std::make_unique<pellwick::test::OffscreenMessages>();
        ASSERT_TRUE(m_home.isValid() && m_data.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldCurrent = QDir::currentPath();
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        QDir(m_home.path()).mkpath(QStringLiteral(".config"));
        // The folder names differ from the usual English ones, so a backup found there proves that
        // the path was read from user-dirs.dirs. Neither folder is created here; each test makes
        // the ones it needs.
        writeFile(m_home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Ablage\"\n");
        // The tests hand the dialog a bare store name, which resolves against the current
        // directory, so this must be the data folder.
        QDir::setCurrent(m_data.path());
        m_storeName = QjStore::getStoreName(QString());
        m_store = QByteArray(100000, '\0');
        // The i / 251 term keeps the bytes from repeating every 256 positions. Byte 0 is 0, while
        // byte 256 is 1792 + 1 = 1793, which is 1 as a char; with i * 7 alone both would be 0, and
        // a block copied to the wrong offset could go unnoticed.
        for (int i = 0; i < m_store.size(); ++i)
            m_store[i] = char(i * 7 + i / 251);
        writeFile(m_data.filePath(m_storeName), m_store);
    }
    void TearDown() override
    {
        m_messages.reset();
        QDir::setCurrent(m_oldCurrent);
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Both return a path whether or not the folder exists.
    QString desktop() const { return m_home.filePath(QStringLiteral("Schreibtisch")); }
    QString downloads() const { return m_home.filePath(QStringLiteral("Ablage")); }

    // Runs handleStoreOpenFailure, pressing the button `firstChoice` in the first box and OK in
    // the outcome box; returns the texts of every box shown.
    QStringList recover(QMessageBox::StandardButton firstChoice)
    {
        QStringList seen;
        // The handler blocks in the event loops of its modal boxes, so the clicks have to come
        // from a timer running in those same loops.
        QTimer driver;
        bool first = true;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // A tick that finds no message box, or some other modal widget, does nothing, so
            // `first` changes only after a box has been answered.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Read before the click, which closes the box. With the title in front of the first
            // bar, a test can match a whole title with startsWith.
            seen.append(box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') + box->informativeText());
            // button() gives null for a button the box does not have, so firstChoice must be one
            // that the first box offers.
            box->button(first ? firstChoice : QMessageBox::Ok)->click();
            first = false;
        });
        driver.start(5);
        StoreBackupDialog::handleStoreOpenFailure(QString(), QStringLiteral("The store is broken"),
                                                  QStringLiteral("details"));
        return seen;
    }

    // Hidden files are listed, so leftovers with a leading dot would show up. Subfolders are not,
    // and a missing folder gives an empty list just as an empty one does.
    QStringList files(QString const& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<pellwick::test::OffscreenMessages> m_messages;
    // Each test gets its own fixture object and so new folders. They are deleted with it, after
    // TearDown has moved the current directory out of them.
    QTemporaryDir m_home;
    QTemporaryDir m_data;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QString m_oldCurrent;
    QString m_storeName;
    QByteArray m_store;
};

} // namespace

TEST_F(StoreBackupTest, CloseInTheFirstBoxChangesNothing)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    QStringList const seen = recover(QMessageBox::Close);
    // A single box means that declining ends the handler without an outcome report.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.first().contains(QStringLiteral("The store is broken")));
    EXPECT_EQ(files(m_data.path()), QStringList{m_storeName});
    EXPECT_EQ(files(desktop()), QStringList());
}

TEST_F(StoreBackupTest, BackupCopiesTheStoreToTheDesktopAndRemovesIt)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    QStringList const seen = recover(QMessageBox::Ok);
    ASSERT_EQ(seen.size(), 2);
    QString const backup = desktop() + QLatin1Char('/') + QjStore::getBackupStoreName(QString());
    EXPECT_TRUE(seen.last().startsWith(QStringLiteral("Backup Success|"))) << seen.last().toStdString();
    // The outcome text carries the backup's location as a fully encoded file URL, so the plain
    // path would not match if it held characters that need encoding.
    EXPECT_TRUE(seen.last().contains(QUrl::fromLocalFile(backup).toString(QUrl::FullyEncoded)))
        << seen.last().toStdString();
    EXPECT_EQ(contents(backup), m_store);
    EXPECT_EQ(files(desktop()), QStringList{QjStore::getBackupStoreName(QString())});
    EXPECT_EQ(files(m_data.path()), QStringList()); // the next start creates an empty store
}

TEST_F(StoreBackupTest, DialogReportsCompletedAndNumbersExistingBackups)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    QString const backupName = QjStore::getBackupStoreName(QString());
    QString const template_ = QjStore::getBackupStoreNameTemplate(QString());
    // The plain backup name is taken in the data folder, and both the plain name and number 1 are
    // taken on the desktop. The renamed store therefore gets number 1 and its copy number 2: each
    // folder is numbered on its own.
    writeFile(m_data.filePath(backupName), "older aside");
    writeFile(desktop() + QLatin1Char('/') + backupName, "older backup");
    writeFile(desktop() + QLatin1Char('/') + template_.arg(1), "older backup 1");

    // The first flag deletes the renamed store once it is copied; the second, when true, leaves
    // the store under its own name instead of renaming it first.
    StoreBackupDialog dialog(m_storeName, template_, StoreBackupDialog::chooseBackupFolder(), QString(), QString(),
                             true, false);
    dialog.exec();
    EXPECT_EQ(dialog.result(), StoreBackupDialog::Completed);
    EXPECT_EQ(dialog.sourcePath(), m_data.filePath(template_.arg(1)));
    EXPECT_EQ(dialog.targetPath(), desktop() + QLatin1Char('/') + template_.arg(2));
    EXPECT_EQ(contents(dialog.targetPath()), m_store);
    EXPECT_EQ(contents(m_data.filePath(backupName)), QByteArray("older aside"));
    EXPECT_EQ(files(m_data.path()), QStringList{backupName});
    EXPECT_EQ(contents(desktop() + QLatin1Char('/') + template_.arg(1)), QByteArray("older backup 1"));
    EXPECT_EQ(dialog.value(), 100);
}

TEST_F(StoreBackupTest, BackupFolderFallsBackToDownloadsThenHome)
{
    // The configuration names both folders, but neither exists yet, so the choice falls through to
    // the home folder. Creating them from least to most preferred then shows each step of the
    // order.
    EXPECT_EQ(StoreBackupDialog::chooseBackupFolder(), QDir::cleanPath(m_home.path()));
    QDir(m_home.path()).mkdir(QStringLiteral("Ablage"));
    EXPECT_EQ(StoreBackupDialog::chooseBackupFolder(), downloads());
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    EXPECT_EQ(StoreBackupDialog::chooseBackupFolder(), desktop());

    // With the desktop gone again, the whole recovery has to land in the download folder.
    QDir(desktop()).removeRecursively();
    QStringList const seen = recover(QMessageBox::Ok);
    EXPECT_EQ(contents(downloads() + QLatin1Char('/') + QjStore::getBackupStoreName(QString())), m_store);
}

TEST_F(StoreBackupTest, JournalFilesMoveWithTheStore)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    writeFile(m_data.filePath(m_storeName + QStringLiteral("-journal")), "journal");
    writeFile(m_data.filePath(m_storeName + QStringLiteral("-wal")), "wal");
    // Nothing is deleted with the first flag off, so the renamed files stay and can be compared.
    StoreBackupDialog dialog(m_storeName, QjStore::getBackupStoreNameTemplate(QString()),
                             StoreBackupDialog::chooseBackupFolder(), QString(), QString(), false, false);
    dialog.exec();
    EXPECT_EQ(dialog.result(), StoreBackupDialog::Completed);
    // sourcePath() is the name after the rename. SQLite finds its side files by database name plus
    // suffix, so they must carry the new name too.
    QString const aside = dialog.sourcePath();
    EXPECT_EQ(contents(aside), m_store);
    EXPECT_EQ(contents(aside + QStringLiteral("-journal")), QByteArray("journal"));
    EXPECT_EQ(contents(aside + QStringLiteral("-wal")), QByteArray("wal"));
    // Nothing of the old store is left under its own name for the next start to pick up.
    for (QString const& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
        EXPECT_FALSE(QFileInfo::exists(m_data.filePath(m_storeName + suffix))) << suffix.toStdString();
}

TEST_F(StoreBackupTest, UnreadableSourceFailsTheCopyAndIsKept)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    // A store "file" that cannot be read as a file (permissions do not stop every user).
    ASSERT_TRUE(QFile::remove(m_data.filePath(m_storeName)));
    // A folder can be renamed like a file but not opened for reading, so the rename succeeds and
    // the copy is the step that fails.
    ASSERT_TRUE(QDir(m_data.path()).mkdir(m_storeName));
    StoreBackupDialog dialog(m_storeName, QjStore::getBackupStoreNameTemplate(QString()),
                             StoreBackupDialog::chooseBackupFolder(), QString(), QString(), true, false);
    dialog.exec();
    EXPECT_EQ(dialog.result(), StoreBackupDialog::CopyFailed);
    // The source survives although the dialog was told to delete it, because deletion depends on a
    // finished copy.
    EXPECT_TRUE(QFileInfo(dialog.sourcePath()).isDir());
    EXPECT_EQ(files(desktop()), QStringList());

    StoreBackupDialog::Report const report = StoreBackupDialog::buildReport(
        dialog.result(), dialog.targetPath(), dialog.getOldStorePath(), m_data.path(), m_storeName, QString());
    EXPECT_EQ(report.title, QStringLiteral("Backup succeeded, but copy failed"));
    EXPECT_EQ(report.detailedText, QStringLiteral("Error code: 5"));
}

TEST_F(StoreBackupTest, CancelPutsTheStoreBackAndDeletesThePartialCopy)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    // 48 MiB keeps the copy running long enough for a 1 ms tick to catch it half done; a small
    // store could complete before the cancel.
    QByteArray const big(48 * 1024 * 1024, 'b');
    writeFile(m_data.filePath(m_storeName), big);
    writeFile(m_data.filePath(m_storeName + QStringLiteral("-journal")), "journal");
    struct Case
    {
        char const* what;
        std::function<void(StoreBackupDialog&)> cancel;
    };
    Case const cases[] = {
        {"Cancel button", [](StoreBackupDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(), Qt::LeftButton); }},
        {"Escape", [](StoreBackupDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    // Both rounds use the same files, so the second also relies on the first having restored the
    // store and emptied the desktop.
    for (Case const& c : cases) {
        StoreBackupDialog dialog(m_storeName, QjStore::getBackupStoreNameTemplate(QString()),
                                 StoreBackupDialog::chooseBackupFolder(), QString(), QString(), true, false);
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            // A value above 0 means that part of the store is already copied, so there is a
            // partial file to delete.
            if (dialog.value() > 0 && dialog.isVisible()) {
                // Stopped first, so that no later tick cancels a second time.
                canceller.stop();
                c.cancel(dialog);
            }
        });
        canceller.start(1);
        dialog.exec();
        EXPECT_EQ(dialog.result(), StoreBackupDialog::Cancelled) << c.what;
        EXPECT_EQ(files(m_data.path()), (QStringList{m_storeName, m_storeName + QStringLiteral("-journal")})) << c.what;
        EXPECT_EQ(contents(m_data.filePath(m_storeName)), big) << c.what;
        EXPECT_EQ(files(desktop()), QStringList()) << c.what;
        // Cancelling is the user's own choice, so there is no outcome to show.
        EXPECT_FALSE(StoreBackupDialog::buildReport(dialog.result(), {}, {}, {}, {}, {}).show);
    }
}

TEST_F(StoreBackupTest, EmptyStoreCopiesInOneStepAndExplicitNamesAreNeverOverwritten)
{
    QDir(m_home.path()).mkdir(QStringLiteral("Schreibtisch"));
    writeFile(m_data.filePath(m_storeName), QByteArray());
    StoreBackupDialog empty(m_storeName, QString(), desktop(), QString(), QStringLiteral("copy.jyxdb"), false, true);
    empty.exec();
    EXPECT_EQ(empty.result(), StoreBackupDialog::Completed);
    // There are no bytes to measure progress by, so the value stays at 0 even though the copy
    // completes.
    EXPECT_EQ(empty.value(), 0);
    EXPECT_EQ(QFileInfo(desktop() + QStringLiteral("/copy.jyxdb")).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(m_data.filePath(m_storeName)));

    // The first copy now occupies the explicit name. Unlike a name from the template it is not
    // numbered, so the dialog stops with BackupExists.
    StoreBackupDialog again(m_storeName, QString(), desktop(), QString(), QStringLiteral("copy.jyxdb"), false, true);
    again.exec();
    EXPECT_EQ(again.result(), StoreBackupDialog::BackupExists);

    StoreBackupDialog nowhere(m_storeName, QString(), m_home.filePath(QStringLiteral("missing")), QString(), QString(),
                              false, true);
    nowhere.exec();
    EXPECT_EQ(nowhere.result(), StoreBackupDialog::NoBackupFolder);
}

// buildReport only puts strings together, so this needs no fixture and the paths need not exist.
TEST(StoreBackupReport, LinksAreEncodedAndEscaped)
{
    // The path needs two layers. URL encoding turns the space into %20, the quote into %22 and <
    // into %3C, but leaves & alone because it is legal in a path; HTML escaping then makes it
    // &amp; inside the href.
    QString const odd = QStringLiteral("/tmp/a \"b\" <c>&d/E5-qjstore-guest.jyxdb.bak");
    StoreBackupDialog::Report const success
        = StoreBackupDialog::buildReport(StoreBackupDialog::Completed, odd, QString(), QString(), QString(), QString());
    EXPECT_TRUE(success.informativeText.contains(
        QStringLiteral("<a href=\"file:///tmp/a%20%22b%22%20%3Cc%3E&amp;d/E5-qjstore-guest.jyxdb.bak\">here</a>")))
        << success.informativeText.toStdString();
    EXPECT_FALSE(success.informativeText.contains(QStringLiteral("<c>")));
    EXPECT_TRUE(success.informativeText.contains(QStringLiteral("mailto:support@pellwick.com")));

    // File names shown as plain text are HTML-escaped as well, or "<s>" would be read as a tag and
    // vanish from the message.
    StoreBackupDialog::Report const failed = StoreBackupDialog::buildReport(StoreBackupDialog::RenameFailed, QString(),
        QString(), QStringLiteral("/data"), QStringLiteral("<s>.jyxdb"), QStringLiteral("b.jyxdb.bak"));
    EXPECT_EQ(failed.title, QStringLiteral("Backup Failed"));
    EXPECT_TRUE(failed.informativeText.contains(QStringLiteral("rename \"&lt;s&gt;.jyxdb\" to \"b.jyxdb.bak\"")));
    EXPECT_EQ(failed.detailedText, QStringLiteral("Error code: 3"));

    // A failed cleanup leaves two places of interest, so the text links both the finished copy and
    // the folder of the old store.
    StoreBackupDialog::Report const cleanup = StoreBackupDialog::buildReport(
        StoreBackupDialog::CleanupFailed, QStringLiteral("/b/x"), QStringLiteral("/data"), {}, {}, {});
    EXPECT_TRUE(cleanup.informativeText.contains(QStringLiteral("file:///b/x")));
    EXPECT_TRUE(cleanup.informativeText.contains(QStringLiteral("file:///data")));
}

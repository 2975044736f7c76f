// The start-up sequence with an answering host: exit codes, stored answers, the update record,
// the scratch folder, the store opening and its failures.

#include "support_StartupFixture.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "cloud/sync/QjStore.h"
#include "model/foundation/Exception.h"
#include "model/platform/InstanceLock.h"
#include "store/engine/SampleData.h"
#include "store/schema/UpgradeFunctions.h"
#include "update/UpdatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <sys/stat.h>

using pellwick::test::MessageCatcher;

namespace {

// Relative to the working folder, which the fixture sets to the data folder. openConnections needs
// this bare form, file checks go through dataPath.
QString const GUEST_STORE = QStringLiteral("E5-qjstore-guest.jyxdb");

// Makes a settings object for each call, so a check reads what is stored at that moment.
QVariant setting(QString const& key)
{
    return JyxSettings().value(key);
}

// One start and its expected outcome. The before step runs on a fresh fixture, the three counts
// are compared after the start, and the after step sees the fixture before the next case replaces
// it. Either function may be empty.
struct ExitCase
{
    char const* name;
    std::function<void(StartupTest&)> before;
    int expectedCode;
    int agreements;
    int windows;
    int problems; // warnings and critical messages; -1 not counted
    std::function<void(StartupTest&, MessageCatcher const&)> after;
};

} // namespace

// Opens protected parts of the fixture to the lambdas of the case table. They receive a
// StartupTest and cast it down to this class, which holds because the running test object derives
// from it.
class StartupExitCodes : public StartupTest
{
public:
    FakeHost& fake() { return *host; }
    QString data(QString const& name) const { return dataPath(name); }
    using StartupTest::openConnections;
    using StartupTest::writeFile;
    // This and the flag below are the arguments of the next start. A before step may change them,
    // and the loop resets them for each case.
    StartupOptions::StoreOpener opener;
    bool dataFolderReady = true;
};

// Runs the whole table in one test body. The table is built once, ahead of the cases, so whatever
// depends on a case's own folder is kept as a function and evaluated when the case runs.
TEST_F(StartupExitCodes, OneStartPerCase)
{
    // The package that the last quit handed to the installer, as the update manager left it (in
    // the update folder of the case's data folder).
    auto package = [] { return UpdatePackage::folder() + QStringLiteral("/PellwickUpdate_a1B2c3.deb"); };
    QByteArray const bytes = "package";
    QString const hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Builds the package from nothing, so leftovers in the update folder cannot play a part. The
    // mode is set explicitly because the umask would otherwise have a say in it. A failed ASSERT
    // here leaves just this lambda; the case still goes on, marked as failed.
    auto writePackage = [package, bytes] {
        QDir(UpdatePackage::folder()).removeRecursively();
        ASSERT_TRUE(UpdatePackage::prepareFolder());
        writeFile(package(), bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(package()).constData(), 0600), 0);
    };

    // Stores the acceptance beforehand, which is why the cases using it expect 0 agreements.
    auto agreed = [](StartupTest&) { JyxSettings::setAgreedEULAVersion(1); };
    // Returns a before step for the given version. The path comes as a function because the update
    // folder changes with each case.
    auto savedUpdate = [writePackage, hash](int version, std::function<QString()> const& path) {
        return [writePackage, hash, version, path](StartupTest&) {
            writePackage();
            JyxSettings::saveCurrentVersion(path(), hash);
            // Written last, so the case's number stands whatever the call above has stored.
            JyxSettings().setValue(SAVED_VERSION, version);
        };
    };
    // A normal start after a record that names no package to open: the record is gone.
    auto startedWithoutPackage = [](StartupTest& t, MessageCatcher const& m) {
        auto& self = static_cast<StartupExitCodes&>(t);
        EXPECT_TRUE(self.fake().packagesOpened.isEmpty());
        EXPECT_EQ(self.fake().loopsRun, 1);
        EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
        EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_PATH));
        EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_SHA256));
        // Has to be an ASSERT: first() on an empty list in the next line would be invalid.
        ASSERT_EQ(m.problems().size(), 1);
        EXPECT_TRUE(m.problems().first().startsWith(QStringLiteral("The saved update package is not opened")));
    };
    // The start ended before the store was opened: there is no store file, and the event loop was
    // not entered.
    auto nothingStarted = [](StartupTest& t, MessageCatcher const&) {
        auto& self = static_cast<StartupExitCodes&>(t);
        EXPECT_FALSE(QFile::exists(self.data(GUEST_STORE)));
        EXPECT_EQ(self.fake().loopsRun, 0);
    };
    auto updateKeysGone = [](StartupTest&, MessageCatcher const&) {
        EXPECT_FALSE(JyxSettings().contains(SAVED_VERSION));
        EXPECT_FALSE(JyxSettings().contains(SAVED_UPDATE_PATH));
    };

    // The numbers in a row are exit code, agreements, windows and problems. The first row's 0, 1,
    // 1, 0 means exit code 0 after one agreement and one window, with nothing logged as a problem.
    std::vector<ExitCase> const cases = {
        {"normal start and quit", {}, 0, 1, 1, 0,
            [](StartupTest& t, MessageCatcher const& messages) {
                auto& self = static_cast<StartupExitCodes&>(t);
                EXPECT_EQ(setting(AGREED_EULA_VERSION).toInt(), 1);
                // The host's default answer is {true, true, false}: the second value leads to the
                // stored version, and the third is the refusal stored here.
                EXPECT_EQ(setting(ALLOWED_TO_HARVEST_DATA).toBool(), false);
                EXPECT_FALSE(self.fake().consentOffered); // no stored answer: no consent
                // Both flags were recorded while the window existed; by now it is gone, so it
                // can't be asked itself.
                EXPECT_TRUE(self.fake().windowShownInLoop);
                EXPECT_TRUE(self.fake().windowHadStore);
                EXPECT_TRUE(QFile::exists(self.data(GUEST_STORE)));
                EXPECT_EQ(setting(MODE).toString(), QStringLiteral("KartMode"));
                EXPECT_TRUE(setting(FIRST_LAUNCH).toDateTime().isValid());
                EXPECT_EQ(messages.texts(QtInfoMsg).count(Startup::SHOWN_MESSAGE), 1);
                EXPECT_FALSE(self.fake().window); // destroyed after the loop
            }},
        {"the loop's result is the exit code",
            [](StartupTest& t) {
                static_cast<StartupExitCodes&>(t).fake().loopResult = 7;
                JyxSettings::setAgreedEULAVersion(1);
            },
            7, 0, 1, 0, {}},
        // A start that ends without a window says why first.
        {"saved version 125: the package is offered again", savedUpdate(125, package), 0, 0, 0, 0,
            [package, nothingStarted, updateKeysGone](StartupTest& t, MessageCatcher const& m) {
                // The exit code is 0 although no window came up: handing over the package is a
                // complete run, not a failure.
                EXPECT_EQ(static_cast<StartupExitCodes&>(t).fake().packagesOpened, QStringList{package()});
                QStringList const notices = static_cast<StartupExitCodes&>(t).fake().notices;
                ASSERT_EQ(notices.size(), 1);
                EXPECT_TRUE(notices.first().contains(QStringLiteral("was not installed. Its package is now open")));
                nothingStarted(t, m);
                updateKeysGone(t, m);
            }},
        {"saved version 125, the package does not open",
            [savedUpdate, package](StartupTest& t) {
                // The record and the package are valid here. Just the host's answer makes opening
                // fail, so the notice has to name the command for installing by hand.
                savedUpdate(125, package)(t);
                static_cast<StartupExitCodes&>(t).fake().packageOpens = false;
            },
            0, 0, 0, 1,
            [package, nothingStarted](StartupTest& t, MessageCatcher const& m) {
                QStringList const notices = static_cast<StartupExitCodes&>(t).fake().notices;
                ASSERT_EQ(notices.size(), 1);
                EXPECT_TRUE(notices.first().contains(QStringLiteral("sudo apt install ") + package())) << qPrintable(notices.first());
                nothingStarted(t, m);
            }},
        {"saved version 125 without a path", savedUpdate(125, [] { return QString(); }), 0, 0, 0, 0,
            [nothingStarted, updateKeysGone](StartupTest& t, MessageCatcher const& m) {
                // With no path recorded there is nothing to open, yet the user is still told and
                // the record is cleared, so the next start is not held up again.
                EXPECT_TRUE(static_cast<StartupExitCodes&>(t).fake().packagesOpened.isEmpty());
                QStringList const notices = static_cast<StartupExitCodes&>(t).fake().notices;
                ASSERT_EQ(notices.size(), 1);
                EXPECT_TRUE(notices.first().contains(QStringLiteral("no package to install it from")));
                nothingStarted(t, m);
                updateKeysGone(t, m);
            }},
        {"saved version 125 naming a file that is no update package",
            savedUpdate(125, [] { return QStringLiteral("/etc/passwd"); }), 0, 1, 1, 1, startedWithoutPackage},
        {"saved version 125, the package gone",
            [savedUpdate, package](StartupTest& t) {
                savedUpdate(125, package)(t);
                // Path and hash stay recorded while the file is missing, so the start drops the
                // record and goes on to the window.
                QFile::remove(package());
            },
            0, 1, 1, 1, startedWithoutPackage},
        {"saved version 125, the package changed",
            [savedUpdate, package](StartupTest& t) {
                savedUpdate(125, package)(t);
                QFile file(package());
                // Append keeps the original bytes and adds to them. The path still matches the
                // record, and the hash, taken from the original bytes, no longer does.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                file.write("#!/bin/sh\n");
            },
            0, 1, 1, 1, startedWithoutPackage},
        {"saved version 125, a link planted in the package's place",
            [savedUpdate, package](StartupTest& t) {
                savedUpdate(125, package)(t);
                // The link leads to the recorded package itself, with the same bytes, so a
                // comparison of hashes alone would accept it. An older target is removed first
                // because QFile::rename does not overwrite.
                QString const planted = UpdatePackage::folder() + QStringLiteral("/../planted.deb");
                QFile::remove(planted);
                ASSERT_TRUE(QFile::rename(package(), planted));
                ASSERT_TRUE(QFile::link(planted, package()));
            },
            0, 1, 1, 1, startedWithoutPackage},
        {"saved version 126: the update took", [savedUpdate, package, agreed](StartupTest& t) {
             // With 125 the start stops at the package; with 126 the same record is just cleared
             // and the window opens.
             savedUpdate(126, package)(t);
             agreed(t);
         },
            0, 0, 1, 0, updateKeysGone},
        {"agreement declined",
            [](StartupTest& t) { static_cast<StartupExitCodes&>(t).fake().agreement = {true, false, false}; }, 1, 1,
            0, 0,
            [nothingStarted](StartupTest& t, MessageCatcher const& m) {
                // A refusal must leave no trace in the settings: neither the agreed version nor
                // the answer about data is stored.
                EXPECT_FALSE(JyxSettings().contains(AGREED_EULA_VERSION));
                EXPECT_FALSE(JyxSettings().contains(ALLOWED_TO_HARVEST_DATA));
                nothingStarted(t, m);
            }},
        {"agreement text missing",
            [](StartupTest& t) { static_cast<StartupExitCodes&>(t).fake().agreement = {false, false, false}; }, 0, 1,
            1, 0, [](StartupTest&, MessageCatcher const&) { EXPECT_FALSE(JyxSettings().contains(AGREED_EULA_VERSION)); }},
        {"upgrade cancelled in the progress dialog",
            [agreed](StartupTest& t) {
                agreed(t);
                // Takes the place of the real store opening. It cancels the dialog itself and then
                // reports progress as an upgrade would, so no old store file is needed. The start
                // has to end with 1 and without a recovery, since a cancelled upgrade is not a
                // broken store.
                static_cast<StartupExitCodes&>(t).opener = [](QString const&, QString const&, QProgressDialog* progress) {
                    EXPECT_TRUE(progress);
                    progress->cancel();
                    UpgradeFunctions::reportProgress(progress, 1);
                    return JyxReference<QjStore>();
                };
            },
            1, 0, 0, 0,
            [](StartupTest& t, MessageCatcher const&) {
                EXPECT_TRUE(static_cast<StartupExitCodes&>(t).fake().recoveries.isEmpty());
            }},
        {"a store file that is no database",
            [agreed](StartupTest& t) {
                agreed(t);
                // 4096 bytes of 'x' lack the header of an SQLite file, so the store cannot be
                // opened from it.
                StartupExitCodes::writeFile(static_cast<StartupExitCodes&>(t).data(GUEST_STORE), QByteArray(4096, 'x'));
            },
            1, 0, 0, -1,
            [](StartupTest& t, MessageCatcher const& m) {
                auto& self = static_cast<StartupExitCodes&>(t);
                // Three entries are one recovery. The ASSERT also guards the indexes used below.
                ASSERT_EQ(self.fake().recoveries.size(), 3);
                EXPECT_EQ(self.fake().recoveries[0], QString());
                EXPECT_FALSE(self.fake().recoveries[1].isEmpty());
                QStringList const critical = m.texts(QtCriticalMsg);
                ASSERT_EQ(critical.size(), 1);
                EXPECT_TRUE(critical[0].startsWith(QStringLiteral("Store open failed: ") + self.fake().recoveries[1]));
                // The failed opening must not leave a connection behind that holds the file.
                EXPECT_EQ(StartupExitCodes::openConnections(GUEST_STORE), 0);
            }},
        {"unusable data folder",
            [](StartupTest& t) { static_cast<StartupExitCodes&>(t).dataFolderReady = false; }, 1, 0, 0, 0,
            [](StartupTest& t, MessageCatcher const&) {
                // The start has to end before it creates anything in a folder it was told is
                // unusable.
                EXPECT_FALSE(QFileInfo::exists(static_cast<StartupExitCodes&>(t).data(Startup::TEMP_FOLDER)));
            }},
    };

    for (ExitCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once, so each round first takes down the
        // previous fixture. The framework's own TearDown ends the last one.
        TearDown();
        SetUp();
        opener = {};
        dataFolderReady = true;
        if (c.before)
            c.before(*this);
        // Created after the before step, so messages from the preparation do not count as problems
        // of the start.
        MessageCatcher messages;
        EXPECT_EQ(start(opener, dataFolderReady), c.expectedCode);
        EXPECT_EQ(host->agreementsAsked, c.agreements);
        EXPECT_EQ(host->windowsCreated, c.windows);
        if (c.problems >= 0) { // -1: the store layer's own messages come too
            EXPECT_EQ(messages.problems().size(), c.problems) << messages.problems().join('\n').toStdString();
        }
        if (c.after)
            c.after(*this, messages);
    }
}

TEST_F(StartupTest, SecondInstanceEndsAndLeavesTheFirstOnesFilesAlone)
{
    JyxSettings::setAgreedEULAVersion(1);
    // Plays the first instance by holding its lock from within the test process. The argument 0
    // means that it does not wait for the lock.
    QLockFile first(dataPath(INSTANCE_LOCK_FILE_NAME));
    ASSERT_TRUE(first.tryLock(0));
    QDir(m_data->path()).mkdir(Startup::TEMP_FOLDER);
    // This file would vanish if the second start emptied the scratch folder before looking at the
    // lock.
    writeFile(dataPath(Startup::TEMP_FOLDER + QStringLiteral("/import.tmp")), "in use");
    writeFile(dataPath(GUEST_STORE), "a store in use");

    MessageCatcher messages;
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(QFile::exists(dataPath(Startup::TEMP_FOLDER + QStringLiteral("/import.tmp"))));
    EXPECT_EQ(host->windowsCreated, 0);

    // Once the first one has ended, a start goes ahead.
    first.unlock();
    // The text written above is no database, so the start that is meant to succeed needs it gone.
    QFile::remove(dataPath(GUEST_STORE));
    EXPECT_EQ(start(), 0);
    // The host stays the same for both starts, so its count covers them together: 0 after the
    // refused one, 1 now.
    EXPECT_EQ(host->windowsCreated, 1);
}

TEST_F(StartupTest, ScratchFolderIsEmptiedAtEveryStart)
{
    JyxSettings::setAgreedEULAVersion(1);
    // A file inside a subfolder shows that the emptying goes below the top level.
    QDir(m_data->path()).mkpath(Startup::TEMP_FOLDER + QStringLiteral("/nested"));
    writeFile(dataPath(Startup::TEMP_FOLDER + QStringLiteral("/nested/left.tmp")), "left over");
    EXPECT_EQ(start(), 0);
    QDir const temp(dataPath(Startup::TEMP_FOLDER));
    EXPECT_TRUE(temp.exists());
    // Hidden entries are listed as well, since a leftover with a leading dot would otherwise go
    // unnoticed.
    EXPECT_TRUE(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A user who moved the temporaries to a larger disk, or a restore that brought back a link: the
// link goes, what it points to stays, and the start goes on with a folder of its own.
TEST_F(StartupTest, ScratchFolderThatIsALinkGoesAsALink)
{
    JyxSettings::setAgreedEULAVersion(1);
    // Lies outside the data folder and holds a file at two levels, so a removal that followed the
    // link would show at either.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    writeFile(elsewhere.filePath(QStringLiteral("lap.csv")), "Time,Speed\n");
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir(QStringLiteral("videos")));
    writeFile(elsewhere.filePath(QStringLiteral("videos/onboard.mp4")), "video");
    ASSERT_TRUE(QFile::link(elsewhere.path(), dataPath(Startup::TEMP_FOLDER)));

    MessageCatcher messages;
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(host->windowsCreated, 1);
    QFileInfo const temp(dataPath(Startup::TEMP_FOLDER));
    // isDir follows links and would be true for the old link too, so isSymLink has to be asked as
    // well.
    EXPECT_TRUE(temp.isDir() && !temp.isSymLink());
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"lap.csv", "videos"}));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("videos/onboard.mp4"))));
    ASSERT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(messages.problems().first().contains(QStringLiteral("is a link to")))
        << messages.problems().first().toStdString();
}

// ---- sample data ----

class SampleDataStart : public StartupTest
{
protected:
    // The base class comes first: it sets the application name and marks the sample session as
    // added. Removing that mark afterwards makes the next start treat the guest as one who has not
    // had it.
    void SetUp() override
    {
        StartupTest::SetUp();
        SampleData::setFolder(QStringLiteral(PELLWICK_BUILT_SAMPLE_FOLDER));
        JyxSettings::setAgreedEULAVersion(1);
        JyxUserSettings().remove(SAMPLE_DATA_VERSION);
    }
    void TearDown() override
    {
        SampleData::setFolder(QString());
        // Undoes a reader set by a test, which would otherwise stay in force for the tests that
        // follow in this process.
        SampleData::setReader(m_reader);
        StartupTest::TearDown();
    }
    // Opens the guest's store itself, so it is called after start() has closed it, and closes it
    // again before returning.
    int sampleRuns() const
    {
        JyxReference<QjStore> const store = QjStore::getStore(QString(), QString(), nullptr);
        int count = 0;
        for (RunRef const& run : store->getRuns())
            count += run->getName() == QStringLiteral("sampledata1") ? 1 : 0;
        store->close();
        return count;
    }

    // Taken when the fixture object is constructed, before a test body can replace the reader.
    SampleData::Reader const m_reader = SampleData::getReader();
};

TEST_F(SampleDataStart, AddedOnceForTheGuestAndItsBestLapsSelectedOnTheFirstStart)
{
    RunList selectedRuns;
    QList<LapRef> selectedLaps;
    // The selection has to be copied inside the loop, because start() replaces the state before it
    // returns. The callback stays set and runs again in the second start, overwriting both lists.
    host->duringLoop = [&] {
        selectedRuns = state->getSelectedRuns();
        selectedLaps = state->getSelectedLaps();
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(JyxUserSettings::getSampleDataVersion(), Startup::SAMPLE_DATA_ADDED);
    ASSERT_EQ(selectedRuns.size(), 1);
    EXPECT_EQ(selectedRuns.first()->getName(), QStringLiteral("sampledata1"));
    {
        // The two shortest laps of the run, found independently of the selection code.
        QList<LapRef> laps = selectedRuns.first()->getNonHiddenLaps();
        ASSERT_GE(laps.size(), 3);
        // A stable sort keeps equal times in their order in the run, which agrees with the
        // selection's rule that the first ones win.
        std::stable_sort(laps.begin(), laps.end(),
            [](LapRef const& a, LapRef const& b) { return a->getLapTime() < b->getLapTime(); });
        // Compared as sets, so the order in which the laps were selected does not matter.
        EXPECT_EQ(LapSet(selectedLaps.begin(), selectedLaps.end()), (LapSet{laps[0], laps[1]}));
    }
    // Nothing may keep the store file open for the next start.
    selectedRuns.clear();
    selectedLaps.clear();

    // The next start adds nothing and selects nothing: it is no first start.
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(selectedRuns.isEmpty());
    EXPECT_EQ(sampleRuns(), 1);
}

TEST_F(SampleDataStart, MissingPackageStartsWithoutItAndTriesAgainNextTime)
{
    // Replaces the folder from SetUp with one that does not exist. Missing sample data is a
    // warning and not a failure, so the start still returns 0.
    SampleData::setFolder(m_data->filePath(QStringLiteral("no-such-folder")));
    MessageCatcher messages;
    EXPECT_EQ(start(), 0);
    ASSERT_EQ(messages.problems().size(), 1);
    EXPECT_TRUE(messages.problems().first().startsWith(QStringLiteral("The sample data could not be added:")));
    EXPECT_EQ(host->windowsCreated, 1);
    // The version must stay at 0: a stored one would count the sample data as added, and no later
    // start would try again.
    EXPECT_EQ(JyxUserSettings::getSampleDataVersion(), 0);
    EXPECT_EQ(sampleRuns(), 0);
}

TEST_F(SampleDataStart, StoreFailingWhileAddingGoesToTheRecoveryWithItsFileClosed)
{
    // Throws at the point where the sample is read into the store, when the store is already open.
    // That is why the open connections are checked below.
    SampleData::setReader([](QString const&, JyxReference<Store> const&) -> JyxReference<Store> {
        throw StoreException(QStringLiteral("Disk full"), QStringLiteral("database or disk is full"));
    });
    MessageCatcher messages;
    EXPECT_EQ(start(), 1);
    // The exception's two texts arrive unchanged as message and detail; the log line joins them
    // with " - ".
    EXPECT_EQ(host->recoveries, (QStringList{QString(), QStringLiteral("Disk full"), QStringLiteral("database or disk is full")}));
    EXPECT_EQ(messages.texts(QtCriticalMsg),
        QStringList{QStringLiteral("Store open failed: Disk full - database or disk is full")});
    EXPECT_EQ(openConnections(GUEST_STORE), 0);
    EXPECT_EQ(host->windowsCreated, 0);
}

// ---- small rules ----

TEST(StartupRules, DebugModeOnlyForAnExactFirstArgument)
{
    struct Case
    {
        QStringList arguments;
        bool debug;
    };
    // The false cases differ from the accepted word by letter case, by position or by a leading
    // space, or have no argument at all. Further arguments after the word do no harm.
    for (Case const& c : {Case{{"DEBUG"}, true}, Case{{"DEBUG", "x"}, true}, Case{{"debug"}, false},
             Case{{"x", "DEBUG"}, false}, Case{{}, false}, Case{{" DEBUG"}, false}}) {
        EXPECT_EQ(Startup::isDebugArgument(c.arguments), c.debug) << c.arguments.join(',').toStdString();
    }
}

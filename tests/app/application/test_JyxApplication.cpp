// The application object, one child process per case (the start-up host), each with a home,
// data and settings folders of its own.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>

namespace {

// Starts the host program as a child process and judges the application object by what the child
// prints, logs, leaves in its settings file and returns as exit code. The fixture makes a
// temporary home, run() points the child's environment at it and parses the "key=value" lines into
// a HostRun, and the tests compare those values. Settings are written before a start and read back
// after it. Starts within one test share the home, so what one leaves behind is what the next one
// finds.
struct HostRun
{
    // Stays -1 for a host that crashed or was killed, so such a run fails the tests' check for 0.
    int exitCode = -1;
    // A key that was not reported reads as an empty string, so tests for absence use contains().
    // If a key is reported twice, the later value wins.
    QMap<QString, QString> values;
    QString output;
    // Standard error, where the tests look for the log messages.
    QString errors;
};

class JyxApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary folder its path is empty, and the folders below would be made
        // at the file system's root.
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral(".config"));
        QDir(m_home.path()).mkpath(QStringLiteral(".cache"));
        // The host is started in this folder, so a test can tell whether it moved to the data
        // folder or stayed.
        QDir(m_home.path()).mkpath(QStringLiteral("start"));
        // Only the path is set and the folder is not made, so the host has to create it. A test
        // may choose another path before it calls run().
        m_dataHome = m_home.path() + QStringLiteral("/.local/share");
    }

    // This is where QSettings keeps the file on Linux for this organization and application name,
    // given the XDG_CONFIG_HOME that run() sets.
    QString settingsFile() const { return m_home.path() + QStringLiteral("/.config/Pellwick/Pellwick.conf"); }

    // Settings as an earlier start left them (current layout).
    void writeSettings(QMap<QString, QVariant> const& values)
    {
        // Existing keys that are not in the map stay as they are. The object writes the file when
        // it goes out of scope, before a test can start the host.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("EDITION_5/JyxSettingsVersion"), 2);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }

    // Each call opens the file anew, so it sees what the last host wrote. A missing key gives an
    // invalid QVariant, which toInt() turns into 0, so tests for a removed key use isValid().
    QVariant setting(QString const& key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key);
    }

    // Blocks until the host has ended. The answer names the button to press if a box appears; a
    // test that expects a box must give one, or the host waits in it until the time limit.
    HostRun run(QStringList const& arguments, QString const& answer = QString())
    {
        // The rest of the environment is inherited, for instance library paths. The entries set
        // below move home, data, settings and cache into the temporary folder, so the user's own
        // files are not touched.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        // Lets the host create its windows on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!answer.isEmpty())
            environment.insert(QStringLiteral("PELLWICK_APPHOST_ANSWER"), answer);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_home.path() + QStringLiteral("/start"));
        process.start(QStringLiteral(PELLWICK_APPHOST), arguments);
        HostRun result;
        // The limit is 60 seconds. ADD_FAILURE is used because the fatal ASSERT macros cannot be
        // used in a function that returns a value.
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits for the kill to take effect, so that the exit status below is that of the
            // ended process.
            process.waitForFinished();
            ADD_FAILURE() << "start-up host did not finish";
        }
        // The exit code means nothing after a crash, so it is read for a normal exit only.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = QString::fromUtf8(process.readAllStandardOutput());
        result.errors = QString::fromUtf8(process.readAllStandardError());
        for (QString const& line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Splits at the first "=": in "box=Clear Settings" it is at index 3, which gives the
            // key "box" and the value "Clear Settings". Lines with no "=" or with an empty key are
            // left out.
            int const equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                result.values.insert(line.left(equals), line.mid(equals + 1));
        }
        return result;
    }

    // Removes the whole home with the fixture, and as each test gets its own fixture, no test sees
    // another's settings.
    QTemporaryDir m_home;
    QString m_dataHome;
};

TEST_F(JyxApplicationTest, IdentityDataFolderAndHandler)
{
    HostRun const result = run({QStringLiteral("start")});
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_EQ(result.values.value("organization"), QStringLiteral("Pellwick"));
    EXPECT_EQ(result.values.value("application"), QStringLiteral("Pellwick"));
    EXPECT_EQ(result.values.value("version"), QStringLiteral("125"));
    QString const dataFolder = m_dataHome + QStringLiteral("/Pellwick/Pellwick");
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, while the current folder is reported resolved.
    EXPECT_EQ(QFileInfo(result.values.value("cwd")).canonicalFilePath(), QFileInfo(dataFolder).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(dataFolder).isDir());
    EXPECT_EQ(result.values.value("dataFolderReady"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("handler"), QStringLiteral("1"));
    // The compiled English translation is found beside the program.
    EXPECT_FALSE(result.errors.contains(QStringLiteral("English language file"))) << qPrintable(result.errors);
}

TEST_F(JyxApplicationTest, DataFolderIsPrivateAtEveryStart)
{
    QString const dataFolder = m_dataHome + QStringLiteral("/Pellwick/Pellwick");
    // 0 stands for a folder that does not exist yet, the others for one left with wider
    // permissions. The folder made in the first pass is still there in the later ones.
    for (mode_t const before : {mode_t(0), mode_t(0755), mode_t(0777)}) {
        SCOPED_TRACE(before);
        if (before != 0) {
            ASSERT_TRUE(QDir().mkpath(dataFolder));
            // Set explicitly, because the permissions mkpath gives depend on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(dataFolder).constData(), before), 0);
        }
        HostRun const result = run({QStringLiteral("start")});
        ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(dataFolder).constData(), &info), 0);
        // The mask drops the file type and keeps the permission and special bits, so 0700 means
        // access for the owner and nothing else set.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

TEST_F(JyxApplicationTest, StartsRefusedByTheLockAreNotCountedAsCrashes)
{
    // Two crashed starts are on record while another program holds the data folder's lock.
    writeSettings({{QStringLiteral("EDITION_5/IncompleteBootCount"), 2},
        {QStringLiteral("EDITION_5/Mode"), QStringLiteral("CarMode")}});
    QString const dataFolder = m_dataHome + QStringLiteral("/Pellwick/Pellwick");
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    // Held by the test process itself, so to the host it belongs to another running program. The
    // pointer allows it to be released in the middle of the test.
    auto running = std::make_unique<QLockFile>(dataFolder + QStringLiteral("/pellwick.lock"));
    ASSERT_TRUE(running->tryLock(0));

    // Three double-clicks: no box, no handler, the count and the settings as they were.
    for (int i = 0; i < 3; ++i) {
        // The answer is the harmful one on purpose: if a box did appear, the settings would be
        // cleared and the checks after the loop would fail.
        HostRun const refused = run({QStringLiteral("start")}, QStringLiteral("Clear Settings"));
        ASSERT_EQ(refused.exitCode, 0) << qPrintable(refused.errors);
        EXPECT_EQ(refused.values.value("instanceLock"), QStringLiteral("0"));
        EXPECT_FALSE(refused.values.contains("box"));
        EXPECT_EQ(refused.values.value("handler"), QStringLiteral("0"));
        // The counter is neither raised at the start nor reset by the loop when the lock is
        // refused.
        EXPECT_EQ(refused.values.value("countAfterLoop"), QStringLiteral("2"));
        EXPECT_TRUE(refused.errors.contains(QStringLiteral("is running on this data folder"))) << qPrintable(refused.errors);
    }
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/IncompleteBootCount")).toInt(), 2);
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/Mode")).toString(), QStringLiteral("CarMode"));

    // Once the lock is free the start counts; its box offers "Start Normally" by default.
    running.reset();
    // The two crashes on record plus this start make the 3 expected below, which shows that the
    // three refused starts added nothing.
    HostRun const counted = run({QStringLiteral("start")}, QStringLiteral("Start Normally"));
    ASSERT_EQ(counted.exitCode, 0) << qPrintable(counted.errors);
    EXPECT_EQ(counted.values.value("instanceLock"), QStringLiteral("1"));
    EXPECT_EQ(counted.values.value("box"), QStringLiteral("Clear Settings"));
    EXPECT_EQ(counted.values.value("defaultButton"), QStringLiteral("Start Normally"));
    EXPECT_EQ(counted.values.value("countBeforeLoop"), QStringLiteral("3"));
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/Mode")).toString(), QStringLiteral("CarMode"));
}

TEST_F(JyxApplicationTest, DataFolderThatCannotBeMadeIsReportedAndTheFolderKept)
{
    // The data home is a file, so nothing can be made below it.
    QFile blocker(m_home.path() + QStringLiteral("/blocker"));
    // Opening for writing creates the empty file. A path below a plain file cannot be made into a
    // folder, whatever the user's rights are.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Must be replaced before run(), which copies it into the host's environment.
    m_dataHome = blocker.fileName();
    HostRun const result = run({QStringLiteral("start")});
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_EQ(result.values.value("dataFolderReady"), QStringLiteral("0"));
    // The host still ends with 0, so the start goes on in the folder it was started in.
    EXPECT_EQ(QFileInfo(result.values.value("cwd")).canonicalFilePath(),
              QFileInfo(m_home.path() + QStringLiteral("/start")).canonicalFilePath());
    EXPECT_TRUE(result.errors.contains(QStringLiteral("Could not make or enter the data folder")))
        << qPrintable(result.errors);
}

TEST_F(JyxApplicationTest, BootCounterWithoutPrompt)
{
    struct Case
    {
        int stored;
        // Tells a counter that was never written from a stored 0.
        bool hasValue;
    };
    // The case without a value has to come first, since each start leaves a settings file that the
    // next case would find.
    for (Case const c : {Case{0, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(c.stored);
        if (c.hasValue)
            writeSettings({{QStringLiteral("EDITION_5/IncompleteBootCount"), c.stored}});
        HostRun const result = run({QStringLiteral("start")});
        ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
        EXPECT_FALSE(result.values.contains("box"));
        // The start counts itself before the loop runs: a stored 1 becomes 2, still without a box.
        // The box appears in the tests that store 2.
        EXPECT_EQ(result.values.value("countBeforeLoop"), QString::number(c.stored + 1));
        EXPECT_EQ(result.values.value("countAfterLoop"), QStringLiteral("0"));
        EXPECT_EQ(setting(QStringLiteral("EDITION_5/IncompleteBootCount")).toInt(), 0);
    }
}

TEST_F(JyxApplicationTest, TwoCrashedStartsOfferToClearSettings)
{
    // The entries cover two editions, a general setting, and two users of whom one also has an
    // ordinary setting, so it shows what is kept and what goes.
    QMap<QString, QVariant> const earlier = {
        {QStringLiteral("EDITION_5/IncompleteBootCount"), 2},
        {QStringLiteral("EDITION_5/Mode"), QStringLiteral("CarMode")},
        {QStringLiteral("EDITION_5/guest/SampleDataVersion"), 3},
        {QStringLiteral("EDITION_5/guest/GridVisibility"), false},
        {QStringLiteral("EDITION_5/user-7/SampleDataVersion"), 2},
        {QStringLiteral("EDITION_4/Mode"), QStringLiteral("KartMode")},
    };

    // "Start Normally": every setting stays; the counter is 3 until the first loop pass.
    writeSettings(earlier);
    HostRun normal = run({QStringLiteral("start")}, QStringLiteral("Start Normally"));
    ASSERT_EQ(normal.exitCode, 0) << qPrintable(normal.errors);
    EXPECT_EQ(normal.values.value("box"), QStringLiteral("Clear Settings"));
    EXPECT_EQ(normal.values.value("countBeforeLoop"), QStringLiteral("3"));
    EXPECT_EQ(normal.values.value("countAfterLoop"), QStringLiteral("0"));
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/Mode")).toString(), QStringLiteral("CarMode"));
    EXPECT_EQ(setting(QStringLiteral("EDITION_4/Mode")).toString(), QStringLiteral("KartMode"));
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/guest/GridVisibility")).toBool(), false);

    // "Clear Settings": everything of every edition goes, except each user's sample-data version.
    writeSettings(earlier);
    // The settings were written again just before, because the normal start had reset the counter
    // to 0 and no box would have appeared.
    HostRun cleared = run({QStringLiteral("start")}, QStringLiteral("Clear Settings"));
    ASSERT_EQ(cleared.exitCode, 0) << qPrintable(cleared.errors);
    EXPECT_EQ(cleared.values.value("box"), QStringLiteral("Clear Settings"));
    EXPECT_EQ(cleared.values.value("countAfterLoop"), QStringLiteral("0"));
    EXPECT_FALSE(setting(QStringLiteral("EDITION_5/Mode")).isValid());
    EXPECT_FALSE(setting(QStringLiteral("EDITION_4/Mode")).isValid());
    EXPECT_FALSE(setting(QStringLiteral("EDITION_5/guest/GridVisibility")).isValid());
    // The two users have different versions, 3 and 2, so a mix-up between them would show.
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/guest/SampleDataVersion")).toInt(), 3);
    EXPECT_EQ(setting(QStringLiteral("EDITION_5/user-7/SampleDataVersion")).toInt(), 2);
    // The kept entries stay where they are: no layout migration moved them.
    QSettings after(settingsFile(), QSettings::IniFormat);
    after.beginGroup(QStringLiteral("EDITION_5"));
    EXPECT_FALSE(after.childGroups().contains(QStringLiteral("guest/guest")));
    // Groups nest, so from here on the names are those inside EDITION_5/guest.
    after.beginGroup(QStringLiteral("guest"));
    EXPECT_FALSE(after.childGroups().contains(QStringLiteral("guest")));
    EXPECT_FALSE(after.childGroups().contains(QStringLiteral("user-7")));
}

TEST_F(JyxApplicationTest, DebugModeInstallsNoHandlerAndClosesNoStoreAtQuit)
{
    HostRun const start = run({QStringLiteral("start"), QStringLiteral("DEBUG")});
    ASSERT_EQ(start.exitCode, 0) << qPrintable(start.errors);
    EXPECT_EQ(start.values.value("handler"), QStringLiteral("0"));

    HostRun const quit = run({QStringLiteral("quit"), QStringLiteral("DEBUG")});
    ASSERT_EQ(quit.exitCode, 0) << qPrintable(quit.errors);
    EXPECT_EQ(quit.values.value("running.loggerRunning"), QStringLiteral("0"));
    // The reporting store prints this key when it is closed, so its absence shows that close() was
    // not called.
    EXPECT_FALSE(quit.values.contains("storeClosed.loggerRunning"));
    EXPECT_EQ(quit.values.value("afterExec.storeClosed"), QStringLiteral("0"));
    // The notifier is deleted at quit in debug mode too; only the log and the store are treated
    // differently.
    EXPECT_EQ(quit.values.value("afterExec.notifierDeleted"), QStringLiteral("1"));
}

// The order is read from inside the store's close(), which reports what is still running at that
// moment.
TEST_F(JyxApplicationTest, QuitStopsTheRemoteLogClosesTheStoreThenDeregisters)
{
    HostRun const result = run({QStringLiteral("quit")});
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    // These two values are taken while the loop runs. Without them, a log that had never started
    // would look like one that was stopped at quit.
    EXPECT_EQ(result.values.value("running.loggerRunning"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("running.notifierRegistered"), QStringLiteral("1"));
    // When the store is closed the remote log has stopped and the notifier is still registered.
    EXPECT_EQ(result.values.value("storeClosed.loggerRunning"), QStringLiteral("0"));
    EXPECT_EQ(result.values.value("storeClosed.notifierRegistered"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("afterExec.storeClosed"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("afterExec.notifierDeleted"), QStringLiteral("1"));
    // The shared network access manager outlives quit: getNetwork never hands out a dead one.
    EXPECT_EQ(result.values.value("afterExec.networkAlive"), QStringLiteral("1"));
    EXPECT_TRUE(result.errors.contains(QStringLiteral("[INFO] Stopping PaperTrailLogger at")))
        << qPrintable(result.errors);
}

TEST_F(JyxApplicationTest, NotifySwallowsExceptionsOfEventHandlers)
{
    HostRun const result = run({QStringLiteral("notify")});
    // An exception that left notify would end the host abnormally, so the exit code 0 already
    // shows that both were caught.
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    // The closed store counts as a handled event and gives true, while the other exception gives
    // false.
    EXPECT_EQ(result.values.value("closedStore"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("runtimeError"), QStringLiteral("0"));
    EXPECT_TRUE(result.errors.contains(QStringLiteral("[CRIT] Attempted to use a closed store")))
        << qPrintable(result.errors);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("[CRIT] Unhandled exception"))) << qPrintable(result.errors);
    // The exceptions' own messages are not logged.
    EXPECT_FALSE(result.errors.contains(QStringLiteral("broken")));
}

TEST_F(JyxApplicationTest, SetLanguageInstallsProgramAndQtTranslationsOrNeither)
{
    // The second argument is the folder with the fixture translations, which the host sets before
    // it builds the application object.
    HostRun const result = run({QStringLiteral("language"), QStringLiteral(PELLWICK_TRANSLATION_FIXTURES)});
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    // The English translation of start-up.
    EXPECT_EQ(result.values.value("initial.program"), QStringLiteral("Hello (en_GB)"));
    // This is the untranslated source text, so no Qt translation is installed at this point.
    EXPECT_EQ(result.values.value("initial.qt"), QStringLiteral("Cancel"));
    // de_DE: the program's translation and Qt's "qtbase_de".
    EXPECT_EQ(result.values.value("de.program"), QStringLiteral("Hallo"));
    EXPECT_EQ(result.values.value("de.qt"), QStringLiteral("Abbrechen"));
    // ja_JP has no program translation: both German ones go, English is back, and Qt's Japanese
    // file (present) is not loaded either.
    EXPECT_EQ(result.values.value("ja.program"), QStringLiteral("Hello (en_GB)"));
    EXPECT_EQ(result.values.value("ja.qt"), QStringLiteral("Cancel"));
}

} // namespace

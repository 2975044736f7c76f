// The program itself, offscreen in a home of its own with the agreement accepted: it starts,
// shows its window, ends with 0 on SIGTERM without a sanitizer report, and leaves a store that
// opens again at the current schema with the sample session in it. Before the agreement: SIGTERM,
// and a scratch folder that is a link.

#include "support_ChildProcess.h"

#include "store/engine/SqliteStore.h"
#include "store/schema/UpgradeFunctions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The program started in the home, with `asan` as its AddressSanitizer options.
std::unique_ptr<QProcess> startProgram(ChildHome const& home, QString const& asan)
{
    return home.start(QStringLiteral(PELLWICK_PROGRAM), {},
        {{QStringLiteral("LSAN_OPTIONS"),
             QStringLiteral("suppressions=%1:print_suppressions=0").arg(QStringLiteral(PELLWICK_LSAN_SUPPRESSIONS))},
            {QStringLiteral("ASAN_OPTIONS"), asan}});
}

// What the program wrote to its error output until it wrote `line` or ended. Generous limits: a
// sanitizer build on a busy machine takes a minute or more to show its window (the sample session
// is imported first).
QString errorsUntil(QProcess& process, QString const& line)
{
    QString errors;
    QElapsedTimer waited;
    waited.start();
    while (!errors.contains(line) && waited.elapsed() < 300000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        errors += QString::fromUtf8(process.readAllStandardError());
    }
    return errors;
}

TEST(Program, StartsShowsItsWindowAndEndsCleanlyOnSigterm)
{
    ChildHome const home;
    ASSERT_TRUE(home.isValid());
    home.writeSetting(QStringLiteral("EDITION_5/AgreedEulaVersion"), 1);
    // The update check goes to a closed loopback port, never to the internet.
    home.writeSetting(QStringLiteral("EDITION_5/UpdateService"), QStringLiteral("http://127.0.0.1:9"));

    auto process =
        startProgram(home, QStringLiteral("detect_leaks=1:detect_stack_use_after_return=0:fast_unwind_on_malloc=0"));
    ASSERT_TRUE(process->waitForStarted(10000));

    QString const errors = errorsUntil(*process, QStringLiteral("Main window shown"));
    ASSERT_TRUE(errors.contains(QStringLiteral("Main window shown"))) << qPrintable(errors);
    EXPECT_EQ(errors.count(QStringLiteral("Main window shown")), 1);

    process->terminate(); // SIGTERM
    ChildResult result = finish(*process, 180000);
    result.errors.prepend(errors);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    for (char const* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(result.errors.contains(QLatin1String(report))) << qPrintable(result.errors);

    QString const storeFile = home.dataFolder() + QStringLiteral("/E5-qjstore-guest.jyxdb");
    ASSERT_TRUE(QFile::exists(storeFile));
    JyxReference<SqliteStore> const store = SqliteStore::getStore(storeFile, nullptr, false);
    ASSERT_TRUE(store);
    RunList const runs = store->getRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first()->getName(), QStringLiteral("sampledata1"));
    store->close();
}

// SIGTERM while the agreement waits for an answer ends the program as closing its window does:
// exit code 0, the data folder's lock gone, nothing recorded, so the agreement comes again.
TEST(Program, SigtermDuringTheAgreementEndsCleanly)
{
    ChildHome const home;
    ASSERT_TRUE(home.isValid());
    home.writeSetting(QStringLiteral("EDITION_5/UpdateService"), QStringLiteral("http://127.0.0.1:9"));
    auto process = startProgram(home, QStringLiteral("detect_leaks=1:detect_stack_use_after_return=0"));
    ASSERT_TRUE(process->waitForStarted(10000));
    QString const errors = errorsUntil(*process, QStringLiteral("Asking for the agreement"));
    ASSERT_TRUE(errors.contains(QStringLiteral("Asking for the agreement"))) << qPrintable(errors);
    QString const lock = home.dataFolder() + QStringLiteral("/pellwick.lock");
    EXPECT_TRUE(QFile::exists(lock));

    process->terminate(); // SIGTERM
    ChildResult result = finish(*process, 180000);
    result.errors.prepend(errors);
    EXPECT_FALSE(result.crashed) << qPrintable(result.errors);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_FALSE(result.errors.contains(QStringLiteral("Main window shown"))) << qPrintable(result.errors);
    // The log says what was closed: the agreement, and no main window.
    EXPECT_TRUE(result.errors.contains(QStringLiteral("Terminated: closing \"End User License Agreement\"")))
        << qPrintable(result.errors);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("Terminated: there is no main window yet")))
        << qPrintable(result.errors);
    EXPECT_FALSE(result.errors.contains(QStringLiteral("closing the main window"))) << qPrintable(result.errors);
    EXPECT_FALSE(QSettings(home.settingsFile(), QSettings::IniFormat).contains(QStringLiteral("EDITION_5/AgreedEulaVersion")));
}

// A data folder whose "Temp" is a link to a folder of the user's (temporaries moved to a larger
// disk): one start removes the link and makes its own folder; the user's files stay.
TEST(Program, AScratchFolderThatIsALinkLeavesWhatItPointsTo)
{
    ChildHome const home;
    ASSERT_TRUE(home.isValid());
    home.writeSetting(QStringLiteral("EDITION_5/UpdateService"), QStringLiteral("http://127.0.0.1:9"));
    QDir const disk(home.path() + QStringLiteral("/Big disk/temporaries"));
    ASSERT_TRUE(disk.mkpath(QStringLiteral("session 12")));
    for (QString const name : {"notes.txt", "session 12/lap.csv"}) {
        QFile file(disk.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    QString const temp = home.dataFolder() + QStringLiteral("/Temp");
    ASSERT_TRUE(QFile::link(disk.path(), temp));

    // The agreement comes after the scratch folder: the start is ended there.
    auto process = startProgram(home, QStringLiteral("detect_leaks=1:detect_stack_use_after_return=0"));
    ASSERT_TRUE(process->waitForStarted(10000));
    QString const errors = errorsUntil(*process, QStringLiteral("Asking for the agreement"));
    ASSERT_TRUE(errors.contains(QStringLiteral("Asking for the agreement"))) << qPrintable(errors);
    process->terminate();
    ChildResult result = finish(*process, 180000);
    result.errors.prepend(errors);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);

    EXPECT_EQ(
        disk.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), (QStringList{"notes.txt", "session 12"}));
    EXPECT_TRUE(QFile::exists(disk.filePath(QStringLiteral("session 12/lap.csv"))));
    QFileInfo const made(temp);
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    EXPECT_TRUE(result.errors.contains(QStringLiteral("is a link to"))) << qPrintable(result.errors);
}

} // namespace

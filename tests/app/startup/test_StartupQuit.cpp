// The quit order with the real application object (a child process per case): the remote log
// stops and the store closes, then the downloaded update is handed to the installer, then the
// volume notifier deregisters; in debug mode the store stays open.

#include "support_ChildProcess.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString logText(ChildHome const& home)
{
    QFile file(home.dataFolder() + QStringLiteral("/TorvixConnectionLog.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(StartupQuit, LogAndStoreThenUpdateThenNotifier)
{
    ChildHome const home;
    ASSERT_TRUE(home.isValid());
    auto process = home.start(QStringLiteral(PELLWICK_STARTUPHOST), {});
    ChildResult const result = finish(*process);
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_EQ(result.values.value("update.state"), QStringLiteral("4")) << qPrintable(result.errors); // ready
    EXPECT_EQ(result.values.value("running.notifierRegistered"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("storeClosed.loggerRunning"), QStringLiteral("0"));
    EXPECT_EQ(result.values.value("storeClosed.notifierRegistered"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("runner.program"), QStringLiteral("/usr/bin/pkexec"));
    EXPECT_EQ(result.values.value("runner.storeClosed"), QStringLiteral("1"));
    EXPECT_EQ(result.values.value("runner.notifierRegistered"), QStringLiteral("1"));
    EXPECT_LT(result.output.indexOf(QStringLiteral("storeClosed.")), result.output.indexOf(QStringLiteral("runner.")));
    EXPECT_TRUE(logText(home).contains(QStringLiteral(" Logging enabled on "))) << qPrintable(logText(home));
}

TEST(StartupQuit, DebugModeKeepsTheStoreOpen)
{
    ChildHome const home;
    ASSERT_TRUE(home.isValid());
    auto process = home.start(QStringLiteral(PELLWICK_STARTUPHOST), {QStringLiteral("DEBUG")});
    ChildResult const result = finish(*process);
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_FALSE(result.values.contains("storeClosed.loggerRunning"));
    EXPECT_EQ(result.values.value("runner.storeClosed"), QStringLiteral("0"));
    EXPECT_EQ(result.values.value("runner.notifierRegistered"), QStringLiteral("1"));
    // The connection log is kept in debug mode too.
    EXPECT_TRUE(logText(home).contains(QStringLiteral(" Logging enabled on ")));
}

} // namespace

#pragma once
// What the tests of the release check's program (tests/release) share: whether this build is that
// program's (optimised, without the sanitizers: the tests that read files of hundreds of MB run
// there and are skipped in every other build), and, for that program, whose main is GoogleTest's
// own, a temporary HOME, data and temporary folder and the application object.

#include "import/channels/LoggerChannelTableSetup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::test::release {

// Whether this build is the release check's: optimised, without the sanitizers.
inline bool releaseBuild()
{
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// A temporary HOME, data and temporary folder, and the application object, for a program whose
// main made none (in a test program of our own main, nothing).
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/pellwick-release-XXXXXX");
        ASSERT_TRUE(m_home->isValid());
        QByteArray const root = m_home->path().toUtf8();
        for (char const* folder : {"/.local/share", "/.config", "/.cache", "/tmp"})
            ASSERT_TRUE(QDir().mkpath(m_home->path() + folder));
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("TMPDIR", root + "/tmp");
        static int argc = 1;
        static char name[] = "release_checks";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setOrganizationName("Pellwick");
        QCoreApplication::setApplicationName("Pellwick");
        installLoggerChannelTables();
    }
    void TearDown() override
    {
        m_app.reset();
        m_home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QCoreApplication> m_app;
};

// One for the program, however many of its files include this.
inline ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace pellwick::test::release

// Main of every test program: gives the program a temporary HOME and XDG folders so no test
// touches the user's files, creates the Qt application object, and turns unexpected warnings
// into test failures.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#ifdef PELLWICK_TEST_GUI
#include <QApplication>

// Qt 5.15's offscreen platform plugin never frees the screen it creates, so LeakSanitizer
// reports it when a GUI test program ends. Only allocations made inside the plugin are
// suppressed; the full (slower) unwinding lets the suppression see the plugin's frames.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
extern "C" char const* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#else
#include <QCoreApplication>
#endif

namespace pellwick::test {

namespace {
QString s_home;

void messageHandler(QtMsgType type, QMessageLogContext const&, QString const& text)
{
    if (catchMessage(type, text))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        // Outside a running test (e.g. at exit) there is nothing to fail; report only.
        if (::testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "Unexpected message: " << text.toStdString();
    }
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

QString temporaryHome()
{
    return s_home;
}

} // namespace pellwick::test

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pellwick-test-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "Cannot create a temporary home folder\n");
        return 2;
    }
    pellwick::test::s_home = home.path();
    QByteArray const root = home.path().toUtf8();
    QDir(home.path()).mkpath(QStringLiteral(".local/share"));
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    QDir(home.path()).mkpath(QStringLiteral(".cache"));
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
#ifdef PELLWICK_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("Pellwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    qInstallMessageHandler(pellwick::test::messageHandler);
    int const result = RUN_ALL_TESTS();
    qInstallMessageHandler(nullptr);
    return result;
}

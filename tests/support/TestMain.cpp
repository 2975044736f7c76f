// Main of every test program: gives the program a temporary HOME and XDG folders so no test
// touches the user's files, creates the Qt application object, and turns unexpected warnings
// into test failures (a string-named member that does not exist always, caught or not). No test
// reaches the internet: requests to any host but this machine go to a proxy that is not there.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#ifdef PELLWICK_TEST_GUI
#include <QApplication>
// The leak checker's switches, when the sanitizer runtime is loaded (weak: absent otherwise).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
#define PELLWICK_PAUSE_LEAK_CHECK() (__lsan_disable ? __lsan_disable() : void())
#define PELLWICK_RESUME_LEAK_CHECK() (__lsan_enable ? __lsan_enable() : void())

// Qt 5.15's offscreen platform plugin never frees the screen it creates while the application
// object starts. What the application object allocates as it starts is never counted as a leak
// (main below): a leak matched against a suppression has its stack symbolized at exit, which
// reads the debug information of every library and cost each GUI test program about 0.4 s.
// A screen the plugin creates later is still suppressed here: only allocations made inside the
// plugin are, since the plugin's code allocates them itself, so the innermost frame of the
// ordinary (fast) unwinding already names the plugin. The full unwinding on every allocation
// would cost the GUI tests more than half their time.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
#else
#include <QCoreApplication>
#endif

namespace pellwick::test {

namespace {
QString s_home;

// Loopback hosts (the tests' own servers) are reached directly; names under "invalid" resolve
// nowhere by definition, so they stay for the tests of a host that is not found. Every other host
// (the program's default services, such as the satellite images behind a track map) goes through
// a proxy on a loopback port where nothing listens: the request fails at once, without a name
// lookup or a packet leaving the machine.
class LoopbackOnly : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(QNetworkProxyQuery const& query) override
    {
        QString const host = query.peerHostName().toLower();
        QHostAddress const address(host);
        bool const here = host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())
            || host.endsWith(QLatin1String(".invalid"));
        if (here)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1)};
    }
};

// A call or connection named by a string that names no member of the object ("No such
// method/signal/slot") never arrives: a failure even while a test catches messages.
bool namesNoMember(QString const& text)
{
    return text.contains(QLatin1String("No such method")) || text.contains(QLatin1String("No such signal"))
        || text.contains(QLatin1String("No such slot"));
}

void messageHandler(QtMsgType type, QMessageLogContext const&, QString const& text)
{
    if (namesNoMember(text)) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        if (::testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "A call that never arrives: " << text.toStdString();
        return;
    }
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

namespace {
// The test files of a folder are linked into one program; CTest runs each file's tests as a test
// of its own with --pellwick_test_source=<path below tests/>. Narrows the program to the tests
// defined in that file, unless a filter was given (one case run by hand, or the child process of
// a death test). Returns false when the file defines no test of this program.
bool selectTestSource(int& argc, char** argv)
{
    static char const option[] = "--pellwick_test_source=";
    std::string source;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, sizeof option - 1) == 0)
            source = argv[i] + sizeof option - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (source.empty())
        return true;
    std::string const suffix = "/" + source;
    std::set<std::string> own;
    std::set<std::string> others;
    ::testing::UnitTest const& tests = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        ::testing::TestSuite const& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            ::testing::TestInfo const& test = *suite.GetTestInfo(t);
            std::string const file = test.file();
            std::string const name = std::string(test.test_suite_name()) + "." + test.name();
            bool const inSource = file.size() >= suffix.size()
                && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
            (inSource ? own : others).insert(name);
        }
    }
    if (own.empty()) {
        std::fprintf(stderr, "No test of this program is defined in %s\n", source.c_str());
        return false;
    }
    std::string filter;
    for (std::string const& name : own) {
        // The filter selects by name: a name another file of the program uses too would run that
        // file's test as well.
        if (others.count(name)) {
            std::fprintf(stderr, "%s is defined in %s and in another file of this program\n", name.c_str(),
                         source.c_str());
            return false;
        }
        filter += (filter.empty() ? "" : ":") + name;
    }
    if (GTEST_FLAG_GET(filter) == "*")
        GTEST_FLAG_SET(filter, filter);
    return true;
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
    if (!pellwick::test::selectTestSource(argc, argv))
        return 2;
#ifdef PELLWICK_TEST_GUI
    PELLWICK_PAUSE_LEAK_CHECK();
    QApplication app(argc, argv);
    PELLWICK_RESUME_LEAK_CHECK();
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("Pellwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    qInstallMessageHandler(pellwick::test::messageHandler);
    QNetworkProxyFactory::setApplicationProxyFactory(new pellwick::test::LoopbackOnly);
    int const result = RUN_ALL_TESTS();
    qInstallMessageHandler(nullptr);
    return result;
}

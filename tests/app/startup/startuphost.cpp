// Start-up host of the quit-order test: the real application object and Startup, with a host
// that accepts the agreement, shows a plain window and downloads an update from a loopback HTTPS
// server. Once the package is ready the window is closed as a user would, and what happens at
// quit is reported on stdout, one "key=value" per line.
//
//   pellwick_startuphost [DEBUG]

#include "application/JyxApplication.h"
#include "devices/DeviceNotifier.h"
#include "diagnostics/PaperTrailLogger.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "startup/Startup.h"
#include "update/UpdateManager.h"
#include "update/UpdateSignature.h"

#include "cloud/sync/QjStore.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/storage/Store.h"

#include "LoopbackHttpsServer.h"
#include "UpdateTestKey.h"
#include "support_DebianPackage.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// The leak checker looks this function up by its exact name, hence the C linkage. Leaks with a
// frame in the offscreen platform plugin are left out of its report.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
// Allocation stacks are unwound from unwind tables instead of frame pointers, which is slower but
// gets through libraries built without frame pointers. The suppression above needs this, as it
// matches only if the plugin's frame is in the recorded stack.
extern "C" char const* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

void report(QString const& key, QString const& value)
{
    std::printf("%s=%s\n", qPrintable(key), qPrintable(value));
    // Output to a pipe is block-buffered, so without the flush, finished lines would be lost if
    // the process died during quit.
    std::fflush(stdout);
}

// Set by ReportingQjStore::close() and read by the update runner in QuitHost, which has no access
// to the store. It is never reset, so one process covers one quit.
bool s_storeClosed = false;

bool notifierRegistered()
{
    return DeviceNotifier::getNotifier()->isRegistered();
}

class ReportingQjStore : public QjStore
{
public:
    using QjStore::QjStore;
    // Logger and notifier are sampled before the base class closes, so the lines show what was
    // still running when closing began. The flag is likewise set on entry.
    void close() override
    {
        report(QStringLiteral("storeClosed.loggerRunning"), PaperTrailLogger::isRunning() ? "1" : "0");
        report(QStringLiteral("storeClosed.notifierRegistered"), notifierRegistered() ? "1" : "0");
        s_storeClosed = true;
        QjStore::close();
    }
};

class QuitHost : public StartupHost
{
public:
    QuitHost()
    {
        // The package has to exist first: its SHA-256 goes into the status reply, and the
        // signature covers a message built from that same hex hash. Changing the package bytes
        // therefore changes all three together.
        QByteArray const package = pellwick::test::debianPackage(QStringLiteral("pellwick"), QStringLiteral("126"));
        QString const hash = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        m_server.setResponse(QStringLiteral("/v1/clientStatus"),
            {200,
                QStringLiteral(R"(<Status value="needsupdate" downloadUrl="%1/pkg/Pellwick.deb" sha256="%2" signature="%3"/>)")
                    .arg(m_server.baseUrl(), hash,
                        QString::fromLatin1(
                            pellwick::test::signWithUpdateKey(UpdateSignature::signedMessage(hash)).toBase64()))
                    .toUtf8(),
                {}});
        m_server.setResponse(QStringLiteral("/pkg/Pellwick.deb"), {200, package, {}});
    }

    AgreementAnswer askForAgreement(bool) override { return {true, true, false}; }
    void recoverStore(QString const&, QString const& message, QString const&) override
    {
        report(QStringLiteral("recovery"), message);
    }
    bool openPackage(QString const&) override { return false; }
    void tellUpdateNotInstalled(QString const&) override {}
    std::unique_ptr<QWidget> createMainWindow(StoreRef&) override
    {
        auto window = std::make_unique<QWidget>();
        // Ownership goes to the caller with the return, so only a QPointer is kept; it turns null
        // once the window is destroyed.
        m_window = window.get();
        return window;
    }
    UpdateManager* createUpdateManager(QWidget* window) override
    {
        m_updates = new UpdateManager(window, m_server.baseUrl(), pellwick::test::LoopbackHttpsServer::trustedCas(),
            [](QString const& program, QStringList const&) {
                report(QStringLiteral("runner.program"), program);
                report(QStringLiteral("runner.storeClosed"), s_storeClosed ? "1" : "0");
                report(QStringLiteral("runner.notifierRegistered"), notifierRegistered() ? "1" : "0");
                return true;
            },
            pellwick::test::updatePublicKey());
        m_updates->setInstalledDepends(QStringLiteral("libc6"));
        return m_updates;
    }
    // Runs the real event loop while a 20 ms timer watches the update. Nothing happens while the
    // manager is checking or downloading, or once it is gone; the first other state, a failure
    // included, is reported and the window is closed.
    int runEventLoop() override
    {
        // Local copies let the timer's lambda capture the guarded pointers by value, without
        // reaching through the host.
        QPointer<QWidget> const window = m_window;
        QPointer<UpdateManager> const updates = m_updates;
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [window, updates, poll] {
            if (!updates || updates->state() == UpdateManager::Checking || updates->state() == UpdateManager::Downloading)
                return;
            report(QStringLiteral("update.state"), QString::number(updates->state()));
            report(QStringLiteral("running.notifierRegistered"), notifierRegistered() ? "1" : "0");
            // Stopped before the close, so events handled while closing cannot fire the timer
            // again and report twice.
            poll->stop();
            if (window)
                window->close();
        });
        poll->start(20);
        // The cast is valid because main() creates the application as a JyxApplication.
        return static_cast<JyxApplication*>(QCoreApplication::instance())->exec();
    }

private:
    pellwick::test::LoopbackHttpsServer m_server;
    QPointer<QWidget> m_window;
    QPointer<UpdateManager> m_updates;
};

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Debug mode is set before the application object is constructed, so its constructor already
    // runs with it. That is why the arguments are taken from argv by hand:
    // QCoreApplication::arguments() needs an existing application.
    JyxSettings::setDebugMode(Startup::isDebugArgument(arguments));
    JyxApplication application(argc, argv);
    installLoggerChannelTables();
    Store::registerMetaTypes();
    JyxSettings::setAgreedEULAVersion(1);
    JyxUserSettings::setSampleDataVersion(Startup::SAMPLE_DATA_ADDED);

    int result = 0;
    {
        // Declared before startup and so destroyed after it, which keeps the server and the
        // callbacks alive for as long as Startup can use them. The enclosing block ends both
        // before the exit line is printed, while the application object still exists.
        QuitHost host;
        StartupOptions options;
        options.dataFolderReady = application.isDataFolderReady();
        options.instanceLock = application.holdsInstanceLock() ? StartupOptions::InstanceLock::HeldByApplication
                                                         : StartupOptions::InstanceLock::RefusedToApplication;
        // Puts the reporting store in place of a plain QjStore. Note the order: the callback
        // receives handle before progress, the constructor takes progress before handle.
        options.openStore = [](QString const& userId, QString const& handle, QProgressDialog* progress) {
            return JyxReference<QjStore>(new ReportingQjStore(userId, progress, handle));
        };
        Startup startup(host, options);
        result = startup.run();
    }
    report(QStringLiteral("exit"), QString::number(result));
    return result;
}

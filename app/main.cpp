// The program's entry point: the environment, the debug flag and the application object, then
// Startup runs the rest (see startup/Startup.h) with the program's own windows
// (windows/main/ProgramHost.h).

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/KeychainSecretStore.h"
#include "startup/Startup.h"
#include "widgets/MultiSortFilterProxyModel.h"
#include "windows/dialogs/StoreBackupDialog.h"
#include "windows/main/ProgramHost.h"

#include "autosync/media/MediaLog.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/storage/Store.h"

namespace {

// The program's windows, and the application object's own loop.
class MainHost : public ProgramHost
{
public:
    explicit MainHost(JyxApplication& application)
        : m_application(application)
    {
    }

    int runEventLoop() override { return m_application.exec(); }

private:
    JyxApplication& m_application;
};

} // namespace

int main(int argc, char** argv)
{
    disableNetworkConfigurationPolling();
    media::routeLibraryLogToQt();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    JyxSettings::setDebugMode(Startup::isDebugArgument(arguments));

    JyxApplication application(argc, argv);

    installLoggerChannelTables();
    Store::registerMetaTypes();
    MultiSortFilterProxyModel::registerMetaTypes();

    // Refresh tokens and pass codes are kept in the desktop keyring (in memory without one).
    installKeyringSecretStore();
    // A user switch that meets a broken store offers the same recovery as a failed start.
    QuorvaneSyncManager::setStoreRecovery(&StoreBackupDialog::handleStoreOpenFailure);

    MainHost host(application);
    StartupOptions options;
    options.dataFolderReady = application.isDataFolderReady();
    options.instanceLock = application.holdsInstanceLock() ? StartupOptions::InstanceLock::HeldByApplication
                                                         : StartupOptions::InstanceLock::RefusedToApplication;
    Startup startup(host, options);
    int const exitCode = startup.run();
    flushKeyringSecretStore();
    return exitCode;
}

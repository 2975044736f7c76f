// The program's entry point: the environment, the debug flag and the application object, then
// Startup runs the rest (see startup/Startup.h). The dialogs and the main window behind the
// start-up's host interface are the real ones here.

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/KeychainSecretStore.h"
#include "startup/Startup.h"
#include "startup/StartupHost.h"
#include "update/UpdateManager.h"
#include "widgets/MultiSortFilterProxyModel.h"
#include "windows/dialogs/EULAWindow.h"
#include "windows/dialogs/StoreBackupDialog.h"
#include "windows/main/MainDockingWindow.h"

#include "autosync/media/MediaLog.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/platform/JyxNetworkAccessManager.h"
#include "model/platform/ProgramIdentity.h"
#include "model/storage/Store.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

class ProgramHost : public StartupHost
{
public:
    explicit ProgramHost(JyxApplication& application)
        : m_application(application)
    {
    }

    AgreementAnswer askForAgreement(bool allowedToCollectData) override
    {
        EULAWindow window(allowedToCollectData, nullptr);
        window.exec();
        return {window.isLicenseLoaded(), window.isAccepted(), window.isAllowedToCollectData()};
    }

    void recoverStore(QString const& userId, QString const& message, QString const& detail) override
    {
        StoreBackupDialog::handleStoreOpenFailure(userId, message, detail);
    }

    bool openPackage(QString const& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    void tellUpdateNotInstalled(QString const& text) override
    {
        QMessageBox::information(nullptr, PROGRAM_NAME, text);
    }

    std::unique_ptr<QWidget> createMainWindow(StoreRef& store) override
    {
        return std::make_unique<MainDockingWindow>(store);
    }

    UpdateManager* createUpdateManager(QWidget* window) override
    {
        auto* manager = new UpdateManager(window, JyxSettings::getUpdateService());
        static_cast<MainDockingWindow*>(window)->setUpdateManager(manager);
        return manager;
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

    ProgramHost host(application);
    StartupOptions options;
    options.dataFolderReady = application.isDataFolderReady();
    options.instanceLock = application.holdsInstanceLock() ? StartupOptions::InstanceLock::HeldByApplication
                                                         : StartupOptions::InstanceLock::RefusedToApplication;
    Startup startup(host, options);
    int const exitCode = startup.run();
    flushKeyringSecretStore();
    return exitCode;
}

/*
 * Lets the start-up code reach the user through real windows. Each method forwards to a dialog,
 * the desktop or the main window. The two create methods belong in order, as createUpdateManager()
 * expects the kind of widget that createMainWindow() makes.
 */
#include "windows/main/ProgramHost.h"

#include "settings/JyxSettings.h"
#include "update/UpdateManager.h"
#include "windows/dialogs/EULAWindow.h"
#include "windows/dialogs/StoreBackupDialog.h"
#include "windows/main/MainDockingWindow.h"

#include "model/platform/ProgramIdentity.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

StartupHost::AgreementAnswer ProgramHost::askForAgreement(bool allowedToCollectData)
{
    EULAWindow window(allowedToCollectData, nullptr);
    window.exec();
    // Read after exec() has returned, while the dialog still exists on the stack.
    return {window.isLicenseLoaded(), window.isAccepted(), window.isAllowedToCollectData()};
}

void ProgramHost::recoverStore(QString const& userId, QString const& message, QString const& detail)
{
    StoreBackupDialog::handleStoreOpenFailure(userId, message, detail);
}

bool ProgramHost::openPackage(QString const& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ProgramHost::tellUpdateNotInstalled(QString const& text)
{
    QMessageBox::information(nullptr, PROGRAM_NAME, text);
}

std::unique_ptr<QWidget> ProgramHost::createMainWindow(StoreRef& store)
{
    return std::make_unique<MainDockingWindow>(store);
}

UpdateManager* ProgramHost::createUpdateManager(QWidget* window)
{
    auto* manager = new UpdateManager(window, JyxSettings::getUpdateService());
    // The cast is unchecked, so passing any widget other than a MainDockingWindow is undefined
    // behavior.
    static_cast<MainDockingWindow*>(window)->setUpdateManager(manager);
    return manager;
}

#pragma once
// ProgramHost: the start-up's host with the program's own windows: the agreement dialog, the
// store backup dialog, the desktop's package opener, a message box for an update that did not
// take, the main window and its update manager. The event loop is left to whoever owns the
// application object (main.cpp).

#include "startup/StartupHost.h"

class ProgramHost : public StartupHost
{
public:
    // The agreement dialog, shown modally until the user answers it.
    AgreementAnswer askForAgreement(bool allowedToCollectData) override;
    // The store backup dialog.
    void recoverStore(QString const& userId, QString const& message, QString const& detail) override;
    bool openPackage(QString const& path) override;
    void tellUpdateNotInstalled(QString const& text) override;
    // A MainDockingWindow.
    std::unique_ptr<QWidget> createMainWindow(StoreRef& store) override;
    // Asks the program's update service; the window (a MainDockingWindow) is handed the manager.
    UpdateManager* createUpdateManager(QWidget* window) override;
};

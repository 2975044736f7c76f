#pragma once
// StartupHost: what program start-up asks of the world around it: the agreement dialog, the
// store-open recovery, opening a saved update package, the main window with its update manager,
// and the event loop. The program implements it with the real dialogs and windows (main.cpp);
// tests answer with doubles.

#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QString>

#include <memory>

class QWidget;
class UpdateManager;

class StartupHost
{
public:
    struct AgreementAnswer
    {
        bool textLoaded = false;
        bool accepted = false;
        bool allowedToCollectData = true;
    };

    virtual ~StartupHost() = default;

    // Shows the agreement modally, its consent box set to allowedToCollectData.
    virtual AgreementAnswer askForAgreement(bool allowedToCollectData) = 0;
    // Tells the user that the store could not be opened and offers a backup; returns when done.
    virtual void recoverStore(QString const& userId, QString const& message, QString const& detail) = 0;
    // Hands a saved update package to the desktop's default application.
    virtual bool openPackage(QString const& path) = 0;
    // Tells the user, and waits until read, why this start ends without a window: the update
    // installed at the last quit did not take.
    virtual void tellUpdateNotInstalled(QString const& text) = 0;
    // The main window over the store, not yet shown.
    virtual std::unique_ptr<QWidget> createMainWindow(StoreRef& store) = 0;
    // The update manager, a child of the window and handed to it.
    virtual UpdateManager* createUpdateManager(QWidget* window) = 0;
    // Runs the event loop; returns its exit code.
    virtual int runEventLoop() = 0;
};

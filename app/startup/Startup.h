#pragma once
// Startup: the program's start after the application object exists, its event loop and the
// take-down after it (main builds the JyxApplication and hands over to run()).
//
// In order: the single-instance lock in the data folder, an empty "Temp", the Torvix connection
// log, the check that the update installed at the last quit took, the agreement, the adoption of
// older store files, the store of the most recent user (or the guest) opened as a QjStore with
// an upgrade progress dialog, the sample session for a new guest, the language, the first-start
// flag, the shared state's store, the mode, the cloud sync manager, the main window, the saved
// user's login and the start of syncing, the first-start lap selection, the update check and the
// event loop. SIGTERM closes the open menus and modal windows, then the main window as the user would;
// before the main window exists (the agreement open) it closes the dialog and ends the start with 0.
//
// run() returns the exit code: the loop's result; 0 after a failed update (the saved package is
// offered again, when it is still the file that was downloaded: UpdatePackage::check; otherwise
// the record goes and the start goes on); 1 when the data folder is unusable, another instance holds the lock, the
// agreement was declined, the store upgrade was cancelled or the store cannot be opened.
//
// The cloud client takes its environment (QuorvaneEnvironment, production by default) before the
// older store files are adopted: every store file name carries it ("E5-STAGING-qjstore-guest.jyxdb").
//
// Everything runs on the GUI thread; the Startup object lives on main's stack for the whole run.

#include "cloud/sync/QjStore.h"
#include "startup/StartupHost.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class GlobalState;
class QProgressDialog;
class TerminationSignal;

struct StartupOptions
{
    using StoreOpener
        = std::function<JyxReference<QjStore>(QString const& userId, QString const& handle, QProgressDialog* progress)>;

    // Who holds the single-instance lock of the data folder: start-up takes it itself, or the
    // application object took it (or was refused it) before it counted the start.
    enum class InstanceLock { TakeAtStart, HeldByApplication, RefusedToApplication };

    // Whether the application object could make and enter the data folder.
    bool dataFolderReady = true;
    InstanceLock instanceLock = InstanceLock::TakeAtStart;
    // The shared state to hand the store to; null: GlobalState::instance().
    GlobalState* state = nullptr;
    // Opens the user's store; empty: QjStore::getStore.
    StoreOpener openStore;
};

class Startup : public QObject
{
    Q_OBJECT

public:
    static QString const TEMP_FOLDER;    // "Temp"
    static QString const SHOWN_MESSAGE;  // the info line of the main window's first show
    static int constexpr SAMPLE_DATA_ADDED = 2;

    Startup(StartupHost& host, StartupOptions options = {});
    ~Startup() override;

    // Steps of the start, the loop and the take-down; the exit code.
    int run();

    // Debug mode: the first argument after the program name is exactly "DEBUG".
    static bool isDebugArgument(QStringList const& arguments);
    // The sample run and its best and second-best laps that are not hidden, in one batch each.
    static void selectFirstStartLaps(GlobalState& state, Store& store);

    // SIGTERM: the open menus and modal windows are closed (dialogs rejected), then the main
    // window as the user would close it; without a window the loop quits. One info line per
    // thing closed ("Terminated: closing \"<title>\"", "... the main window"), or that there is
    // no main window yet.
    static void closeForTermination(QWidget* window);

    // During the loop: the store and the main window.
    StoreRef store() const { return m_store; }
    QWidget* mainWindow() const { return m_window.get(); }

private:
    enum class UpdateCheck { Continue, Quit };
    UpdateCheck checkFailedUpdate();
    bool obtainAgreement();
    void adoptGuestStoreForUser(QString const& userId, QString const& handle);
    void createProgressDialog();
    void disposeProgressDialog();
    void handleStoreOpenFailed(QString const& userId, QString const& message, QString const& detail);
    bool openStore(QString const& userId);
    void addSampleData(QString const& userId);
    GlobalState& state() const;

    StartupHost& m_host;
    StartupOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<QProgressDialog> m_progress;
    JyxReference<QjStore> m_store;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TerminationSignal> m_termination;
    bool m_terminated = false; // SIGTERM came
};

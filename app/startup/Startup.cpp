#include "startup/Startup.h"

#include "startup/OldStoreFiles.h"
#include "startup/TerminationSignal.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"
#include "update/UpdateManager.h"
#include "update/UpdatePackage.h"

#include "devices/log/TorvixConnectionLogger.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/platform/InstanceLock.h"
#include "model/platform/ProgramIdentity.h"
#include "model/platform/ScratchFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

QString const Startup::TEMP_FOLDER = QStringLiteral("Temp");
QString const Startup::SHOWN_MESSAGE = QStringLiteral("Main window shown");

namespace {

QString const SAMPLE_RUN_NAME = QStringLiteral("sampledata1");

} // namespace

Startup::Startup(StartupHost& host, StartupOptions options)
    : m_host(host)
    , m_options(std::move(options))
{
    if (!m_options.openStore)
        m_options.openStore = &QjStore::getStore;
}

Startup::~Startup()
{
    disposeProgressDialog();
}

bool Startup::isDebugArgument(QStringList const& arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("DEBUG");
}

GlobalState& Startup::state() const
{
    return m_options.state ? *m_options.state : *GlobalState::instance();
}

int Startup::run()
{
    if (!m_options.dataFolderReady)
        return 1;

    switch (m_options.instanceLock) {
    case StartupOptions::InstanceLock::TakeAtStart:
        m_lock = takeInstanceLock(QDir::currentPath());
        if (!m_lock)
            return 1;
        break;
    case StartupOptions::InstanceLock::HeldByApplication:
        break;
    case StartupOptions::InstanceLock::RefusedToApplication:
        return 1;
    }

    // From here SIGTERM ends the program as closing its window does: exit code 0, the lock
    // released. Before the window exists it closes whatever dialog is open (the agreement, a
    // message) and the start goes no further.
    m_termination = std::make_unique<TerminationSignal>();
    connect(m_termination.get(), &TerminationSignal::terminationRequested, this, [this] {
        m_terminated = true;
        closeForTermination(m_window.get());
    });

    // Scratch folder, emptied at every start (a link in its place goes as a link, never what it
    // points to); failures are not fatal.
    renewScratchFolder(QDir::current().filePath(TEMP_FOLDER));

    TorvixConnectionLogger::getLogger().enable();

    if (checkFailedUpdate() == UpdateCheck::Quit)
        return 0;
    if (!obtainAgreement())
        return m_terminated ? 0 : 1;

    // Every store file name from here on carries the cloud environment.
    Quorvane::Auth::instance().environment
        = static_cast<Quorvane::Auth::Environment>(JyxSettings::getQuorvaneEnvironment());

    renameSqliteStoreToQjStore();

    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    QString const userId = saved.id;
    adoptGuestStoreForUser(userId, saved.handle);
    createProgressDialog();
    if (!openStore(userId))
        return 1;

    JyxUserSettings::switchLanguage(JyxUserSettings::getLanguageLocale());

    JyxSettings settings;
    bool const firstStart = !settings.contains(FIRST_LAUNCH);
    if (!settings.value(FIRST_LAUNCH).toDateTime().isValid())
        settings.setValue(FIRST_LAUNCH, QDateTime::currentDateTime());

    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
        m_progress = nullptr;
    }

    StoreRef store = m_store;
    state().setStore(store);
    if (!settings.contains(MODE))
        JyxSettings::setKartMode();

    JyxApplication::createSyncManager(m_store);

    m_window = m_host.createMainWindow(store);
    m_window->show();
    QTimer::singleShot(0, m_window.get(), [] { qInfo().noquote() << SHOWN_MESSAGE; });

    // The saved user logs in (a refresh with the saved token); syncing starts either way.
    if (QuorvaneSyncManager* manager = JyxApplication::getSyncManager()) {
        if (!JyxSettings::getMostRecentUser().id.isEmpty())
            manager->login(JyxSettings::getMostRecentUser());
        manager->start();
    }

    if (firstStart)
        selectFirstStartLaps(state(), *m_store);

    UpdateManager* const updates = m_host.createUpdateManager(m_window.get());
    updates->checkForUpdate();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, updates, &UpdateManager::aboutToQuit);

    // SIGTERM came while the store was being opened: the window closes as soon as the loop runs,
    // and the program ends as it always does.
    if (m_terminated)
        QTimer::singleShot(0, m_window.get(), [this] { closeForTermination(m_window.get()); });

    int const exitCode = m_host.runEventLoop();

    m_termination.reset();
    m_window.reset();
    // The manager holds the store: it goes first (the window's close normally took it already).
    delete JyxApplication::getSyncManager();
    m_store = JyxReference<QjStore>();
    return exitCode;
}

void Startup::closeForTermination(QWidget* window)
{
    // The log names what is closed, in the order it goes. Menus and modal windows first,
    // innermost first: each runs a loop of its own inside the main loop, and one without a parent
    // counts as a window of the program, so the program would not quit while it is open. A
    // dialog is rejected as by Escape; its loop ends once this call returns to it.
    while (QWidget* const popup = QApplication::activePopupWidget()) {
        qInfo("Terminated: closing a menu");
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    while (QWidget* const modal = QApplication::activeModalWidget()) {
        QString const title = modal->windowTitle().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                             : modal->windowTitle();
        qInfo().noquote() << QStringLiteral("Terminated: closing \"%1\"").arg(title);
        if (auto* const dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) {
            qWarning().noquote() << "Terminated: a window that refuses to close stays open:" << title;
            break;
        }
    }
    // The main window closes as the user would close it: its settings saved, the store closed at
    // quit. Before it exists the start ends where it stands.
    if (window) {
        qInfo("Terminated: closing the main window");
        window->close();
    } else {
        qInfo("Terminated: there is no main window yet; the start ends");
        QCoreApplication::quit();
    }
}

Startup::UpdateCheck Startup::checkFailedUpdate()
{
    JyxSettings const settings;
    if (!settings.contains(SAVED_VERSION))
        return UpdateCheck::Continue;
    if (JyxSettings::wasUpgradeSuccessful()) {
        // Another version installed: the record has done its job. Left in place it would stop a
        // later reinstallation of this version here.
        JyxSettings::clearSavedVersionAndUpdate();
        return UpdateCheck::Continue;
    }
    QString const path = JyxSettings::getSavedUpdatePath();
    QString const sha256 = JyxSettings::getSavedUpdateSha256();
    JyxSettings::clearSavedVersionAndUpdate();
    if (path.isEmpty()) {
        m_host.tellUpdateNotInstalled(
            tr("The update of %1 was not installed, and there is no package to install it from. Start %1 "
               "again to go on with this version.")
                .arg(PROGRAM_NAME));
        return UpdateCheck::Quit;
    }
    // The package lay on disk since the last quit: only the file that was downloaded is opened.
    // Anything else gives a normal start, the record gone.
    UpdatePackage::Check const check = UpdatePackage::check(path, sha256);
    if (check != UpdatePackage::Check::Ok) {
        qWarning().noquote() << "The saved update package is not opened; it is" << UpdatePackage::describe(check)
                             << "-" << path;
        return UpdateCheck::Continue;
    }
    // This start ends without a window: it says why before it goes.
    if (m_host.openPackage(path)) {
        m_host.tellUpdateNotInstalled(
            tr("The update of %1 was not installed. Its package is now open in your desktop's software "
               "installer: install it there, then start %1 again.")
                .arg(PROGRAM_NAME));
    } else {
        qWarning().noquote() << "The saved update package could not be opened:" << path;
        m_host.tellUpdateNotInstalled(
            tr("The update of %1 was not installed, and its package could not be opened. Install it with "
               "\"sudo apt install %2\", then start %1 again.")
                .arg(PROGRAM_NAME, path));
    }
    return UpdateCheck::Quit;
}

bool Startup::obtainAgreement()
{
    if (JyxSettings::getAgreedEULAVersion() >= 1)
        return true;
    qInfo("Asking for the agreement");
    StartupHost::AgreementAnswer const answer = m_host.askForAgreement(JyxSettings::getAllowedToHarvestData());
    if (m_terminated)
        return false; // nothing recorded: asked again at the next start
    if (!answer.textLoaded)
        return true; // asked again at the next start
    if (!answer.accepted)
        return false;
    JyxSettings::setAgreedEULAVersion(1);
    JyxSettings::setAllowedToHarvestData(answer.allowedToCollectData);
    return true;
}

void Startup::adoptGuestStoreForUser(QString const& userId, QString const& handle)
{
    if (userId.isEmpty())
        return;
    QDir const folder = QDir::current();
    QString const userName = QjStore::getStoreName(userId);
    if (!QFileInfo::exists(folder.filePath(userName))
        && QFileInfo::exists(folder.filePath(QjStore::getStoreName(QString()))))
        GlobalState::useGuestStoreForUser(userId, userName, handle);
}

void Startup::createProgressDialog()
{
    m_progress = new QProgressDialog();
    m_progress->setMinimum(0);
    m_progress->setMaximum(0);
    m_progress->setMinimumDuration(1000);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setCancelButtonText(QObject::tr("Cancel"));
    m_progress->setWindowFlags(m_progress->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_progress->setWindowTitle(QObject::tr("Store Upgrade"));
    auto* label = new QLabel(QObject::tr("Please wait while %1 is applying updates ...").arg(PROGRAM_NAME), m_progress);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    m_progress->setLabel(label);
}

void Startup::disposeProgressDialog()
{
    if (!m_progress)
        return;
    m_progress->cancel();
    m_progress->close();
    m_progress->deleteLater();
    m_progress = nullptr;
}

bool Startup::openStore(QString const& userId)
{
    try {
        m_store = m_options.openStore(userId, QString(), m_progress);
        if (!m_store)
            throw StoreException(QStringLiteral("Cannot open the store of this user."), QString());
        addSampleData(userId);
    } catch (StoreUpgradeAbortedException const&) {
        m_store = JyxReference<QjStore>();
        disposeProgressDialog();
        return false;
    } catch (StoreException const& e) {
        // The store goes first and its file's connections are closed in every case, so that the
        // recovery can move the file aside.
        m_store = JyxReference<QjStore>();
        QjStore::closeInvalidStore(userId);
        handleStoreOpenFailed(userId, e.getMessage(), e.getDetail());
        return false;
    }
    return true;
}

void Startup::addSampleData(QString const& userId)
{
    int const version = JyxUserSettings::getSampleDataVersion();
    if (version > 1 || !userId.isEmpty())
        return;
    try {
        m_store->addSampleData(version);
    } catch (StoreException const&) {
        throw;
    } catch (Exception const& e) {
        // A missing or unreadable sample package: start without it (the import added nothing)
        // and try again at the next start.
        qWarning().noquote() << "The sample data could not be added:" << e.getMessage();
        return;
    }
    JyxUserSettings::setSampleDataVersion(SAMPLE_DATA_ADDED);
}

void Startup::handleStoreOpenFailed(QString const& userId, QString const& message, QString const& detail)
{
    qCritical().noquote() << "Store open failed:" << message + QStringLiteral(" - ") + detail;
    disposeProgressDialog();
    m_host.recoverStore(userId, message, detail);
}

void Startup::selectFirstStartLaps(GlobalState& state, Store& store)
{
    state.beginSelectingRuns();
    for (RunRef const& run : store.getRuns()) {
        if (run->getName() == SAMPLE_RUN_NAME)
            state.selectRun(run);
    }
    state.endSelectingRuns();

    QList<RunRef> const selected = state.getSelectedRuns();
    if (selected.size() != 1)
        return;
    RunRef const run = selected.first();
    state.beginSelectingLaps();
    state.clearLapSelection();
    LapRef const best = run->getBestLap(false);
    if (best)
        state.selectLap(best);
    LapRef second;
    for (LapRef const& lap : run->getNonHiddenLaps()) {
        if (lap == best)
            continue;
        if (!second || lap->getLapTime() < second->getLapTime())
            second = lap;
    }
    if (second)
        state.selectLap(second);
    state.endSelectingLaps();
}

/*
 * Builds the running application in a fixed order: names, data folder, instance lock, remote log,
 * boot-crash guard, English texts, then signal wiring. Each step relies on an earlier one, since
 * the lock is taken on the folder just entered and the guard runs only when the lock was not
 * refused. A refused start still gets its translations and connections, and the caller learns of
 * it from holdsInstanceLock. Later, exec adds the device notifier before the event loop, and
 * notify catches what event handlers throw. The cloud functions only forward to CloudAccount,
 * which holds the login state.
 */
#include "application/JyxApplication.h"

#include "cloud/QuorvaneSyncManager.h"

#include "devices/DeviceNotifier.h"
#include "diagnostics/PaperTrailLogger.h"
#include "model/foundation/Exception.h"
#include "model/platform/InstanceLock.h"
#include "model/platform/ProgramFiles.h"
#include "model/platform/ProgramIdentity.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"
#include "state/GlobalState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <exception>
#include <sys/stat.h>

namespace {

// Empty means no override, and translationDirectory then searches beside the program.
QString s_translationFolderOverride;

// The static inside the function is built on first use, so the hook can be set at any time without
// depending on the order in which globals are initialised.
std::function<void(QMessageBox&)>& bootPromptHook()
{
    static std::function<void(QMessageBox&)> hook;
    return hook;
}

} // namespace

QString getQtLanguageName(QLocale const& locale)
{
    return locale.name().left(2);
}

QString findTranslationFolder(QString const& programFolder)
{
    return findBesideProgram(programFolder,
        {QStringLiteral("../share/pellwick/translations"), QStringLiteral("../translations"),
            QStringLiteral("translations")},
        1);
}

void JyxApplication::createSyncManager(JyxReference<QjStore> const& store)
{
    // An earlier manager stays a child of the application.
    CloudAccount::adopt(new QuorvaneSyncManager(store, QCoreApplication::instance()));
}

QuorvaneSyncManager* JyxApplication::getSyncManager()
{
    return CloudAccount::syncManager();
}

int JyxApplication::getLoginState()
{
    return CloudAccount::loginState();
}

void JyxApplication::setLoginState(int state)
{
    CloudAccount::setLoginState(state);
}

JyxApplication::JyxApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_startupDir(QDir::current())
{
    // QStandardPaths builds the data folder's path from these names, so they have to be set before
    // enterDataFolder asks for it.
    setOrganizationName(ORGANIZATION_NAME);
    setOrganizationDomain(ORGANIZATION_DOMAIN);
    setApplicationName(PROGRAM_NAME);
    setApplicationVersion(QString::number(APPLICATION_VERSION));

    // The shared network access manager is not deleted at quit: the remote log's stop pumps events
    // after aboutToQuit, and getNetwork hands the manager out for the life of the process.

    enterDataFolder();
    // The lock comes before the boot-crash guard: a start refused because the program runs
    // already is no start that failed, and must leave the running program's settings alone.
    if (m_dataFolderReady)
        m_instanceLock = takeInstanceLock(QDir::currentPath());
    // Only a ready folder without a lock is a refusal. When the folder could not be entered no
    // lock is tried, refused stays false, and the message handler and the boot-crash guard are
    // still set up.
    bool const refused = m_dataFolderReady && !m_instanceLock;

    if (!JyxSettings::isDebugMode() && !refused) {
        qInstallMessageHandler(&PaperTrailLogger::messageHandler);
        RemoteLogConfiguration configuration = RemoteLogConfiguration::defaults();
        configuration.folder = dataFolder();
        PaperTrailLogger::setConfiguration(configuration);
        if (m_dataFolderReady)
            PaperTrailLogger::start();
        // Qt calls slots in the order they were connected, so this one, connected before exec adds
        // the notifier's, runs first. The direct connection finishes the log's stop and the
        // store's close before the signal goes on.
        connect(
            this, &QCoreApplication::aboutToQuit, this,
            [] {
                PaperTrailLogger::stop();
                // Fetched at quit and not captured here, so it is the store in use at that moment;
                // it is null when there is none.
                StoreRef const store = GlobalState::instance()->getStore();
                if (store)
                    store->close();
            },
            Qt::DirectConnection);
    }

    if (!refused)
        handleBootCrashes();
    installTranslationEnglish();

    JyxUserSettings::setLanguageSwitcher([this](QLocale const& locale) { setLanguage(locale); });

    connect(this, &QGuiApplication::lastWindowClosed, this, &QCoreApplication::quit);
    CloudAccount& account = CloudAccount::instance();
    // The account updates its login state before it emits, so a slot on these relayed signals
    // already reads the new state from getLoginState.
    connect(&account, &CloudAccount::loggedOut, this, &JyxApplication::loggedOut);
    connect(&account, &CloudAccount::loggingIn, this, &JyxApplication::loggingIn);
    connect(&account, &CloudAccount::authenticated, this, &JyxApplication::authenticated);
}

JyxApplication::~JyxApplication()
{
    // The switcher captured this object, and a language change after its destruction would call
    // into freed memory.
    JyxUserSettings::setLanguageSwitcher(nullptr);
    if (!JyxSettings::isDebugMode()) {
        // Also covers an application destroyed without aboutToQuit. After a normal quit this is
        // the second call to stop.
        PaperTrailLogger::stop();
        qInstallMessageHandler(nullptr);
    }
}

QString JyxApplication::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Changes the working folder of the whole process. The constructor's initialiser list saves
// m_startupDir before this runs; taken later, it would name the data folder.
void JyxApplication::enterDataFolder()
{
    QString const folder = dataFolder();
    // The steps short-circuit: an empty path is never created, and the folder is entered only
    // after mkpath, which also succeeds for a folder that exists.
    m_dataFolderReady = !folder.isEmpty() && QDir().mkpath(folder) && QDir::setCurrent(folder);
    if (!m_dataFolderReady) {
        qCritical().noquote() << "Could not make or enter the data folder:" << folder;
        return;
    }
    // Private at every start, whatever the umask made of it: the stores, logs and caches inside
    // are then out of other users' reach too.
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        qWarning().noquote() << "Could not make the data folder private:" << folder;
}

QString JyxApplication::relativeToStartupDir(QString const& path) const
{
    return relativeTo(m_startupDir, path);
}

// The cleaning works on the text alone and does not look at the disk: folder /home/u/work with
// ../a.txt gives /home/u/a.txt, and /tmp/./b gives /tmp/b whatever the folder is.
QString JyxApplication::relativeTo(QDir const& folder, QString const& path)
{
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

void JyxApplication::setBootPromptHook(std::function<void(QMessageBox&)> hook)
{
    bootPromptHook() = std::move(hook);
}

// Qt's event dispatch does not support exceptions passing through it, so they end here and the
// loop goes on with the next event. An event that hit a closed store counts as handled; after any
// other exception it counts as not handled.
bool JyxApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (StoreClosedException const&) {
        qCritical() << "Attempted to use a closed store";
        return true;
    } catch (...) {
        qCritical() << "Unhandled exception";
        return false;
    }
}

// QApplication::exec is static, so this hides it and does not override it. Calling the base
// version directly would run the loop without device notifications.
int JyxApplication::exec()
{
    initializeDeviceNotification();
    return QApplication::exec();
}

void JyxApplication::initializeDeviceNotification()
{
    DeviceNotifier* notifier = DeviceNotifier::getNotifier();
    notifier->registerForUSBNotifications();
    notifier->setRegistrationTime(QDateTime::currentDateTime());
    connect(this, &QCoreApplication::aboutToQuit, notifier, &DeviceNotifier::deregisterForUSBNotifications);
    connect(this, &QCoreApplication::aboutToQuit, notifier, &QObject::deleteLater);
}

// The count is raised before anything else can fail, so a crash leaves it raised for the next
// start. If two starts crash, they read 0 and 1 and write 1 and 2; the third reads 2 and shows the
// box.
void JyxApplication::handleBootCrashes()
{
    int const count = JyxSettings::getIncompleteBootCount();
    JyxSettings::setIncompleteBootCount(count + 1);

    if (count > 1) {
        QMessageBox box;
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(tr("Clear Settings"));
        box.setText(tr("I'm sorry, it looks like Jyx is having trouble starting up. Would you like to try clearing "
                       "the settings?"));
        box.setDetailedText(tr("Sometimes, broken settings are the cause for problems during startup. Clearing the "
                               "settings can fix the issue."));
        QPushButton* clear = box.addButton(tr("Clear Settings"), QMessageBox::AcceptRole);
        // Starting normally is what Enter does: clearing removes every setting there is.
        box.setDefaultButton(box.addButton(tr("Start Normally"), QMessageBox::RejectRole));
        if (bootPromptHook())
            bootPromptHook()(box);
        box.exec();
        // Compared with the one button that clears, so Escape or closing the box keeps the
        // settings.
        if (box.clickedButton() == clear)
            clearSettingsKeepingSampleData();
    }

    // Started after the box, because the box runs an event loop of its own: an earlier zero timer
    // would fire there and reset the count before start-up had gone on.
    QTimer::singleShot(0, this, [] { JyxSettings::setIncompleteBootCount(0); });
}

void JyxApplication::clearSettingsKeepingSampleData()
{
    JyxSettings::protectFile();
    QSettings settings(JyxSettings::settingsFileName(), QSettings::IniFormat);
    // Each user's sample-data version survives, so the sample run is not added again; with it the
    // layout version of its group, which the kept entries are in.
    QMap<QString, QVariant> kept;
    for (QString const& key : settings.allKeys()) {
        // Takes the part after the last slash, so the two names match in whatever group they
        // stand.
        QString const name = key.section(QLatin1Char('/'), -1);
        if (name == SAMPLE_DATA_VERSION || name == JYX_SETTINGS_VERSION)
            kept.insert(key, settings.value(key));
    }
    settings.clear();
    // Written back under the full key, which returns each value to the group it came from.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

// Does at once what the guard's zero timer does on the first event-loop pass.
void JyxApplication::setBootComplete()
{
    JyxSettings::setIncompleteBootCount(0);
}

QString JyxApplication::translationDirectory()
{
    if (!s_translationFolderOverride.isEmpty())
        return s_translationFolderOverride;
    return findTranslationFolder(QCoreApplication::applicationDirPath());
}

void JyxApplication::setTranslationDirectory(QString const& folder)
{
    s_translationFolderOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

// Installed first and never removed, so it stays the fallback: Qt asks the newest translator
// first, and a text missing from the chosen language is then looked up here.
void JyxApplication::installTranslationEnglish()
{
    auto* english = new QTranslator(this);
    QString const fileName = QStringLiteral("%0/pellwick_en_GB").arg(translationDirectory());
    if (!english->load(fileName))
        qWarning().noquote() << "Could not find Jyx English language file at: " + fileName;
    installTranslator(english);
}

void JyxApplication::setLanguage(QLocale const& locale)
{
    if (m_languageInstalled)
        removeTranslator(&m_languageTranslator);
    if (m_qtInstalled)
        removeTranslator(&m_qtTranslator);
    m_languageInstalled = false;
    m_qtInstalled = false;

    QString const folder = translationDirectory();
    // Without a file for the locale both flags stay false, and the English texts remain alone. For
    // de_DE, load tries pellwick_de_DE and then shorter names such as pellwick_de.
    if (!m_languageTranslator.load(QStringLiteral("pellwick_") + locale.name(), folder))
        return;
    if (m_qtTranslator.load(QStringLiteral("qtbase_") + getQtLanguageName(locale), folder))
        m_qtInstalled = installTranslator(&m_qtTranslator);
    // Installed after Qt's own texts, so the program's translation is searched before them.
    m_languageInstalled = installTranslator(&m_languageTranslator);
}

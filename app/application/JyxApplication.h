#pragma once
// JyxApplication: the program's one application object, on main's stack for the life of the
// program.
//
// Construction names the organisation and the application (every QSettings and the data folder
// depend on them), makes the data folder ($XDG_DATA_HOME/Pellwick/Pellwick) and changes into it
// (every relative path of the program resolves against it), installs the remote log's message
// handler (not in debug mode), runs the boot-crash guard and loads the English translation.
//
// The data folder is made private (0700) at every start. Its single-instance lock is taken
// right after: a start refused because another program holds it installs no remote log and runs
// no boot-crash guard (start-up then ends).
//
// Boot-crash guard: the settings count starts that never reached their first event-loop pass;
// with two or more in a row a box offers to clear the settings ("Start Normally" is the default
// button). Clearing keeps each user's sample-data version, so the sample run is not added a
// second time.
//
// At quit, in this order: outside debug mode the remote log is stopped and the shared state's
// store closed; then the volume notifier is deregistered and deleted (connected by exec). The
// shared network access manager lives for the whole process and is never deleted here.
//
// Translations are looked up in the translation folder beside the program: the first that exists
// of <program folder>/../share/pellwick/translations, <program folder>/../translations and
// <program folder>/translations.

#include "cloud/CloudAccount.h"

#include "model/foundation/JyxReference.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <functional>
#include <memory>

class QjStore;
class QLockFile;
class QMessageBox;
class QuorvaneSyncManager;

// The first two characters of the locale's name ("de" for de_DE).
QString getQtLanguageName(QLocale const& locale);

// The translation folder beside a program in that folder, without a trailing slash.
QString findTranslationFolder(QString const& programFolder);

class JyxApplication : public QApplication
{
    Q_OBJECT

public:
    // Login state of the cloud account, read by the sync button.
    using LoginState = CloudAccount::LoginState;
    static constexpr LoginState LOGGED_OUT = CloudAccount::LOGGED_OUT;
    static constexpr LoginState LOGGING_IN = CloudAccount::LOGGING_IN;
    static constexpr LoginState AUTHENTICATED = CloudAccount::AUTHENTICATED;

    JyxApplication(int& argc, char** argv);
    ~JyxApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Starts the volume notifications, then runs the event loop.
    int exec();
    void initializeDeviceNotification();

    void handleBootCrashes();
    void setBootComplete();
    void setLanguage(QLocale const& locale);

    static QString translationDirectory();
    // Uses another translation folder (an empty text goes back to the folder beside the program).
    static void setTranslationDirectory(QString const& folder);

    // The data folder, and whether it could be made and entered. Start-up ends when it could not:
    // the previous working folder is not the program's to change (it empties "Temp" there).
    static QString dataFolder();
    bool isDataFolderReady() const { return m_dataFolderReady; }
    // Whether this program holds the data folder's single-instance lock (false too when the data
    // folder is not ready).
    bool holdsInstanceLock() const { return m_instanceLock != nullptr; }

    QDir startupDir() const { return m_startupDir; }
    QString relativeToStartupDir(QString const& path) const;
    // A relative path joined to the folder (cleaned); an absolute one cleaned.
    static QString relativeTo(QDir const& folder, QString const& path);

    // The cloud sync manager of the opened store: made once the store is open, a child of the
    // application object (null before, and in programs that make none), and adopted by the
    // program's CloudAccount, where the cloud widgets reach it. Its loggedOut, loggingIn and
    // authenticated set the login state and are emitted again by the application object.
    static void createSyncManager(JyxReference<QjStore> const& store);
    static QuorvaneSyncManager* getSyncManager();
    static int getLoginState();
    static void setLoginState(int state);

    // Called with the boot-crash box just before it is shown (start-up tests answer it).
    static void setBootPromptHook(std::function<void(QMessageBox&)> hook);

signals:
    void loggedOut();
    void loggingIn();
    void authenticated();

private:
    void enterDataFolder();
    void installTranslationEnglish();
    static void clearSettingsKeepingSampleData();

    QTranslator m_languageTranslator;
    QTranslator m_qtTranslator;
    QDir m_startupDir;
    bool m_dataFolderReady = false;
    std::unique_ptr<QLockFile> m_instanceLock;
    bool m_languageInstalled = false;
    bool m_qtInstalled = false;
};

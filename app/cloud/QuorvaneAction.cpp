/*
 * Keeps a toolbar action in step with the cloud login and builds its account menu on each trigger.
 * The look comes first from the saved settings and is then replaced as the auth client delivers
 * the profile and picture. Menu entries reach the sync manager through CloudAccount at the time
 * they are chosen, so a manager made or replaced later is still found. A login remembers its
 * window in m_loginWindow, which decides whether a failure is shown.
 */
#include "cloud/QuorvaneAction.h"

#include "cloud/CloudAccount.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjSyncLogger.h"
#include "model/platform/Icons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <memory>

namespace {

// A name from the service as an entry's text: "&" would mark a mnemonic.
QString entryText(QString const& name)
{
    // Qt draws a doubled ampersand as one, so "R&D" becomes "R&&D" and is shown as written.
    QString text = name;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Runs the call on the program's sync manager, when there is one.
template <typename Call>
void withManager(Call call)
{
    if (QuorvaneSyncManager* manager = CloudAccount::syncManager())
        call(*manager);
}

// A build made without the cloud build settings has no service to log in to: the user is told so
// (and the log says it once) instead of a silent "Offline".
bool tellWhenNoService()
{
    // Returning true tells the caller that the login must not go on.
    if (!Quorvane::Auth::instance().getAPIRoot().isEmpty())
        return false;
    static bool logged = false;
    if (!logged) {
        logged = true;
        QjSyncLogger::warning(QStringLiteral("Log in asked for, but this build has no cloud service configured."));
    }
    QMessageBox box(QMessageBox::Information, QuorvaneAction::tr("Log in to Cloud"),
                    QuorvaneAction::tr("This build has no cloud service configured, so there is nothing to log "
                                       "in to. Everything else works as before, on this computer only."),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("NoCloudServiceBox"));
    box.exec();
    return true;
}

} // namespace

QString QuorvaneAction::homePage()
{
    return JyxSettings::getQuorvaneWebSite();
}

QuorvaneAction::QuorvaneAction(JyxReference<Store> const& store, QObject* parent)
    : QAction(parent)
    , m_store(store)
{
    updateIconAndText();
    connect(&CloudAccount::instance(), &CloudAccount::loggedOut, this, &QuorvaneAction::setLoggedOut);
    // Forgetting the window on success means that a later failure of an automatic login finds none
    // and opens no box.
    connect(&CloudAccount::instance(), &CloudAccount::authenticated, this, [this] { m_loginWindow.clear(); });
    Quorvane::Auth* client = &Quorvane::Auth::instance();
    connect(client, &Quorvane::Auth::profileReady, this, [this](Quorvane::User const& profile) {
        setText(entryText(profile.getUserName()));
        setIconText(entryText(profile.getUserName()));
    });
    connect(client, &Quorvane::Auth::avatarReady, this, [this](QString const&, QPixmap const& picture) {
        setIcon(picture.isNull() ? getIcon(QStringLiteral("unknownDriver")) : QIcon(picture));
    });
    connect(this, &QAction::triggered, this, &QuorvaneAction::handOverMenu);
}

void QuorvaneAction::updateIconAndText()
{
    if (JyxSettings::profileDownloaded())
        setLoggedIn();
    else
        setLoggedOut();
}

void QuorvaneAction::setLoggedOut()
{
    setIcon(getIcon(QStringLiteral("qj")));
    setText(QStringLiteral("Quorvane"));
    setIconText(QStringLiteral("Quorvane"));
}

void QuorvaneAction::setLoggedIn()
{
    JyxSettings::User const user = JyxSettings::getMostRecentUser();
    setText(entryText(user.name));
    setIconText(entryText(user.name));
    setIcon(user.icon.isNull() ? getIcon(QStringLiteral("unknownDriver")) : QIcon(user.icon));
}

QMenu* QuorvaneAction::createMenu()
{
    QList<JyxSettings::User> const previousUsers = JyxSettings::getPreviousUsers();
    JyxSettings::User const saved = JyxSettings::getMostRecentUser();
    auto* menu = new QMenu();
    auto openHomePage = [] { QDesktopServices::openUrl(QUrl(homePage())); };

    // The user is copied into the returned function, because the entry is chosen after createMenu
    // and its locals are gone. A default user has an empty id, which the manager takes as a login
    // without switching users first.
    auto loginAs = [this](JyxSettings::User const& user) {
        return [this, user] {
            if (!tellWhenNoService())
                logIn(user);
        };
    };
    if (JyxSettings::profileDownloaded()) {
        QuorvaneSyncManager const* manager = CloudAccount::syncManager();
        if (manager && manager->isLoginNeeded())
            menu->addAction(tr("Log In Again"), menu, loginAs(saved));
        // Goes through the manager's timer, so choosing it again within the second restarts the
        // wait and still gives one attempt.
        menu->addAction(tr("Sync"), menu, [] { withManager([](QuorvaneSyncManager& m) { m.syncLater(1000, false); }); });
        QString const handle = saved.handle;
        menu->addAction(tr("Profile"), menu, [handle] {
            // Without a handle the address stays at the site's root.
            QString address = QuorvaneSyncManager::webSiteRoot();
            if (!handle.isEmpty())
                address += QStringLiteral("/users/%1").arg(Quorvane::Auth::pathSegment(handle));
            QDesktopServices::openUrl(QUrl(address));
        });
        menu->addAction(tr("Logout"), this, &QuorvaneAction::logout);
        return menu;
    }

    if (previousUsers.isEmpty()) {
        menu->addAction(tr("Log in to Cloud"), menu, loginAs(JyxSettings::User()));
        menu->addAction(tr("What's this?"), menu, openHomePage);
        return menu;
    }
    //: A user's name follows.
    QMenu* submenu = menu->addMenu(tr("Log in as"));
    for (JyxSettings::User const& user : previousUsers) {
        // The saved user is left out, so a list holding only that user gives an empty submenu.
        // That is why the submenu is checked after the loop.
        if (user.id == saved.id)
            continue;
        QString text = user.handle;
        if (text.isEmpty())
            text = user.name;
        if (text.isEmpty())
            text = tr("Unknown user");
        submenu->addAction(getIcon(QStringLiteral("unknownDriver")), entryText(text), submenu, loginAs(user));
    }
    if (!submenu->actions().isEmpty()) {
        submenu->addSeparator();
        submenu->addAction(getIcon(QStringLiteral("unlock")), tr("Another user"), submenu, loginAs(JyxSettings::User()));
    } else {
        // The menu gives up the entry before the submenu, which owns it, is deleted.
        menu->removeAction(submenu->menuAction());
        delete submenu;
        menu->addAction(tr("Log in to another user"), menu, loginAs(JyxSettings::User()));
    }
    menu->addAction(tr("What's this?"), menu, openHomePage);
    return menu;
}

QWidget* QuorvaneAction::hostWindow() const
{
    // The action may belong to a nested widget, so its top-level window is used; an action without
    // a widget parent falls back to the active window, which can be null.
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget->window();
    return QApplication::activeWindow();
}

void QuorvaneAction::logIn(JyxSettings::User const& user)
{
    QuorvaneSyncManager* manager = CloudAccount::syncManager();
    if (!manager)
        return;
    // Set before the login starts, because a failure can be reported while login is still running.
    m_loginWindow = hostWindow();
    // The action connects on each login, and the unique connection keeps repeated logins from
    // showing several boxes for one failure.
    connect(manager, &QuorvaneSyncManager::loginFailed, this, &QuorvaneAction::showLoginFailure, Qt::UniqueConnection);
    manager->login(user);
}

void QuorvaneAction::showLoginFailure(QString const& message)
{
    // Taken over and cleared first, so one login gives at most one box. The pointer is null when
    // the window has closed since, and nothing is shown then.
    QPointer<QWidget> const window = m_loginWindow;
    m_loginWindow.clear();
    if (!window)
        return;
    // Not run in a loop of its own: the failure can come from inside the menu's call.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Log in to Cloud"), message, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("LoginFailedBox"));
    // The message quotes the identity provider's own words: never markup, never a link.
    box->setTextFormat(Qt::PlainText);
    // The box outlives this function and deletes itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void QuorvaneAction::handOverMenu()
{
    // The menu is deleted as soon as the signal returns, so a receiver has to run it inside its
    // slot and keep no pointer to it.
    std::unique_ptr<QMenu> menu(createMenu());
    emit showMenu(*menu);
}

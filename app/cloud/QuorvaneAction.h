#pragma once
// QuorvaneAction: the cloud-account button of the main window's toolbar. Logged out it shows the
// service's name and icon, logged in the user's name and picture. Triggering it builds the
// account menu for the current login (sync, web profile and logout; or log in, log in as an
// earlier user of this machine, and what the service is) and hands it to the main window through
// showMenu; the main window runs it and logs out on logout(). Logins and syncs go to the
// application's sync manager; an entry does nothing when there is none. A login started from the
// menu that fails is reported in a message box over the window the action belongs to; while the
// manager waits for a new login, the logged-in menu offers one.

#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "settings/JyxSettings.h"

#include <QAction>
#include <QPointer>

class QMenu;

class QuorvaneAction : public QAction
{
    Q_OBJECT

public:
    // The service's home page ("What's this?").
    static QString homePage();

    QuorvaneAction(JyxReference<Store> const& store, QObject* parent = nullptr);

    void updateIconAndText();
    // The menu of a trigger, built anew from the settings; the caller owns it.
    QMenu* createMenu();

signals:
    void logout();
    void showMenu(QMenu& menu);

private slots:
    void setLoggedOut();
    void setLoggedIn();

private:
    void handOverMenu();
    // Runs the login on the sync manager and reports its failure over the action's window.
    void logIn(JyxSettings::User const& user);
    void showLoginFailure(QString const& message);
    QWidget* hostWindow() const;

    JyxReference<Store> m_store;
    // The window of the login started from the menu, until it ends.
    QPointer<QWidget> m_loginWindow;
};

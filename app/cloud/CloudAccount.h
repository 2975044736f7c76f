#pragma once
// CloudAccount: the program's cloud account as the cloud widgets reach it, from below the
// application object that makes the sync manager: the sync manager of the opened store (null
// before it is made, and in programs that make none) and the login state.
//
// The program's manager is the one last adopted; its loggedOut, loggingIn and authenticated set
// the login state and are then emitted again by the account, whichever manager is current.

#include <QObject>

class QuorvaneSyncManager;

class CloudAccount : public QObject
{
    Q_OBJECT

public:
    enum LoginState : int {
        LOGGED_OUT = 1,
        LOGGING_IN = 2,
        AUTHENTICATED = 3,
    };

    // The one account of the process.
    static CloudAccount& instance();

    static QuorvaneSyncManager* syncManager();
    // Makes the manager the program's (an earlier one is left where it is).
    static void adopt(QuorvaneSyncManager* manager);

    static int loginState();
    static void setLoginState(int state);

signals:
    void loggedOut();
    void loggingIn();
    void authenticated();

private:
    CloudAccount() = default;
};

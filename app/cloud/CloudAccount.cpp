/*
 * Holds the process-wide login state and the current sync manager in file-level statics, and
 * relays the manager's login signals through one QObject that widgets can connect to before a
 * manager exists. The relay stores the state before it emits, so slots read the new value.
 */
#include "cloud/CloudAccount.h"

#include "cloud/QuorvaneSyncManager.h"

#include <QPointer>

namespace {

QPointer<QuorvaneSyncManager>& syncManagerPointer()
{
    static QPointer<QuorvaneSyncManager> manager;
    return manager;
}

int s_loginState = CloudAccount::LOGGED_OUT;

} // namespace

CloudAccount& CloudAccount::instance()
{
    static CloudAccount account;
    return account;
}

QuorvaneSyncManager* CloudAccount::syncManager()
{
    return syncManagerPointer();
}

void CloudAccount::adopt(QuorvaneSyncManager* manager)
{
    // The QPointer becomes null when the manager is destroyed, so callers get null and not a
    // dangling pointer.
    syncManagerPointer() = manager;
    CloudAccount* account = &instance();
    auto relay = [account](int state, void (CloudAccount::*signal)()) {
        s_loginState = state;
        (account->*signal)();
    };
    connect(manager, &QuorvaneSyncManager::loggedOut, account, [relay] { relay(LOGGED_OUT, &CloudAccount::loggedOut); });
    connect(manager, &QuorvaneSyncManager::loggingIn, account, [relay] { relay(LOGGING_IN, &CloudAccount::loggingIn); });
    connect(manager, &QuorvaneSyncManager::authenticated, account,
            [relay] { relay(AUTHENTICATED, &CloudAccount::authenticated); });
}

int CloudAccount::loginState()
{
    return s_loginState;
}

void CloudAccount::setLoginState(int state)
{
    s_loginState = state;
}

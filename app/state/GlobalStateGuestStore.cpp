// Adopting the guest store for a user who logs in to the cloud service for the first time on
// this machine. Store files live in the data folder, the process's working folder.

#include "state/GlobalState.h"
#include "state/StatePrompts.h"

#include "settings/JyxUserSettings.h"

#include "cloud/sync/QjStore.h"
#include "cloud/sync/QjSyncLogger.h"
#include "store/engine/SqliteStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtGlobal>

namespace {

QString guestStoreName()
{
    return QjStore::getStoreName(QString());
}

// SQLite keeps a store's rollback journal (or write-ahead log and its index) beside it; a store
// moved without them loses what they hold, and a stale one left at the new name would be
// replayed into the wrong store.
QStringList const SIDE_FILE_SUFFIXES = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

} // namespace

void GlobalState::handleSwitchingToMissingStore(QString const& userId, QString const& storeFileName)
{
    QDir const dataFolder = QDir::current();
    QString const guestPath = dataFolder.absoluteFilePath(guestStoreName());
    QString const userPath = dataFolder.absoluteFilePath(storeFileName);
    if (QFile::exists(guestPath) && !QFile::exists(userPath)) {
        auto const* const cloudStore = dynamic_cast<QjStore const*>(m_store.data());
        adoptGuestStore(userId, storeFileName, cloudStore ? cloudStore->getUserHandle() : QString(), this);
    }
}

void GlobalState::useGuestStoreForUser(QString const& userId, QString const& storeFileName, QString const& handle)
{
    adoptGuestStore(userId, storeFileName, handle, nullptr);
}

void GlobalState::adoptGuestStore(QString const& userId, QString const& storeFileName, QString const& handle, GlobalState* state)
{
    QDir dataFolder = QDir::current();
    QString const guestPath = dataFolder.absoluteFilePath(guestStoreName());
    QString const userPath = dataFolder.absoluteFilePath(storeFileName);
    if (!StatePrompts::confirmGuestStoreAdoption(handle))
        return;

    QjSyncLogger::log(QStringLiteral("Moving store at %1 to %2...").arg(guestPath, userPath));
    if (state) {
        // The open runs and laps are those of the store being left (the guest's, when the guest
        // logs in), and the windows that follow the selection read them as they close: close them
        // now, while that store can still answer, rather than in the reset after the switch. The
        // saved selection stays, and goes with the guest's settings to the user.
        bool const wasResetting = state->m_resetting;
        state->m_resetting = true;
        auto const restore = qScopeGuard([state, wasResetting] { state->m_resetting = wasResetting; });
        state->closeAllRunsAndLaps();
    }
    SqliteStore::closeStore(guestStoreName());
    if (!dataFolder.rename(guestPath, userPath)) {
        QjSyncLogger::error(QStringLiteral("Guest store failed to rename"));
        return;
    }
    for (QString const& suffix : SIDE_FILE_SUFFIXES) {
        QString const userSide = userPath + suffix;
        if (QFile::exists(userSide))
            QFile::remove(userSide);
        QString const guestSide = guestPath + suffix;
        if (QFile::exists(guestSide) && !dataFolder.rename(guestSide, userSide))
            QjSyncLogger::error(QStringLiteral("Guest store file %1 failed to rename").arg(guestSide));
    }
    JyxUserSettings::copy(QString(), userId);
}

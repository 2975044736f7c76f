// Adopting the guest store for a user who logs in to the cloud service for the first time on
// this machine. Store files live in the data folder, the process's working folder.

#include "state/GlobalState.h"
#include "state/StatePrompts.h"

#include "settings/JyxUserSettings.h"

#include "cloud/sync/QjStore.h"
#include "store/engine/SqliteStore.h"

#include <QDir>
#include <QFile>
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

void logSync(QString const& message)
{
    qInfo("%s", qUtf8Printable(message));
}

void logSyncError(QString const& message)
{
    qWarning("%s", qUtf8Printable(message));
}

} // namespace

void GlobalState::handleSwitchingToMissingStore(QString const& userId, QString const& storeFileName)
{
    QDir const dataFolder = QDir::current();
    QString const guestPath = dataFolder.absoluteFilePath(guestStoreName());
    QString const userPath = dataFolder.absoluteFilePath(storeFileName);
    if (QFile::exists(guestPath) && !QFile::exists(userPath))
        useGuestStoreForUser(userId, storeFileName);
}

void GlobalState::useGuestStoreForUser(QString const& userId, QString const& storeFileName)
{
    QDir dataFolder = QDir::current();
    QString const guestPath = dataFolder.absoluteFilePath(guestStoreName());
    QString const userPath = dataFolder.absoluteFilePath(storeFileName);
    if (!StatePrompts::confirmGuestStoreAdoption())
        return;

    logSync(QStringLiteral("Moving store at %1 to %2...").arg(guestPath, userPath));
    SqliteStore::closeStore(guestStoreName());
    if (!dataFolder.rename(guestPath, userPath)) {
        logSyncError(QStringLiteral("Guest store failed to rename"));
        return;
    }
    for (QString const& suffix : SIDE_FILE_SUFFIXES) {
        QString const userSide = userPath + suffix;
        if (QFile::exists(userSide))
            QFile::remove(userSide);
        QString const guestSide = guestPath + suffix;
        if (QFile::exists(guestSide) && !dataFolder.rename(guestSide, userSide))
            logSyncError(QStringLiteral("Guest store file %1 failed to rename").arg(guestSide));
    }
    JyxUserSettings::copy(QString(), userId);
}

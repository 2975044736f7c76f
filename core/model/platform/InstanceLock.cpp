/*
 * Tries a folder's lock file once, without waiting, and passes ownership to the caller.
 */
#include "model/platform/InstanceLock.h"

#include "model/platform/ProgramIdentity.h"

#include <QDir>
#include <QtGlobal>

QString const INSTANCE_LOCK_FILE_NAME = QStringLiteral("pellwick.lock");

std::unique_ptr<QLockFile> takeInstanceLock(QString const& folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(INSTANCE_LOCK_FILE_NAME));
    // Zero turns off expiry by age, so a long-running program keeps its lock.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    qWarning().noquote() << "Another" << PROGRAM_NAME << "is running on this data folder; this one ends.";
    return nullptr;
}

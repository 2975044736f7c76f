#pragma once
// The single-instance lock of a data folder: one program per data folder, since a second one
// would empty the first one's "Temp", could move its live store aside and would count as a start
// that never finished. The lock is the file "pellwick.lock" in the folder; a lock left by a
// program that is gone is taken over.

#include <QLockFile>
#include <QString>

#include <memory>

extern QString const INSTANCE_LOCK_FILE_NAME;

// The folder's lock, held until the object is destroyed; null (after a warning) when another
// program holds it.
std::unique_ptr<QLockFile> takeInstanceLock(QString const& folder);

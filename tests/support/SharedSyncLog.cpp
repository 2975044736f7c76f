/*
 * Creates the sync logger while the current directory is briefly a temporary folder, then puts the
 * directory back; later calls skip the switch.
 */
#include "SharedSyncLog.h"

#include "cloud/sync/QjSyncLogger.h"

#include <QDir>
#include <QTemporaryDir>

namespace pellwick::test {

QjSyncLogger& sharedSyncLogger()
{
    static QTemporaryDir s_logFolder;
    static bool const s_made = [] {
        QString const previous = QDir::currentPath();
        QDir::setCurrent(s_logFolder.path());
        QjSyncLogger::getLogger();
        QDir::setCurrent(previous);
        return true;
    }();
    Q_UNUSED(s_made);
    return QjSyncLogger::getLogger();
}

} // namespace pellwick::test

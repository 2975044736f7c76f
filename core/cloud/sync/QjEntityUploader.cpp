/*
 * Keeps the awaited ids in a set of lower-case keys and checks after each report whether it is
 * empty.
 */
#include "cloud/sync/QjEntityUploader.h"

#include "cloud/sync/QjSyncLogger.h"

QjEntityUploader::QjEntityUploader(QObject* parent)
    : QObject(parent)
{
}

void QjEntityUploader::await(QString const& id)
{
    // An id awaited twice is held once, so one report ends it.
    m_ids.insert(key(id));
}

bool QjEntityUploader::isAwaiting(QString const& id) const
{
    return m_ids.contains(key(id));
}

void QjEntityUploader::entityUploadFinished(QString const& id)
{
    if (!m_ids.remove(key(id)))
        QjSyncLogger::warning(QStringLiteral("Unknown entity with id %1 upload finished").arg(id));
    if (m_ids.isEmpty())
        emit finished();
}

// The wiring between QjStore and the cloud client, and the store's side of the sync reply:
// the diff slot and the application of the reply once it has been walked.

#include "cloud/sync/QjStore.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjEntityUploader.h"
#include "cloud/sync/QjSyncLogger.h"
#include "cloud/sync/SyncStateProcessor.h"
#include "store/engine/SqliteStore.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <exception>

namespace {

Store::ObjectType objectTypeOfDiff(SyncStateProcessor::QjObjectType type)
{
    switch (type) {
    case SyncStateProcessor::OBJECT_TYPE_TEAM: return Store::TEAM;
    case SyncStateProcessor::OBJECT_TYPE_LAYOUT: return Store::TRACK_LAYOUT;
    case SyncStateProcessor::OBJECT_TYPE_TRACK: return Store::TRACK;
    case SyncStateProcessor::OBJECT_TYPE_USER: return Store::DRIVER;
    case SyncStateProcessor::OBJECT_TYPE_SESSION: return Store::RUN;
    case SyncStateProcessor::OBJECT_TYPE_VEHICLE: return Store::VEHICLE;
    case SyncStateProcessor::OBJECT_TYPE_SHARE: return Store::SHARE;
    case SyncStateProcessor::OBJECT_TYPE_ENTITY_FILE: return Store::DATA;
    default: return Store::RUN;
    }
}

} // namespace

void QjStore::connectStore()
{
    qRegisterMetaType<SyncResult>("SyncResult");
    qRegisterMetaType<QjStore::SyncState>("QjStore::SyncState");
    qRegisterMetaType<QSet<QjStore::SyncFailReason>>("QSet<QjStore::SyncFailReason>");
    qRegisterMetaType<Quorvane::Layout>("Quorvane::Layout");
    qRegisterMetaType<Quorvane::Track>("Quorvane::Track");

    Quorvane::Auth* client = &Quorvane::Auth::instance();
    m_entityUploader = new QjEntityUploader(this);

    connect(this, &QjStore::syncingComplete, this, [this] { changeSyncState(SYNC_STATE_IDLE); });
    connect(client, &Quorvane::Auth::clientStateSendError, this, &QjStore::handleClientStateSendError);
    connect(client, &Quorvane::Auth::clientStateResponseHandled, this, &QjStore::handleClientStateResponseHandled);
    connect(client, &Quorvane::Auth::processingServerSyncStateResponse, this, [this] {
        if (m_syncing)
            changeSyncState(SYNC_STATE_PROCESSING_RESPONSE);
    });
    connect(m_entityUploader.data(), &QjEntityUploader::finished, this, &QjStore::uploadNextBatchLater,
        Qt::QueuedConnection);
    connect(client, &Quorvane::Auth::diffProcessed, this, [this](SyncStateProcessor::Diff const& diff) {
        m_syncObjects.remove(qMakePair(objectTypeOfDiff(diff.type), diff.id));
    });
}

void QjStore::handleClientStateResponseHandled()
{
    if (!m_syncing || m_responseHandled)
        return; // a reply of a cycle that has ended

    SqliteStore* const store = innerSqlite();
    if (!store) {
        endCycleAfterApplyFailure(QStringLiteral("The store closed while the sync reply was applied"));
        return;
    }

    // Objects the reply did not mention: the service agrees with them.
    long long const cleanTime = QDateTime::currentMSecsSinceEpoch();
    QString const cleanName = QStringLiteral("CleanObjects");
    try {
        store->beginTransaction(cleanName, cleanTime);
        QMap<int, QStringList> groups;
        for (QPair<Store::ObjectType, QString> const& object : qAsConst(m_syncObjects))
            groups[object.first].append(object.second);
        for (auto group = groups.begin(); group != groups.end(); ++group) {
            QStringList& ids = group.value();
            ids.sort();
            for (int start = 0; start < ids.size(); start += 100) {
                Store::ObjectType const type = static_cast<Store::ObjectType>(group.key());
                QList<int> const localIds = store->getIdsWithPropertyIn(type, WithProperties::CLOUD_ID, ids.mid(start, 100));
                store->updatePropertiesForObjectsWithId(type, WithProperties::DIRTY_FLAG,
                    int(WithDirtyFlag::CLEAN), localIds, int(WithDirtyFlag::PROCESSING));
            }
        }
        store->commit(cleanName, cleanTime);
    } catch (std::exception const& exception) {
        try {
            store->rollback(cleanName, cleanTime);
        } catch (std::exception const&) {
        }
        endCycleAfterApplyFailure(QStringLiteral("Couldn't mark the unchanged objects clean: %1").arg(exception.what()));
        return;
    }

    m_responseHandled = true;
    if (m_syncResult == SYNC_RESULT_NONE)
        m_syncResult = SYNC_RESULT_SUCCESS;

    QElapsedTimer stopwatch;
    stopwatch.start();
    applyCollectedRecords();
    qInfo() << "Finished downloading in" << stopwatch.elapsed() / 1000.0 << "seconds";

    downloadNextBatchLater();
    uploadNextBatchLater();
}

void QjStore::endCycleAfterApplyFailure(QString const& message)
{
    // The reply cannot be applied: the cycle fails without the final pass (objects stay
    // processing and are marked again by the next cycle), and reports once.
    QjSyncLogger::error(message);
    m_responseHandled = true;
    m_downloadsDone = true;
    m_uploadsDone = true;
    m_uploadingIds.clear();
    m_downloadingEntityFiles.clear();
    m_syncResult = SYNC_RESULT_FAILED;
    checkSyncState();
}

void QjStore::applyCollectedRecords()
{
    // Filled in with the conversions from cloud records.
}

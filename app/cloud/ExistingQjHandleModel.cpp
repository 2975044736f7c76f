/*
 * Merges two sources of handles into one sorted map for completion: local drivers and teams at
 * once on each text change, and the service's matches when the reply with the awaited id arrives.
 * Both paths work on a copy of the map and hand it to setNewHandles, which resets the model.
 */
#include "cloud/ExistingQjHandleModel.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/Team.h"
#include "model/storage/Store.h"

ExistingQjHandleModel::ExistingQjHandleModel(JyxReference<Store> const& store, QObject* parent)
    : QAbstractListModel(parent)
    , store(store)
{
    connect(&Quorvane::Auth::instance(), &Quorvane::Auth::handleInfosDownloaded, this,
            &ExistingQjHandleModel::handleInfosDownloaded);
}

void ExistingQjHandleModel::setHandlePart(QString const& part)
{
    QMap<QString, Quorvane::HandleInfo> newHandles = handles;
    // Going from "an" to "ann" keeps the rows, while going back to "an" or on to "bob" drops them.
    if (!handlePart.isEmpty() && !part.startsWith(handlePart))
        newHandles.clear(); // earlier results stay only while the text is being extended
    handlePart = part;
    if (store) {
        for (JyxReference<Driver> const& driver : store->getDrivers()) {
            QString const handle = QjStore::getQjHandle(driver.data());
            if (!handle.isEmpty())
                newHandles.insert(handle, {handle, QjStore::getQjId(driver.data()), QStringLiteral("user")});
        }
        for (JyxReference<Team> const& team : store->getTeams()) {
            QString const handle = QjStore::getQjHandle(team.data());
            if (!handle.isEmpty())
                newHandles.insert(handle, {handle, QjStore::getQjId(team.data()), QStringLiteral("team")});
        }
    }
    // Set before setNewHandles, so that views reading the rows after the reset find the loading
    // row counted.
    if (!part.isEmpty())
        pendingCallId = Quorvane::Auth::instance().getFilteredHandles(part);
    setNewHandles(newHandles);
}

void ExistingQjHandleModel::handleInfosDownloaded(QList<Quorvane::HandleInfo> const& handleInfos, QUuid const& callId)
{
    if (pendingCallId.isNull() || callId != pendingCallId)
        return; // stale, or another requester's
    pendingCallId = QUuid();
    QMap<QString, Quorvane::HandleInfo> newHandles = handles;
    // Inserting replaces an entry with the same handle, so the service's record wins over the
    // local one.
    for (Quorvane::HandleInfo const& info : handleInfos)
        newHandles.insert(info.handle, info);
    setNewHandles(newHandles);
    emit handlesReceived();
}

void ExistingQjHandleModel::setNewHandles(QMap<QString, Quorvane::HandleInfo> const& newHandles)
{
    // One reset covers every row: views and the completer's proxy read the rows anew.
    beginResetModel();
    handles = newHandles;
    endResetModel();
}

int ExistingQjHandleModel::rowCount(QModelIndex const&) const
{
    // With two handles and a search awaited there are three rows: 0 and 1 come from the map and
    // row 2 is the loading row.
    return handles.size() + (pendingCallId.isNull() ? 0 : 1);
}

QVariant ExistingQjHandleModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    bool const loadingRow = index.row() >= handles.size();
    if (role == Qt::DisplayRole)
        return loadingRow ? QStringLiteral("%1...").arg(tr("Loading")) : (handles.begin() + index.row()).key();
    if (role == Qt::EditRole)
        return loadingRow ? handlePart : (handles.begin() + index.row()).key();
    return QVariant();
}

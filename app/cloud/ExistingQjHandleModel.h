#pragma once
// ExistingQjHandleModel: the one-column list behind the recipient entry's completion. It maps
// handle -> HandleInfo, filled from the store's drivers and teams with a cloud handle and from the
// cloud's handle search for the typed text. Rows follow the map's key order; while a search is
// awaited one more row, the loading row, comes last (its edit value is the typed text, so a
// "contains" completer keeps it visible). Only the reply to the newest search is merged; a failed
// search is not observed (its loading row stays until a later search replaces it).
// A child of its ShareWithWidget; GUI thread only.

#include "cloud/client/QuorvaneRecords.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

class ExistingQjHandleModel : public QAbstractListModel
{
    Q_OBJECT

public:
    ExistingQjHandleModel(JyxReference<Store> const& store, QObject* parent);

    // Takes the typed text: keeps the earlier results only while the text extends the previous
    // one, adds every local handle, and starts a search for a non-empty text.
    void setHandlePart(QString const& part);
    // Replaces the map inside one model reset.
    void setNewHandles(QMap<QString, Quorvane::HandleInfo> const& newHandles);

    QMap<QString, Quorvane::HandleInfo> const& getHandles() const { return handles; }
    QString getHandlePart() const { return handlePart; }
    QUuid getPendingCallId() const { return pendingCallId; }

    int rowCount(QModelIndex const& parent = QModelIndex()) const override;
    QVariant data(QModelIndex const& index, int role) const override;

signals:
    void handlesReceived();

private:
    void handleInfosDownloaded(QList<Quorvane::HandleInfo> const& handleInfos, QUuid const& callId);

    JyxReference<Store> store;
    QString handlePart;
    QMap<QString, Quorvane::HandleInfo> handles;
    QUuid pendingCallId;
};

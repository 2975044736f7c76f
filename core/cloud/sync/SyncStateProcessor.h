#pragma once
// SyncStateProcessor: walks the service's answer to a client state, a JSON array of diffs, and
// reports one diff per turn of the event loop, so that a long answer never blocks the windows.
//
// run() reports the next diff (diffReady) and arms a zero-interval timer for the following one;
// after the last it emits processingComplete (inside the first run() for an empty array).
// Receivers are connected directly: each has finished with a diff before the next is read. The
// array is copied once and never changed; nothing stops a started walk except deleting the
// processor, which also cancels the pending turn. GUI thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

class SyncStateProcessor : public QObject
{
    Q_OBJECT

public:
    enum DiffOp : int {
        DIFF_OP_UNKNOWN = 0,
        DIFF_OP_ADD = 1,
        DIFF_OP_UPDATE = 2,
        DIFF_OP_DELETE = 3,
        DIFF_OP_POST = 4,
        DIFF_OP_PATCH = 5,
    };

    enum QjObjectType : int {
        OBJECT_TYPE_UNKNOWN = 0,
        OBJECT_TYPE_TEAM = 1,
        OBJECT_TYPE_LAYOUT = 2,
        OBJECT_TYPE_TRACK = 3,
        OBJECT_TYPE_USER = 4,
        OBJECT_TYPE_SESSION = 5,
        OBJECT_TYPE_VEHICLE = 6,
        OBJECT_TYPE_SHARE = 7,
        OBJECT_TYPE_ENTITY_FILE = 8,
    };

    // One element of the answer. "op" and "type" are matched without regard to case; a missing
    // or mistyped key reads as empty (or unknown). entity is filled for add and update only.
    struct Diff
    {
        DiffOp op = DIFF_OP_UNKNOWN;
        QString id;
        QjObjectType type = OBJECT_TYPE_UNKNOWN;
        QJsonObject entity;
    };

    SyncStateProcessor(QJsonArray diffs, QObject* parent);

    static Diff parseJsonDiff(QJsonObject const& object);

public slots:
    void run();

signals:
    void diffReady(SyncStateProcessor::Diff const& diff);
    void processingComplete();

private:
    QJsonArray const m_diffs;
    int m_index = 0;
    QTimer* m_turn;
};

Q_DECLARE_METATYPE(SyncStateProcessor::Diff)

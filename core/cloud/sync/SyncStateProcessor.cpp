/*
 * Steps through a JSON array, one element per timer turn, and hands each one out as a typed
 * record. run() is both the entry point and the timer's slot. m_index is the only position kept:
 * the timer starts after the first element and stops once the index reaches the end.
 */
#include "cloud/sync/SyncStateProcessor.h"

#include <QTimer>

SyncStateProcessor::SyncStateProcessor(QJsonArray diffs, QObject* parent)
    : QObject(parent)
    , m_diffs(std::move(diffs))
    , m_turn(new QTimer(this))
{
    // A zero-interval timer fires once per turn of the event loop, without posting an event
    // (and waking the loop) for every diff.
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &SyncStateProcessor::run);
}

SyncStateProcessor::Diff SyncStateProcessor::parseJsonDiff(QJsonObject const& object)
{
    // A name's position plus one is its enum value, so both lists must keep the order of DiffOp
    // and QjObjectType: "delete" at index 2 gives DIFF_OP_DELETE, 3.
    static QLatin1String const ops[] = {QLatin1String("add"), QLatin1String("update"), QLatin1String("delete"),
        QLatin1String("post"), QLatin1String("patch")};
    static QLatin1String const types[] = {QLatin1String("team"), QLatin1String("layout"), QLatin1String("track"),
        QLatin1String("user"), QLatin1String("session"), QLatin1String("vehicle"), QLatin1String("share"),
        QLatin1String("entityfile")};

    Diff diff;
    diff.id = object.value(QLatin1String("id")).toString();
    QString const op = object.value(QLatin1String("op")).toString();
    for (int i = 0; i < 5 && diff.op == DIFF_OP_UNKNOWN; ++i) {
        if (op.compare(ops[i], Qt::CaseInsensitive) == 0)
            diff.op = DiffOp(i + 1);
    }
    QString const type = object.value(QLatin1String("type")).toString();
    for (int i = 0; i < 8 && diff.type == OBJECT_TYPE_UNKNOWN; ++i) {
        if (type.compare(types[i], Qt::CaseInsensitive) == 0)
            diff.type = QjObjectType(i + 1);
    }
    if (diff.op == DIFF_OP_ADD || diff.op == DIFF_OP_UPDATE)
        diff.entity = object.value(QLatin1String("entity")).toObject();
    return diff;
}

void SyncStateProcessor::run()
{
    if (m_index >= m_diffs.size()) {
        m_turn->stop();
        emit processingComplete();
        return;
    }
    // The index moves before the signal, so a receiver that calls run() again gets the next
    // element. An element that is not an object yields a diff with op and type unknown.
    Diff const diff = parseJsonDiff(m_diffs.at(m_index++).toObject());
    emit diffReady(diff);
    if (!m_turn->isActive())
        m_turn->start();
}

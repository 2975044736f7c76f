#include "cloud/sync/SyncStateProcessor.h"

#include <QTimer>

SyncStateProcessor::SyncStateProcessor(QJsonArray diffs, QObject* parent)
    : QObject(parent)
    , m_diffs(std::move(diffs))
{
}

SyncStateProcessor::Diff SyncStateProcessor::parseJsonDiff(QJsonObject const& object)
{
    static QString const ops[] = {QStringLiteral("add"), QStringLiteral("update"), QStringLiteral("delete"),
        QStringLiteral("post"), QStringLiteral("patch")};
    static QString const types[] = {QStringLiteral("team"), QStringLiteral("layout"), QStringLiteral("track"),
        QStringLiteral("user"), QStringLiteral("session"), QStringLiteral("vehicle"), QStringLiteral("share"),
        QStringLiteral("entityfile")};

    Diff diff;
    diff.id = object.value(QLatin1String("id")).toString();
    QString const op = object.value(QLatin1String("op")).toString().toLower();
    for (int i = 0; i < 5; ++i) {
        if (op == ops[i])
            diff.op = DiffOp(i + 1);
    }
    QString const type = object.value(QLatin1String("type")).toString().toLower();
    for (int i = 0; i < 8; ++i) {
        if (type == types[i])
            diff.type = QjObjectType(i + 1);
    }
    if (diff.op == DIFF_OP_ADD || diff.op == DIFF_OP_UPDATE)
        diff.entity = object.value(QLatin1String("entity")).toObject();
    return diff;
}

void SyncStateProcessor::run()
{
    if (m_index >= m_diffs.size()) {
        emit processingComplete();
        return;
    }
    Diff const diff = parseJsonDiff(m_diffs.at(m_index++).toObject());
    emit diffReady(diff);
    QTimer::singleShot(0, this, &SyncStateProcessor::run);
}

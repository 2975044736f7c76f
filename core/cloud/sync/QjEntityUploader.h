#pragma once
// QjEntityUploader: the uploads of one upload step that are still awaited, by cloud id.
//
// The upload step registers each id it sends (await); every finished or failed upload reports
// its id (entityUploadFinished). When the last awaited id is reported, finished() tells the
// store to arm the next upload step. Ids are compared without regard to letter case, since the
// service may answer with the id it was sent in another case. GUI thread only.

#include <QObject>
#include <QSet>
#include <QString>

class QjEntityUploader : public QObject
{
    Q_OBJECT

public:
    explicit QjEntityUploader(QObject* parent = nullptr);

    void await(QString const& id);
    bool isAwaiting(QString const& id) const;
    bool isEmpty() const { return m_ids.isEmpty(); }
    void clear() { m_ids.clear(); }

public slots:
    // One upload ended; finished() when none is awaited any more (also for an unknown id with
    // nothing awaited, so the chain never stalls).
    void entityUploadFinished(QString const& id);

signals:
    void finished();

private:
    static QString key(QString const& id) { return id.toLower(); }

    QSet<QString> m_ids;
};

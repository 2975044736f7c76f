#pragma once
// A lap of the in-memory store, owned by its run.

#include "model/entities/Lap.h"
#include "model/storage/memory/MemoryEntity.h"

class MemoryRun;

class MemoryLap : public Lap, public MemoryEntity
{
public:
    MemoryLap(MemoryStore* store, int id, MemoryRun* run);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }

    bool isFullLap() override { return m_fullLap; }
    void setIsFullLap(bool fullLap) override;
    Type getLapType() override { return m_type; }
    void setLapType(Type type) override;
    QList<qint64> getSplitTimes() override { return m_splitTimes; }
    void setSplitTimes(QList<qint64> const& splitTimes) override;
    bool isHidden() override { return m_hidden; }
    void setHidden(bool hidden) override;
    QSet<QString> getTags() override { return m_tags; }
    void setTags(QSet<QString> const& tags) override;
    void addTag(QString const& tag) override;
    QMap<qint64, QString> getComments() override { return m_comments; }
    void setComments(QMap<qint64, QString> const& comments) override;
    void addComment(qint64 const& time, QString const& comment) override;
    // Removes the comments at times from `from` to `to`, both included.
    void removeComments(qint64 const& from, qint64 const& to) override;
    QColor getColor() override { return m_color; }
    void setColor(QColor const& color) override;
    JyxReference<Run> getRun() override;

    void writeToStream(JyxDataStream& stream) override;

    void detachFromRun() { m_run = nullptr; }
    // The run was removed: the lap is flagged too, without telling anybody (as a stored lap
    // learns of it).
    void markRemovedWithRun() { m_removed = true; }

private:
    template <class T> void assign(T& field, T const& value, Lap::Fields change);

    MemoryRun* m_run;
    bool m_removed = false;
    bool m_fullLap = true;
    bool m_hidden = false;
    Type m_type = NORMAL_LAP;
    QList<qint64> m_splitTimes;
    QSet<QString> m_tags;
    QMap<qint64, QString> m_comments;
    QColor m_color;
};

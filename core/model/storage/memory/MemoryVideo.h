/*
 * Keeps a video's file, angle, timing and quality, with a plain pointer back to the run that owns
 * it.
 */
#pragma once
// A video of a run of the in-memory store; its setters send an empty change value.

#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Video.h"

class MemoryRun;

class MemoryVideo : public Video, public MemoryEntity, public MemorySyncable
{
public:
    MemoryVideo(MemoryStore* store, int id, MemoryRun* run);

    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    QFileInfo getPath() override { return m_path; }
    void setPath(QFileInfo const& path) override;
    QString getAngle() override { return m_angle; }
    void setAngle(QString const& angle) override;
    qint64 getDuration() override { return m_duration; }
    void setDuration(qint64 const& duration) override;
    qint64 getOffset() override { return m_offset; }
    void setOffset(qint64 const& offset) override;
    Quality getQuality() override { return m_quality; }
    void setQuality(Quality const& quality) override;
    // After detachFromRun() the reference is built from a null pointer, so callers must allow for
    // a video without a run.
    JyxReference<Run> getRun() override;

    // Has to be called before the run is destroyed, because m_run is not cleared by itself.
    void detachFromRun() { m_run = nullptr; }

private:
    template <class T> void assign(T& field, T const& value);

    // Not owned and not counted: the run holds its videos by reference.
    MemoryRun* m_run;
    bool m_removed = false;
    QFileInfo m_path;
    QString m_angle = Video::DEFAULT_ANGLE;
    qint64 m_duration = 0;
    qint64 m_offset = 0;
    Quality m_quality = QUALITY_ORIGINAL;
};

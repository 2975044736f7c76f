#include "model/storage/memory/MemoryVideo.h"

#include "model/storage/memory/MemoryRun.h"

MemoryVideo::MemoryVideo(MemoryStore* store, int id, MemoryRun* run)
    : MemoryEntity(store, id)
    , m_run(run)
{
}

template <class T> void MemoryVideo::assign(T& field, T const& value)
{
    if (assignAndTouch(field, value))
        callMonitors(QVariant());
}

void MemoryVideo::setRemoved(bool removed)
{
    assign(m_removed, removed);
}

void MemoryVideo::setPath(QFileInfo const& path)
{
    // Kept by absolute path, as a stored video is; compared by that path (QFileInfo's equality
    // holds for any two files that do not exist).
    QString const absolute = path.absoluteFilePath();
    if (absolute == m_path.absoluteFilePath() && !m_path.filePath().isEmpty())
        return;
    m_path = QFileInfo(absolute);
    touch();
    callMonitors(QVariant());
}

void MemoryVideo::setAngle(QString const& angle)
{
    assign(m_angle, angle);
}

void MemoryVideo::setDuration(qint64 const& duration)
{
    assign(m_duration, duration);
}

void MemoryVideo::setOffset(qint64 const& offset)
{
    assign(m_offset, offset);
}

void MemoryVideo::setQuality(Quality const& quality)
{
    assign(m_quality, quality);
}

JyxReference<Run> MemoryVideo::getRun()
{
    return JyxReference<Run>(m_run);
}

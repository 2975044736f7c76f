/*
 * Applies changes to a recorded series and passes them on. A change of samples or of the removed
 * flag first stamps the row, then notifies the series' own monitors, and last tells the run, if
 * the series is still attached to one.
 */
#include "model/storage/memory/MemoryData.h"

#include "model/storage/memory/MemoryRun.h"

MemoryData::MemoryData(MemoryStore* store, int id, MemoryRun* run, JyxReference<Channel> const& channel, bool computed)
    : MemoryEntity(store, id)
    , m_run(run)
    , m_channel(channel)
    , m_computed(computed)
{
}

void MemoryData::setRemoved(bool removed)
{
    if (m_removed == removed)
        return;
    m_removed = removed;
    touch();
    callMonitors(QVariant());
    if (m_run)
        m_run->dataChanged();
}

JyxReference<Run> MemoryData::getRun() const
{
    return JyxReference<Run>(m_run);
}

void MemoryData::setRawValues(QVector<Measurement> const& values)
{
    // Compares the shared buffer, not the contents: equal samples in a separate buffer still count
    // as a change and get a new revision.
    if (values.isSharedWith(m_values))
        return;
    m_values = values;
    m_revision = newSamplesRevision();
    touch();
    callMonitors(QVariant());
    if (m_run)
        m_run->dataChanged();
}

void MemoryData::setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
    QDateTime const& createdOn, bool removed, QDateTime const& updatedOn)
{
    for (auto const& property : properties)
        setProperty(property.first, property.second);
    setCreatedOn(createdOn);
    setRemoved(removed);
    // Must come last: setRemoved may touch the row, which would overwrite the given time with the
    // current one.
    setUpdatedOn(updatedOn);
}

#include "model/values/CachedData.h"

#include "model/entities/Run.h"

#include <QCoreApplication>
#include <QtDebug>

// Holds the samples and metadata of a computed channel in plain members, so a read returns
// whatever the last setter stored. The sample operations inherited from Data read through
// getRawValues and write back through setRawValues, which is the one place where the samples and
// their revision change. Calls that would alter synchronisation state end in a logged warning, so
// code that treats all Data objects alike can run on this one without a special case.
CachedData::CachedData(JyxReference<Run> const& run, JyxReference<Channel> const& channel)
    : m_run(run)
    , m_channel(channel)
{
}

CachedData::~CachedData() = default;

JyxReference<Run> CachedData::getRun() const
{
    return m_run;
}

JyxReference<Channel> CachedData::getChannel() const
{
    return m_channel;
}

bool CachedData::isComputed() const
{
    return true;
}

QVector<Measurement> CachedData::getRawValues() const
{
    return m_values;
}

void CachedData::prefetchSamples(qint64 t) const
{
    prefetchAround(m_values, t);
}

void CachedData::setRawValues(QVector<Measurement> const& values)
{
    // The test compares storage, not contents. Handing back an untouched copy from getRawValues
    // keeps the revision, while a separate vector with equal samples is stored and gets a new one.
    // A copy that was modified has detached from m_values, so it passes.
    if (values.isSharedWith(m_values))
        return;
    m_values = values;
    // A fresh number tells holders of the old revision that their derived results are out of date.
    m_revision = newSamplesRevision();
}

void CachedData::setRemoved(bool removed)
{
    m_removed = removed;
}

bool CachedData::isRemoved() const
{
    return m_removed;
}

QDateTime CachedData::getCreatedOn() const
{
    return m_createdOn;
}

void CachedData::setCreatedOn(QDateTime const& time)
{
    m_createdOn = time;
}

QDateTime CachedData::getUpdatedOn() const
{
    return m_updatedOn;
}

void CachedData::setUpdatedOn(QDateTime const& time)
{
    m_updatedOn = time;
}

QMap<WithProperties::PropertyKey, QVariant> CachedData::getProperties() const
{
    return m_properties;
}

void CachedData::setProperty(WithProperties::PropertyKey key, QVariant const& value)
{
    // An existing value under the same key is replaced.
    m_properties.insert(key, value);
}

void CachedData::clearProperty(WithProperties::PropertyKey const& key)
{
    m_properties.remove(key);
}

void CachedData::beginAddingMeasurements()
{
}

void CachedData::finishAddingMeasurements()
{
}

WithDirtyFlag::DirtyFlag CachedData::getDirtyFlag() const
{
    return WithDirtyFlag::UNSYNCABLE;
}

void CachedData::setDirtyFlag(WithDirtyFlag::DirtyFlag const&)
{
    qWarning("Not allowed to set dirty flag on cached data objects.");
}

QString CachedData::getUnsyncableReason() const
{
    // Looked up on each call, so the text follows the translator installed at that moment.
    return QCoreApplication::translate("QObject", "This is a computed data set and cannot be synchronized.");
}

void CachedData::setUnsyncableReason(QString const&)
{
    qWarning("Not allowed to set unsyncable reason on cached data objects.");
}

int CachedData::getUnsyncableCount() const
{
    return 0;
}

void CachedData::clearUnsyncableCount()
{
    qWarning("Not allowed to clear unsyncable count on cached data objects.");
}

void CachedData::incrementUnsyncableCount()
{
    qWarning("Not allowed to increment unsyncable count on cached data objects.");
}

void CachedData::setPropertiesAndMetadata(
    QList<QPair<WithProperties::PropertyKey, QString>> const&, QDateTime const&, bool, QDateTime const&)
{
    qWarning("Not allowed to change these properties on cached data objects.");
}

#pragma once
// A recorded data series of a run of the in-memory store. Every change of its samples goes
// through setRawValues, which stamps the series (change value 1), sends an empty change value
// and tells its run, which forgets its run time and sends an empty change value too.

#include "model/values/Data.h"
#include "model/storage/memory/MemoryEntity.h"

class MemoryRun;

class MemoryData : public Data, public MemoryEntity, public MemorySyncable
{
public:
    MemoryData(MemoryStore* store, int id, MemoryRun* run, JyxReference<Channel> const& channel, bool computed);

    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }
    JyxReference<Channel> getChannel() const override { return m_channel; }
    JyxReference<Run> getRun() const override;
    bool isComputed() const override { return m_computed; }
    void beginAddingMeasurements() override { }
    void finishAddingMeasurements() override { }
    QVector<Measurement> getRawValues() const override { return m_values; }
    quint64 getSamplesRevision() const override { return m_revision; }
    void prefetchSamples(qint64 t) const override { prefetchAround(m_values, t); }
    void setRawValues(QVector<Measurement> const& values) override;
    void setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
        QDateTime const& createdOn, bool removed, QDateTime const& updatedOn) override;

    void detachFromRun() { m_run = nullptr; }

private:
    MemoryRun* m_run;
    JyxReference<Channel> m_channel;
    bool m_computed;
    bool m_removed = false;
    QVector<Measurement> m_values;
    quint64 m_revision = newSamplesRevision();
};

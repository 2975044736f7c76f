#pragma once
// The data series of a computed channel: samples derived in memory from other
// channels of a run, never stored. The run creates one when asked for the data of a computed
// channel and fills it once with setRawValues; it lives as long as a handle to it exists.
//
// Because it is never stored it must never be picked up by the cloud synchronisation: its dirty
// flag always reads 3 (unsyncable), its unsyncable reason says why, and the sync bookkeeping
// setters change nothing and log a warning. No operation announces a change to monitors, writes
// a time stamp by itself or touches a store.
//
// The object holds its run and its channel by handle.

#include "model/values/Data.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>
#include <QVector>

class CachedData : public Data
{
public:
    CachedData(JyxReference<Run> const& run, JyxReference<Channel> const& channel);
    ~CachedData() override;

    JyxReference<Run> getRun() const override;
    JyxReference<Channel> getChannel() const override;
    // Always true.
    bool isComputed() const override;
    // Shares the storage of the samples.
    QVector<Measurement> getRawValues() const override;
    quint64 getSamplesRevision() const override { return m_revision; }
    void prefetchSamples(qint64 t) const override;
    // Nothing when values already shares the storage of the samples.
    void setRawValues(QVector<Measurement> const& values) override;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;

    QDateTime getCreatedOn() const override;
    void setCreatedOn(QDateTime const& time) override;
    QDateTime getUpdatedOn() const override;
    void setUpdatedOn(QDateTime const& time) override;

    QMap<WithProperties::PropertyKey, QVariant> getProperties() const override;
    void setProperty(WithProperties::PropertyKey key, QVariant const& value) override;
    void clearProperty(WithProperties::PropertyKey const& key) override;

    // Do nothing.
    void beginAddingMeasurements() override;
    void finishAddingMeasurements() override;

    // Always 3 (unsyncable), outside the sync engine's 0, 1 and 2.
    WithDirtyFlag::DirtyFlag getDirtyFlag() const override;
    // The refused operations below change nothing and log a warning.
    void setDirtyFlag(WithDirtyFlag::DirtyFlag const& flag) override;
    // "This is a computed data set and cannot be synchronized." (translated).
    QString getUnsyncableReason() const override;
    void setUnsyncableReason(QString const& reason) override;
    // Always 0.
    int getUnsyncableCount() const override;
    void clearUnsyncableCount() override;
    void incrementUnsyncableCount() override;
    void setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
        QDateTime const& createdOn, bool removed, QDateTime const& updatedOn) override;

private:
    JyxReference<Run> m_run;
    JyxReference<Channel> m_channel;
    QVector<Measurement> m_values;
    quint64 m_revision = newSamplesRevision();
    bool m_removed = false;
    QDateTime m_createdOn;
    QDateTime m_updatedOn;
    QMap<WithProperties::PropertyKey, QVariant> m_properties;
};

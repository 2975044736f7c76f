#pragma once
// Fixture of the run data tests: an in-memory store that finds or creates a channel per type and
// records the transactions it is asked for (and can be made to fail a channel creation), and
// shortcuts for runs with laps and recorded series.

#include "model/channels/Channel.h"
#include "model/values/Data.h"
#include "model/foundation/Exception.h"
#include "model/entities/Lap.h"
#include "model/values/Measurement.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <QStringList>
#include <QVector>

#include <cmath>
#include <limits>

namespace rundata {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class TestStore : public MemoryStore
{
public:
    // "begin:<name>", "commit:<name>", "rollback:<name>", in order.
    QStringList transactions;
    // Creating a channel throws once this many channels were created by getChannelByType (-1:
    // never).
    int channelCreationsAllowed = -1;

    JyxReference<Channel> getChannelByType(Channel::Type type) override
    {
        for (JyxReference<Channel> const& channel : getChannels()) {
            if (channel->getType() == type)
                return channel;
        }
        if (channelCreationsAllowed == 0)
            throw StoreException(QStringLiteral("Channel creation failed"));
        if (channelCreationsAllowed > 0)
            --channelCreationsAllowed;
        return makeChannel(type);
    }

    // A new channel of the type, set up as the type catalogue says, without display bounds.
    JyxReference<Channel> makeChannel(Channel::Type type)
    {
        JyxReference<Channel> const channel = newChannel();
        channel->setType(type);
        channel->setUnit(Channel::getUnitByType(type));
        channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
        channel->setDisplayBounds(qMakePair(NaN, NaN));
        return channel;
    }

    void beginTransaction(QString const& name, long long) override { transactions.append("begin:" + name); }
    void commit(QString const& name, long long) override { transactions.append("commit:" + name); }
    void rollback(QString const& name, long long) override { transactions.append("rollback:" + name); }
};

// Laps with the given split times (ns), in order.
inline LapList addLaps(JyxReference<Run> const& run, QList<QList<qint64>> const& splits)
{
    LapList const laps = run->newLaps(splits.size());
    for (int i = 0; i < splits.size(); ++i)
        laps.at(i)->setSplitTimes(splits.at(i));
    return laps;
}

// A recorded series of a new channel of the type: one sample per step (s) of the given values.
inline JyxReference<Channel> record(JyxReference<Run> const& run, TestStore& store, Channel::Type type,
    QVector<double> const& values, double step = 1.0)
{
    JyxReference<Channel> const channel = store.makeChannel(type);
    QVector<Measurement> samples;
    for (int i = 0; i < values.size(); ++i)
        samples.append(Measurement(qint64(std::llround(i * step * double(TD_ONE_SECOND))), values.at(i)));
    run->newData(channel, false)->setRawValues(samples);
    return channel;
}

// n + 1 values from `start`, `increment` apart.
inline QVector<double> ramp(int n, double start, double increment)
{
    QVector<double> values;
    for (int i = 0; i <= n; ++i)
        values.append(start + i * increment);
    return values;
}

inline QVector<double> constant(int n, double value)
{
    return QVector<double>(n + 1, value);
}

} // namespace rundata

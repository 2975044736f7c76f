#pragma once
// What the Torvix readers' tests look at after a parse: the run of the scratch store, its series
// by channel type and its laps; and the readers building their runs in an in-memory store.

#include "import/framework/Parser.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace pellwick::test::torvix {

// A reader whose scratch store is a memory store.
template <class Reader> class InMemory : public Reader
{
protected:
    JyxReference<Store> newScratchStore() const override { return JyxReference<Store>(new MemoryStore); }
};

// One parse's results; closes the scratch store.
struct Parsed
{
    JyxReference<Store> store;
    JyxReference<::Run> run;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;

    Parsed() = default;
    Parsed(Parsed const&) = delete;
    Parsed& operator=(Parsed const&) = delete;
    ~Parsed()
    {
        if (store)
            store->close();
    }

    // The series of the first channel with data of the type.
    QVector<Measurement> samples(Channel::Type type) const
    {
        JyxReference<Channel> const channel = run->getChannelsWithData().getFirstChannelWithType(type);
        return channel ? run->getData(channel, false)->getRawValues() : QVector<Measurement>();
    }
    QList<qint64> times(Channel::Type type) const
    {
        QList<qint64> result;
        for (Measurement const& sample : samples(type))
            result.append(sample.time);
        return result;
    }
    QList<double> values(Channel::Type type) const
    {
        QList<double> result;
        for (Measurement const& sample : samples(type))
            result.append(sample.value);
        return result;
    }
    // The split times of every lap.
    QList<QList<qint64>> splits() const
    {
        QList<QList<qint64>> result;
        for (JyxReference<Lap> const& lap : run->getLaps())
            result.append(lap->getSplitTimes());
        return result;
    }
};

} // namespace pellwick::test::torvix

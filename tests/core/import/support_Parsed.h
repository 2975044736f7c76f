#pragma once
// What one parse in the import tests gave: the scratch store (closed again at the end), the run it
// made, what the parser reported, and readers of the run's series and laps.

#include "import/framework/Parser.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"
#include "model/values/Data.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

namespace pellwick::test {

struct Parsed
{
    JyxReference<Store> store;
    JyxReference<::Run> run;
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    QStringList logged; // Qt warnings logged during the parse, where the test catches them

    Parsed() = default;
    Parsed(Parsed&& other) noexcept
        : store(std::exchange(other.store, JyxReference<Store>()))
        , run(std::move(other.run))
        , sourceFiles(std::move(other.sourceFiles))
        , warnings(std::move(other.warnings))
        , unmapped(std::move(other.unmapped))
        , logged(std::move(other.logged))
    {
    }
    Parsed(Parsed const&) = delete;
    Parsed& operator=(Parsed const&) = delete;
    ~Parsed()
    {
        if (store)
            store->close();
    }

    // Takes the parser's unmapped data; the run is the first one it reported.
    void takeUnmapped(QMap<JyxReference<::Run>, ParserUnmappedData> const& byRun)
    {
        unmapped = byRun;
        if (!byRun.isEmpty())
            run = byRun.firstKey();
    }
    // What the parser left unmapped in the run.
    ParserUnmappedData runUnmapped() const { return unmapped.value(run); }

    // The samples of the first channel of the run with data of the type.
    QVector<Measurement> samples(Channel::Type type) const
    {
        JyxReference<Channel> const channel = run->getChannelsWithData().getFirstChannelWithType(type);
        return channel ? run->getData(channel, false)->getRawValues() : QVector<Measurement>();
    }
    QList<double> values(Channel::Type type) const
    {
        QList<double> result;
        for (Measurement const& sample : samples(type))
            result.append(sample.value);
        return result;
    }
    QList<qint64> times(Channel::Type type) const
    {
        QList<qint64> result;
        for (Measurement const& sample : samples(type))
            result.append(sample.time);
        return result;
    }
    // The values of a channel the parser left unmapped, by its name in the file.
    QList<double> unmappedValues(QString const& name) const
    {
        QList<double> result;
        for (Measurement const& sample : runUnmapped().channels.value(name).samples())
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

} // namespace pellwick::test

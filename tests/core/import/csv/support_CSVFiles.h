#pragma once
// Helpers of the text-export parser tests: hand-written files in a temporary folder, a parse
// into an in-memory store that the helper closes again, and readers of what the run holds.

#include "support_FakeParser.h"

#include "import/csv/GenericCSVParser.h"

#include "model/entities/Lap.h"
#include "model/storage/MemoryStore.h"
#include "model/foundation/Exception.h"
#include "model/values/Data.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::test {

// Parsers build their runs in an in-memory store here, large files too; the last store made
// stays reachable so a test can see that a failed parse closed it.
template <typename Base> class InMemory : public Base
{
public:
    mutable JyxReference<Store> lastStore;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        lastStore = JyxReference<Store>(new MemoryStore);
        return lastStore;
    }
    JyxReference<Store> newFileScratchStore() const override { return newScratchStore(); }
};

// What one parse gave.
struct Parsed
{
    JyxReference<Store> store;
    JyxReference<Run> run;
    ParserUnmappedData unmapped;
    QList<QString> sourceFiles;

    Parsed() = default;
    Parsed(Parsed const&) = delete;
    Parsed& operator=(Parsed const&) = delete;
    ~Parsed()
    {
        if (store)
            store->close();
    }

    // The samples of the first channel of the run with data of that type.
    QVector<Measurement> samples(Channel::Type type) const
    {
        JyxReference<Channel> const channel = run->getChannelsWithData().getFirstChannelWithType(type);
        if (!channel)
            return {};
        return run->getData(channel, false)->getRawValues();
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
    // The split times of every lap.
    QList<QList<qint64>> laps() const
    {
        QList<QList<qint64>> result;
        for (JyxReference<Lap> const& lap : run->getLaps())
            result.append(lap->getSplitTimes());
        return result;
    }
};

class CSVFiles : public ::testing::Test
{
protected:
    QString write(QByteArray const& content, QString const& name = QStringLiteral("session.csv"))
    {
        QString const path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Parses the file; the result owns (and closes) the scratch store.
    std::unique_ptr<Parsed> parse(GenericCSVParser const& parser, QString const& path,
        QMap<int, JyxReference<Channel>> const& channelMap = {},
        QList<JyxReference<TrackLayout>> const& layouts = {})
    {
        auto parsed = std::make_unique<Parsed>();
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        parsed->store = parser.parseFileWithLayouts(
            path, parsed->sourceFiles, channelMap, warnings, unmapped, layouts, nullptr, nullptr);
        EXPECT_TRUE(warnings.isEmpty());
        EXPECT_EQ(unmapped.size(), 1);
        if (!unmapped.isEmpty()) {
            parsed->run = unmapped.firstKey();
            parsed->unmapped = unmapped.first();
        }
        return parsed;
    }

    std::unique_ptr<Parsed> parseText(GenericCSVParser const& parser, QByteArray const& content)
    {
        return parse(parser, write(content));
    }

    QTemporaryDir m_dir;
};

// The message of the DataException the call throws; a failed expectation when it throws none.
template <typename F> QString thrownMessage(F&& call)
{
    try {
        call();
    } catch (WrongFileFormatException const& e) {
        return QStringLiteral("wrong format: ") + e.getMessage();
    } catch (DataException const& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "no exception";
    return QString();
}

constexpr qint64 SEC = 1000000000LL;
constexpr qint64 MS = 1000000LL;

} // namespace pellwick::test

#pragma once
// Helpers of the text-export parser tests: hand-written files in a temporary folder, a parse
// into an in-memory store that the helper closes again, and readers of what the run holds.

#include "support_FakeParser.h"
#include "support_Parsed.h"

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

    // Parses the file, which gives no warning; the result owns (and closes) the scratch store.
    std::unique_ptr<Parsed> parse(GenericCSVParser const& parser, QString const& path,
        QMap<int, JyxReference<Channel>> const& channelMap = {},
        QList<JyxReference<TrackLayout>> const& layouts = {})
    {
        auto parsed = parseWarned(parser, path, channelMap, layouts);
        EXPECT_TRUE(parsed->warnings.isEmpty());
        return parsed;
    }

    // Parses the file, keeping its warnings for the test.
    std::unique_ptr<Parsed> parseWarned(GenericCSVParser const& parser, QString const& path,
        QMap<int, JyxReference<Channel>> const& channelMap = {},
        QList<JyxReference<TrackLayout>> const& layouts = {})
    {
        auto parsed = std::make_unique<Parsed>();
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        parsed->store = parser.parseFileWithLayouts(
            path, parsed->sourceFiles, channelMap, parsed->warnings, unmapped, layouts, nullptr, nullptr);
        EXPECT_EQ(unmapped.size(), 1);
        parsed->takeUnmapped(unmapped);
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

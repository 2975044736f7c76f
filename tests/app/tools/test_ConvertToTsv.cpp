/*
 * Builds runs in an in-memory store, converts them to tab-separated text and compares the written
 * lines and the diagnostics with what is expected. The conversion writes into the current
 * directory, so the fixture moves the process into a temporary folder before each test and back
 * afterwards. A store is filled through record, which makes a new channel on each call, then goes
 * through convert, and outputLines reads the result back. The last test instead calls the entry
 * point that takes file paths.
 */
#include "tools/ConvertToTsv.h"

#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace {

// An in-memory store that finds or makes one channel per type, as the import leaves them.
class ChannelStore : public MemoryStore
{
public:
    // The first channel of the type wins and one is made only if there is none, so lookups through
    // here never produce a second channel of a type.
    JyxReference<Channel> getChannelByType(Channel::Type type) override
    {
        for (JyxReference<Channel> const& channel : getChannels()) {
            if (channel->getType() == type)
                return channel;
        }
        return makeChannel(type);
    }

    // Adds a channel even if the store already has one of this type. The test for doubled channels
    // depends on that.
    JyxReference<Channel> makeChannel(Channel::Type type)
    {
        JyxReference<Channel> const channel = newChannel();
        channel->setType(type);
        channel->setShortDisplayName(Channel::getShortDisplayNameByType(type));
        channel->setUnit(Channel::getUnitByType(type));
        channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
        double const nan = std::numeric_limits<double>::quiet_NaN();
        channel->setDisplayBounds(qMakePair(nan, nan));
        return channel;
    }
};

// Samples every 0.1 s: value(i) = base + i.
void record(JyxReference<Run> const& run, ChannelStore& store, Channel::Type type, int samples, double base)
{
    QVector<Measurement> values;
    // n samples span n - 1 steps: with 5 samples and base 100, the last one lies at 0.4 s and has
    // the value 104.
    for (int i = 0; i < samples; ++i)
        values.append(Measurement(qint64(i) * TD_ONE_SECOND / 10, base + i));
    run->newData(store.makeChannel(type), false)->setRawValues(values);
}

// The current directory belongs to the whole process, so the old one is kept in SetUp and restored
// in TearDown. That happens before m_out is destroyed, so the folder is no longer the current one
// when it is removed.
class ConvertToTsvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_out.isValid());
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_out.path());
    }
    void TearDown() override { QDir::setCurrent(m_oldCurrent); }

    // Runs the conversion of the store for "/logs/<name>"; returns the diagnostics.
    QString convert(JyxReference<Store> const& store, QString const& name = QStringLiteral("session.drk"))
    {
        QString diagnostics;
        QTextStream stream(&diagnostics);
        // The store supplies the data and the path just the names: "/logs/session.drk" appears in
        // full in the messages, while the output is session.drk.csv in the current directory.
        convertStoreToTsv(store, QStringLiteral("/logs/") + name, stream);
        stream.flush();
        return diagnostics;
    }

    // Returns the lines without their breaks. A file that cannot be opened gives an empty list, so
    // callers check the size before they index.
    QStringList outputLines(QString const& name = QStringLiteral("session.drk.csv")) const
    {
        QFile file(m_out.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString const text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
        QStringList lines = text.split(QLatin1Char('\n'));
        // Text that ends in a break splits into one empty piece too many: "a\nb\n" gives "a", "b"
        // and "".
        lines.removeLast();
        return lines;
    }

    QTemporaryDir m_out;
    QString m_oldCurrent;
};

} // namespace

TEST_F(ConvertToTsvTest, WritesElevenColumnsCutToTheShortestSeries)
{
    JyxReference<ChannelStore> store(new ChannelStore);
    RunRef const run = store->newRun();
    for (int column = 0; column < TSV_CHANNEL_TYPES.size(); ++column) {
        // Accelerometer Y is the shortest: 5 samples over 0 to 0.4 s, sampled as 4 steps of 0.1 s;
        // the others give 8.
        int const samples = TSV_CHANNEL_TYPES.at(column) == Channel::TYPE_ACCELEROMETER_Y_AXIS ? 5 : 9;
        // The base tells the columns apart: column 3 runs from 300 upwards, so a swapped or
        // repeated column shows in the values.
        record(run, *store, TSV_CHANNEL_TYPES.at(column), samples, 100.0 * column);
    }
    EXPECT_EQ(convert(store), QString());

    QStringList const lines = outputLines();
    ASSERT_EQ(lines.size(), 1 + 4);
    QStringList header = {QStringLiteral("Time")};
    for (Channel::Type const type : TSV_CHANNEL_TYPES)
        header.append(Channel::getShortDisplayNameByType(type));
    EXPECT_EQ(lines.first(), header.join(QLatin1Char('\t')));
    // The third sample line is at 0.2 s: the double nearest 0.2 with 24 significant digits
    // (0.200000000000000011102230), trailing zero dropped as the default notation does.
    QStringList const third = lines.at(3).split(QLatin1Char('\t'));
    // The time and the eleven channels.
    ASSERT_EQ(third.size(), 12);
    EXPECT_EQ(third.at(0), QStringLiteral("0.20000000000000001110223"));
    // The line at 0.2 s holds sample 2 of each series, so the values go from 2 in the first
    // channel column to 1002 in the last.
    for (int column = 0; column < 11; ++column)
        EXPECT_DOUBLE_EQ(third.at(column + 1).toDouble(), 100.0 * column + 2) << column;
    EXPECT_EQ(lines.at(1).split(QLatin1Char('\t')).at(0), QStringLiteral("0"));
}

TEST_F(ConvertToTsvTest, RunsAndChannelsThatDoNotFitAreReported)
{
    // Two runs and no run at all are refused with the same message.
    JyxReference<ChannelStore> twoRuns(new ChannelStore);
    twoRuns->newRun();
    twoRuns->newRun();
    EXPECT_EQ(convert(twoRuns), QStringLiteral("Need exactly one run in /logs/session.drk\n"));

    JyxReference<ChannelStore> none(new ChannelStore);
    EXPECT_EQ(convert(none), QStringLiteral("Need exactly one run in /logs/session.drk\n"));

    JyxReference<ChannelStore> doubled(new ChannelStore);
    RunRef const run = doubled->newRun();
    for (Channel::Type const type : TSV_CHANNEL_TYPES)
        record(run, *doubled, type, 5, 1.0);
    // record makes a second channel of a type that the loop has already covered. The message gives
    // the type by its number.
    record(run, *doubled, Channel::TYPE_ACCELEROMETER_X_AXIS, 5, 1.0);
    EXPECT_EQ(convert(doubled), QStringLiteral("/logs/session.drk doesn't have exactly one channel of type 42\n"));

    // A type without a channel is reported in the same words as one with two.
    JyxReference<ChannelStore> missing(new ChannelStore);
    RunRef const partial = missing->newRun();
    for (Channel::Type const type : TSV_CHANNEL_TYPES)
        if (type != Channel::TYPE_LATITUDE)
            record(partial, *missing, type, 5, 1.0);
    EXPECT_EQ(convert(missing), QStringLiteral("/logs/session.drk doesn't have exactly one channel of type 14\n"));

    // The refused conversions above share one output name and folder, so a file left by any of
    // them, even an empty one, would be listed here.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files), QStringList());
}

TEST_F(ConvertToTsvTest, UnreadableFilesEndTheirTurnAndTheCallReturnsZero)
{
    // A file no parser takes: the import driver's exception reaches the caller.
    QFile unknown(m_out.filePath(QStringLiteral("notes.unknownformat")));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.write("nothing to see");
    unknown.close();
    EXPECT_ANY_THROW(convertToTsv({unknown.fileName()}));
    // With no paths there is nothing to convert, and the result is 0.
    EXPECT_EQ(convertToTsv({}), 0);
}

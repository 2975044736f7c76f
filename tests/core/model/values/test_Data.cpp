#include "model/values/Data.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "support_TestChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A series held in memory that counts how often its samples are written back.
class TestData : public Data
{
public:
    explicit TestData(JyxReference<Channel> const& channel = JyxReference<Channel>())
        : m_channel(channel)
    {
    }
    int writes = 0;

    JyxReference<Channel> getChannel() const override { return m_channel; }
    JyxReference<Run> getRun() const override { return JyxReference<Run>(); }
    bool isComputed() const override { return true; }
    void beginAddingMeasurements() override { }
    void finishAddingMeasurements() override { }
    QVector<Measurement> getRawValues() const override { return m_values; }
    void setRawValues(QVector<Measurement> const& values) override
    {
        ++writes;
        m_values = values;
    }
    void setPropertiesAndMetadata(
        QList<QPair<WithProperties::PropertyKey, QString>> const&, QDateTime const&, bool, QDateTime const&) override
    {
    }
    void setRemoved(bool) override { }
    bool isRemoved() const override { return false; }
    QDateTime getCreatedOn() const override { return QDateTime(); }
    void setCreatedOn(QDateTime const&) override { }
    QDateTime getUpdatedOn() const override { return QDateTime(); }
    void setUpdatedOn(QDateTime const&) override { }
    QMap<PropertyKey, QVariant> getProperties() const override { return {}; }
    void setProperty(PropertyKey, QVariant const&) override { }
    void clearProperty(PropertyKey const&) override { }
    DirtyFlag getDirtyFlag() const override { return MODIFIED; }
    void setDirtyFlag(DirtyFlag const&) override { }
    QString getUnsyncableReason() const override { return QString(); }
    void setUnsyncableReason(QString const&) override { }
    int getUnsyncableCount() const override { return 0; }
    void clearUnsyncableCount() override { }
    void incrementUnsyncableCount() override { }

private:
    JyxReference<Channel> m_channel;
    QVector<Measurement> m_values;
};

constexpr qint64 S = TD_ONE_SECOND;
double const NaN = std::numeric_limits<double>::quiet_NaN();

// The reference series: times 0, 1, 2, 3 s with values 10, 20, 30, 40.
JyxReference<TestData> partSeries(JyxReference<Channel> const& channel = JyxReference<Channel>())
{
    JyxReference<TestData> data(new TestData(channel));
    data->setRawValues({{0, 10}, {1 * S, 20}, {2 * S, 30}, {3 * S, 40}});
    data->writes = 0;
    return data;
}

QVector<double> values(QVector<Measurement> const& samples)
{
    QVector<double> result;
    for (Measurement const& m : samples)
        result.append(m.value);
    return result;
}

} // namespace

TEST(Data, MeasurementRanges)
{
    auto const data = partSeries();
    QVector<Measurement> const samples = data->getRawValues();
    struct Case
    {
        qint64 from, to;
        int first, stop;
    };
    Case const cases[] = {
        {S / 2, 5 * S / 2, 0, 3}, // walks 0, 1 and 2 s
        {0, 3 * S, 0, 3}, // the last sample is the end mark
        {S, S, 1, 1},
        {4 * S, 5 * S, 3, 3}, // after the last sample: empty
        {2 * S, S, 2, 1}, // from > to: empty
        {-S, 10 * S, 0, 3},
    };
    for (auto const& c : cases) {
        QPair<int, int> const range = Data::getMeasurementRange(samples, c.from, c.to);
        EXPECT_EQ(range.first, c.first) << c.from << " " << c.to;
        EXPECT_EQ(range.second, c.stop) << c.from << " " << c.to;
    }
    EXPECT_EQ(Data::getMeasurementRange({}, 0, S), qMakePair(0, 0));
    // Several samples exactly at from = to: first lies after stop, an empty range.
    QVector<Measurement> const twins{{0, 1}, {S, 2}, {S, 3}, {2 * S, 4}};
    QPair<int, int> const range = Data::getMeasurementRange(twins, S, S);
    EXPECT_GT(range.first, range.second);
}

TEST(Data, MinimumMaximumAndAverage)
{
    auto const data = partSeries();
    EXPECT_EQ(data->getMinValue(false), 10);
    EXPECT_EQ(data->getMaxValue(false), 30);
    EXPECT_EQ(data->getMinValue(true), 10);
    EXPECT_EQ(data->getMaxValue(true), 30);
    // Weights 0.5 s, 1 s and 1 s.
    EXPECT_DOUBLE_EQ(data->getAvgValue(0, 3 * S), 22);
    EXPECT_DOUBLE_EQ(data->getAvgValue(), 22);
    // A range after the last sample, and a range whose from is greater than its to.
    for (auto range : {qMakePair(4 * S, 5 * S), qMakePair(2 * S, S)}) {
        EXPECT_EQ(data->getMinValue(range.first, range.second, false), 0);
        EXPECT_EQ(data->getMaxValue(range.first, range.second, false), 0);
        EXPECT_EQ(data->getAvgValue(range.first, range.second), 0);
    }
    EXPECT_EQ(data->getMinValue(S, S, false), 0);
    EXPECT_EQ(data->getMaxValue(S, S, false), 0);
    // One sample in the range: its value.
    EXPECT_EQ(data->getAvgValue(S, 2 * S), 20);
    EXPECT_EQ(data->writes, 0) << "reading never writes the samples back";
}

TEST(Data, NaNValuesInMinimumMaximumAndAverage)
{
    JyxReference<TestData> data(new TestData());
    data->setRawValues({{0, 1}, {S, NaN}, {2 * S, 0.5}, {3 * S, 0.2}});
    EXPECT_EQ(data->getMinValue(false), 0.5);
    EXPECT_EQ(data->getMinValue(true), 0.5);
    // Without skipNaN the NaN becomes the running maximum and the next number replaces it.
    EXPECT_EQ(data->getMaxValue(false), 0.5);
    EXPECT_EQ(data->getMaxValue(true), 1);
    EXPECT_TRUE(std::isnan(data->getAvgValue()));
    data->setRawValues({{0, NaN}, {S, NaN}, {2 * S, 1}});
    EXPECT_EQ(data->getMinValue(false), std::numeric_limits<double>::max());
    EXPECT_EQ(data->getMaxValue(true), std::numeric_limits<double>::lowest());
}

TEST(Data, ValuesWithoutAnInterpolationMethod)
{
    auto const data = partSeries(JyxReference<Channel>(new TestChannel(QStringLiteral("c"))));
    EXPECT_EQ(data->getValue(S, S), 20);
    EXPECT_EQ(data->getValue(3 * S / 2, 5 * S / 2), 30);
    EXPECT_EQ(data->getValues(0, 3 * S, 3), QVector<double>({15, 25, 35}));
    EXPECT_TRUE(data->getValues(0, 3 * S, 0).isEmpty());
    EXPECT_TRUE(data->getValues(0, 3 * S, -1).isEmpty());
    // A series without a channel uses the same fallback; an empty series has no value.
    EXPECT_EQ(partSeries()->getValue(S, S), 20);
    EXPECT_TRUE(std::isnan(JyxReference<TestData>(new TestData())->getValue(0, S)));
}

// A channel without a method reads at a point between two samples the value a straight line
// through them gives there, as the marks method does at a point. A smooth engine speed sampled at
// 10 Hz is read at times off the sample grid: each value may miss the true one only by what linear
// interpolation misses, h^2 / 8 x max |f''| (the mean of the two samples around would miss it by up
// to h / 2 x max |f'|, some fifteen times more).
TEST(Data, PointsBetweenSamplesWithoutAMethodAreInterpolatedLinearly)
{
    auto const rpm = [](double t) { return 10000 + 800 * std::sin(1.3 * t) + 150 * std::cos(4.1 * t); };
    double const maxSecondDerivative = 800 * 1.3 * 1.3 + 150 * 4.1 * 4.1;
    double const h = 0.1; // s
    double const tolerance = h * h / 8 * maxSecondDerivative;
    for (InterpolationMethod const* method : {static_cast<InterpolationMethod const*>(nullptr),
             InterpolationMethod::s_marksMethod}) {
        JyxReference<TestChannel> channel(new TestChannel(QStringLiteral("RPM"), Channel::TYPE_RPM));
        channel->setInterpolationMethod(method);
        JyxReference<TestData> const data(new TestData(channel));
        QVector<Measurement> samples;
        for (int i = 0; i <= 200; ++i)
            samples.append(Measurement(qint64(i) * S / 10, rpm(i * h)));
        data->setRawValues(samples);
        double worst = 0;
        double worstAt = 0;
        for (int k = 0; k < 997; ++k) {
            double const t = 0.013 + k * 0.02; // never on a sample, every phase of a gap
            qint64 const ns = qint64(std::llround(t * double(S)));
            double const error = std::abs(data->getValue(ns, ns) - rpm(double(ns) / double(S)));
            if (!(error <= worst)) {
                worst = error;
                worstAt = t;
            }
        }
        EXPECT_LE(worst, tolerance) << "at " << worstAt << " s";
        // 0.94 of the way from 10,289 to 10,328 rpm.
        data->setRawValues({{0, 10289}, {S / 10, 10328}});
        EXPECT_NEAR(data->getValue(94 * S / 1000, 94 * S / 1000), 10289 + 0.94 * 39, 1e-9);
    }
}

// Counts, states and settings without a method hold each sample up to the next; every other channel
// interpolates at a point. A window holding samples reads as the mean of the samples in force at
// both its ends (a plot's cell), except for a stepped type, which reads the sample in force at the
// window's middle; before the first or after the last sample the end sample holds.
TEST(Data, WithoutAMethodSteppedTypesHoldAndOtherWindowsOfSamplesAverageTheirEnds)
{
    struct Case
    {
        Channel::Type type;
        qint64 from, to;
        double expected;
    };
    // Samples at 0, 1, 2, 3 s: 11, 12, 12, 9.
    Case const cases[] = {
        {Channel::TYPE_NUMBER_OF_SATELLITES, S / 2, S / 2, 11},
        {Channel::TYPE_NUMBER_OF_SATELLITES, S, S, 12},
        {Channel::TYPE_GEAR, 29 * S / 10, 29 * S / 10, 12},
        {Channel::TYPE_LAP_NUMBER, 21 * S / 10, 24 * S / 10, 12}, // a window within one gap
        {Channel::TYPE_GEAR, -S, -S, 11},
        {Channel::TYPE_GEAR, 4 * S, 4 * S, 9},
        {Channel::TYPE_GEAR, S / 2, 5 * S / 2, 12}, // samples inside: the one in force at 1.5 s
        {Channel::TYPE_GEAR, -S, 3 * S / 2, 11}, // the middle, 0.25 s
        {Channel::TYPE_LAP_NUMBER, 2 * S, 5 * S, 9}, // the middle, 3.5 s, after the last sample
        {Channel::TYPE_SPEED, S / 2, S / 2, 11.5},
        {Channel::TYPE_SPEED, 21 * S / 10, 24 * S / 10, 12 - 0.25 * 3},
        {Channel::TYPE_SPEED, 29 * S / 10, 29 * S / 10, 12 - 0.9 * 3},
        {Channel::TYPE_SPEED, S / 2, 5 * S / 2, 10},
        {Channel::TYPE_SPEED, -S, -S, 11},
        {Channel::TYPE_SPEED, 4 * S, 4 * S, 9},
    };
    for (Case const& c : cases) {
        JyxReference<TestData> const data(
            new TestData(JyxReference<Channel>(new TestChannel(QStringLiteral("c"), c.type))));
        data->setRawValues({{0, 11}, {S, 12}, {2 * S, 12}, {3 * S, 9}});
        EXPECT_DOUBLE_EQ(data->getValue(c.from, c.to), c.expected) << c.type << " " << c.from << " " << c.to;
    }
    // A method of the channel is followed, also for a stepped type.
    JyxReference<TestChannel> gear(new TestChannel(QStringLiteral("Gear"), Channel::TYPE_GEAR));
    gear->setInterpolationMethod(InterpolationMethod::s_marksMethod);
    JyxReference<TestData> const data(new TestData(gear));
    data->setRawValues({{0, 2}, {S, 3}});
    EXPECT_DOUBLE_EQ(data->getValue(S / 4, S / 4), 2.25);
}

// A gear read in cells, as a graph or a table reads it, gives in every cell a gear it was in: the
// gear in force at the cell's middle, whether a cell holds one change or many. (The mean of the
// samples at a cell's ends would read 3.5 in a cell over the change from 3 to 4.)
TEST(Data, SteppedChannelsReadInCellsGiveValuesTheyTook)
{
    JyxReference<TestData> const data(
        new TestData(JyxReference<Channel>(new TestChannel(QStringLiteral("Gear"), Channel::TYPE_GEAR))));
    data->setRawValues({{0, 3}, {S, 4}});
    EXPECT_EQ(data->getValue(S / 4, 3 * S / 2), 3); // the middle, 0.875 s
    EXPECT_EQ(data->getValue(S / 2, 2 * S), 4); // the middle, 1.25 s

    // 10 Hz over 60 s, changing gear every 0.3 to 2.5 s between 1 and 6.
    auto const gearAt = [](qint64 tenth) { return 1 + int((tenth * 7 + (tenth / 13) * (tenth / 13)) / 23 % 6); };
    QVector<Measurement> samples;
    for (qint64 i = 0; i <= 600; ++i)
        samples.append(Measurement(i * S / 10, gearAt(i)));
    data->setRawValues(samples);
    for (int cells : {7, 41, 299, 600, 1213}) {
        qint64 const end = 60 * S;
        QVector<double> const values = data->getValues(0, end, cells);
        ASSERT_EQ(values.size(), cells);
        for (int i = 0; i < cells; ++i) {
            qint64 const from = qint64(i) * end / cells;
            qint64 const to = qint64(i + 1) * end / cells;
            qint64 const middle = from + (to - from) / 2;
            EXPECT_EQ(values[i], gearAt(middle / (S / 10))) << cells << " cells, cell " << i;
        }
    }
}

TEST(Data, ValuesThroughTheChannelsInterpolationMethod)
{
    JyxReference<TestChannel> channel(new TestChannel(QStringLiteral("c")));
    channel->setInterpolationMethod(InterpolationMethod::s_averagingMethod);
    auto const data = partSeries(channel);
    EXPECT_EQ(data->getValue(0, S), 15);
    channel->setInterpolationMethod(InterpolationMethod::s_noMethod);
    EXPECT_EQ(data->getValue(S, 2 * S), 10);
}

namespace {

// A series that records the ranges its values are asked for.
class RangeRecordingData : public TestData
{
public:
    double getValue(qint64 from, qint64 to) const override
    {
        ranges.append(qMakePair(from, to));
        return 0.0;
    }
    mutable QVector<QPair<qint64, qint64>> ranges;
};

} // namespace

// n values stand for n cells whose bounds are from + i * (to - from) / n in
// truncating integer arithmetic, also for ranges too wide for 64-bit products.
TEST(Data, ValuesAskForCellsThatTileTheRange)
{
    using Range = QPair<qint64, qint64>;
    qint64 const lowest = std::numeric_limits<qint64>::min();
    struct Case
    {
        qint64 from, to;
        int n;
        QVector<Range> cells;
    };
    Case const cases[] = {
        {0, 10, 3, {{0, 3}, {3, 6}, {6, 10}}},
        {-10, 0, 3, {{-10, -7}, {-7, -4}, {-4, 0}}},
        {10, 0, 2, {{10, 5}, {5, 0}}},
        {0, TD_INVALID, 2, {{0, TD_INVALID / 2}, {TD_INVALID / 2, TD_INVALID}}},
        {lowest, TD_INVALID, 2, {{lowest, -1}, {-1, TD_INVALID}}},
        {TD_INVALID, lowest, 1, {{TD_INVALID, lowest}}},
    };
    for (Case const& c : cases) {
        JyxReference<RangeRecordingData> data(new RangeRecordingData);
        EXPECT_EQ(data->getValues(c.from, c.to, c.n).size(), c.n);
        EXPECT_EQ(data->ranges, c.cells) << c.from << " .. " << c.to;
    }
}

TEST(Data, AddMeasurementKeepsDuplicatesNewAfterOld)
{
    auto const data = partSeries();
    data->addMeasurement(S, 5);
    data->addMeasurement(Measurement(S / 2, 15));
    EXPECT_EQ(
        data->getRawValues(), QVector<Measurement>({{0, 10}, {S / 2, 15}, {S, 20}, {S, 5}, {2 * S, 30}, {3 * S, 40}}));
    EXPECT_EQ(data->writes, 2);
}

TEST(Data, AddMeasurementsKeepsTheSmallerValueOfOneTime)
{
    auto const data = partSeries();
    data->addMeasurements({{S, 5}, {S, 25}, {3 * S, 41}, {4 * S, 1}, {-S, 7}});
    EXPECT_EQ(
        data->getRawValues(), QVector<Measurement>({{-S, 7}, {0, 10}, {S, 5}, {2 * S, 30}, {3 * S, 40}, {4 * S, 1}}));
    EXPECT_EQ(data->writes, 1);
}

TEST(Data, OffsetIgnoresNaNAndInfinity)
{
    auto const data = partSeries();
    data->offset(NaN);
    data->offset(std::numeric_limits<double>::infinity());
    data->offset(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(values(data->getRawValues()), QVector<double>({10, 20, 30, 40}));
    EXPECT_EQ(data->writes, 0);
    data->offset(1.5);
    EXPECT_EQ(values(data->getRawValues()), QVector<double>({11.5, 21.5, 31.5, 41.5}));
}

TEST(Data, NormalisationTo5And95Percent)
{
    JyxReference<TestData> single(new TestData());
    single->setRawValues({{0, 42}});
    single->writes = 0;
    single->normalizeTo5And95Percent();
    EXPECT_EQ(single->writes, 0);
    EXPECT_EQ(values(single->getRawValues()), QVector<double>({42}));

    // 20 samples of the values 0 to 19 out of order: the sorted indexes 1 and 19 give 1 and 19.
    JyxReference<TestData> data(new TestData());
    QVector<Measurement> samples;
    for (int i = 0; i < 20; ++i)
        samples.append(Measurement(i * S, double((i * 7) % 20)));
    data->setRawValues(samples);
    data->normalize();
    QVector<Measurement> const result = data->getRawValues();
    ASSERT_EQ(result.size(), 20);
    for (int i = 0; i < 20; ++i) {
        double const v = (i * 7) % 20;
        double const expected = qBound(0.0, (v - 1) / 18, 1.0);
        EXPECT_DOUBLE_EQ(result.at(i).value, expected) << i;
        EXPECT_EQ(result.at(i).time, i * S);
    }
}

TEST(Data, NormalisationByMinMax)
{
    JyxReference<TestData> data(new TestData());
    data->setRawValues({{0, 5}, {S, 10}, {2 * S, NaN}, {3 * S, 20}});
    data->normalizeByMinMax(0, 20);
    EXPECT_EQ(values(data->getRawValues()).mid(0, 2), QVector<double>({0.25, 0.5}));
    EXPECT_EQ(data->getRawValues().at(2).value, 1) << "a NaN result becomes 1";
    EXPECT_EQ(data->getRawValues().at(3).value, 1);
    // A range of exactly 0 makes every value 0, NaN included.
    data->setRawValues({{0, 5}, {S, NaN}});
    data->normalizeByMinMax(10, 10);
    EXPECT_EQ(values(data->getRawValues()), QVector<double>({0, 0}));
    data->setRawValues({{0, 5}, {S, 10}, {2 * S, 15}, {3 * S, 20}});
    data->normalizeByAbsoluteMinMax();
    // Minimum and maximum over the series without its end mark: 5 and 15.
    EXPECT_EQ(values(data->getRawValues()), QVector<double>({0, 0.5, 1, 1}));
}

TEST(Data, EmptySeries)
{
    JyxReference<TestData> data(new TestData());
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(data->count(), 0);
    EXPECT_EQ(data->getEnd(), 0);
    EXPECT_EQ(data->getMinValue(false), 0);
    EXPECT_EQ(data->getMaxValue(false), 0);
    EXPECT_EQ(data->getAvgValue(), 0);
    EXPECT_EQ(data->getMinValue(0, S, false), 0);
    EXPECT_EQ(data->getMaxValue(0, S, true), 0);
    data->normalizeTo5And95Percent();
    EXPECT_TRUE(data->isEmpty());
    auto const part = partSeries();
    EXPECT_EQ(part->count(), 4);
    EXPECT_EQ(part->getEnd(), 3 * S);
}

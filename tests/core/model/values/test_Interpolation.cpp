#include "model/values/Interpolation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace interpolation_test {

namespace {

// The reference series: times 0, 10, 20, 30 ns with values 1, 5, 2, 4.
QVector<Measurement> const kSeries{{0, 1}, {10, 5}, {20, 2}, {30, 4}};

struct Case
{
    InterpolationMethod const* method;
    qint64 from;
    qint64 to;
    double expected; // NaN: NaN expected
};

} // namespace

TEST(Interpolation, FourSampleReferenceTable)
{
    auto const no = InterpolationMethod::s_noMethod;
    auto const averaging = InterpolationMethod::s_averagingMethod;
    auto const marks = InterpolationMethod::s_marksMethod;
    double const nan = std::nan("");
    Case const cases[] = {
        {no, 10, 20, 1},
        {no, 0, 5, 1},
        {no, 31, 40, nan},
        {averaging, 10, 20, 3.5},
        {averaging, 11, 19, 3.5},
        {averaging, 31, 40, 4},
        {marks, 0, 20, 5},
        {marks, 0, 30, 5},
        {marks, -10, -5, 1},
        {marks, 35, 40, 4},
    };
    for (auto const& c : cases) {
        double const value = c.method->getValue(kSeries, c.from, c.to);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.method->getName().toStdString() << " " << c.from << " " << c.to;
        else
            EXPECT_DOUBLE_EQ(value, c.expected) << c.method->getName().toStdString() << " " << c.from << " " << c.to;
    }
}

TEST(Interpolation, FurtherCases)
{
    auto const no = InterpolationMethod::s_noMethod;
    auto const averaging = InterpolationMethod::s_averagingMethod;
    auto const marks = InterpolationMethod::s_marksMethod;
    QVector<Measurement> const empty;
    double const nan = std::nan("");
    Case const emptyCases[] = {{no, 0, 10, nan}, {averaging, 0, 10, 0}, {marks, 0, 10, 0}};
    for (auto const& c : emptyCases) {
        double const value = c.method->getValue(empty, c.from, c.to);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.expected) << c.method->getName().toStdString();
    }
    // "no" takes the sample before `from` even when one lies exactly at `from`.
    EXPECT_EQ(no->getValue(kSeries, 20, 25), 5);
    // Averaging before the first sample: only the next neighbour.
    EXPECT_EQ(averaging->getValue(kSeries, -10, -5), 1);
    // Averaging with a NaN inside the window is NaN.
    QVector<Measurement> const withNaN{{0, 1}, {10, nan}, {20, 2}};
    EXPECT_TRUE(std::isnan(averaging->getValue(withNaN, 0, 20)));
    // Marks: a dip below both ends is kept.
    QVector<Measurement> const dip{{0, 5}, {10, 1}, {20, 3}, {30, 6}};
    EXPECT_EQ(marks->getValue(dip, 0, 30), 1);
    // Marks: neither peak nor dip interpolates at the middle.
    QVector<Measurement> const ramp{{0, 0}, {10, 1}, {20, 2}, {30, 3}};
    EXPECT_DOUBLE_EQ(marks->getValue(ramp, 5, 25), 1.5);
}

TEST(Interpolation, OpenEndedRangesDoNotOverflow)
{
    // A view asked up to "no time" (the largest qint64), from either side of zero.
    qint64 const noTime = std::numeric_limits<qint64>::max();
    QVector<Measurement> const ramp{{0, 0}, {10, 1}, {20, 2}, {30, 3}};
    EXPECT_EQ(InterpolationMethod::s_marksMethod->getValue(ramp, 15, noTime), 2);
    EXPECT_EQ(InterpolationMethod::s_marksMethod->getValue(ramp, 5, noTime), 3);
    EXPECT_EQ(InterpolationMethod::s_averagingMethod->getValue(ramp, -15, noTime), 1.5);
    QVector<Measurement> const gap{{0, 0}, {noTime - 1, 10}};
    EXPECT_TRUE(std::isfinite(InterpolationMethod::s_averagingMethod->getValue(gap, -5, noTime - 2)));
}

TEST(Interpolation, NamesAndLookupByName)
{
    EXPECT_EQ(InterpolationMethod::s_noMethod->getName(), QStringLiteral("no"));
    EXPECT_EQ(InterpolationMethod::s_averagingMethod->getName(), QStringLiteral("averaging"));
    EXPECT_EQ(InterpolationMethod::s_marksMethod->getName(), QStringLiteral("marks"));
    EXPECT_EQ(InterpolationMethod::getByName(QStringLiteral("averaging")), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(InterpolationMethod::getByName(QStringLiteral("marks")), InterpolationMethod::s_marksMethod);
    EXPECT_EQ(InterpolationMethod::getByName(QStringLiteral("no")), InterpolationMethod::s_noMethod);
    EXPECT_EQ(InterpolationMethod::getByName(QStringLiteral("Averaging")), nullptr);
    EXPECT_EQ(InterpolationMethod::getByName(QString()), nullptr);
    EXPECT_EQ(InterpolationMethod::getByName(QStringLiteral("")), nullptr);
}

// The reading of a channel without a method on the reference series: a point, or a window within
// one gap, reads the value at its middle, on the line between the samples around (linear) or the
// sample in force there (held); a window holding samples the mean of the samples in force at its
// ends (linear) or, held, the sample in force at its middle, a value the series took; the end
// samples beyond the series.
TEST(Interpolation, MethodlessReadingTable)
{
    auto const linear = MethodlessReading::get(MethodlessReading::BETWEEN_LINEAR);
    auto const held = MethodlessReading::get(MethodlessReading::BETWEEN_HELD);
    Case const cases[] = {
        {linear, 10, 10, 5},
        {linear, 14, 14, 3.8},
        {linear, 25, 25, 3},
        {linear, 12, 18, 3.5},
        {linear, 10, 20, 3.5},
        {linear, 5, 25, 2.5},
        {linear, 0, 20, 1.5},
        {linear, -5, -5, 1},
        {linear, 35, 35, 4},
        {linear, 25, 35, 4}, // the middle, 30, is the last sample
        {held, 10, 10, 5},
        {held, 9, 9, 1},
        {held, 14, 14, 5},
        {held, 12, 18, 5},
        {held, 25, 25, 2},
        {held, 5, 25, 5}, // the middle, 15, lies in the sample at 10's time
        {held, 0, 30, 5},
        {held, 2, 18, 5}, // the middle, 10, on a sample
        {held, 0, 22, 5}, // the middle, 11
        {held, 0, 18, 1}, // the middle, 9
        {held, 12, 31, 2}, // the middle, 21
        {held, 9, 51, 4}, // the middle, 30, is the last sample
        {held, -30, 20, 1}, // the middle before the first sample
        {held, -5, -5, 1},
        {held, 35, 35, 4},
    };
    for (auto const& c : cases)
        EXPECT_DOUBLE_EQ(c.method->getValue(kSeries, c.from, c.to), c.expected)
            << (c.method == held ? "held " : "linear ") << c.from << " " << c.to;
    EXPECT_TRUE(std::isnan(linear->getValue(QVector<Measurement>(), 0, 10)));
    EXPECT_TRUE(std::isnan(held->getValue(QVector<Measurement>(), 5, 5)));
    // Repeated times: the last sample of the time is the one in force there.
    QVector<Measurement> const repeated{{0, 1}, {10, 5}, {10, 7}, {20, 2}};
    EXPECT_DOUBLE_EQ(held->getValue(repeated, 10, 10), 7);
    EXPECT_DOUBLE_EQ(linear->getValue(repeated, 15, 15), 4.5);
    // Times far apart, at the ends of the time range, interpolate without overflow.
    qint64 const noTime = std::numeric_limits<qint64>::max();
    QVector<Measurement> const wide{{-noTime, 0}, {noTime, 10}};
    EXPECT_NEAR(linear->getValue(wide, 0, 0), 5, 1e-9);
    // Not a method: no name, and no name finds it.
    EXPECT_TRUE(linear->getName().isEmpty());
    EXPECT_NE(InterpolationMethod::getByName(linear->getName()), linear);
}

// The store's column form round-trips every choice, including "no method"; what stores written
// before this rule hold (NULL) and names that match no method read as marks, as they always did.
TEST(Interpolation, StoredNamesRoundTripAndLegacyValuesReadAsBefore)
{
    for (InterpolationMethod const* method :
        {InterpolationMethod::s_averagingMethod, InterpolationMethod::s_marksMethod, InterpolationMethod::s_noMethod,
            static_cast<InterpolationMethod const*>(nullptr)}) {
        QVariant const stored = InterpolationMethod::toStoredName(method);
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(InterpolationMethod::fromStoredName(stored), method) << stored.toString().toStdString();
    }
    EXPECT_EQ(InterpolationMethod::toStoredName(nullptr).toString(), QStringLiteral("none"));
    EXPECT_EQ(InterpolationMethod::fromStoredName(QVariant()), InterpolationMethod::s_marksMethod);
    EXPECT_EQ(InterpolationMethod::fromStoredName(QVariant(QVariant::String)), InterpolationMethod::s_marksMethod);
    EXPECT_EQ(InterpolationMethod::fromStoredName(QStringLiteral("spline")), InterpolationMethod::s_marksMethod);
    EXPECT_EQ(InterpolationMethod::fromStoredName(QStringLiteral("")), InterpolationMethod::s_marksMethod);
}

// A sequence of windows answered with search hints gives, bit for bit, what each window gives
// on its own: windows moving forward in small and large steps, going back, empty, outside the
// samples, over repeated times and NaN values, and over an empty series.
TEST(Interpolation, HintedWindowsAnswerAsSingleOnes)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> gap(0, 3); // 0: a repeated time
    std::uniform_real_distribution<double> value(-10, 10);
    QVector<Measurement> samples;
    qint64 t = 1000;
    for (int i = 0; i < 3000; ++i) {
        t += gap(random) * 250;
        samples.append(Measurement(t, i % 97 == 5 ? std::numeric_limits<double>::quiet_NaN() : value(random)));
    }
    qint64 const end = samples.constLast().time;

    std::vector<std::pair<qint64, qint64>> windows;
    for (qint64 from = -500; from < end + 1000; from += 137)
        windows.emplace_back(from, from + 137); // small steps forward
    for (qint64 from = 0; from < end; from += 40000)
        windows.emplace_back(from, from + 9000); // large steps
    std::uniform_int_distribution<qint64> anywhere(-2000, end + 2000);
    for (int i = 0; i < 3000; ++i) {
        qint64 const a = anywhere(random);
        windows.emplace_back(a, a + std::uniform_int_distribution<qint64>(-300, 3000)(random)); // jumps, reversed
    }
    windows.emplace_back(end, end);
    windows.emplace_back(samples[10].time, samples[10].time);

    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (InterpolationMethod const* method :
        {InterpolationMethod::s_marksMethod, InterpolationMethod::s_averagingMethod, InterpolationMethod::s_noMethod,
            MethodlessReading::get(MethodlessReading::BETWEEN_LINEAR),
            MethodlessReading::get(MethodlessReading::BETWEEN_HELD)}) {
        for (QVector<Measurement> const& series : {samples, QVector<Measurement>()}) {
            InterpolationMethod::SearchHints hints;
            for (auto const& window : windows) {
                double const single = method->getValue(series, window.first, window.second);
                double const hinted = method->getValue(series, window.first, window.second, hints);
                ASSERT_TRUE(same(single, hinted)) << qPrintable(method->getName()) << " " << window.first << " "
                                                  << window.second << ": " << single << " " << hinted;
            }
        }
    }
}

// A row of meeting windows answered in one call gives, bit for bit, what each window gives
// alone: fine rows (several windows per sample gap), coarse ones, a row that starts before the
// series and ends after it, and repeated bounds (empty windows).
TEST(Interpolation, CellRowsAnswerAsSingleWindows)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> gap(0, 3);
    std::uniform_real_distribution<double> value(-10, 10);
    QVector<Measurement> samples;
    qint64 t = 1000;
    for (int i = 0; i < 2000; ++i) {
        t += gap(random) * 250;
        samples.append(Measurement(t, i % 89 == 7 ? std::numeric_limits<double>::quiet_NaN() : value(random)));
    }
    qint64 const end = samples.constLast().time;

    std::vector<std::vector<qint64>> rows;
    for (qint64 step : {qint64(37), qint64(250), qint64(4001)}) {
        std::vector<qint64> bounds;
        for (qint64 b = -3000; b <= end + 3000; b += step)
            bounds.push_back(b);
        rows.push_back(bounds);
    }
    rows.push_back({500, 500, 500, 1250, 1250, 9000});
    rows.push_back({end, end});

    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (InterpolationMethod const* method :
        {InterpolationMethod::s_marksMethod, InterpolationMethod::s_averagingMethod, InterpolationMethod::s_noMethod,
            MethodlessReading::get(MethodlessReading::BETWEEN_LINEAR),
            MethodlessReading::get(MethodlessReading::BETWEEN_HELD)}) {
        for (QVector<Measurement> const& series : {samples, QVector<Measurement>()}) {
            for (std::vector<qint64> const& bounds : rows) {
                int const cells = int(bounds.size()) - 1;
                std::vector<double> values(size_t(cells), 12345.0);
                method->getCellValues(series, bounds.data(), cells, values.data());
                // The same row handed over in parts of uneven sizes, the searches walking on
                // from part to part.
                std::vector<double> parts(size_t(cells), 12345.0);
                InterpolationMethod::SearchHints hints;
                for (int first = 0, size = 1; first < cells; first += size, size = size * 3 % 17 + 1) {
                    int const count = std::min(size, cells - first);
                    method->getCellValues(
                        series, bounds.data() + first, count, parts.data() + first, hints);
                }
                for (int i = 0; i < cells; ++i) {
                    double const single = method->getValue(series, bounds[size_t(i)], bounds[size_t(i) + 1]);
                    ASSERT_TRUE(same(single, values[size_t(i)]))
                        << qPrintable(method->getName()) << " cell " << i << ": " << single << " " << values[size_t(i)];
                    ASSERT_TRUE(same(single, parts[size_t(i)]))
                        << qPrintable(method->getName()) << " part cell " << i << ": " << single << " " << parts[size_t(i)];
                }
            }
        }
    }
}

} // namespace interpolation_test

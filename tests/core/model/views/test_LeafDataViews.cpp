/*
 * Checks views that take no values from another view: one answers with x itself, one with a fixed
 * number, and one reads a recorded series and its channel. The series tests share a builder that
 * returns the channel, the data and the view together, so a test can alter the channel or inspect
 * the logged time ranges while it queries the view. The views speak in seconds and the data in
 * nanoseconds, so many expectations pin down that conversion. The log of ranges only grows by
 * itself, which is why tests clear it before counting again.
 */
#include "model/foundation/TimeConstants.h"

#include "model/values/CachedData.h"
#include "model/views/ConstantDataView.h"
#include "model/views/DataDataView.h"
#include "model/values/Interpolation.h"
#include "model/entities/Run.h"
#include "model/views/TimeDataView.h"

#include "support_TestChannel.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace pellwick::test;

TEST(TimeDataView, ValueIsX)
{
    JyxReference<DataView> view(new TimeDataView(90.5, QColor(Qt::red)));
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 90.5);
    EXPECT_DOUBLE_EQ(view->getValue(3, 6), 4); // base: a third into the range
    // With y equal to x, the extremes of a range are its own ends and the average is its midpoint:
    // (2 + 5) / 2 = 3.5.
    EXPECT_EQ(view->getMinY(2, 5, true), 2);
    EXPECT_EQ(view->getAvgY(2, 5), 3.5);
    EXPECT_EQ(view->getMaxY(2, 5, false), 5);
    // The xs are deliberately not ascending: answers must come back in the order asked.
    EXPECT_EQ(view->getValues(QVector<double>{1, 7.25, 3}), (QVector<double>{1, 7.25, 3}));
    EXPECT_EQ(view->getTimeForX(1.5), 1500000000LL);
    // The invalid marker has to survive both directions: NaN seconds become TD_INVALID, and
    // TD_INVALID becomes NaN again instead of a huge number of seconds.
    EXPECT_EQ(view->getTimeForX(NaN), TD_INVALID);
    EXPECT_EQ(view->getXForTime(2500000000LL), 2.5);
    EXPECT_TRUE(std::isnan(view->getXForTime(TD_INVALID)));
    Unit const* seconds = Unit::getSpecificUnit(Unit::SECONDS);
    EXPECT_EQ(view->getXUnit(), seconds);
    EXPECT_EQ(view->getYUnit(), seconds);
    EXPECT_EQ(view->getDisplayYUnit(), seconds);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Time"));
    EXPECT_EQ(view->getTitle(), QStringLiteral("Time [s]"));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(TimeValueFormatter::s_default));
    EXPECT_EQ(view->getColor(), QColor(Qt::red));
    EXPECT_TRUE(view->getXSegments(false).isEmpty());
}

TEST(ConstantDataView, SpansAnotherViewAndHasNoTimes)
{
    // The label and the display unit are set before the constant view is built, because it reads
    // its description of the x axis from this source during construction.
    auto source = functionView([](double x) { return x; }, 0, 60);
    source->xLabel = QStringLiteral("Distance");
    source->displayXUnit = Unit::getSpecificUnit(Unit::MINUTES);
    JyxReference<DataView> view(new ConstantDataView(2.5, JyxReference<DataView>(source)));

    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 60);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getXUnit(), Unit::getSpecificUnit(Unit::SECONDS));
    EXPECT_EQ(view->getDisplayXUnit(), Unit::getSpecificUnit(Unit::MINUTES));
    EXPECT_EQ(view->getValues(QVector<double>{0, 15, 30, 45, 60}), QVector<double>(5, 2.5));
    EXPECT_EQ(view->getValue(0, 60), 2.5);
    EXPECT_EQ(view->getMinY(false), 2.5);
    EXPECT_EQ(view->getAvgY(), 2.5);
    EXPECT_EQ(view->getMaxY(3, 4, true), 2.5);
    // x = 10 lies inside the range 0 to 60 and still has no time, so callers must be ready for
    // TD_INVALID from a view whose x unit is seconds.
    EXPECT_EQ(view->getTimeForX(10), TD_INVALID);
    EXPECT_TRUE(std::isnan(view->getXForTime(0)));
    EXPECT_TRUE(view->getYLabel().isEmpty());
    EXPECT_EQ(view->getYUnit(), nullptr);
    EXPECT_FALSE(view->getColor().isValid());
    EXPECT_TRUE(view->getFormatter().isNull());
    EXPECT_TRUE(view->getXSegments(true).isEmpty());

    // Taken once: a later change of the source does not move it.
    source->maxX = 90;
    EXPECT_EQ(view->getMaxX(), 60);
}

TEST(ConstantDataView, StoresEveryArgument)
{
    Unit const* metres = Unit::getSpecificUnit(Unit::METERS);
    Unit const* feet = Unit::getSpecificUnit(Unit::FEET);
    Unit const* g = Unit::getSpecificUnit(Unit::GRAVITY);
    // Metres and feet differ on purpose, so that swapping the x unit and its display unit would
    // fail below. The value -1 lies outside the x range 5 to 10, so it cannot be confused with a
    // bound.
    JyxReference<DataView> view(new ConstantDataView(
        -1, 5, 10, "Distance", metres, feet, "Level", g, g, QColor(Qt::blue), PrecisionValueFormatter::s_precisionTwo));
    EXPECT_EQ(view->getMinX(), 5);
    EXPECT_EQ(view->getMaxX(), 10);
    EXPECT_EQ(view->getXLabel(), QStringLiteral("Distance"));
    EXPECT_EQ(view->getXUnit(), metres);
    EXPECT_EQ(view->getDisplayXUnit(), feet);
    EXPECT_EQ(view->getYLabel(), QStringLiteral("Level"));
    EXPECT_EQ(view->getYUnit(), g);
    EXPECT_EQ(view->getColor(), QColor(Qt::blue));
    EXPECT_EQ(view->getFormatter(), JyxReference<ValueFormatter>(PrecisionValueFormatter::s_precisionTwo));
    EXPECT_EQ(view->getValue(7, 7), -1);
}

namespace {

// A computed series that records the time ranges it is asked for.
class RecordingData : public CachedData
{
public:
    // The series is built with a null run; these tests need only the channel.
    explicit RecordingData(JyxReference<Channel> const& channel)
        : CachedData(JyxReference<Run>(), channel)
    {
    }
    // Logs the range first and then defers to the base class, so the values stay those of an
    // ordinary CachedData. Only calls of this method are logged; minimum, maximum and average
    // queries have no override here.
    double getValue(qint64 from, qint64 to) const override
    {
        asked.append(qMakePair(from, to));
        return CachedData::getValue(from, to);
    }
    // Mutable because getValue is const, yet has to append to it.
    mutable QVector<QPair<qint64, qint64>> asked;
};

// Keeps the channel and the data reachable beside the view, so a test can change the one or read
// the log of the other after the view exists.
struct Series
{
    JyxReference<TestChannel> channel;
    JyxReference<RecordingData> data;
    JyxReference<DataView> view;
};

// Samples (seconds, value) of a channel of the given type, without interpolation method.
Series series(QVector<QPair<double, double>> const& samples, Channel::Type type = Channel::TYPE_NONE)
{
    Series s;
    s.channel = JyxReference<TestChannel>(new TestChannel(QStringLiteral("Speed"), type));
    s.channel->setColor(QColor(Qt::darkRed));
    // The unit and the display unit differ so that tests can tell which one a view reports:
    // getYUnit gives metres per second, while the title shows km/h.
    s.channel->setUnit(Unit::getSpecificUnit(Unit::METERS_PER_SECOND));
    s.channel->setDisplayUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));
    s.channel->setFormatter(PrecisionValueFormatter::s_wholeNumber);
    s.data = JyxReference<RecordingData>(new RecordingData(JyxReference<Channel>(s.channel)));
    QVector<Measurement> measurements;
    // Seconds are scaled to nanoseconds and the cast cuts off any fraction: 90.5 becomes
    // 90500000000.
    for (auto const& sample : samples)
        measurements.append(Measurement(qint64(sample.first * TD_ONE_SECOND), sample.second));
    s.data->setRawValues(measurements);
    s.view = JyxReference<DataView>(new DataDataView(JyxReference<Data>(s.data)));
    return s;
}

// Returns -1 for a formatter that is no PrecisionValueFormatter, so a wrong kind cannot pass for
// one with 0 decimals.
int decimalsOf(JyxReference<ValueFormatter> const& formatter)
{
    auto precision = formatter.dynamicCast<PrecisionValueFormatter>();
    return precision ? precision->getDigits() : -1;
}

} // namespace

TEST(DataDataView, RangeAndDescriptionComeFromTheSeriesAndItsChannel)
{
    Series s = series({{0, 1}, {30, 5}, {90.5, 2}});
    EXPECT_EQ(s.view->getMinX(), 0);
    EXPECT_EQ(s.view->getMaxX(), 90.5);
    EXPECT_EQ(s.view->getColor(), QColor(Qt::darkRed));
    EXPECT_EQ(s.view->getXLabel(), QStringLiteral("Time"));
    EXPECT_EQ(s.view->getXUnit(), Unit::getSpecificUnit(Unit::SECONDS));
    EXPECT_EQ(s.view->getYUnit(), Unit::getSpecificUnit(Unit::METERS_PER_SECOND));
    EXPECT_EQ(s.view->getTitle(), QStringLiteral("Speed [km/h]"));
    EXPECT_EQ(decimalsOf(s.view->getFormatter()), 0);
    EXPECT_TRUE(s.view->getXSegments(false).isEmpty());
    EXPECT_EQ(s.view->getTimeForX(1.25), 1250000000LL);
    EXPECT_EQ(s.view->getXForTime(1250000000LL), 1.25);
    EXPECT_TRUE(std::isnan(s.view->getXForTime(TD_INVALID)));

    // Asked each time: a renamed channel shows at once.
    s.channel->setDisplayName(QStringLiteral("Ground Speed"));
    EXPECT_EQ(s.view->getYLabel(), QStringLiteral("Ground Speed"));

    // A colour given to the constructor takes precedence over the channel's dark red.
    JyxReference<DataView> coloured(new DataDataView(JyxReference<Data>(s.data), QColor(Qt::blue)));
    EXPECT_EQ(coloured->getColor(), QColor(Qt::blue));

    // Without samples the range collapses to 0 to 0 rather than to NaN, so callers can still do
    // arithmetic with it.
    Series empty = series({});
    EXPECT_EQ(empty.view->getMinX(), 0);
    EXPECT_EQ(empty.view->getMaxX(), 0);
}

TEST(DataDataView, EachXStandsForItsCell)
{
    Series s = series({{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}, {5, 60}});
    QVector<double> const values = s.view->getValues(QVector<double>{1, 2, 4});
    // Cells meet halfway between neighbouring xs: 1 and 2 meet at 1.5, 2 and 4 at 3. The outer
    // cells extend as far outwards as inwards, so the first starts at 1 - 0.5 = 0.5 and the last
    // ends at 4 + 1 = 5. Each x costs one request, and the cells leave no gap between them.
    ASSERT_EQ(s.data->asked.size(), 3);
    EXPECT_EQ(s.data->asked[0], qMakePair(500000000LL, 1500000000LL));
    EXPECT_EQ(s.data->asked[1], qMakePair(1500000000LL, 3000000000LL));
    EXPECT_EQ(s.data->asked[2], qMakePair(3000000000LL, 5000000000LL));
    // Without an interpolation method: the mean of the samples in force at both ends.
    EXPECT_EQ(values, (QVector<double>{20, 30, 50}));

    s.data->asked.clear();
    // A lone x has no neighbour to measure a cell by, so its range is empty: it starts and ends at
    // 2 s.
    EXPECT_EQ(s.view->getValues(QVector<double>{2}), (QVector<double>{30}));
    EXPECT_EQ(s.data->asked, (QVector<QPair<qint64, qint64>>{qMakePair(2000000000LL, 2000000000LL)}));
    EXPECT_TRUE(s.view->getValues(QVector<double>()).isEmpty());
}

TEST(DataDataView, NaNXIsNoValueAndTheLargestDoubleIsNoTime)
{
    Series s = series({{0, 10}, {1, 20}, {2, 30}, {3, 40}});
    EXPECT_TRUE(std::isnan(s.view->getValue(NaN, 1)));
    EXPECT_TRUE(std::isnan(s.view->getValue(1, NaN)));
    EXPECT_TRUE(std::isnan(s.view->getMinY(NaN, 2, false)));
    EXPECT_TRUE(std::isnan(s.view->getAvgY(0, NaN)));
    EXPECT_TRUE(std::isnan(s.view->getMaxY(NaN, NaN, true)));
    EXPECT_EQ(s.view->getTimeForX(NaN), TD_INVALID);
    // The view has to settle the NaN cases itself; none of the queries above reached getValue of
    // the series.
    EXPECT_TRUE(s.data->asked.isEmpty());

    // A NaN among the xs is a gap there; its neighbours keep cells of their own.
    QVector<double> const values = s.view->getValues(QVector<double>{1, NaN, 2});
    ASSERT_EQ(values.size(), 3);
    EXPECT_TRUE(std::isnan(values[1]));
    // Two requests for three xs: the NaN is answered without asking the series.
    EXPECT_EQ(s.data->asked.size(), 2);
    EXPECT_FALSE(std::isnan(values[0]));
    EXPECT_FALSE(std::isnan(values[2]));

    s.data->asked.clear();
    // DBL_MAX as the end reaches the series as TD_INVALID. Times are 64-bit nanoseconds, which end
    // near 9.2e9 seconds, so neither this value nor the 1e300 below can be converted.
    s.view->getValue(1, DBL_MAX);
    ASSERT_EQ(s.data->asked.size(), 1);
    EXPECT_EQ(s.data->asked[0], qMakePair(1000000000LL, TD_INVALID));
    EXPECT_EQ(s.view->getTimeForX(DBL_MAX), TD_INVALID);
    EXPECT_EQ(s.view->getTimeForX(1e300), TD_INVALID);
}

TEST(DataDataView, StatisticsAreTheSeriesOverNanoseconds)
{
    Series s = series({{0, 10}, {1, 20}, {2, 30}, {3, 40}});
    EXPECT_EQ(s.view->getMinY(false), 10);
    EXPECT_EQ(s.view->getMaxY(false), 30); // the last sample marks the end
    EXPECT_EQ(s.view->getAvgY(), 22);
    // The expectation comes from the series itself, so this checks only that the view turns 0.5
    // and 2.5 seconds into nanoseconds and hands on the flag.
    EXPECT_EQ(s.view->getMaxY(0.5, 2.5, true), s.data->getMaxValue(500000000LL, 2500000000LL, true));
}

TEST(DataDataView, TemperatureDecimalsFollowThePeak)
{
    // Takes whichever temperature type the set yields first, since the rule must not depend on a
    // particular one.
    QSet<Channel::Type> const temperatures = Channel::getTempTypes();
    ASSERT_FALSE(temperatures.isEmpty());
    Channel::Type const type = *temperatures.begin();
    struct Case
    {
        double peak;
        int decimals;
    };
    // One decimal up to and including a peak of 100, none above it. In the -20 case the highest
    // value is really the 20 at 0 s, which also falls in the band with one decimal.
    Case const cases[] = {{100.0, 1}, {100.5, 0}, {99.9, 1}, {250, 0}, {-20, 1}};
    for (auto const& c : cases) {
        // The peak is not the last sample, which only marks the end.
        Series s = series({{0, 20}, {1, c.peak}, {2, 20}}, type);
        EXPECT_EQ(decimalsOf(s.view->getFormatter()), c.decimals) << c.peak;
        // The builder gives the channel a whole-number formatter, yet a temperature channel must
        // end up with a TemperatureValueFormatter. That type must also pass the cast in
        // decimalsOf, or the check above would see -1.
        EXPECT_TRUE(s.view->getFormatter().dynamicCast<TemperatureValueFormatter>());
    }
    // Shared: two views of the same band hand out the same formatter.
    Series a = series({{0, 120}, {1, 20}}, type);
    // Peaks of 120 and 130 both lie above 100. They stand at 0 s because the last sample does not
    // count towards the peak.
    Series b = series({{0, 130}, {1, 20}}, type);
    EXPECT_EQ(a.view->getFormatter(), b.view->getFormatter());
}

TEST(DataDataView, ValuesGoThroughTheChannelsInterpolationMethod)
{
    QVector<QPair<double, double>> samples;
    for (int i = 0; i <= 40; ++i)
        samples.append(qMakePair(i * 0.25, std::sin(i * 0.7) * 10));
    Series s = series(samples);
    // Uneven spacing gives each x a cell of its own width, so a view assuming one fixed step would
    // fail.
    QVector<double> const xs{0.1, 0.6, 1.3, 2.0, 3.9, 4.0, 7.7};
    for (InterpolationMethod const* method :
        {InterpolationMethod::s_noMethod, InterpolationMethod::s_averagingMethod, InterpolationMethod::s_marksMethod}) {
        // The method changes after the view was built, so a view that kept the earlier one would
        // disagree with the series asked directly below.
        s.channel->setInterpolationMethod(method);
        QVector<double> const values = s.view->getValues(xs);
        ASSERT_EQ(values.size(), xs.size());
        for (int i = 0; i < xs.size(); ++i) {
            // Rebuilds the cell edges by hand. For 0.1, followed by 0.6, the cell runs from -0.15
            // to 0.35, so it begins before the first sample; for the last x it runs from 5.85 to
            // 9.55. The comparison is exact, so edges that round to other nanoseconds could
            // already change a value.
            double const from = i == 0 ? xs[0] - (xs[1] - xs[0]) / 2 : (xs[i - 1] + xs[i]) / 2;
            double const to = i + 1 == xs.size() ? xs[i] + (xs[i] - xs[i - 1]) / 2 : (xs[i] + xs[i + 1]) / 2;
            EXPECT_EQ(values[i], s.data->getValue(DataView::secondsToTime(from), DataView::secondsToTime(to)))
                << method->getName().toStdString() << " " << xs[i];
        }
    }
}

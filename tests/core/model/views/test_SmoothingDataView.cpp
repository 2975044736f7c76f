#include "model/views/SmoothingDataView.h"

#include "model/channels/Channel.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/CachedData.h"
#include "model/values/Interpolation.h"
#include "model/entities/Run.h"
#include "model/values/Units.h"
#include "model/views/ConversionDataView.h"
#include "model/views/DataDataView.h"
#include "model/views/TransformingDataView.h"

#include "support_DataViewFixtures.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

using namespace pellwick::test;

namespace {

JyxReference<DataView> smoothed(JyxReference<FunctionView> const& source, qint64 window, int n = 60)
{
    return JyxReference<DataView>(new SmoothingDataView(JyxReference<DataView>(source), window, n));
}

// The smoothing written out plainly: one grid over the whole request, window means over the grid
// values that are numbers, straight lines between the averaged points.
QVector<double> reference(FunctionView& source, QVector<double> const& xs, double width, int n)
{
    double const step = width / n;
    double const start = xs.first() - width;
    int const count = int((xs.last() + width - start) / step) + 2;
    QVector<double> grid(count);
    for (int i = 0; i < count; ++i)
        grid[i] = start + i * step;
    QVector<double> const values = source.getValues(grid);
    QVector<double> px, pv;
    for (int i = n; i < count; ++i) {
        double sum = 0;
        int present = 0;
        for (int j = i - n; j < i; ++j) {
            if (std::isfinite(values[j])) {
                sum += values[j];
                ++present;
            }
        }
        px.append(grid[i - n / 2]);
        pv.append(present ? sum / present : NaN);
    }
    QVector<double> result;
    for (double x : xs) {
        int const k = int(std::upper_bound(px.begin(), px.end(), x) - px.begin());
        if (k == 0 || k == px.size())
            result.append(NaN);
        else
            result.append(pv[k - 1] + (x - px[k - 1]) * (pv[k] - pv[k - 1]) / (px[k] - px[k - 1]));
    }
    return result;
}

} // namespace

TEST(SmoothingDataView, ConstantStaysConstant)
{
    auto source = functionView([](double) { return 5.0; }, 0, 100);
    auto view = smoothed(source, 500 * TD_ONE_MSECOND);
    QVector<double> xs;
    for (int i = 0; i <= 200; ++i)
        xs.append(i * 0.5);
    for (double v : view->getValues(xs))
        EXPECT_NEAR(v, 5.0, 1e-12);
}

TEST(SmoothingDataView, UnitStepRisesLinearlyOverTheWindow)
{
    auto source = functionView([](double x) { return x < 10 ? 0.0 : 1.0; }, 0, 20);
    auto view = smoothed(source, TD_ONE_SECOND);
    QVector<double> xs;
    for (int i = 0; i <= 400; ++i)
        xs.append(i * 0.05);
    QVector<double> const values = view->getValues(xs);
    ASSERT_EQ(values.size(), xs.size());
    // One grid step is 1/60 s: the ramp is exact to within a step or two.
    double const tolerance = 2.0 / 60;
    for (int i = 0; i < xs.size(); ++i) {
        double const x = xs[i];
        double const expected = x <= 9.5 ? 0.0 : (x >= 10.5 ? 1.0 : x - 9.5);
        EXPECT_NEAR(values[i], expected, tolerance) << x;
    }
    EXPECT_NEAR(view->getValue(10, 10), 0.5, tolerance);
}

TEST(SmoothingDataView, StatisticsAreTheRawSource)
{
    auto source = functionView([](double x) { return std::fmod(x, 1.0) < 0.5 ? -1.0 : 1.0; }, 0, 20);
    auto view = smoothed(source, 2 * TD_ONE_SECOND);
    EXPECT_EQ(view->getMinY(2, 8, false), -1);
    EXPECT_EQ(view->getMaxY(false), 1);
    EXPECT_EQ(view->getAvgY(2, 8), source->getAvgY(2, 8));
    EXPECT_EQ(view->getMinY(true), source->getMinY(true));
    for (double v : view->getValues(QVector<double>{5, 5.25, 7.6}))
        EXPECT_GT(v, -0.5);
    EXPECT_EQ(view->getMinX(), 0);
    EXPECT_EQ(view->getMaxX(), 20);
}

TEST(SmoothingDataView, ValueIsAThirdIntoTheRange)
{
    auto source = functionView([](double x) { return x * x; }, 0, 20);
    auto view = smoothed(source, 100 * TD_ONE_MSECOND);
    double const at1 = view->getValues(QVector<double>{0, 1, 2})[1];
    double const at3 = view->getValues(QVector<double>{3, 3, 3})[1];
    EXPECT_EQ(view->getValue(0, 3), at1);
    EXPECT_EQ(view->getValue(3, 3), at3);
    EXPECT_NEAR(at3, 9, 0.01);
    EXPECT_EQ(view->getValues(QVector<double>{3}).size(), 1);
}

TEST(SmoothingDataView, GapsDoNotPullTheMeanTowardsZero)
{
    // 100 with a gap from 10 s to 12 s.
    auto source = functionView([](double x) { return x >= 10 && x < 12 ? NaN : 100.0; }, 0, 20);
    auto view = smoothed(source, TD_ONE_SECOND);
    QVector<double> const values = view->getValues(QVector<double>{9.7, 9.9, 10.2, 11, 11.8, 12.1, 12.4});
    EXPECT_NEAR(values[0], 100, 1e-9);
    EXPECT_NEAR(values[1], 100, 1e-9);
    EXPECT_NEAR(values[2], 100, 1e-9);
    EXPECT_TRUE(std::isnan(values[3])); // a whole window of gap stays a gap
    EXPECT_NEAR(values[4], 100, 1e-9);
    EXPECT_NEAR(values[5], 100, 1e-9);
    EXPECT_NEAR(values[6], 100, 1e-9);
}

TEST(SmoothingDataView, TinyOrZeroWindowsAreRaisedToTheMinimum)
{
    auto source = functionView([](double x) { return x; }, 0, 3600);
    for (qint64 window : {qint64(0), qint64(-5), qint64(1)}) {
        JyxReference<SmoothingDataView> view(new SmoothingDataView(JyxReference<DataView>(source), window, 60));
        EXPECT_EQ(view->getWindow(), SmoothingDataView::MIN_WINDOW);
        QVector<double> const values = view->getValues(10000);
        ASSERT_EQ(values.size(), 10000);
        // A linear source stays linear (the averaged points lag by half a grid step).
        EXPECT_NEAR(values[5000], 1800, 1e-3);
    }
    JyxReference<SmoothingDataView> zeroCount(new SmoothingDataView(JyxReference<DataView>(source), TD_ONE_SECOND, 0));
    EXPECT_EQ(zeroCount->getSampleCount(), 1);
    EXPECT_EQ(zeroCount->getValues(QVector<double>{5, 6}).size(), 2);
}

TEST(SmoothingDataView, SparseRequestsSampleOnlyAroundTheirXs)
{
    // A ten-hour source, 2000 xs, a 50 ms window: the grid must not cover the ten hours.
    auto source = functionView([](double x) { return std::sin(x); }, 0, 36000);
    auto view = smoothed(source, 50 * TD_ONE_MSECOND);
    QVector<double> const values = view->getValues(2000);
    ASSERT_EQ(values.size(), 2000);
    qint64 asked = 0;
    for (auto const& request : source->requests)
        asked += request.size();
    EXPECT_LT(asked, 2000 * 122);
    for (int i = 0; i < 2000; ++i)
        EXPECT_NEAR(values[i], std::sin(i * 18.0), 2e-3);
}

TEST(SmoothingDataView, AgreesWithThePlainComputation)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> noise(-1, 1);
    QVector<double> samples(20001);
    for (double& s : samples)
        s = noise(random);
    for (int i = 7000; i < 7040; ++i)
        samples[i] = NaN;
    // Piecewise constant over 1 ms steps, 0 to 20 s.
    auto source = functionView([samples](double x) { return x < 0 || x > 20 ? NaN : samples[int(x * 1000)]; }, 0, 20);
    auto view = smoothed(source, 50 * TD_ONE_MSECOND);

    // Dense (one grid), sparse (a grid per x), unsorted and with NaN.
    QVector<QVector<double>> const requests{
        DataView::evenXs(1, 19, 2000),
        DataView::evenXs(1, 19, 37),
        {7.02, 3.3, 12.0001, NaN, 3.31},
    };
    for (QVector<double> const& xs : requests) {
        QVector<double> const values = view->getValues(xs);
        ASSERT_EQ(values.size(), xs.size());
        // The plain computation over the same request: its xs in ascending order.
        QVector<double> sorted;
        for (double x : xs)
            if (!std::isnan(x))
                sorted.append(x);
        std::sort(sorted.begin(), sorted.end());
        QVector<double> const plain = reference(*source, sorted, 0.05, 60);
        for (int i = 0; i < xs.size(); ++i) {
            if (std::isnan(xs[i])) {
                EXPECT_TRUE(std::isnan(values[i]));
                continue;
            }
            double const expected = plain[int(std::find(sorted.begin(), sorted.end(), xs[i]) - sorted.begin())];
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(values[i])) << xs[i];
            else
                EXPECT_NEAR(values[i], expected, 1e-9) << xs[i];
        }
    }
}

namespace {

// Its source's values, but without saying that each x is answered locally: the smoothing then
// asks for each stretch of grid in one request.
class WholeRequests : public TransformingDataView
{
public:
    explicit WholeRequests(JyxReference<DataView> const& source)
        : TransformingDataView(source)
    {
    }
    QVector<double> transformValues(QVector<double>, QVector<double> values) override { return values; }
};

// 200 s at 1 kHz with a jittered clock, noise and a gap of NaN values.
QVector<Measurement> jitteredSamples()
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 1);
    QVector<Measurement> samples;
    for (int i = 0; i < 200000; ++i) {
        qint64 const t = qint64(i) * TD_ONE_MSECOND + (i % 7) * 1000;
        samples.append(Measurement(t, i >= 50000 && i < 50300 ? NaN : std::sin(i * 0.002) + noise(random)));
    }
    return samples;
}

void expectSameBits(QVector<double> const& a, QVector<double> const& b, QString const& what)
{
    ASSERT_EQ(a.size(), b.size()) << qPrintable(what);
    for (int i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0)
            << qPrintable(what) << " at " << i << ": " << a[i] << " " << b[i];
}

} // namespace

// Over a recorded series the grid is asked for piece by piece; the answers must be bit for bit
// those of one request per stretch: long stretches over many pieces, sparse and unsorted
// requests, gaps in the series, both methods that look at neighbouring samples, a channel without
// a method, and the series seen in another unit.
TEST(SmoothingDataView, PiecewiseGridAnswersAsOneRequest)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    QVector<Measurement> const samples = jitteredSamples();
    QVector<QVector<double>> const requests{
        DataView::evenXs(0, 200, 2000),
        DataView::evenXs(60, 120, 2000),
        DataView::evenXs(1, 199, 17),
        {150.01, 3.3, 49.9, NaN, 50.2, 3.31, 120},
    };
    struct Source
    {
        InterpolationMethod const* method;
        bool converted;
    };
    for (Source const& source : {Source{InterpolationMethod::s_marksMethod, false},
                                 Source{InterpolationMethod::s_averagingMethod, false},
                                 Source{InterpolationMethod::s_noMethod, false}, Source{nullptr, false},
                                 Source{InterpolationMethod::s_marksMethod, true}, Source{nullptr, true}}) {
        InterpolationMethod const* const method = source.method;
        JyxReference<Channel> const channel = store.newChannel();
        channel->setInterpolationMethod(method);
        channel->setUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));
        JyxReference<CachedData> const data(new CachedData(run, channel));
        data->setRawValues(samples);
        JyxReference<DataView> raw(new DataDataView(JyxReference<Data>(data)));
        if (source.converted)
            raw = JyxReference<DataView>(new ConversionDataView(raw, Unit::getSpecificUnit(Unit::METERS_PER_SECOND)));
        ASSERT_TRUE(raw->answersEachXLocally());
        QString const name = (method ? method->getName() : QStringLiteral("no method"))
                             + (source.converted ? QStringLiteral(" in m/s") : QString());
        for (qint64 window : {50 * TD_ONE_MSECOND, 7 * TD_ONE_SECOND}) {
            JyxReference<DataView> const pieces(new SmoothingDataView(raw, window, 60));
            JyxReference<DataView> const whole(
                new SmoothingDataView(JyxReference<DataView>(new WholeRequests(raw)), window, 60));
            for (QVector<double> const& xs : requests) {
                QVector<double> const a = pieces->getValues(xs);
                QVector<double> const b = whole->getValues(xs);
                ASSERT_EQ(a.size(), xs.size());
                ASSERT_EQ(b.size(), xs.size());
                for (int i = 0; i < xs.size(); ++i)
                    ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0)
                        << qPrintable(name) << " " << window << " " << xs[i] << ": " << a[i] << " " << b[i];
            }
        }
    }
}

// A smoothing of a recorded series under another (as the speed of a wheel sensor is smoothed again
// before its derivative is taken) is worked out along the outer grid; a range of evenly spaced xs
// is answered without a list of them. Both must give bit for bit what one request of every x
// gives: the outer smoothing of the inner one's answers to the whole stretch of grid.
TEST(SmoothingDataView, SmoothingUnderASmoothingAnswersAsOneRequest)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    QVector<Measurement> const samples = jitteredSamples();
    struct Range
    {
        double from;
        double to;
        int n;
    };
    QVector<Range> const ranges{{0, 200, 4687}, {60.3, 61, 40}, {1, 199, 17}, {5, 5, 3}, {0, 200, 2}};
    QVector<QVector<double>> const lists{{150.01, 3.3, 49.9, NaN, 50.2, 3.31, 120}, DataView::evenXs(20, 120, 3000)};
    for (bool const converted : {false, true}) {
        for (InterpolationMethod const* method : {InterpolationMethod::s_averagingMethod, (InterpolationMethod const*)nullptr}) {
            JyxReference<Channel> const channel = store.newChannel();
            channel->setInterpolationMethod(method);
            channel->setUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));
            JyxReference<CachedData> const data(new CachedData(run, channel));
            data->setRawValues(samples);
            JyxReference<DataView> inner(new SmoothingDataView(
                JyxReference<DataView>(new DataDataView(JyxReference<Data>(data))), 100 * TD_ONE_MSECOND, 60));
            if (converted)
                inner = JyxReference<DataView>(new ConversionDataView(inner, Unit::getSpecificUnit(Unit::METERS_PER_SECOND)));
            QString const name = QStringLiteral("%1%2").arg(method ? method->getName() : QStringLiteral("no method"),
                                                            converted ? QStringLiteral(" in m/s") : QString());
            for (qint64 window : {400 * TD_ONE_MSECOND, 20 * TD_ONE_SECOND}) {
                JyxReference<DataView> const along(new SmoothingDataView(inner, window, 60));
                JyxReference<DataView> const whole(
                    new SmoothingDataView(JyxReference<DataView>(new WholeRequests(inner)), window, 60));
                for (Range const& r : ranges) {
                    QVector<double> const xs = DataView::evenXs(r.from, r.to, r.n);
                    QString const what = QStringLiteral("%1, %2 s, %3 ... %4 in %5").arg(name).arg(window / 1e9).arg(r.from).arg(r.to).arg(r.n);
                    expectSameBits(along->getValues(r.from, r.to, r.n), whole->getValues(xs), what);
                    expectSameBits(along->getValues(xs), whole->getValues(xs), what + QStringLiteral(" listed"));
                }
                for (QVector<double> const& xs : lists)
                    expectSameBits(along->getValues(xs), whole->getValues(xs), name + QStringLiteral(" list"));
            }
        }
    }
}

// A range asked of a smoothing gives what its list of xs gives, also where the list is not
// ascending or cannot be smoothed.
TEST(SmoothingDataView, RangeAnswersAsItsListOfXs)
{
    auto source = functionView([](double x) { return x > 3 && x < 3.5 ? NaN : std::sin(x * 7) * 3; }, 0, 20);
    for (qint64 window : {50 * TD_ONE_MSECOND, 30 * TD_ONE_SECOND}) {
        auto view = smoothed(source, window);
        for (auto const& r : {std::make_tuple(1.0, 19.0, 1000), std::make_tuple(19.0, 1.0, 300),
                              std::make_tuple(2.0, 2.0, 3), std::make_tuple(0.0, 20.0, 1),
                              std::make_tuple(NaN, 4.0, 10), std::make_tuple(-5.0, 30.0, 77)}) {
            auto const [from, to, n] = r;
            expectSameBits(view->getValues(from, to, n), view->getValues(DataView::evenXs(from, to, n)),
                           QStringLiteral("%1 ... %2 in %3").arg(from).arg(to).arg(n));
        }
    }
}

namespace {

// Its source's values, each x's answer noted on the way (bit for bit, by the x's bits).
class Recording : public TransformingDataView
{
public:
    explicit Recording(JyxReference<DataView> const& source)
        : TransformingDataView(source)
    {
    }
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override
    {
        for (int i = 0; i < xs.size(); ++i) {
            quint64 key;
            std::memcpy(&key, &xs[i], sizeof key);
            answers.insert(key, values[i]);
        }
        return values;
    }
    QHash<quint64, double> answers;
};

} // namespace

// A smoothing of a smoothing: the inner one works while the outer one's buffers are in use. The
// outer one must answer as it does over the same values handed out by a source that computes
// nothing.
TEST(SmoothingDataView, NestedSmoothingsKeepTheirOwnBuffers)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    JyxReference<Channel> const channel = store.newChannel();
    channel->setInterpolationMethod(InterpolationMethod::s_marksMethod);
    QVector<Measurement> samples;
    for (int i = 0; i < 30000; ++i)
        samples.append(Measurement(qint64(i) * TD_ONE_MSECOND, std::sin(i * 0.01) + (i % 13) * 0.1));
    JyxReference<CachedData> const data(new CachedData(run, channel));
    data->setRawValues(samples);
    JyxReference<DataView> const raw(new DataDataView(JyxReference<Data>(data)));
    JyxReference<DataView> const inner(new SmoothingDataView(raw, 50 * TD_ONE_MSECOND, 60));
    auto* recording = new Recording(inner);
    JyxReference<DataView> const outer(
        new SmoothingDataView(JyxReference<DataView>(recording), 200 * TD_ONE_MSECOND, 40));

    QVector<double> const xs = DataView::evenXs(2, 28, 500);
    QVector<double> const nested = outer->getValues(xs);
    QHash<quint64, double> const answers = recording->answers;
    ASSERT_FALSE(answers.isEmpty());
    auto replay = functionView(
        [answers](double x) {
            quint64 key;
            std::memcpy(&key, &x, sizeof key);
            return answers.value(key, NaN);
        },
        0, 30);
    QVector<double> const plain = smoothed(replay, 200 * TD_ONE_MSECOND, 40)->getValues(xs);
    ASSERT_EQ(nested.size(), xs.size());
    ASSERT_EQ(plain.size(), xs.size());
    for (int i = 0; i < xs.size(); ++i)
        ASSERT_EQ(std::memcmp(&nested[i], &plain[i], sizeof(double)), 0) << xs[i] << ": " << nested[i] << " " << plain[i];
}

// A long range worked out in parts, side by side on threads or one after the other in any order,
// must give bit for bit what one pass gives: over a recorded series with a stretch of NaN samples
// and a stretch without any, directly, in another unit, and smoothed before (the speed of a wheel
// sensor); with windows that lay one stretch of grid over the whole range, one stretch per x, and
// stretches cut at their longest.
TEST(SmoothingDataView, PartsAnswerAsOnePass)
{
    MemoryStore store;
    JyxReference<::Run> const run = store.newRun();
    QVector<Measurement> samples;
    for (Measurement const& sample : jitteredSamples()) {
        if (sample.time < 120 * TD_ONE_SECOND || sample.time > 127 * TD_ONE_SECOND)
            samples.append(sample);
    }
    SmoothingDataView::PartRunner const onThreads = [](int parts, std::function<void(int)> const& work) {
        std::vector<std::thread> threads;
        for (int part = 0; part < parts; ++part)
            threads.emplace_back(work, part);
        for (std::thread& thread : threads)
            thread.join();
    };
    SmoothingDataView::PartRunner const backwards = [](int parts, std::function<void(int)> const& work) {
        for (int part = parts - 1; part >= 0; --part)
            work(part);
    };
    enum Shape { SERIES, CONVERTED, SMOOTHED_CONVERTED };
    struct Case
    {
        Shape shape;
        InterpolationMethod const* method;
        qint64 window;
        int sampleCount;
        double from;
        double to;
        int n;
        std::vector<int> parts;
    };
    Case const cases[] = {
        {SERIES, InterpolationMethod::s_averagingMethod, 400 * TD_ONE_MSECOND, 60, 0, 200, 20000, {2, 7}},
        {SERIES, InterpolationMethod::s_marksMethod, 5 * TD_ONE_MSECOND, 60, 0.5, 199, 20000, {3}},
        {CONVERTED, nullptr, 400 * TD_ONE_MSECOND, 60, 0, 200, 9000, {3}},
        {SMOOTHED_CONVERTED, InterpolationMethod::s_averagingMethod, 400 * TD_ONE_MSECOND, 60, 0, 200, 20000, {2, 12}},
        {SMOOTHED_CONVERTED, InterpolationMethod::s_marksMethod, 3 * TD_ONE_SECOND, 60, 10, 150, 7000, {3}},
        // Grid points a microsecond apart: the one pass cuts its stretch.
        {SERIES, InterpolationMethod::s_averagingMethod, TD_ONE_MSECOND, 1000, 30, 34.5, 4500, {3}},
        // An x on every grid point, parts of whole groups of averaged points: parts start with an
        // x whose averaged point before is the last of a group they skipped.
        {SERIES, InterpolationMethod::s_averagingMethod, 60 * TD_ONE_MSECOND, 60, 10, 10 + 49.152, 49152, {3, 12}},
    };
    for (Case const& c : cases) {
        JyxReference<Channel> const channel = store.newChannel();
        channel->setInterpolationMethod(c.method);
        channel->setUnit(Unit::getSpecificUnit(Unit::KM_PER_HOUR));
        JyxReference<CachedData> const data(new CachedData(run, channel));
        data->setRawValues(samples);
        JyxReference<DataView> source(new DataDataView(JyxReference<Data>(data)));
        if (c.shape == SMOOTHED_CONVERTED)
            source = JyxReference<DataView>(new SmoothingDataView(source, 100 * TD_ONE_MSECOND, 60));
        if (c.shape != SERIES)
            source = JyxReference<DataView>(new ConversionDataView(source, Unit::getSpecificUnit(Unit::METERS_PER_SECOND)));
        JyxReference<SmoothingDataView> const view(new SmoothingDataView(source, c.window, c.sampleCount));
        QVector<double> const whole = view->getValues(c.from, c.to, c.n);
        ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](double v) { return std::isfinite(v); }), c.n / 2);
        for (int parts : c.parts) {
            QString const what = QStringLiteral("shape %1, window %2 ns, %3 parts").arg(c.shape).arg(c.window).arg(parts);
            int ran = 0;
            SmoothingDataView::PartRunner const counted = [&](int count, std::function<void(int)> const& work) {
                ran = count;
                onThreads(count, work);
            };
            expectSameBits(view->getValuesInParts(c.from, c.to, c.n, parts, counted, 1), whole, what + " on threads");
            EXPECT_EQ(ran, parts) << qPrintable(what);
            expectSameBits(view->getValuesInParts(c.from, c.to, c.n, parts, backwards, 1), whole, what + " backwards");
        }
    }
}

// A source the parts cannot read before they start is worked out in one pass on the calling thread.
TEST(SmoothingDataView, PartsOfOtherSourcesRunAsOnePass)
{
    auto source = functionView([](double x) { return std::sin(x); }, 0, 200);
    JyxReference<SmoothingDataView> const view(new SmoothingDataView(JyxReference<DataView>(source), TD_ONE_SECOND, 60));
    bool ran = false;
    QVector<double> const parts = view->getValuesInParts(
        0, 200, 20000, 4, [&](int, std::function<void(int)> const&) { ran = true; }, 1);
    EXPECT_FALSE(ran);
    expectSameBits(parts, view->getValues(0, 200, 20000), QStringLiteral("function"));
}

#include "model/views/DataDataView.h"

#include "model/views/SecondsToTime.h"

#include "model/channels/Channel.h"
#include "model/values/Data.h"
#include "model/values/Interpolation.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Range answers remembered per view: the three statistics of a few ranges.
constexpr int RANGE_ANSWERS = 12;

Unit const* seconds()
{
    return Unit::getSpecificUnit(Unit::Specific(32));
}

// The cells of xs (at least two, every one a number) as one row of meeting windows: the bound
// between two cells is the time of the middle of their xs, and the two ends are mirrored. False,
// with nothing written, when a bound is not a number.
bool cellRowValues(QVector<Measurement> const& samples, InterpolationMethod const& method,
    QVector<double> const& xs, QVector<double>& result)
{
    int const n = xs.size();
    double const* const x = xs.constData();
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]))
            return false;
    }
    std::vector<qint64> bounds(size_t(n) + 1);
    double const first = (2 * x[0] - x[1] + x[0]) / 2;
    double const last = (x[n - 1] + (2 * x[n - 1] - x[n - 2])) / 2;
    if (std::isnan(first) || std::isnan(last))
        return false;
    bounds[0] = DataView::secondsToTime(first);
    for (int i = 1; i < n; ++i) {
        double const middle = (x[i - 1] + x[i]) / 2;
        if (std::isnan(middle))
            return false;
        bounds[size_t(i)] = DataView::secondsToTime(middle);
    }
    bounds[size_t(n)] = DataView::secondsToTime(last);
    method.getCellValues(samples, bounds.data(), n, result.data());
    return true;
}

} // namespace

DataDataView::DataDataView(JyxReference<Data> const& data)
    : data(data)
{
    if (data) {
        JyxReference<Channel> const channel = data->getChannel();
        if (channel)
            color = channel->getColor();
    }
}

DataDataView::DataDataView(JyxReference<Data> const& data, QColor const& color)
    : data(data)
    , color(color)
{
}

DataDataView::~DataDataView() = default;

double DataDataView::getMinX() const
{
    return 0.0;
}

double DataDataView::getMaxX()
{
    return data ? double(data->getEnd()) / double(TD_ONE_SECOND) : 0.0;
}

double DataDataView::getMinY(double from, double to, bool skipNaN)
{
    return rangeAnswer(RANGE_MIN, from, to, skipNaN);
}

double DataDataView::getAvgY(double from, double to)
{
    return rangeAnswer(RANGE_AVG, from, to, false);
}

double DataDataView::getMaxY(double from, double to, bool skipNaN)
{
    return rangeAnswer(RANGE_MAX, from, to, skipNaN);
}

double DataDataView::rangeAnswer(RangeKind kind, double from, double to, bool skipNaN)
{
    if (!data || std::isnan(from) || std::isnan(to))
        return NaN;
    qint64 const start = secondsToTime(from);
    qint64 const end = secondsToTime(to);
    // Loads the samples where they are not in memory, so that the revision names them.
    data->getRawValues();
    quint64 const samplesRevision = data->getSamplesRevision();
    if (samplesRevision != 0) {
        std::lock_guard<std::mutex> const lock(rangeLock);
        if (samplesRevision == rangeRevision) {
            for (RangeAnswer const& answer : qAsConst(rangeAnswers)) {
                if (answer.kind == kind && answer.from == start && answer.to == end
                    && (kind == RANGE_AVG || answer.skipNaN == skipNaN))
                    return answer.value;
            }
        }
    }
    double value = NaN;
    switch (kind) {
    case RANGE_MIN:
        value = data->getMinValue(start, end, skipNaN);
        break;
    case RANGE_MAX:
        value = data->getMaxValue(start, end, skipNaN);
        break;
    case RANGE_AVG:
        value = data->getAvgValue(start, end);
        break;
    }
    if (samplesRevision == 0)
        return value;
    std::lock_guard<std::mutex> const lock(rangeLock);
    if (samplesRevision != rangeRevision) {
        rangeRevision = samplesRevision;
        rangeAnswers.clear();
        nextRangeAnswer = 0;
    }
    RangeAnswer const answer{kind, start, end, skipNaN, value};
    if (rangeAnswers.size() < RANGE_ANSWERS) {
        rangeAnswers.append(answer);
    } else {
        rangeAnswers[nextRangeAnswer] = answer;
        nextRangeAnswer = (nextRangeAnswer + 1) % RANGE_ANSWERS;
    }
    return value;
}

QString DataDataView::getXLabel()
{
    return QObject::tr("Time");
}

QString DataDataView::getYLabel()
{
    JyxReference<Channel> const channel = data ? data->getChannel() : JyxReference<Channel>();
    return channel ? channel->getDisplayName() : QString();
}

Unit const* DataDataView::getXUnit()
{
    return seconds();
}

Unit const* DataDataView::getDisplayXUnit()
{
    return seconds();
}

Unit const* DataDataView::getYUnit()
{
    JyxReference<Channel> const channel = data ? data->getChannel() : JyxReference<Channel>();
    return channel ? channel->getUnit() : nullptr;
}

Unit const* DataDataView::getDisplayYUnit()
{
    JyxReference<Channel> const channel = data ? data->getChannel() : JyxReference<Channel>();
    return channel ? channel->getDisplayUnit() : nullptr;
}

JyxReference<ValueFormatter> DataDataView::getFormatter()
{
    JyxReference<ValueFormatter> formatter = PrecisionValueFormatter::s_precisionTwo;
    JyxReference<Channel> const channel = data ? data->getChannel() : JyxReference<Channel>();
    if (!channel)
        return formatter;
    formatter = channel->getFormatter();
    if (Channel::getTempTypes().contains(channel->getType())) {
        // Shared by every temperature view, made on first use.
        static JyxReference<ValueFormatter> const over100Formatter(new TemperatureValueFormatter(0));
        static JyxReference<ValueFormatter> const under100Formatter(new TemperatureValueFormatter(1));
        formatter = getMaxY(getMinX(), getMaxX(), false) > 100 ? over100Formatter : under100Formatter;
    }
    return formatter;
}

qint64 DataDataView::getTimeForX(double x) const
{
    return secondsToTime(x);
}

double DataDataView::getXForTime(qint64 t) const
{
    if (t == TD_INVALID)
        return std::numeric_limits<double>::quiet_NaN();
    return double(t) / double(TD_ONE_SECOND);
}

double DataDataView::getValue(double from, double to)
{
    if (!data || std::isnan(from) || std::isnan(to))
        return NaN;
    return data->getValue(secondsToTime(from), secondsToTime(to));
}

QVector<double> DataDataView::getValues(QVector<double> xs)
{
    int const n = xs.size();
    QVector<double> result;
    if (n == 0)
        return result;
    if (n == 1) {
        result.append(getValue(xs[0], xs[0]));
        return result;
    }
    result.resize(n);
    if (!data) {
        result.fill(NaN);
        return result;
    }
    // The samples and the channel's method are fetched once for all cells; each cell gets what the
    // series' getValue would give it.
    QVector<Measurement> const samples = data->getRawValues();
    JyxReference<Channel> const channel = data->getChannel();
    InterpolationMethod const* method = channel ? channel->getInterpolationMethod() : nullptr;
    // Each x stands for its cell, from halfway to the previous x to halfway to the next one. An
    // end, or a neighbour that is NaN, is mirrored from the other side. When every x is a number
    // the cells meet, and the method answers the whole row in one call.
    if (method && cellRowValues(samples, *method, xs, result))
        return result;
    // Neighbouring cells are found from where the previous cell's searches ended.
    InterpolationMethod::SearchHints hints;
    auto cellValue = [&](double from, double to) {
        if (std::isnan(from) || std::isnan(to))
            return NaN;
        qint64 const start = secondsToTime(from);
        qint64 const end = secondsToTime(to);
        return method ? method->getValue(samples, start, end, hints) : data->getValue(start, end);
    };
    for (int i = 0; i < n; ++i) {
        double const x = xs[i];
        double left = i > 0 ? xs[i - 1] : NaN;
        double right = i + 1 < n ? xs[i + 1] : NaN;
        if (std::isnan(left))
            left = 2 * x - right;
        if (std::isnan(right))
            right = 2 * x - left;
        if (std::isnan(left) && std::isnan(right))
            left = right = x;
        result[i] = cellValue((left + x) / 2, (x + right) / 2);
    }
    return result;
}

bool DataDataView::readWalkSource(QVector<Measurement>& samples, InterpolationMethod const*& method) const
{
    if (!data)
        return false;
    method = Data::getReading(data->getChannel());
    samples = data->getRawValues();
    return true;
}

DataDataView::GridWalk::GridWalk(DataDataView const& view, double start, double step, qint64 low, qint64 high)
    : start(start)
    , step(step)
    , low(low)
    , high(high)
{
    if (!(high > low) || !std::isfinite(x(low)) || !std::isfinite(x(high)))
        return;
    valid = view.readWalkSource(samples, method);
}

DataDataView::GridWalk::GridWalk(QVector<Measurement> const& samples, InterpolationMethod const* method, double start,
                                 double step, qint64 low, qint64 high)
    : samples(samples)
    , method(method)
    , start(start)
    , step(step)
    , low(low)
    , high(high)
{
    valid = method && high > low && std::isfinite(x(low)) && std::isfinite(x(high));
}

qint64 DataDataView::GridWalk::bound(qint64 i) const
{
    // As cellRowValues lays them: halfway between neighbours, the two ends mirrored.
    if (i == low)
        return secondsToTime((2 * x(low) - x(low + 1) + x(low)) / 2);
    if (i == high + 1)
        return secondsToTime((x(high) + (2 * x(high) - x(high - 1))) / 2);
    return secondsToTime((x(i - 1) + x(i)) / 2);
}

void DataDataView::GridWalk::values(qint64 first, qint64 last, double* out)
{
    while (first <= last) {
        int const count = int(std::min<qint64>(last - first + 1, PART));
        bounds[0] = bound(first);
        qint64 i = first + 1;
        // The inner bounds without the end cases: the middles of neighbouring xs.
        qint64 const innerEnd = std::min(first + count, high);
        double previous = x(first);
        for (; i <= innerEnd; ++i) {
            double const current = x(i);
            bounds[i - first] = secondsToNanoseconds((previous + current) / 2);
            previous = current;
        }
        for (; i <= first + count; ++i)
            bounds[i - first] = bound(i);
        method->getCellValues(samples, bounds, count, out, hints);
        out += count;
        first += count;
    }
}

quint64 DataDataView::getContentRevision()
{
    if (!data)
        return 0;
    bool const empty = data->getRawValues().isEmpty();
    // No samples are all alike; samples without a revision are never taken for the same.
    quint64 const samplesRevision = empty ? 0 : data->getSamplesRevision();
    bool const sameSamples = empty ? seenEmpty : (samplesRevision != 0 && samplesRevision == seenSamplesRevision);
    // How the series is read changes with the channel's method, and without one with its type.
    InterpolationMethod const* const method = Data::getReading(data->getChannel());
    if (revision == 0 || !sameSamples || method != seenMethod) {
        seenSamplesRevision = samplesRevision;
        seenEmpty = empty;
        seenMethod = method;
        revision = newContentRevision();
    }
    return revision;
}

bool DataDataView::answersEachXLocally()
{
    return true;
}

void DataDataView::prefetchValue(double x)
{
    if (data && !std::isnan(x))
        data->prefetchSamples(secondsToTime(x));
}

QColor DataDataView::getColor()
{
    return color;
}

QList<DataView::XSegment> DataDataView::getXSegments(bool)
{
    return segments;
}

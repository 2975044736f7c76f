// Run::getDataView: the one place where a channel of a run becomes a data view. A channel with a
// series (recorded, or a rate computed in memory) is shown from that series; a missing distance
// is derived from speed; the computed channels are composed from the views of their inputs.
// Display bounds, percent scaling and smoothing are applied last.

#include "model/views/ADDataView.h"
#include "model/channels/Channel.h"
#include "model/views/CornerRadiusDataView.h"
#include "model/values/Data.h"
#include "model/views/DataDataView.h"
#include "model/views/DisplayBoundsDataView.h"
#include "model/views/DivisionDataView.h"
#include "model/views/InverseCornerRadiusDataView.h"
#include "model/views/PercentDataView.h"
#include "model/entities/Run.h"
#include "model/views/ScaledDataView.h"
#include "model/views/SmoothingDataView.h"
#include "model/views/SubtractionDataView.h"
#include "model/foundation/TimeConstants.h"
#include "model/views/TimeDataView.h"
#include "model/views/TotalAccelerationDataView.h"
#include "model/values/Units.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

// Slip is normalised to a mean of 1 only when its mean is above this.
constexpr double SLIP_NORMALISATION_THRESHOLD = 0.001;
// Humidity is not read from a channel: this fixed value goes into the air density view.
constexpr double AIR_HUMIDITY = 0.4;
constexpr int SMOOTHING_SAMPLE_COUNT = 60;

// The series view of a run's channel with one x segment per sector of the run's laps.
class SplitSegmentsDataView : public DataDataView
{
public:
    SplitSegmentsDataView(JyxReference<Data> const& data, QColor const& color, QList<XSegment> const& segments)
        : DataDataView(data, color)
        , m_segments(segments)
    {
    }

    // The segments are fixed at construction, so the argument makes no difference.
    QList<XSegment> getXSegments(bool) override { return m_segments; }

private:
    QList<XSegment> m_segments;
};

// Lays the split times (ns) end to end as segments in seconds, each starting where the one before
// ended. Splits of 30 s and 31.5 s give 0 to 30 and 30 to 61.5, labelled from index 0. No splits
// give no segments.
QList<DataView::XSegment> splitSegments(QList<qint64> const& splitTimes)
{
    QList<DataView::XSegment> segments;
    double start = 0.0;
    for (int i = 0; i < splitTimes.size(); ++i) {
        double const end = start + double(splitTimes.at(i)) / double(TD_ONE_SECOND);
        segments.append(DataView::XSegment(start, end, QCoreApplication::translate("QObject", "Split %0").arg(i),
            QCoreApplication::translate("QObject", "S%0", "S for split").arg(i)));
        start = end;
    }
    return segments;
}

// A channel without a unit counts as not being a percentage.
bool isPercentUnit(Unit const* unit)
{
    return unit && (unit->specific == Unit::PERCENT || unit->specific == Unit::PERCENT_PER_SECOND);
}

// The smoothing window of a channel (ms) in ns, within the qint64 range.
qint64 smoothingWindow(double milliseconds)
{
    // 200 ms becomes 200,000,000 ns. The limit as a double rounds up to 2^63, so a positive window
    // below it fits the cast; the negated comparison also sends NaN to the maximum.
    double const window = milliseconds * double(TD_ONE_MSECOND);
    if (!(window < double(std::numeric_limits<qint64>::max())))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(window);
}

} // namespace

// Calls itself for the inputs of a computed channel, so an input may itself be computed or
// derived. The result is null when the channel is null, when a needed input has no view, or when a
// type without a series cannot be computed. The flags apply to the outer view; each case below
// chooses its own flags for its inputs.
JyxReference<DataView> Run::getDataView(JyxReference<Channel> const& channel, QColor const& color,
    bool withSplitSegments, bool smoothed, bool withDisplayBounds)
{
    using View = JyxReference<DataView>;
    if (!channel)
        return View::null;

    View view;
    // An existing series takes precedence: the switch below runs only without one, so a channel of
    // a computed type that has data is shown from that data.
    JyxReference<Data> series = getData(channel, true);
    if (!series) {
        ChannelSet const recorded = getChannelsWithData();
        // Turns a missing input channel into a null view, so the cases need to test only the
        // views. Inputs get an invalid colour because only the composed view carries the requested
        // one.
        auto input = [&](JyxReference<Channel> const& inputChannel, bool segments, bool smooth, bool bounds) {
            return inputChannel ? getDataView(inputChannel, QColor(), segments, smooth, bounds) : View::null;
        };
        switch (channel->getType()) {
        case Channel::TYPE_DISTANCE:
        case Channel::TYPE_GPS_DISTANCE: {
            Channel::Type const speedType
                = channel->getType() == Channel::TYPE_DISTANCE ? Channel::TYPE_SPEED : Channel::TYPE_GPS_SPEED;
            JyxReference<Channel> const speed = recorded.getFirstChannelWithType(speedType);
            if (!speed)
                return View::null;
            // Sets the series rather than the view, so a derived distance goes through the same
            // wrapping as a recorded one further down, split segments included.
            series = deriveDistanceFromSpeed(speed, channel);
            if (!series)
                return View::null;
            break;
        }
        case Channel::TYPE_SLIP: {
            JyxReference<Channel> const rpmChannel = recorded.getFirstChannelWithType(Channel::TYPE_RPM);
            JyxReference<Channel> const speedChannel = getSpeedChannel();
            // Unlike the other composed channels, slip takes its inputs smoothed and within their
            // display bounds, so both affect the ratio and the mean computed from it.
            View const rpm = input(rpmChannel, true, true, true);
            View const speed = input(speedChannel, true, true, true);
            if (!rpm || !speed)
                return View::null;
            view = View(new DivisionDataView(
                rpm, speed, QStringLiteral("Slip"), nullptr, nullptr, color, channel->getFormatter()));
            // Dividing by the mean makes slip relative to the run's average: a mean of 40 gives
            // the factor 0.025, and a ratio of 44 is shown as 1.1. A mean at or below the
            // threshold, or NaN, leaves the ratio unscaled, which also keeps the division away
            // from zero.
            double const mean = view->getAvgY(view->getMinX(), view->getMaxX());
            if (mean > SLIP_NORMALISATION_THRESHOLD)
                view = View(new ScaledDataView(view, 1.0 / mean));
            break;
        }
        case Channel::TYPE_TIME:
            // Time needs no input channel, only the length of the run in seconds.
            view = View(new TimeDataView(double(getRunTime()) / double(TD_ONE_SECOND), color));
            break;
        case Channel::TYPE_WHEEL_SPIN: {
            // The inputs are taken unsmoothed and unbounded, so the difference comes from the full
            // values; smoothing and bounds of the wheel spin channel itself still apply at the
            // end.
            View const speed = input(recorded.getFirstChannelWithType(Channel::TYPE_SPEED), true, false, false);
            View const gpsSpeed = input(recorded.getFirstChannelWithType(Channel::TYPE_GPS_SPEED), true, false, false);
            if (!speed || !gpsSpeed)
                return View::null;
            view = View(new SubtractionDataView(speed, gpsSpeed, QStringLiteral("Wheel Spin"), color));
            break;
        }
        case Channel::TYPE_INVERSE_CORNER_RADIUS:
        case Channel::TYPE_CORNER_RADIUS: {
            JyxReference<Channel> const lateralChannel = recorded.getFirstChannelWithType(
                Channel::TYPE_LATERAL_ACCELERATION, Channel::TYPE_ACCELEROMETER_Y_AXIS);
            JyxReference<Channel> const speedChannel = getSpeedChannel();
            View const speed = input(speedChannel, true, false, false);
            View const lateral = input(lateralChannel, true, false, false);
            if (!speed || !lateral)
                return View::null;
            // Both types need the same speed and lateral acceleration and differ only in the view
            // that combines them.
            if (channel->getType() == Channel::TYPE_INVERSE_CORNER_RADIUS)
                view = View(new InverseCornerRadiusDataView(
                    speed, lateral, QStringLiteral("Inverse Corner Radius"), channel->getDisplayUnit(), color));
            else
                view = View(new CornerRadiusDataView(
                    speed, lateral, QStringLiteral("Corner Radius"), channel->getDisplayUnit(), color));
            break;
        }
        case Channel::TYPE_AIR_DENSITY: {
            View const temperature = input(recorded.getFirstChannelWithType(Channel::TYPE_BAROMETRIC_TEMPERATURE,
                                               Channel::TYPE_INTERNAL_TEMPERATURE),
                true, false, false);
            View const pressure
                = input(recorded.getFirstChannelWithType(Channel::TYPE_BAROMETRIC_PRESSURE, Channel::TYPE_PRESSURE),
                    true, false, false);
            if (!temperature || !pressure)
                return View::null;
            view = View(new ADDataView(
                temperature, pressure, QStringLiteral("Air Density"), channel->getDisplayUnit(), color, AIR_HUMIDITY));
            break;
        }
        case Channel::TYPE_TOTAL_ACCELERATION: {
            JyxReference<Channel> first = recorded.getFirstChannelWithType(Channel::TYPE_LATERAL_ACCELERATION);
            JyxReference<Channel> second = recorded.getFirstChannelWithType(Channel::TYPE_LONGITUDINAL_ACCELERATION);
            // The pair is replaced as a whole: with a lateral but no longitudinal channel, both
            // inputs come from the accelerometer axes, so the two sources are not mixed in one
            // total.
            if (!first || !second) {
                first = recorded.getFirstChannelWithType(Channel::TYPE_ACCELEROMETER_Y_AXIS);
                second = recorded.getFirstChannelWithType(Channel::TYPE_ACCELEROMETER_Z_AXIS);
            }
            View const a = input(first, true, false, false);
            View const b = input(second, true, false, false);
            if (!a || !b)
                return View::null;
            view = View(new TotalAccelerationDataView(
                a, b, QStringLiteral("Total Acceleration"), channel->getDisplayUnit(), color));
            break;
        }
        case Channel::TYPE_GPS_TOTAL_ACCELERATION: {
            View const lateral
                = input(recorded.getFirstChannelWithType(Channel::TYPE_GPS_LATERAL_ACCELERATION), true, false, false);
            View const longitudinal = input(
                recorded.getFirstChannelWithType(Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION), true, false, false);
            if (!lateral || !longitudinal)
                return View::null;
            view = View(new TotalAccelerationDataView(
                lateral, longitudinal, QStringLiteral("GPS Total Acceleration"), channel->getDisplayUnit(), color));
            break;
        }
        // A channel of any other type can be shown only from a series, and it has none here.
        default:
            return View::null;
        }
    }

    // Still null for the channels composed in the switch, whose view is kept. The split segments
    // flag therefore matters only for views built from a series.
    if (series) {
        if (withSplitSegments)
            view = View(new SplitSegmentsDataView(series, color, splitSegments(getSplitTimes())));
        else
            view = View(new DataDataView(series, color));
    }

    // Each wrapper below reads the view made so far, so the order counts: bounds act on values
    // before percent scaling, and smoothing sees values already bounded and scaled. A NaN in
    // either bound switches the bounds off.
    QPair<double, double> const bounds = channel->getDisplayBounds();
    if (withDisplayBounds && !std::isnan(bounds.first) && !std::isnan(bounds.second))
        view = View(new DisplayBoundsDataView(view, bounds));
    if (isPercentUnit(channel->getUnit()))
        view = View(new PercentDataView(view));
    double const smoothing = channel->getSmoothing();
    // Zero, negative and NaN smoothing values all fail this test and leave the view unsmoothed.
    if (smoothed && smoothing > 0)
        view = View(new SmoothingDataView(view, smoothingWindow(smoothing), SMOOTHING_SAMPLE_COUNT));
    return view;
}

// Takes the largest x of the channels' views, in seconds, as the run's length in nanoseconds:
// views ending at 80 and 95.25 give 95,250,000,000. Channels without a view are skipped, and the
// result is 0 when none reaches past 0.
qint64 Run::computeRunTimeFromViews(ChannelSet const& channels)
{
    double longest = 0.0;
    for (JyxReference<Channel> const& channel : channels) {
        JyxReference<DataView> const view = getDataView(channel, QColor(), true, true, true);
        if (!view)
            continue;
        // A NaN fails the comparison and so cannot replace the longest value found.
        double const maxX = view->getMaxX();
        if (maxX > longest)
            longest = maxX;
    }
    double const nanoseconds = longest * double(TD_ONE_SECOND);
    // Capping one below TD_INVALID keeps a huge length from being mistaken for the invalid marker
    // and keeps the cast in range.
    if (!(nanoseconds < double(TD_INVALID)))
        return TD_INVALID - 1;
    return static_cast<qint64>(nanoseconds);
}

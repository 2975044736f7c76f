#include "autosync/search/RunSeries.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/sound/AutosyncConstants.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TextUtilities.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"
#include "model/views/ConversionDataView.h"
#include "model/views/SmoothingDataView.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

// Grid steps per smoothing window.
constexpr int SMOOTHING_STEPS = 60;
constexpr qint64 SPEED_SENSOR_WINDOW = 100 * TD_ONE_MSECOND;
constexpr qint64 SAMPLING_WINDOW = 400 * TD_ONE_MSECOND;

ChannelSet channelsOfType(JyxReference<Run> const& run, Channel::Type type)
{
    ChannelSet channels = run->getChannelsWithDataView(Jyx::MODE_KART).getChannelsWithType(type);
    channels.unite(run->getChannelsWithDataView(Jyx::MODE_CAR).getChannelsWithType(type));
    return channels;
}

// Runs the parts of a smoothing on threads kept for it: started with the first long run, they wait
// between runs (threads started for each run cost more than a short run's parts save). The calling
// thread works too. While another thread uses them, the parts get threads of their own. The last
// parts are handed out first: each part passes over the xs before its own, so the later the dearer,
// and a thread that starts late is then left the cheap ones.
void runOnTeam(int parts, std::function<void(int)> const& work)
{
    auto const lastFirst = [parts, &work](int chunk) { work(parts - 1 - chunk); };
    static std::mutex inUse;
    std::unique_lock<std::mutex> lock(inUse, std::try_to_lock);
    if (!lock.owns_lock()) {
        autosync::runChunks(parts, parts, lastFirst, [](int) {});
        return;
    }
    static autosync::WorkerTeam team(autosync::availableThreads());
    team.run(parts, [&lastFirst](int, int chunk) { lastFirst(chunk); });
}

// The processors not busy with other work (the last minute's load average), at least 1: parts
// beyond them would wait for one another.
int freeProcessors()
{
    int const threads = autosync::availableThreads();
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        return threads;
    return std::max(1, threads - int(std::ceil(load)));
}

} // namespace

JyxReference<DataView> getSpeedDataViewForAutosync(JyxReference<Run> const& run)
{
    ChannelSet channels;
    if (run) {
        channels = channelsOfType(run, Channel::TYPE_GPS_SPEED);
        if (channels.isEmpty())
            channels = channelsOfType(run, Channel::TYPE_SPEED);
    }
    if (channels.size() != 1)
        throw AutosyncException(QStringLiteral("Cannot perform autosync on this run."), 1);
    JyxReference<Channel> const channel = *channels.begin();
    JyxReference<DataView> view = run->getDataView(channel, QColor(), true, true, true);
    if (!view)
        throw AutosyncException(QStringLiteral("Cannot perform autosync on this run."), 1);
    if (channel->getType() == Channel::TYPE_SPEED)
        view = JyxReference<DataView>(new SmoothingDataView(view, SPEED_SENSOR_WINDOW, SMOOTHING_STEPS));
    Unit const* metresPerSecond = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
    if (view->getYUnit() != metresPerSecond)
        view = JyxReference<DataView>(new ConversionDataView(view, metresPerSecond));
    return view;
}

namespace autosync {

double clampAndScaleAcceleration(double acceleration)
{
    double a = acceleration < 0.25 ? acceleration : 0.25;
    if (a < -0.25)
        a = -0.25;
    return a * 4.0;
}

} // namespace autosync

QPair<QVector<double>, QVector<double>> getSpeedAndAccelerationForAutosync(JyxReference<DataView> const& speed,
                                                                           bool clampAndScale)
{
    JyxReference<SmoothingDataView> const smoothed(new SmoothingDataView(speed, SAMPLING_WINDOW, SMOOTHING_STEPS));
    double const from = smoothed->getMinX();
    double const to = smoothed->getMaxX();
    // One pass over the smoothed speed: the derivative is taken of the same samples
    // (differentiateOverRange would smooth the whole run a second time). A long run is smoothed in
    // parts on the engine's threads where processors are free, with the same values.
    QVector<double> speeds;
    int const count = DataView::stepCount(from, to, autosync::FRAME_PERIOD);
    if (count >= 1) {
        speeds = smoothed->getValuesInParts(from, to, count, freeProcessors(), runOnTeam);
    }
    QVector<double> accelerations = differentiateValues(speeds, autosync::FRAME_PERIOD);
    int const n = std::min(speeds.size(), accelerations.size());
    speeds.resize(n);
    accelerations.resize(n);
    for (int i = 0; i < n; ++i) {
        if (std::isnan(accelerations[i]))
            speeds[i] = std::numeric_limits<double>::quiet_NaN();
        if (clampAndScale)
            accelerations[i] = autosync::clampAndScaleAcceleration(accelerations[i]);
    }
    return qMakePair(speeds, accelerations);
}

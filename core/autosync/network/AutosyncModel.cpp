/*
 * Turns a spectrogram into a video offset in seconds: the network's predictions are reduced to
 * bare values, the lag search compares them with the run's series, and the chosen lag is converted
 * to seconds. The run overload fetches those series and delegates.
 */
#include "autosync/network/AutosyncModel.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/search/OffsetSearch.h"
#include "autosync/search/RunSeries.h"
#include "model/entities/Run.h"
#include "model/views/DataView.h"

namespace {

// Shares of the progress: the prediction, then the search.
constexpr double PREDICTION_SHARE = 0.7;

} // namespace

AutosyncModel::~AutosyncModel() = default;

double AutosyncModel::getOffset(QVector<float> const& spectrogram, QVector<double> const& speed,
                                QVector<double> const& acceleration, ProgressReceiver progress)
{
    progress(0.0);
    QVector<Measurement> const prediction
        = extractAcceleration(spectrogram, [&progress](double x) { progress(x * PREDICTION_SHARE); });
    QVector<double> predicted;
    predicted.reserve(prediction.size());
    // Times are dropped here, so the search relies on the predictions coming one per frame, in
    // frame order.
    for (Measurement const& m : prediction)
        predicted.append(m.value);
    // The search's own progress is squeezed into the remaining share: x = 0.5 is reported as 0.7 +
    // 0.3 * 0.5 = 0.85.
    autosync::LagChoice const choice = autosync::searchBestLag(
        predicted, speed, acceleration,
        [&progress](double x) { progress(PREDICTION_SHARE + (1.0 - PREDICTION_SHARE) * x); },
        autosync::availableThreads());
    progress(1.0);
    return autosync::offsetOfLag(choice.lag);
}

double AutosyncModel::getOffset(QVector<float> const& spectrogram, JyxReference<Run> const& run,
                                ProgressReceiver progress)
{
    JyxReference<DataView> const view = getSpeedDataViewForAutosync(run);
    QPair<QVector<double>, QVector<double>> const series = getSpeedAndAccelerationForAutosync(view, true);
    // Both series have the same type, so swapping speed and acceleration would still compile.
    return getOffset(spectrogram, series.first, series.second, progress);
}

JyxReference<AutosyncModel> AutosyncModel::loadFromFile(QString const& path)
{
    return JyxReference<AutosyncModel>(new AutosyncModelInternal(path));
}

#pragma once
// Runs with one GPS speed channel (m/s, a sample every 0.1 s) in an in-memory store, and labelled
// examples built on them, for the training tests.

#include "autosync/search/RunSeries.h"
#include "autosync/sound/AutosyncConstants.h"
#include "autosync/training/TrainingData.h"
#include "model/values/Units.h"
#include "model/views/DataView.h"

#include "support_RunDataFixture.h"

#include <cmath>
#include <functional>

namespace autosynctest {

class SpeedRuns
{
public:
    // The speed view of a new run whose speed(x) is logged from `from` to `to` seconds.
    JyxReference<DataView> speedView(double from, double to, std::function<double(double x)> const& speed)
    {
        JyxReference<::Run> const run = m_store->newRun();
        JyxReference<Channel> const channel = m_store->makeChannel(Channel::TYPE_GPS_SPEED);
        Unit const* metresPerSecond = Unit::getSpecificUnit(Unit::METERS_PER_SECOND);
        channel->setUnit(metresPerSecond);
        channel->setDisplayUnit(metresPerSecond);
        QVector<Measurement> samples;
        for (int i = 0; from + i * 0.1 <= to + 1e-9; ++i) {
            double const x = from + i * 0.1;
            samples.append(Measurement(qint64(std::llround(x * double(TD_ONE_SECOND))), speed(x)));
        }
        run->newData(channel, false)->setRawValues(samples);
        return getSpeedDataViewForAutosync(run);
    }

private:
    JyxReference<rundata::TestStore> m_store{new rundata::TestStore};
};

// A spectrogram whose value of bin b in frame f is f + b / 1000 (each value tells where it came
// from).
inline QVector<float> taggedSpectrogram(int frames)
{
    QVector<float> spectrogram(frames * autosync::FRAME_BINS);
    for (int f = 0; f < frames; ++f) {
        for (int b = 0; b < autosync::FRAME_BINS; ++b)
            spectrogram[f * autosync::FRAME_BINS + b] = float(f) + float(b) / 1000.0f;
    }
    return spectrogram;
}

inline TrainingData example(QVector<float> const& spectrogram, JyxReference<DataView> const& speedView, double offset)
{
    TrainingData data;
    data.videoFile = QStringLiteral("clip.mp4");
    data.spectrogram = spectrogram;
    data.speedView = speedView;
    data.offset = offset;
    return data;
}

} // namespace autosynctest

// One run of ten 100 s laps and twenty channels at 1 kHz (100 000 samples per lap), in a store in
// memory: what the plot benchmarks draw. A smoke run records two laps of four channels with 500
// samples a lap.
#pragma once

#include "BenchSupport.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/CachedData.h"
#include "model/values/Interpolation.h"

#include <cmath>
#include <memory>

int const LAPS = bySize(10, 2);
int const CHANNELS = bySize(20, 4);
constexpr qint64 LAP_SECONDS = 100;
int const LAP_SAMPLES = bySize(100000, 500);

struct Recording
{
    JyxReference<MemoryStore> store{new MemoryStore};
    JyxReference<Run> run;
    QList<JyxReference<Channel>> channels;
    QList<JyxReference<Data>> series;
    LapList laps;

    Recording()
    {
        run = store->newRun();
        for (int c = 0; c < CHANNELS; ++c) {
            JyxReference<Channel> channel = store->newChannel();
            // The method a new channel of the user's store starts with.
            channel->setInterpolationMethod(InterpolationMethod::fromStoredName(QVariant()));
            JyxReference<CachedData> data(new CachedData(run, channel));
            QVector<Measurement> samples;
            samples.reserve(LAPS * LAP_SAMPLES);
            for (int i = 0; i < LAPS * LAP_SAMPLES; ++i)
                samples.append(Measurement(i * (LAP_SECONDS * TD_ONE_SECOND / LAP_SAMPLES),
                                           std::sin(i * 0.0007 * (100000 / LAP_SAMPLES) + c) * (10 + c)));
            data->setRawValues(samples);
            channels.append(channel);
            series.append(JyxReference<Data>(data));
        }
        laps = run->newLaps(LAPS);
        for (JyxReference<Lap> const& lap : laps)
            lap->setSplitTimes({LAP_SECONDS * TD_ONE_SECOND});
    }

    static Recording& instance()
    {
        static Recording recording;
        return recording;
    }
};

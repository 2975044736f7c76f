#pragma once
// One labelled example of the auto-sync training: a video's spectrogram, the speed of the run
// recorded with it, and the known offset between the two. A value type whose copies share their
// members.

#include "model/foundation/JyxReference.h"

#include <QString>
#include <QVector>

class DataView;

struct TrainingData
{
    // The video's path as the labelled data file gives it; names the example's output files.
    QString videoFile;
    // The spectrogram of the video's sound (autosync/sound/Spectrogram.h).
    QVector<float> spectrogram;
    // The run's speed from getSpeedDataViewForAutosync: x in seconds of data time, m/s.
    JyxReference<DataView> speedView;
    // Seconds; data time = video time - offset.
    double offset = 0.0;
};

#pragma once
// The model of the auto-sync engine: a network that hears, in 25 consecutive spectrogram frames of
// a video's sound, how the vehicle was accelerating at the middle frame, and the search that
// slides that heard acceleration along the run's logged one.
//
// Models are shared by handle; a model is used by one thread at a time (a prediction may use
// working buffers of the model's network). The offset search itself runs on plain vectors.

#include "autosync/sound/AutosyncConstants.h"
#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"
#include "model/values/Measurement.h"

#include <QString>
#include <QVector>

class Run;

class AutosyncModel : public JyxObject
{
public:
    ~AutosyncModel() override;

    // One value per spectrogram frame that has 12 frames on either side (frames - 24 values, in
    // frame order): the network's output scaled by 0.25, so within [-0.25, 0.25], at the centre
    // time of its window (frame * 2048 / 48000 s). Throws AutosyncException 2 "Not enough data in
    // the video" for fewer than 25 frames, Exception "Thread was interrupted." when the calling
    // thread is asked to stop.
    virtual QVector<Measurement> extractAcceleration(QVector<float> const& spectrogram, ProgressReceiver progress) = 0;
    // Writes the model file. Throws Exception when it cannot be written (the old file, if any, is
    // then left as it was).
    virtual void save(QString const& path) = 0;

    // The offset of the video against the run in seconds (data time = video time - offset): the
    // lag at which the predicted acceleration differs least from the run's (see
    // autosync/search/OffsetSearch.h). speed and acceleration as getSpeedAndAccelerationForAutosync
    // gives them. The prediction reports progress 0 to 0.7, the search 0.7 to 1. Throws
    // AutosyncException 2, 3 or 4; exceptions of the prediction and the receiver pass through.
    double getOffset(QVector<float> const& spectrogram, QVector<double> const& speed,
                     QVector<double> const& acceleration, ProgressReceiver progress);
    // The same against a run's speed (GUI thread: it reads the run's data). Throws
    // AutosyncException 1 too.
    double getOffset(QVector<float> const& spectrogram, JyxReference<Run> const& run, ProgressReceiver progress);

    // The model of a model file. Throws AutosyncException 5 "Could not load model file" when the
    // file is missing, unreadable, or not a network of the fixed layout.
    static JyxReference<AutosyncModel> loadFromFile(QString const& path);

protected:
    AutosyncModel() = default;
};

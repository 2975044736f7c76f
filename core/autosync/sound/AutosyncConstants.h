#pragma once
// The fixed grid of the auto-sync engine and its progress receivers.

#include "model/foundation/Exception.h"

#include <QString>
#include <QThread>

#include <functional>

namespace autosync {

// Samples per spectrogram frame: the FFT length.
constexpr int FRAME_SAMPLES = 2048;
// Frequency bins kept per frame (bins 0 to 127 of the 2048-point FFT).
constexpr int FRAME_BINS = 128;
// The sample rate the frame period assumes; the engine always decodes at this rate.
constexpr int SAMPLE_RATE = 48000;
// Seconds per frame: 2048 / 48000.
constexpr double FRAME_PERIOD = 0.042666666666666665;

static_assert(FRAME_PERIOD == double(FRAME_SAMPLES) / SAMPLE_RATE, "the frame period is 2048 / 48000 s");

} // namespace autosync

// Called with fractions from 0 to 1; throws to stop the work.
using ProgressReceiver = std::function<void(double)>;

// Does nothing.
inline ProgressReceiver const nullProgressReceiver = [](double) {};

namespace autosync {
// What a stage stopped on purpose throws.
inline Exception interrupted()
{
    return Exception(QStringLiteral("Thread was interrupted."));
}

// Throws Exception "Thread was interrupted." when the calling thread has been asked to stop
// (QThread::requestInterruption).
inline void throwIfInterrupted()
{
    QThread* const thread = QThread::currentThread();
    if (thread && thread->isInterruptionRequested())
        throw interrupted();
}
} // namespace autosync

// Throws Exception "Thread was interrupted." once the calling thread has been asked to stop.
inline ProgressReceiver const interruptibleProgressReceiver = [](double) { autosync::throwIfInterrupted(); };

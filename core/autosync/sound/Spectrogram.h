#pragma once
// Spectrograms of the auto-sync engine: the sound cut into frames of 2048 samples that do not
// overlap (trailing samples that fill no frame are dropped), each frame windowed with a symmetric
// Hann window and transformed, and the natural logarithm of the magnitudes of bins 0 to 127 kept.
// The whole spectrogram is then centred on its mean and divided by the larger of its 1 % and 99 %
// quantiles' magnitudes, and clamped to [-1, 1].
//
// Layout: frame-major, the value of bin b in frame f at f * 128 + b.
//
// Bins 0 and 1 are measured by their real part alone: the trained networks learnt from
// spectrograms made that way.
//
// Frames are transformed on several threads, each with buffers of its own; the transform's plan
// is made once for the process, under a lock (the FFT library's planner is not thread-safe).
// Any number of spectrograms may be computed at the same time.

#include "autosync/sound/AutosyncConstants.h"

#include <QVector>

// The normalised spectrogram of samples taken to be at 48000 Hz. Empty for fewer than 2048
// samples (progress 0 is reported, 1 is not). Progress is reported from the calling thread.
QVector<float> getSpectrogramFromRawPcm(QVector<short> const& pcm, ProgressReceiver progress);

// The duration a spectrogram covers, in seconds: frames * 2048 / 48000.
double spectrogramLengthInSeconds(QVector<float> const& spectrogram);

namespace autosync {

// getSpectrogramFromRawPcm with the frames spread over the given number of threads (1: all on
// the calling thread). The result does not depend on the count.
QVector<float> spectrogramFromPcm(QVector<short> const& pcm, ProgressReceiver const& progress, int threads);

// Its two steps. The log magnitudes of every whole frame (0 for a magnitude of 0), progress
// from 0 to before 1:
QVector<float> logMagnitudes(QVector<short> const& pcm, ProgressReceiver const& progress, int threads);
// and their normalisation: centred on the mean (summed in index order in double precision),
// divided by the larger magnitude of the (n / 100)-th smallest and largest values, values above 1
// made 1 and values not above -1 (a quotient that is not a number among them) made -1.
void normaliseSpectrogram(QVector<float>& values);

} // namespace autosync

#pragma once
// The video auto-sync engine: finds the offset between a video and a run from the video's sound
// and the run's speed. Four stages, each usable on its own:
//
//   getRawPcmFromVideo          the sound track as one channel of signed 16-bit samples
//   getSpectrogramFromRawPcm    normalised log magnitudes of 2048-sample frames, 128 bins each
//   AutosyncModel::extractAcceleration   the acceleration the network hears, one value per frame
//   AutosyncModel::getOffset    the lag at which that acceleration best matches the run's
//
// Every series of the engine is on one grid: a frame of 2048 samples at 48000 Hz. The stages run
// on the caller's thread (the alignment's worker thread or a developer command) and spread their
// inner loops over worker threads of their own, which touch nothing but the stage's buffers.
// Long stages report progress to a ProgressReceiver from the caller's thread; a receiver stops
// the work by throwing, and the exception leaves the stage unchanged after it has released what
// it holds. A caller's thread asked to stop (QThread::requestInterruption) also stops decoding and
// the parallel loops between two reports, with "Thread was interrupted.".

#include "autosync/network/AutosyncModel.h"
#include "autosync/search/RunSeries.h"
#include "autosync/sound/AutosyncConstants.h"
#include "autosync/sound/PcmDecoding.h"
#include "autosync/sound/Spectrogram.h"

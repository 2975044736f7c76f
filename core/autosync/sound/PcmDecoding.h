#pragma once
// The sound track of a video as one channel of signed 16-bit samples.
//
// The file is opened through media::openMediaFile (local files only). The best audio stream is
// decoded packet by packet (packets of other streams are skipped undecoded), every frame mixed
// down to one channel and resampled to the asked rate, and the decoder drained at the end. A
// packet the decoder refuses is skipped: a damaged stretch of sound loses only its own samples,
// and one warning tells how many packets were skipped. A file that ends early gives the samples
// up to where it ends.

#include "autosync/sound/AutosyncConstants.h"

#include <QString>
#include <QVector>

// The file's sound at `sampleRate` samples per second. Progress n / (n + 200) after the n-th
// packet read, 1 only at the end. Throws Exception:
//   "Demuxer failed loading file."      missing, unreadable or unrecognised file
//   "Decoder failed to open."           no audio stream, or no decoder for it
//   "Error while decoding"              the decoder refused packets and none decoded
//   "Could not get frame from decoder." the decoder failed for want of resources
//   "Could not re-code frame."          a frame could not be mixed down or resampled
// An exception of the receiver passes through; everything opened is released either way.
QVector<short> getRawPcmFromVideo(QString const& fileName, int sampleRate, ProgressReceiver progress);

#pragma once
// Small media files for the tests of the video and sound code and for the benchmarks, written
// with FFmpeg's own encoders: an MP4 with AAC sound and an MPEG-4 video track, the same sound as
// WAV, an MP4 without sound, and files of random bytes.

#include <QSet>
#include <QString>

#include <functional>

namespace pellwick::test {

// The clips' default sound, amplitude 0.5: a 1 kHz tone for a second, a second of silence, a
// 3 kHz tone for a second, repeated.
double tonePattern(double seconds);

struct ClipSpec
{
    enum class Container {
        Mp4,
        Wav,
    };

    Container container = Container::Mp4;
    double seconds = 3.0;
    // Sound track (AAC in MP4, 16-bit PCM in WAV) of the signal, the same in every channel.
    bool sound = true;
    int sampleRate = 44100;
    int channels = 2;
    std::function<double(double seconds)> signal = tonePattern;
    // An MPEG-4 video track (MP4 only): 64 x 48 pixels, 10 frames per second.
    bool video = true;
    // Sound packets, by index from 0, whose bytes are replaced by a few the decoder refuses; with
    // damageAllSound every sound packet.
    QSet<int> damagedSoundPackets;
    bool damageAllSound = false;
};

// Writes the clip (an MP4 with its index at the front, so that a file cut short still opens).
// Returns an empty string, or what failed.
QString writeClip(QString const& path, ClipSpec const& spec = ClipSpec());

// A file of `size` random bytes from the seed.
void writeRandomBytes(QString const& path, int size, unsigned seed = 1);

// Writes the first `fraction` of the file's bytes to `target`.
void writeCutCopy(QString const& source, QString const& target, double fraction);

} // namespace pellwick::test

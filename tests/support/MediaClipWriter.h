#pragma once
// Small media files for the tests of the video and sound code and for the benchmarks, written
// with FFmpeg's encoders: an MP4 with AAC sound and an MPEG-4 or H.264 video track, the same
// sound as WAV, an MP4 without sound or without picture, the chapters of one recording, files
// cut short and files of random bytes.
//
// The player's clips show their frame number: every picture is a flat grey whose level (full
// range, 0 to 255) is the frame's number modulo 256, but for its top eighth, whose level is the
// number divided by 256, all encoded without loss; a test reads which frame is on screen from a
// pixel in the middle (modulo 256) and one in the top band.

#include <QSet>
#include <QString>
#include <QStringList>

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
    // A video track (MP4 only). The defaults: MPEG-4, 64 x 48 pixels, 10 frames per second, a
    // key frame every 10 frames, a moving pattern.
    bool video = true;
    enum class Codec {
        Mpeg4,
        // H.264 with B-frames (FFmpeg's libx264), key frames exactly every keyFrameInterval.
        H264,
    };
    enum class Picture {
        // Smooth moving gradients.
        Pattern,
        // Greys of the frame number's levels (see above); H.264 only, lossless.
        FrameNumber,
        // A detailed scene panning sideways, for realistic decoding costs (benchmarks).
        Scene,
    };
    Codec codec = Codec::Mpeg4;
    Picture picture = Picture::Pattern;
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    int keyFrameInterval = 10;
    // Sound packets, by index from 0, whose bytes are replaced by a few the decoder refuses; with
    // damageAllSound every sound packet.
    QSet<int> damagedSoundPackets;
    bool damageAllSound = false;
};

// Writes the clip (an MP4 with its index at the front, so that a file cut short still opens).
// Returns an empty string, or what failed.
QString writeClip(QString const& path, ClipSpec const& spec = ClipSpec());

// Writes the clip unless a file of that name is there already (clips shared by the tests of a
// program). Returns an empty string, or what failed.
QString writeClipOnce(QString const& path, ClipSpec const& spec = ClipSpec());

// The player's clip: H.264 at 25 frames per second with a key frame each second, 64 x 48 pixels,
// frame numbers in grey, no sound.
ClipSpec frameNumberClip(double seconds);

// The chapters of one recording, as a camera splits it: `count` files named `<stem>1.mp4`,
// `<stem>2.mp4`, ... in the folder, each a clip of the spec. Returns their paths in order, or an
// empty list when one could not be written (*error then says why).
QStringList writeChapters(QString const& folder, QString const& stem, int count, ClipSpec const& spec,
                          QString* error = nullptr);

// A file of `size` random bytes from the seed.
void writeRandomBytes(QString const& path, int size, unsigned seed = 1);

// Writes the first `fraction` of the file's bytes to `target`.
void writeCutCopy(QString const& source, QString const& target, double fraction);

} // namespace pellwick::test

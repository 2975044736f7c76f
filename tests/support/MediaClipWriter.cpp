/*
 * Synthesises pictures and sound sample by sample and has FFmpeg encode and mux them into clips
 * for the tests, with helpers that make file series, random files and truncated copies. A Writer
 * serves one clip: it adds the tracks, writes the header, feeds the encoders in time order and
 * ends with the trailer, and FFmpeg needs that order. Pictures and sound go through the same
 * send(), which moves packets from encoder to muxer. Errors travel up as text, an empty string
 * meaning success. Cleanup rests on the smart pointers, so any step may simply return early.
 */
#include "MediaClipWriter.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace pellwick::test {

// The sine runs on the absolute time, not on the phase within the three seconds. Both frequencies
// make whole cycles in a second, so each tone starts and ends at zero and the joins do not click.
double tonePattern(double seconds)
{
    double const phase = std::fmod(seconds, 3.0);
    if (phase < 1.0)
        return 0.5 * std::sin(2.0 * M_PI * 1000.0 * seconds);
    if (phase < 2.0)
        return 0.0;
    return 0.5 * std::sin(2.0 * M_PI * 3000.0 * seconds);
}

namespace {

// Freeing the format context does not close its file, so the file is closed first. pb is still
// null when a track failed before the file was opened.
struct OutputDeleter
{
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecDeleter
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Gives "what: reason", with the reason in FFmpeg's own words for the error code.
QString failure(char const* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text));
}

// One encoded track: its encoder, stream and the next frame's time.
struct Track
{
    CodecPtr codec;
    // Owned by the output context, which frees it.
    AVStream* stream = nullptr;
    FramePtr frame;
    // Counts frames for pictures and samples for sound, since the time bases are 1/fps and
    // 1/sampleRate. It doubles as the timestamp of the next frame.
    qint64 next = 0; // in the codec's time base
    // In the same unit as next; once next reaches it, the encoder is drained.
    qint64 total = 0;
    // Set when the drained encoder reports its end, not when the last frame goes in: delayed
    // packets may still be inside.
    bool finished = false;
    // Packets received so far, hence the index that damagedSoundPackets refers to.
    int packets = 0;
    bool sound = false;

    // Puts both tracks on one scale: sample 4096 at 44100 Hz is at 0.093 s, ahead of picture 1 at
    // 0.1 s with 10 frames per second.
    double nextSeconds() const { return double(next) * av_q2d(codec->time_base); }
};

class Writer
{
public:
    Writer(QString const& path, ClipSpec const& spec)
        : m_path(path)
        , m_spec(spec)
        , m_packet(av_packet_alloc())
    {
    }

    // Runs the whole job and returns an empty string or the first failure. The file is closed when
    // the Writer is destroyed, not at the end of this method.
    QString write()
    {
        bool const mp4 = m_spec.container == ClipSpec::Container::Mp4;
        AVFormatContext* raw = nullptr;
        // The muxer reopens the file by name to move the index to the front.
        QByteArray const fileName = m_path.toUtf8();
        // The format is named outright, so the extension of the path does not matter.
        int result = avformat_alloc_output_context2(&raw, nullptr, mp4 ? "mp4" : "wav", fileName.constData());
        if (result < 0)
            return failure("output", result);
        m_output.reset(raw);
        // A WAV ignores the video flag, which is on by default, so a WAV spec need not clear it.
        if (mp4 && m_spec.video) {
            QString const error = addVideo();
            if (!error.isEmpty())
                return error;
        }
        if (m_spec.sound) {
            QString const error = addSound(mp4);
            if (!error.isEmpty())
                return error;
        }
        // Opened only after the encoders are set up: a spec they refuse leaves a file already at
        // this path untouched.
        result = avio_open(&m_output->pb, fileName.constData(), AVIO_FLAG_WRITE);
        if (result < 0)
            return failure("open", result);
        AVDictionary* options = nullptr;
        if (mp4)
            av_dict_set(&options, "movflags", "+faststart", 0);
        result = avformat_write_header(m_output.get(), &options);
        av_dict_free(&options);
        if (result < 0)
            return failure("header", result);

        // Frames in time order, so the muxer interleaves them.
        for (;;) {
            Track* track = nullptr;
            // Picks the unfinished track that is furthest behind; a track that was not added has
            // no codec and is skipped. On equal times the video goes first, as the comparison is
            // strict. A track whose frames are used up still takes part until its encoder is
            // drained.
            for (Track* candidate : {&m_video, &m_sound}) {
                if (candidate->codec && !candidate->finished
                    && (!track || candidate->nextSeconds() < track->nextSeconds()))
                    track = candidate;
            }
            if (!track)
                break;
            QString const error = track->sound ? encodeSound() : encodeVideo();
            if (!error.isEmpty())
                return error;
        }
        // Comes after both encoders are drained, because the MP4 index written here must cover
        // every packet.
        result = av_write_trailer(m_output.get());
        if (result < 0)
            return failure("trailer", result);
        return QString();
    }

private:
    QString addVideo()
    {
        bool const h264 = m_spec.codec == ClipSpec::Codec::H264;
        // The grey levels must survive encoding exactly, and only the H.264 branch below sets a
        // lossless mode.
        if (m_spec.picture == ClipSpec::Picture::FrameNumber && !h264)
            return QStringLiteral("frame numbers need H.264");
        AVCodec const* encoder = avcodec_find_encoder(h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
        if (!encoder)
            return h264 ? QStringLiteral("no H.264 encoder") : QStringLiteral("no MPEG-4 encoder");
        m_video.codec.reset(avcodec_alloc_context3(encoder));
        AVCodecContext* c = m_video.codec.get();
        int const fps = m_spec.framesPerSecond;
        c->width = m_spec.width;
        c->height = m_spec.height;
        // One tick per picture, so a frame's number is its timestamp.
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = m_spec.keyFrameInterval;
        c->keyint_min = m_spec.keyFrameInterval;
        if (m_spec.picture == ClipSpec::Picture::FrameNumber)
            c->color_range = AVCOL_RANGE_JPEG; // grey levels 0 to 255 as they are
        if (!h264)
            c->bit_rate = 100000;
        // MP4 keeps the codec's setup data in its header rather than in the packets. The flag must
        // be set before the encoder is opened, which is when that data is made.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (h264) {
            // Key frames exactly where asked (no scene cuts), B-frames as cameras write them.
            QByteArray const params = QByteArrayLiteral("keyint=") + QByteArray::number(m_spec.keyFrameInterval)
                + ":min-keyint=" + QByteArray::number(m_spec.keyFrameInterval) + ":scenecut=0:bframes=2";
            av_dict_set(&options, "x264-params", params.constData(), 0);
            av_dict_set(&options, "preset", "veryfast", 0);
            // A quantiser of 0 makes x264 lossless; the other pictures are encoded at a constant
            // quality.
            if (m_spec.picture == ClipSpec::Picture::FrameNumber)
                av_dict_set(&options, "qp", "0", 0);
            else
                av_dict_set(&options, "crf", "20", 0);
        }
        int result = avcodec_open2(c, encoder, &options);
        av_dict_free(&options);
        if (result < 0)
            return failure("video encoder", result);
        m_video.stream = avformat_new_stream(m_output.get(), nullptr);
        // Copied after the encoder is opened, so that the setup data it produced reaches the
        // stream.
        avcodec_parameters_from_context(m_video.stream->codecpar, c);
        m_video.stream->time_base = c->time_base;
        m_video.frame.reset(av_frame_alloc());
        m_video.frame->format = c->pix_fmt;
        m_video.frame->width = c->width;
        m_video.frame->height = c->height;
        result = av_frame_get_buffer(m_video.frame.get(), 0);
        if (result < 0)
            return failure("video frame", result);
        // A part of a frame counts as a whole one: 0.25 s at 10 frames per second is 2.5, so 3
        // frames. The small subtraction absorbs rounding noise: 0.28 * 25 comes out just above 7
        // and would otherwise give 8.
        m_video.total = qint64(std::ceil(m_spec.seconds * fps - 1e-9));
        return QString();
    }

    QString addSound(bool mp4)
    {
        AVCodec const* encoder = avcodec_find_encoder(mp4 ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
        if (!encoder)
            return QStringLiteral("no sound encoder");
        m_sound.sound = true;
        m_sound.codec.reset(avcodec_alloc_context3(encoder));
        AVCodecContext* c = m_sound.codec.get();
        c->sample_rate = m_spec.sampleRate;
        av_channel_layout_default(&c->ch_layout, m_spec.channels);
        // AAC takes floats with one plane per channel, WAV takes 16-bit samples interleaved in one
        // plane; encodeSound() fills the frame by this format.
        c->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        c->time_base = AVRational{1, m_spec.sampleRate};
        if (mp4)
            c->bit_rate = 128000;
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(c, encoder, nullptr);
        if (result < 0)
            return failure("sound encoder", result);
        m_sound.stream = avformat_new_stream(m_output.get(), nullptr);
        avcodec_parameters_from_context(m_sound.stream->codecpar, c);
        m_sound.stream->time_base = c->time_base;
        // AAC dictates its frame size, while PCM reports 0 and takes any, so a size is chosen
        // here.
        m_frameSamples = c->frame_size > 0 ? c->frame_size : 1024;
        m_sound.frame.reset(av_frame_alloc());
        m_sound.frame->format = c->sample_fmt;
        m_sound.frame->sample_rate = c->sample_rate;
        m_sound.frame->nb_samples = m_frameSamples;
        av_channel_layout_copy(&m_sound.frame->ch_layout, &c->ch_layout);
        result = av_frame_get_buffer(m_sound.frame.get(), 0);
        if (result < 0)
            return failure("sound frame", result);
        // Counted in samples, not frames: 3 s at 44100 Hz is 132300.
        m_sound.total = qint64(std::llround(m_spec.seconds * m_spec.sampleRate));
        return QString();
    }

    // Sends the next picture, or a null frame once all are sent. That null goes in just once, as
    // send() then drains the encoder and marks the track finished.
    QString encodeVideo()
    {
        AVFrame* frame = nullptr;
        if (m_video.next < m_video.total) {
            frame = m_video.frame.get();
            // The encoder may still hold a reference to the last picture, for instance while it
            // reorders B-frames. This gives the frame a buffer of its own, so painting does not
            // alter a picture waiting to be encoded.
            int const result = av_frame_make_writable(frame);
            if (result < 0)
                return failure("video frame", result);
            paint(frame, m_video.next);
            frame->pts = m_video.next++;
        }
        return send(m_video, frame);
    }

    // Works like encodeVideo(), but advances by samples and asks the signal for a value once per
    // sample, at its time from the start of the clip.
    QString encodeSound()
    {
        AVFrame* frame = nullptr;
        if (m_sound.next < m_sound.total) {
            frame = m_sound.frame.get();
            int const result = av_frame_make_writable(frame);
            if (result < 0)
                return failure("sound frame", result);
            // Only the last frame may be short, which is all AAC allows: 132300 samples make 129
            // frames of 1024 and one of 204.
            int const count = int(std::min<qint64>(m_frameSamples, m_sound.total - m_sound.next));
            frame->nb_samples = count;
            int const channels = m_spec.channels;
            for (int i = 0; i < count; ++i) {
                double const value = m_spec.signal(double(m_sound.next + i) / m_spec.sampleRate);
                for (int ch = 0; ch < channels; ++ch) {
                    if (frame->format == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame->data[ch])[i] = float(value);
                    else
                        reinterpret_cast<int16_t*>(frame->data[0])[i * channels + ch]
                            = int16_t(std::lround(std::max(-1.0, std::min(1.0, value)) * 32767.0));
                }
            }
            frame->pts = m_sound.next;
            m_sound.next += count;
        }
        return send(m_sound, frame);
    }

    // Draws picture `number` from that number alone, so the same spec always gives the same
    // pictures. Rows are addressed through linesize, which may be larger than the width because of
    // padding.
    void paint(AVFrame* frame, qint64 number) const
    {
        // Chroma has half the resolution each way, rounded up so that an odd size keeps its last
        // column and row.
        int const chromaWidth = (frame->width + 1) / 2;
        int const chromaHeight = (frame->height + 1) / 2;
        auto fillChroma = [&](uint8_t u, uint8_t v) {
            for (int y = 0; y < chromaHeight; ++y) {
                std::memset(frame->data[1] + y * frame->linesize[1], u, size_t(chromaWidth));
                std::memset(frame->data[2] + y * frame->linesize[2], v, size_t(chromaWidth));
            }
        };
        switch (m_spec.picture) {
        case ClipSpec::Picture::FrameNumber: {
            int const highBand = frame->height / 8;
            for (int y = 0; y < frame->height; ++y) {
                // Frame 300 gets level 1 in the top band and 44 below: 1 * 256 + 44. The pair
                // repeats after 65536 frames.
                int const level = int(y < highBand ? (number >> 8) & 0xFF : number & 0xFF);
                std::memset(frame->data[0] + y * frame->linesize[0], level, size_t(frame->width));
            }
            fillChroma(128, 128);
            return;
        }
        case ClipSpec::Picture::Scene: {
            // Value noise on an 8-pixel grid, moving 6 pixels a frame, over a slow gradient, with
            // a fine grain that changes every frame (what a camera's sensor adds).
            auto noise = [](int gx, int gy) {
                // A hash of the grid point, in unsigned arithmetic where overflow is defined: the
                // same point gives the same level from 0 to 255 in each frame, so the scene moves
                // rather than flickers.
                quint32 h = quint32(gx) * 374761393u + quint32(gy) * 668265263u;
                h = (h ^ (h >> 13)) * 1274126177u;
                return int((h ^ (h >> 16)) & 0xFF);
            };
            int const shift = int(number * 6);
            for (int y = 0; y < frame->height; ++y) {
                uint8_t* row = frame->data[0] + y * frame->linesize[0];
                int const gy = y / 8;
                int const fy = y % 8;
                for (int x = 0; x < frame->width; ++x) {
                    int const sx = x + shift;
                    int const gx = sx / 8;
                    int const fx = sx % 8;
                    // Blends the four surrounding grid points by distance. The weights add up to 8
                    // each way, hence the division by 64. In frame 2 the shift is 12, so column 0
                    // lies halfway between grid columns 1 and 2.
                    int const top = noise(gx, gy) * (8 - fx) + noise(gx + 1, gy) * fx;
                    int const bottom = noise(gx, gy + 1) * (8 - fx) + noise(gx + 1, gy + 1) * fx;
                    int const value = (top * (8 - fy) + bottom * fy) / 64;
                    int const grain = (noise(x * 7 + int(number) * 131, y * 3) & 15) - 8;
                    // Stays within 12 to 241, so the byte never wraps: 20 - 8 at the least, 20 +
                    // 191 + 23 + 7 at the most.
                    row[x] = uint8_t(20 + value * 3 / 4 + y * 24 / frame->height + grain);
                }
            }
            for (int y = 0; y < chromaHeight; ++y) {
                for (int x = 0; x < chromaWidth; ++x) {
                    // Half the shift, as chroma has half the width; the colours thus move along
                    // with the brightness.
                    frame->data[1][y * frame->linesize[1] + x] = uint8_t(112 + ((x + shift / 2) / 32) % 32);
                    frame->data[2][y * frame->linesize[2] + x] = uint8_t(120 + (y / 24) % 16);
                }
            }
            return;
        }
        case ClipSpec::Picture::Pattern:
            for (int y = 0; y < frame->height; ++y) {
                // The sum is meant to wrap at 256: x 10, y 5 in frame 50 gives 285, stored as 29.
                for (int x = 0; x < frame->width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 3 + y + number * 5);
            }
            fillChroma(128, uint8_t(64 + number));
            return;
        }
    }

    // Encodes the frame (null: drains the encoder) and writes the packets it gives.
    QString send(Track& track, AVFrame* frame)
    {
        int result = avcodec_send_frame(track.codec.get(), frame);
        if (result < 0)
            return failure("encode", result);
        for (;;) {
            result = avcodec_receive_packet(track.codec.get(), m_packet.get());
            // The encoder wants more input. This is normal: with B-frames a picture may yield no
            // packet yet, and a later one several.
            if (result == AVERROR(EAGAIN))
                return QString();
            if (result == AVERROR_EOF) {
                track.finished = true;
                return QString();
            }
            if (result < 0)
                return failure("encode", result);
            if (track.sound && (m_spec.damageAllSound || m_spec.damagedSoundPackets.contains(track.packets))) {
                // A single-channel element that ends before its data: the decoder refuses it.
                av_shrink_packet(m_packet.get(), 3);
                m_packet->data[0] = 0x01;
                m_packet->data[1] = 0x02;
                m_packet->data[2] = 0x03;
            }
            ++track.packets;
            // Each picture lasts one frame: without a duration the container's edit list would
            // end at the last picture's start and hide it.
            if (!track.sound && m_packet->duration == 0)
                m_packet->duration = 1;
            // The muxer may have changed the stream's time base when it wrote the header. If it
            // chose 1/10240, picture 3 at 1/10 becomes 3072. The duration set above is in the
            // codec's units, so it has to come before this.
            av_packet_rescale_ts(m_packet.get(), track.codec->time_base, track.stream->time_base);
            m_packet->stream_index = track.stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one serves the
            // next round.
            result = av_interleaved_write_frame(m_output.get(), m_packet.get());
            if (result < 0)
                return failure("write", result);
        }
    }

    QString m_path;
    ClipSpec m_spec;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    Track m_video;
    Track m_sound;
    int m_frameSamples = 1024;
};

} // namespace

QString writeClip(QString const& path, ClipSpec const& spec)
{
    // Refuses an MP4 with neither track and a WAV without sound, whatever its video flag says.
    if (!spec.sound && !(spec.video && spec.container == ClipSpec::Container::Mp4))
        return QStringLiteral("a clip needs a track");
    // The temporary Writer is destroyed before the caller gets control back, so the file is closed
    // by then and can be read.
    return Writer(path, spec).write();
}

// Looks only at the name, not at how the existing file was made, so clips of different specs need
// different paths.
QString writeClipOnce(QString const& path, ClipSpec const& spec)
{
    return QFile::exists(path) ? QString() : writeClip(path, spec);
}

ClipSpec frameNumberClip(double seconds)
{
    ClipSpec spec;
    spec.seconds = seconds;
    spec.sound = false;
    spec.codec = ClipSpec::Codec::H264;
    spec.picture = ClipSpec::Picture::FrameNumber;
    spec.framesPerSecond = 25;
    spec.keyFrameInterval = 25;
    return spec;
}

// Stops at the first failure; chapters already written stay on disk. *error is left alone on
// success, and a count of 0 also gives an empty list.
QStringList writeChapters(QString const& folder, QString const& stem, int count, ClipSpec const& spec, QString* error)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        QString const path = QStringLiteral("%1/%2%3.mp4").arg(folder, stem).arg(i);
        QString const failed = writeClip(path, spec);
        if (!failed.isEmpty()) {
            if (error)
                *error = failed;
            return QStringList();
        }
        paths.append(path);
    }
    return paths;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform.
void writeRandomBytes(QString const& path, int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random() & 0xFF);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The length is rounded down: half of 1001 bytes is 500. If the source cannot be opened, the
// target is not touched.
void writeCutCopy(QString const& source, QString const& target, double fraction)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray const bytes = in.readAll();
    QFile out(target);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes.left(int(bytes.size() * fraction)));
}

} // namespace pellwick::test

#include "video/player/VideoDecoder.h"

#include "video/player/SoundOutput.h"

#include "autosync/media/MediaFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The library's old full-range formats are its plain formats with the full range: the scaler
// takes them as such (and warns about the old ones).
AVPixelFormat plainFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return AVPixelFormat(format);
    }
}

bool isFullRange(AVFrame const* frame)
{
    return frame->color_range == AVCOL_RANGE_JPEG || plainFormat(frame->format) != frame->format;
}

// The output size of a picture: the asked size, else the picture's own; within the bounds.
QSize boundedOutput(QSize const& asked, int width, int height)
{
    QSize size = asked.isValid() && !asked.isEmpty() ? asked : QSize(width, height);
    return size.boundedTo(QSize(VideoDecoder::MAX_PICTURE_SIDE, VideoDecoder::MAX_PICTURE_SIDE))
        .expandedTo(QSize(1, 1));
}

} // namespace

struct VideoDecoder::State
{
    struct ScalerDeleter
    {
        void operator()(SwsContext* context) const { sws_freeContext(context); }
    };

    // Key of a scaler: what it converts from and to.
    struct ScalerKey
    {
        int width = 0;
        int height = 0;
        int format = -1;
        bool fullRange = false;
        int colorSpace = -1;
        QSize output;

        bool operator==(ScalerKey const& other) const
        {
            return width == other.width && height == other.height && format == other.format
                && fullRange == other.fullRange && colorSpace == other.colorSpace && output == other.output;
        }
    };

    // Set by open(), read-only afterwards.
    media::FormatContextPtr format;
    media::CodecContextPtr codec;
    int videoStream = -1;
    int soundStream = -1;
    AVRational timeBase{1, 1};
    qint64 startPts = 0;
    qint64 durationMs = 0;
    QSize pictureSize;
    double aspect = 0.0;
    double frameRate = 0.0;

    // The decoding thread's own.
    media::PacketPtr packet{av_packet_alloc()};
    media::FramePtr current{av_frame_alloc()}; // the frame last answered or queued
    media::FramePtr held{av_frame_alloc()}; // decoded, lies after `current`
    media::FramePtr scratch{av_frame_alloc()};
    bool haveCurrent = false;
    bool haveHeld = false;
    bool inputEnded = false; // the demuxer is at its end and the decoder was told
    bool decoderEnded = false; // the decoder gave its last frame
    std::unique_ptr<SwsContext, ScalerDeleter> scaler;
    ScalerKey scalerKey;
    media::CodecContextPtr soundCodec;
    bool soundCodecFailed = false;
    media::ResamplerPtr resampler;
    media::FramePtr soundFrame{av_frame_alloc()};
    qint64 soundFromMs = 0; // sound before this time (the last seek) is not played
    quint64 servedSerial = 0;

    // Shared with the owner, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool seekPending = false;
    qint64 seekMs = 0;
    quint64 seekSerial = 0;
    bool playing = false;
    bool rescalePending = false;
    QSize outputSize;
    std::deque<Picture> queue;
    quint64 queueSerial = 0;
    bool queueEnded = false;
    std::shared_ptr<SoundBuffer> sound;
    std::atomic<bool> interrupt{false}; // a newer seek waits: stop the one in progress
    std::atomic<qint64> clockMs{0}; // the owner's play time
    std::atomic<int> late{0};

    Callbacks callbacks;
    std::thread thread;

    qint64 toMs(qint64 pts) const
    {
        return av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
    }
    qint64 toPts(qint64 ms) const { return startPts + av_rescale_q(ms, AVRational{1, 1000}, timeBase); }

    static qint64 ptsOf(AVFrame const* frame)
    {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }

    // The key frame at or before pts from the file's index; AV_NOPTS_VALUE when the file has none.
    qint64 keyFrameBefore(qint64 pts) const
    {
        AVStream* stream = format->streams[videoStream];
        AVIndexEntry const* entry = avformat_index_get_entry_from_timestamp(stream, pts, AVSEEK_FLAG_BACKWARD);
        return entry ? entry->timestamp : AV_NOPTS_VALUE;
    }

    // The next picture frame out of the decoder into `frame`; false at the end of the stream.
    // Sound packets met on the way are decoded when `withSound`, else dropped.
    bool decodeFrame(AVFrame* frame, bool withSound, quint64 serial)
    {
        for (;;) {
            if (decoderEnded)
                return false;
            int result = avcodec_receive_frame(codec.get(), frame);
            if (result == 0) {
                // A picture the size checks let through is still checked: a stream may change size.
                if (frame->width < 1 || frame->height < 1 || frame->width > MAX_PICTURE_SIDE
                    || frame->height > MAX_PICTURE_SIDE || ptsOf(frame) == AV_NOPTS_VALUE) {
                    av_frame_unref(frame);
                    continue;
                }
                return true;
            }
            if (result == AVERROR_EOF || inputEnded) {
                decoderEnded = true;
                return false;
            }
            if (result != AVERROR(EAGAIN)) {
                // The decoder cannot go on; what it gave stays.
                decoderEnded = true;
                return false;
            }
            result = av_read_frame(format.get(), packet.get());
            if (result < 0) {
                // The end, or a file cut short: the decoder gives what it still holds.
                inputEnded = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == videoStream) {
                // A damaged packet is skipped; the decoder carries on with the next.
                avcodec_send_packet(codec.get(), packet.get());
            } else if (withSound && packet->stream_index == soundStream) {
                decodeSound(serial);
            }
            av_packet_unref(packet.get());
        }
    }

    void decodeSound(quint64 serial)
    {
        std::shared_ptr<SoundBuffer> buffer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            buffer = sound;
        }
        if (!buffer || !openSound(*buffer))
            return;
        if (avcodec_send_packet(soundCodec.get(), packet.get()) < 0)
            return;
        while (avcodec_receive_frame(soundCodec.get(), soundFrame.get()) == 0) {
            qint64 const pts = soundFrame->best_effort_timestamp;
            AVRational const base = format->streams[soundStream]->time_base;
            qint64 const soundStart = format->streams[soundStream]->start_time;
            bool late = false;
            if (pts != AV_NOPTS_VALUE) {
                qint64 const ms = av_rescale_q(pts - (soundStart != AV_NOPTS_VALUE ? soundStart : 0), base,
                                               AVRational{1, 1000});
                late = ms < soundFromMs;
            }
            if (!late) {
                int const outSamples = swr_get_out_samples(resampler.get(), soundFrame->nb_samples);
                if (outSamples > 0) {
                    QByteArray pcm(outSamples * 2 * buffer->channels(), Qt::Uninitialized);
                    auto* out = reinterpret_cast<uint8_t*>(pcm.data());
                    int const converted = swr_convert(resampler.get(), &out, outSamples,
                                                      const_cast<uint8_t const**>(soundFrame->extended_data),
                                                      soundFrame->nb_samples);
                    if (converted > 0) {
                        pcm.resize(converted * 2 * buffer->channels());
                        buffer->push(serial, pcm);
                    }
                }
            }
            av_frame_unref(soundFrame.get());
        }
    }

    bool openSound(SoundBuffer const& buffer)
    {
        if (soundCodec && resampler)
            return true;
        if (soundCodecFailed || soundStream < 0)
            return false;
        soundCodec = media::openDecoder(format.get(), soundStream, 1);
        if (soundCodec) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, buffer.channels());
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, buffer.sampleRate(), &soundCodec->ch_layout,
                                    soundCodec->sample_fmt, soundCodec->sample_rate, 0, nullptr)
                    >= 0
                && swr_init(raw) >= 0)
                resampler.reset(raw);
            else
                swr_free(&raw);
            av_channel_layout_uninit(&outLayout);
        }
        soundCodecFailed = !soundCodec || !resampler;
        if (soundCodecFailed) {
            soundCodec.reset();
            resampler.reset();
        }
        return !soundCodecFailed;
    }

    Picture convert(AVFrame const* frame, QSize const& asked, quint64 serial)
    {
        Picture picture;
        picture.ms = toMs(ptsOf(frame));
        picture.serial = serial;
        ScalerKey key;
        key.width = frame->width;
        key.height = frame->height;
        key.format = plainFormat(frame->format);
        key.fullRange = isFullRange(frame);
        key.colorSpace = frame->colorspace;
        key.output = boundedOutput(asked, frame->width, frame->height);
        if (!scaler || !(key == scalerKey)) {
            scaler.reset(sws_getContext(key.width, key.height, AVPixelFormat(key.format), key.output.width(),
                                        key.output.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr,
                                        nullptr));
            if (!scaler)
                return picture;
            int const space = key.colorSpace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : key.colorSpace;
            int const* coefficients = sws_getCoefficients(space);
            sws_setColorspaceDetails(scaler.get(), coefficients, key.fullRange ? 1 : 0, coefficients, 1, 0,
                                     1 << 16, 1 << 16);
            scalerKey = key;
        }
        QImage image(key.output, QImage::Format_RGB32);
        if (image.isNull())
            return picture;
        uint8_t* target[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, target, strides);
        picture.image = image;
        return picture;
    }

    // Moves `from` into `to`, which is emptied first.
    static void moveFrame(AVFrame* to, AVFrame* from)
    {
        av_frame_unref(to);
        av_frame_move_ref(to, from);
    }

    // Moves the demuxer to the key frame at or before pts (at or after it: `backward` false) and
    // empties the decoder.
    void restartAt(qint64 pts, bool backward = true)
    {
        if (av_seek_frame(format.get(), videoStream, pts, backward ? AVSEEK_FLAG_BACKWARD : 0) < 0
            && (backward || av_seek_frame(format.get(), videoStream, pts, AVSEEK_FLAG_BACKWARD) < 0))
            av_seek_frame(format.get(), videoStream, startPts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        avcodec_flush_buffers(codec.get());
        if (soundCodec)
            avcodec_flush_buffers(soundCodec.get());
        inputEnded = false;
        decoderEnded = false;
        haveHeld = false;
        av_frame_unref(held.get());
        haveCurrent = false;
        av_frame_unref(current.get());
    }

    // Finds the frame shown at ms and makes it `current`. False when a newer seek stopped it.
    bool seekTo(qint64 ms)
    {
        qint64 const target = toPts(ms);
        qint64 const position = haveHeld ? ptsOf(held.get()) : haveCurrent ? ptsOf(current.get()) : AV_NOPTS_VALUE;

        // Decoding on reaches the frame with no more work than a seek when no key frame lies
        // between the decoder's position and the target.
        bool onward = false;
        if (position != AV_NOPTS_VALUE && haveCurrent && ptsOf(current.get()) <= target) {
            qint64 const key = keyFrameBefore(target);
            onward = key != AV_NOPTS_VALUE ? key <= position : target - position <= toPts(2000) - startPts;
        }
        if (!onward)
            restartAt(target);
        if (!decodeUpTo(target))
            return false;

        // A file cut short promises key frames its bytes do not hold: the last frame it has is
        // found from the key frames before.
        qint64 from = target;
        for (int tries = 0; !haveCurrent && tries < MAX_KEY_FRAMES_BACK; ++tries) {
            qint64 const key = keyFrameBefore(from);
            qint64 const earlier = key != AV_NOPTS_VALUE && key > startPts ? keyFrameBefore(key - 1) : AV_NOPTS_VALUE;
            if (earlier == AV_NOPTS_VALUE || earlier >= key)
                break;
            restartAt(earlier);
            if (!decodeUpTo(target))
                return false;
            from = earlier;
        }
        return true;
    }

    static constexpr int MAX_KEY_FRAMES_BACK = 1000;

    // Decodes on to the target: `current` becomes the latest frame at or before it (the first
    // frame when the target lies before it), `held` the one after. False when a newer seek
    // stopped it.
    bool decodeUpTo(qint64 target)
    {
        auto lastsPastTarget = [this, target] {
            return current->pkt_duration > 0 && ptsOf(current.get()) <= target
                && ptsOf(current.get()) + current->pkt_duration > target;
        };
        if (haveCurrent && lastsPastTarget())
            return true;
        for (;;) {
            if (interrupt.load())
                return false;
            if (haveHeld) {
                if (ptsOf(held.get()) > target)
                    break;
                moveFrame(current.get(), held.get());
                haveHeld = false;
                haveCurrent = true;
                // A frame that lasts past the target is the one: its successor need not be
                // decoded to know it.
                if (lastsPastTarget())
                    break;
                continue;
            }
            if (!decodeFrame(scratch.get(), false, 0))
                break;
            moveFrame(held.get(), scratch.get());
            haveHeld = true;
        }
        if (!haveCurrent && haveHeld) {
            // The target lies before the first frame: that frame is shown.
            moveFrame(current.get(), held.get());
            haveHeld = false;
            haveCurrent = true;
        }
        return true;
    }

    // The frame after `current` into `current`; false at the end.
    bool advance(quint64 serial)
    {
        if (haveHeld) {
            moveFrame(current.get(), held.get());
            haveHeld = false;
            haveCurrent = true;
            return true;
        }
        if (!decodeFrame(scratch.get(), true, serial))
            return false;
        moveFrame(current.get(), scratch.get());
        haveCurrent = true;
        return true;
    }
};

std::unique_ptr<VideoDecoder> VideoDecoder::open(QString const& path, QString* error)
{
    auto state = std::make_unique<State>();
    state->format = media::openMediaFile(path, error);
    if (!state->format)
        return nullptr;
    AVFormatContext* format = state->format.get();
    int const video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        if (error)
            *error = QStringLiteral("The file has no picture.");
        return nullptr;
    }
    AVStream* stream = format->streams[video];
    AVCodecParameters const* parameters = stream->codecpar;
    // Refused before the decoder allocates anything for the picture.
    if (parameters->width < 1 || parameters->height < 1 || parameters->width > MAX_PICTURE_SIDE
        || parameters->height > MAX_PICTURE_SIDE) {
        if (error)
            *error = QStringLiteral("The picture's size %1 x %2 is not supported.")
                         .arg(parameters->width)
                         .arg(parameters->height);
        return nullptr;
    }
    state->codec = media::openDecoder(format, video, 0, error);
    if (!state->codec)
        return nullptr;
    // Every frame the decoder allocates is held to the same bound.
    state->codec->max_pixels = qint64(MAX_PICTURE_SIDE) * MAX_PICTURE_SIDE;
    state->videoStream = video;
    state->timeBase = stream->time_base;
    state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        state->durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        state->durationMs = av_rescale(format->duration, 1000, AV_TIME_BASE);
    state->pictureSize = QSize(parameters->width, parameters->height);
    AVRational sar = av_guess_sample_aspect_ratio(format, stream, nullptr);
    double const pixelAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    state->aspect = double(parameters->width) * pixelAspect / double(parameters->height);
    AVRational const rate = av_guess_frame_rate(format, stream, nullptr);
    state->frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    state->soundStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (!state->packet || !state->current || !state->held || !state->scratch || !state->soundFrame) {
        if (error)
            *error = media::errorText(AVERROR(ENOMEM));
        return nullptr;
    }
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

VideoDecoder::~VideoDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->quit = true;
        m_state->interrupt = true;
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

qint64 VideoDecoder::durationMs() const
{
    return m_state->durationMs;
}

QSize VideoDecoder::pictureSize() const
{
    return m_state->pictureSize;
}

double VideoDecoder::displayAspectRatio() const
{
    return m_state->aspect;
}

bool VideoDecoder::hasSound() const
{
    return m_state->soundStream >= 0;
}

double VideoDecoder::frameRate() const
{
    return m_state->frameRate;
}

void VideoDecoder::start(Callbacks callbacks)
{
    if (m_state->thread.joinable())
        return;
    m_state->callbacks = std::move(callbacks);
    m_state->thread = std::thread([this] { run(); });
}

void VideoDecoder::seek(qint64 ms, quint64 serial)
{
    m_state->clockMs = ms;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->seekPending = true;
        m_state->seekMs = ms;
        m_state->seekSerial = serial;
        m_state->queue.clear();
        m_state->queueSerial = serial;
        m_state->queueEnded = false;
        m_state->interrupt = true;
    }
    m_state->wake.notify_all();
}

void VideoDecoder::setPlaying(bool playing)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->playing = playing;
    }
    m_state->wake.notify_all();
}

void VideoDecoder::setOutputSize(QSize const& size)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (size == m_state->outputSize)
            return;
        m_state->outputSize = size;
        // Pictures queued at the old size are still shown; the paused one is scaled again.
        m_state->rescalePending = true;
    }
    m_state->wake.notify_all();
}

void VideoDecoder::setClock(qint64 ms)
{
    m_state->clockMs = ms;
}

int VideoDecoder::lateFrames() const
{
    return m_state->late.load();
}

int VideoDecoder::queuedPictures() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return int(m_state->queue.size());
}

void VideoDecoder::setSound(std::shared_ptr<SoundBuffer> buffer)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->sound = std::move(buffer);
}

bool VideoDecoder::takeDue(quint64 serial, qint64 ms, Picture* picture, int* skipped)
{
    bool taken = false;
    int earlier = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        std::deque<Picture>& queue = m_state->queue;
        while (!queue.empty() && queue.front().serial == serial && queue.front().ms <= ms) {
            if (taken)
                ++earlier;
            *picture = std::move(queue.front());
            queue.pop_front();
            taken = true;
        }
    }
    if (taken)
        m_state->wake.notify_all();
    if (skipped)
        *skipped = earlier;
    return taken;
}

bool VideoDecoder::finished(quint64 serial) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->queueSerial == serial && m_state->queueEnded && m_state->queue.empty();
}

void VideoDecoder::run()
{
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] {
            return s.quit || s.seekPending || s.rescalePending
                || (s.playing && !s.queueEnded && s.queueSerial == s.servedSerial
                    && int(s.queue.size()) < QUEUE_LENGTH);
        });
        if (s.quit)
            return;

        if (s.seekPending) {
            s.seekPending = false;
            s.interrupt = false;
            qint64 const ms = s.seekMs;
            quint64 const serial = s.seekSerial;
            QSize const size = s.outputSize;
            lock.unlock();
            bool const done = s.seekTo(ms);
            Picture answer;
            answer.serial = serial;
            if (done && s.haveCurrent)
                answer = s.convert(s.current.get(), size, serial);
            lock.lock();
            if (!done || s.seekPending)
                continue; // a newer request takes over
            s.servedSerial = serial;
            s.soundFromMs = ms;
            lock.unlock();
            s.callbacks.seekDone(answer);
            lock.lock();
            continue;
        }

        if (s.rescalePending) {
            s.rescalePending = false;
            QSize const size = s.outputSize;
            quint64 const serial = s.servedSerial;
            bool const paused = !s.playing;
            lock.unlock();
            // While playing the next pictures come at the new size anyway.
            if (paused && s.haveCurrent && serial != 0) {
                Picture const picture = s.convert(s.current.get(), size, serial);
                s.callbacks.rescaled(picture);
            }
            lock.lock();
            continue;
        }

        // Playing: one more picture into the queue.
        quint64 const serial = s.servedSerial;
        QSize const size = s.outputSize;
        lock.unlock();
        bool const more = s.advance(serial);
        Picture picture;
        if (more) {
            qint64 const ms = s.toMs(State::ptsOf(s.current.get()));
            qint64 const now = s.clockMs.load();
            if (ms + LATE_MS < now) {
                // The next frame is due already: this one is not shown.
                ++s.late;
                if (ms + BEHIND_MS < now)
                    s.restartAt(s.toPts(now), false);
                lock.lock();
                continue;
            }
            picture = s.convert(s.current.get(), size, serial);
        }
        lock.lock();
        if (s.seekPending || s.queueSerial != serial)
            continue;
        if (!more)
            s.queueEnded = true;
        else
            s.queue.push_back(std::move(picture));
    }
}

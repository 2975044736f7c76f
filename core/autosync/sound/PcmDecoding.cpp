#include "autosync/sound/PcmDecoding.h"

#include "autosync/foundation/BackgroundRelease.h"
#include "autosync/media/MediaFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <new>

namespace {

// Progress is reported when it moved by this much, or this long after the last report.
constexpr double REPORT_STEP = 0.001;
constexpr qint64 REPORT_MS = 50;

Exception demuxerFailed()
{
    return Exception(QStringLiteral("Demuxer failed loading file."));
}
Exception decoderFailed()
{
    return Exception(QStringLiteral("Decoder failed to open."));
}
Exception recodeFailed()
{
    return Exception(QStringLiteral("Could not re-code frame."));
}

// Room to reserve for the samples: the stream's stated duration plus a second, but no more than
// 64 samples per byte of the file (compressed sound holds fewer), nor two hours; 30 minutes when
// the file states no duration. The vector grows past it when needed.
qint64 reservation(AVFormatContext const* format, int streamIndex, int sampleRate, qint64 fileBytes)
{
    AVStream const* stream = format->streams[streamIndex];
    double seconds = -1.0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    if (!(seconds >= 0.0))
        return qint64(1800) * sampleRate;
    double const samples = std::min({(seconds + 1.0) * sampleRate, 7200.0 * sampleRate, 64.0 * double(fileBytes)});
    return qint64(samples);
}

// Mixes decoded frames down to one channel of 16-bit samples at the target rate and appends
// them. Set up from the first frame, again whenever the frames' format changes.
class MonoResampler
{
public:
    explicit MonoResampler(int sampleRate)
        : m_rate(sampleRate)
    {
    }

    void append(AVFrame const* frame, QVector<short>& out)
    {
        if (!m_context || frame->format != m_format || frame->sample_rate != m_inputRate
            || av_channel_layout_compare(&frame->ch_layout, &m_layout) != 0) {
            flush(out);
            configure(frame);
        }
        convert(frame->extended_data, frame->nb_samples, out);
    }

    // The samples the resampler still holds.
    void flush(QVector<short>& out)
    {
        if (m_context)
            convert(nullptr, 0, out);
    }

    ~MonoResampler() { av_channel_layout_uninit(&m_layout); }
    MonoResampler(MonoResampler const&) = delete;
    MonoResampler& operator=(MonoResampler const&) = delete;

private:
    void configure(AVFrame const* frame)
    {
        m_context.reset();
        av_channel_layout_uninit(&m_layout);
        if (av_channel_layout_copy(&m_layout, &frame->ch_layout) < 0)
            throw recodeFailed();
        AVChannelLayout input{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, frame->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&input, &frame->ch_layout) < 0)
            throw recodeFailed();
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* context = nullptr;
        int const result = swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_S16, m_rate, &input,
                                               AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        m_context.reset(context);
        if (result < 0 || !m_context || frame->sample_rate <= 0 || swr_init(m_context.get()) < 0) {
            m_context.reset();
            throw recodeFailed();
        }
        m_format = frame->format;
        m_inputRate = frame->sample_rate;
    }

    void convert(uint8_t const* const* input, int count, QVector<short>& out)
    {
        int const room = swr_get_out_samples(m_context.get(), count);
        if (room < 0)
            throw recodeFailed();
        if (room == 0)
            return;
        int const start = out.size();
        if (qint64(start) + room > INT_MAX / 2) // beyond what one vector holds: about six hours
            throw recodeFailed();
        if (out.capacity() < start + room)
            out.reserve(std::max(start + room, int(std::min<qint64>(qint64(out.capacity()) * 3 / 2, INT_MAX / 2))));
        out.resize(start + room);
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
        int const converted = swr_convert(m_context.get(), &target, room, const_cast<uint8_t const**>(input), count);
        if (converted < 0) {
            out.resize(start);
            throw recodeFailed();
        }
        out.resize(start + converted);
    }

    int m_rate;
    media::ResamplerPtr m_context;
    int m_format = -1;
    int m_inputRate = 0;
    AVChannelLayout m_layout{};
};

} // namespace

QVector<short> getRawPcmFromVideo(QString const& fileName, int sampleRate, ProgressReceiver progress)
{
    progress(0.0);
    media::FormatContextPtr format = media::openMediaFile(fileName);
    if (!format)
        throw demuxerFailed();
    int const streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0 || sampleRate <= 0)
        throw decoderFailed();
    media::CodecContextPtr decoder = media::openDecoder(format.get(), streamIndex, 1);
    if (!decoder)
        throw decoderFailed();
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        throw std::bad_alloc();

    QVector<short> result;
    result.reserve(int(std::min<qint64>(reservation(format.get(), streamIndex, sampleRate, QFileInfo(fileName).size()),
                                        INT_MAX / 2)));
    MonoResampler resampler(sampleRate);
    int refused = 0;

    // Takes every frame the decoder has ready. A decoding error counts as one refused packet.
    auto const receiveFrames = [&] {
        for (;;) {
            int const received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received == AVERROR(ENOMEM))
                throw Exception(QStringLiteral("Could not get frame from decoder."));
            if (received < 0) {
                ++refused;
                return;
            }
            try {
                resampler.append(frame.get(), result);
            } catch (...) {
                av_frame_unref(frame.get());
                throw;
            }
            av_frame_unref(frame.get());
        }
    };

    // Reads, decodes and resamples every packet into result.
    auto const decodeAll = [&] {
        // A report only when the fraction moved by a thousandth, or after a while where it hardly moves:
        // finer steps show on no bar, and a report per packet floods whoever shows them. Whether the
        // thread was asked to stop is looked at on every packet.
        double reported = 0.0;
        QElapsedTimer sinceReport;
        sinceReport.start();
        for (qint64 pass = 1;; ++pass) {
            double const fraction = double(pass) / double(pass + 200);
            if (fraction - reported >= REPORT_STEP || sinceReport.elapsed() >= REPORT_MS) {
                progress(fraction);
                reported = fraction;
                sinceReport.restart();
            } else {
                autosync::throwIfInterrupted();
            }
            int const read = av_read_frame(format.get(), packet.get());
            if (read < 0)
                break; // the end, or a file cut short: keep what was decoded
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            int const sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent == AVERROR(ENOMEM))
                throw Exception(QStringLiteral("Error while decoding"));
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ++refused;
            receiveFrames();
        }
        // Drain the decoder, then the resampler.
        if (avcodec_send_packet(decoder.get(), nullptr) >= 0)
            receiveFrames();
        resampler.flush(result);
    };
    try {
        decodeAll();
    } catch (...) {
        // Stopped or failed: the samples so far are not wanted, and freeing them here would hold the
        // caller up.
        autosync::releaseInBackground(result);
        throw;
    }

    if (refused > 0) {
        if (result.isEmpty())
            throw Exception(QStringLiteral("Error while decoding"));
        qWarning("Skipped %d audio packets that could not be decoded in %s", refused, qPrintable(fileName));
    }
    progress(1.0);
    return result;
}

/*
 * Opens local media files with FFmpeg and prepares decoders for their streams, tying each library
 * object to a smart pointer whose deleter calls the matching free function. openMediaFile comes
 * first: openDecoder looks up the stream's codec parameters and time base in the context it
 * returns. A failure gives a null handle and a text through the optional error argument, which
 * stays untouched on success.
 */
#include "autosync/media/MediaFile.h"

#include <QFileInfo>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace media {

void FormatContextDeleter::operator()(AVFormatContext* context) const
{
    avformat_close_input(&context);
}

void CodecContextDeleter::operator()(AVCodecContext* context) const
{
    avcodec_free_context(&context);
}

void PacketDeleter::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void FrameDeleter::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void ResamplerDeleter::operator()(SwrContext* context) const
{
    swr_free(&context);
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace {

void setError(QString* error, QString const& text)
{
    if (error)
        *error = text;
}

} // namespace

FormatContextPtr openMediaFile(QString const& path, QString* error)
{
    QFileInfo const info(path);
    if (!info.isFile()) {
        setError(error, QStringLiteral("No such file"));
        return nullptr;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        setError(error, errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    // The whitelist is also handed to every nested open (playlist entries, references).
    raw->protocol_whitelist = av_strdup("file");
    raw->probesize = PROBE_BYTES;
    raw->max_analyze_duration = ANALYZE_MICROSECONDS;
    raw->max_streams = MAX_STREAMS;
    // Checked before opening: with a null whitelist the limit to the file protocol would be
    // missing. No handle owns the context yet, so it is freed by hand.
    if (!raw->protocol_whitelist) {
        avformat_free_context(raw);
        setError(error, errorText(AVERROR(ENOMEM)));
        return nullptr;
    }

    // "file:" keeps a path with a colon from naming a protocol.
    QByteArray const url = "file:" + info.absoluteFilePath().toUtf8();
    int result = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        setError(error, errorText(result));
        return nullptr;
    }
    FormatContextPtr format(raw);
    // The probe decodes a picture or two: bounded like the player's own decoding.
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    // One dictionary per stream, the layout avformat_find_stream_info expects. The bound is on
    // area, 8192 * 8192 = 67108864 pixels, so a 16384 x 4096 picture still passes.
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", qint64(MAX_PICTURE_SIDE) * MAX_PICTURE_SIDE, 0);
    result = avformat_find_stream_info(format.get(), options.empty() ? nullptr : options.data());
    // The library leaves options it did not use in the dictionaries, so they are freed before the
    // result is checked, on success and failure alike.
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    if (result < 0) {
        setError(error, errorText(result));
        return nullptr;
    }
    return format;
}

CodecContextPtr openDecoder(AVFormatContext* format, int streamIndex, int threads, QString* error)
{
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (!format || streamIndex < 0 || unsigned(streamIndex) >= format->nb_streams) {
        setError(error, QStringLiteral("No such stream"));
        return nullptr;
    }
    AVCodecParameters const* parameters = format->streams[streamIndex]->codecpar;
    AVCodec const* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        setError(error, QStringLiteral("No decoder for the stream's codec"));
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        setError(error, errorText(AVERROR(ENOMEM)));
        return nullptr;
    }
    // The parameters, such as the codec's extra data, must be in the context before avcodec_open2.
    // A failure here skips the opening and shares the error path below.
    int result = avcodec_parameters_to_context(context.get(), parameters);
    if (result >= 0) {
        // Tells the decoder the unit of the packets' timestamps.
        context->pkt_timebase = format->streams[streamIndex]->time_base;
        context->thread_count = threads;
        result = avcodec_open2(context.get(), codec, nullptr);
    }
    if (result < 0) {
        setError(error, errorText(result));
        return nullptr;
    }
    return context;
}

} // namespace media

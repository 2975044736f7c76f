#pragma once
// Opening a media file with FFmpeg, for the sound of the auto-sync engine and for the video
// player: one place that decides what a media file may make the library do.
//
// A file is read through the "file" protocol alone, and so is everything the file refers to: a
// playlist or a reference movie posing as a video cannot make the library reach the network or
// another protocol. Probing is bounded (bytes, duration, stream count).
//
// The handles below own the library's objects and free them however the scope is left.

#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace media {

struct FormatContextDeleter
{
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter
{
    void operator()(AVCodecContext* context) const;
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const;
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const;
};
struct ResamplerDeleter
{
    void operator()(SwrContext* context) const;
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// Limits of opening a file.
constexpr long long PROBE_BYTES = 5 * 1000 * 1000;
constexpr long long ANALYZE_MICROSECONDS = 5 * 1000 * 1000;
constexpr int MAX_STREAMS = 64;
// The largest picture side the program plays; probing never allocates a picture of more pixels
// than a square of that side.
constexpr int MAX_PICTURE_SIDE = 8192;

// Opens a local file for demuxing and reads its stream information. Null when the file is
// missing, is not a regular file, or cannot be opened or probed; *error (when given) then holds
// the library's reason.
FormatContextPtr openMediaFile(QString const& path, QString* error = nullptr);

// A decoder opened for one stream of an opened file, decoding on the given number of threads (0:
// the library chooses). Null when the stream's codec is unknown or cannot be opened; *error as
// above.
CodecContextPtr openDecoder(AVFormatContext* format, int streamIndex, int threads, QString* error = nullptr);

// The library's text for an error code.
QString errorText(int code);

} // namespace media

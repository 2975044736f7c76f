#pragma once
// The pictures (and, while wanted, the sound) of one media file, decoded on a thread of its own.
//
// open() opens the file on the caller's thread, through the media opener (local files only,
// bounded probing), and refuses a picture larger than MAX_PICTURE_SIDE a side before anything
// is allocated for it. From start() on only the decoding thread touches the library's objects;
// the owner talks to it through a small shared state under one mutex:
// - seek(ms, serial): the picture shown at ms (the last frame that starts at or before it; the
//   first frame before the start, the last one after the end). The latest request wins: a request
//   not yet begun is replaced, and one in progress stops at its next frame. When the frame it
//   needs lies ahead of the decoder and no key frame comes between, the decoder decodes on
//   instead of seeking.
// - setPlaying(true): decode the frames after the last answer into a short queue of pictures,
//   tagged with the serial of that answer; takeDue() hands the owner those that are due. The
//   owner tells the time it plays at (setClock): a frame decoded too late to be shown is not
//   scaled, and a decoder a second or more behind jumps to the first key frame after the clock,
//   so a machine too slow for the stream skips pictures instead of falling ever further behind.
// - setOutputSize: the size pictures are scaled to (a paused picture is scaled again).
// - setSound(buffer): while playing, the sound is decoded into the buffer (null: none is).
// Answers of seeks and rescaled pictures reach the owner through callbacks run on the decoding
// thread. Pictures are QImages (RGB32), handed over by value.
//
// The destructor stops and joins the thread.

#include "autosync/media/MediaFile.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class SoundBuffer;

class VideoDecoder
{
public:
    static constexpr int MAX_PICTURE_SIDE = media::MAX_PICTURE_SIDE;
    // Pictures decoded ahead while playing.
    static constexpr int QUEUE_LENGTH = 6;
    // A frame this much (ms) behind the clock is not shown; this much behind, the decoder jumps.
    static constexpr qint64 LATE_MS = 40;
    static constexpr qint64 BEHIND_MS = 1000;

    struct Picture
    {
        QImage image; // null when the file gave no picture for the request
        qint64 ms = -1; // the frame's time from the start of the stream
        quint64 serial = 0;
    };

    struct Callbacks
    {
        // The answer of the latest seek.
        std::function<void(Picture const&)> seekDone;
        // The current picture at a new output size.
        std::function<void(Picture const&)> rescaled;
    };

    // Null when the file cannot be opened, has no picture, or its picture is too large; *error
    // then says why.
    static std::unique_ptr<VideoDecoder> open(QString const& path, QString* error);
    ~VideoDecoder();
    VideoDecoder(VideoDecoder const&) = delete;
    VideoDecoder& operator=(VideoDecoder const&) = delete;

    qint64 durationMs() const;
    QSize pictureSize() const;
    // Width over height as shown (sample aspect ratio applied).
    double displayAspectRatio() const;
    bool hasSound() const;
    // Frames per second of the picture (0 when unknown).
    double frameRate() const;

    void start(Callbacks callbacks);
    void seek(qint64 ms, quint64 serial);
    void setPlaying(bool playing);
    void setOutputSize(QSize const& size);
    void setSound(std::shared_ptr<SoundBuffer> buffer);
    // The time (ms) the owner plays at now.
    void setClock(qint64 ms);
    // Frames decoded while playing and dropped because they came too late.
    int lateFrames() const;
    // Pictures decoded ahead and not yet taken.
    int queuedPictures() const;

    // The due pictures of the serial (times at or before ms) taken from the queue: the latest of
    // them in *picture, the count of the earlier ones (never shown) in *skipped. False when none
    // is due.
    bool takeDue(quint64 serial, qint64 ms, Picture* picture, int* skipped);
    // True when the pictures of the serial are all decoded and taken: the end of the stream.
    bool finished(quint64 serial) const;

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    void run();

    std::unique_ptr<State> m_state;
};

#pragma once
// VideoPlayer: plays one media file into a VideoFrameWidget, exactly where it is told.
//
// load() opens the file synchronously (a chapter change blocks the caller while the file opens)
// and gives its status. setPosition(ms) shows the frame at that time, not the nearest key frame;
// the picture may arrive later (decoding runs on the decoder's thread), and seekFinished(ms)
// follows once the picture of the latest request is on screen. Requests made before an earlier
// one finished replace it: ten quick requests show one picture and end in one seekFinished.
// play() runs the player's own clock from the current position and shows each picture when its
// time comes (late ones are skipped and counted); at the end the last picture stays and the
// player pauses (EndOfMedia). Sound plays through Qt Multimedia while not muted, when the system
// has an output device; players start muted.
//
// The frame widget is not owned; the player must not outlive it unless setRenderer(nullptr) is
// called first. GUI thread only.

#include "video/player/ExternalClock.h"
#include "video/player/TimeSource.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

class SoundOutput;
class VideoDecoder;
class VideoFrameWidget;

class VideoPlayer : public QObject
{
    Q_OBJECT

public:
    enum MediaStatus {
        NoMedia,
        LoadingMedia,
        LoadedMedia,
        EndOfMedia,
        InvalidMedia,
    };
    Q_ENUM(MediaStatus)

    explicit VideoPlayer(QObject* parent = nullptr);
    ~VideoPlayer() override;

    // The time the player's clock reads (tests move it by hand).
    void setTimeSource(TimeSource source);

    void setRenderer(VideoFrameWidget* renderer);
    VideoFrameWidget* renderer() const { return m_renderer; }

    // Opens the file; false when it cannot be played (status InvalidMedia, no file loaded).
    bool load(QString const& path);
    // The absolute path of the loaded file; empty when none is.
    QString file() const { return m_file; }
    bool isLoaded() const { return !m_file.isEmpty(); }
    MediaStatus mediaStatus() const { return m_status; }
    // Why the last load failed.
    QString errorString() const { return m_error; }
    // Unloads the file.
    void stop();

    void play();
    void pause(bool paused = true);
    bool isPlaying() const { return m_playing; }

    void setPosition(qint64 ms);
    // The player's clock (ms): the time asked for, running while playing.
    qint64 position() const;
    // The time (ms) of the picture on screen; -1 when none is.
    qint64 shownPosition() const { return m_shownMs; }
    // True from setPosition until the picture of the latest request is shown.
    bool isSeeking() const { return m_seeking; }
    qint64 duration() const;

    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    void setVolume(qreal volume);
    qreal volume() const { return m_volume; }
    // True while sound is actually going to an output device.
    bool isSounding() const;

    // Width over height as shown; 0 when no file is loaded.
    double aspectRatio() const;
    QSize pictureSize() const;
    // Pictures decoded for playing that came too late to be shown, since the file was loaded.
    int droppedFrames() const;
    // Pictures decoded ahead while playing, not yet due.
    int queuedPictures() const;

signals:
    void seekFinished(qint64 position);
    void mediaStatusChanged(VideoPlayer::MediaStatus status);
    // A new picture is on screen (its time in ms).
    void pictureShown(qint64 ms);

private:
    void setStatus(MediaStatus status);
    void present();
    void showPicture(QImage const& image, qint64 ms);
    void handleSeekDone(QImage const& image, qint64 ms, quint64 serial);
    void handleRescaled(QImage const& image, qint64 ms, quint64 serial);
    void handleOutputSize(QSize size);
    void updateSound();

    QPointer<VideoFrameWidget> m_renderer;
    std::unique_ptr<VideoDecoder> m_decoder;
    std::unique_ptr<SoundOutput> m_sound;
    ExternalClock m_clock;
    QTimer m_presentTimer;
    QString m_file;
    QString m_error;
    MediaStatus m_status = NoMedia;
    quint64 m_serial = 0; // of the latest seek
    qint64 m_requestedMs = 0;
    qint64 m_shownMs = -1;
    bool m_seeking = false;
    bool m_playing = false;
    bool m_muted = true;
    bool m_noSoundDevice = false; // looked for once, found none
    qreal m_volume = 1.0;
    int m_dropped = 0;
};

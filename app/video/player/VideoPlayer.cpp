/*
 * Runs a decoder, a clock and an optional sound output together from the GUI thread. load() opens
 * the decoder and routes its answers back as queued calls; while playing, a timer calls present(),
 * which tells the decoder the time and takes the picture that is due. Seeks are answered through
 * handleSeekDone() instead. The serial number of the latest seek links the parts: the decoder, the
 * sound buffer and the answers carry it, and an answer with another number is ignored.
 */
#include "video/player/VideoPlayer.h"

#include "video/player/SoundOutput.h"
#include "video/player/VideoDecoder.h"
#include "video/player/VideoFrameWidget.h"

#include <QFileInfo>
#include <QMetaObject>

namespace {

// How often a playing player looks for the next picture.
constexpr int PRESENT_INTERVAL_MS = 8;

} // namespace

VideoPlayer::VideoPlayer(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<VideoPlayer::MediaStatus>();
    m_presentTimer.setTimerType(Qt::PreciseTimer);
    m_presentTimer.setInterval(PRESENT_INTERVAL_MS);
    connect(&m_presentTimer, &QTimer::timeout, this, &VideoPlayer::present);
}

VideoPlayer::~VideoPlayer()
{
    m_presentTimer.stop();
    // Joins the decoding thread; its answers still queued die with this object.
    m_decoder.reset();
    // The decoder may have been given this output's buffer, so the output goes only after the
    // decoder.
    m_sound.reset();
}

void VideoPlayer::setTimeSource(TimeSource source)
{
    m_clock.setTimeSource(std::move(source));
}

void VideoPlayer::setRenderer(VideoFrameWidget* renderer)
{
    // The former widget's resizes must no longer set the decoder's output size.
    if (m_renderer)
        disconnect(m_renderer, nullptr, this, nullptr);
    m_renderer = renderer;
    if (!m_renderer)
        return;
    connect(m_renderer, &VideoFrameWidget::outputSizeChanged, this, &VideoPlayer::handleOutputSize);
    if (m_decoder) {
        m_renderer->setAspectRatio(m_decoder->displayAspectRatio());
        // Sent explicitly, because setAspectRatio() emits no size when the ratio is unchanged.
        m_decoder->setOutputSize(m_renderer->videoRect().size());
    }
}

void VideoPlayer::setStatus(MediaStatus status)
{
    if (status == m_status)
        return;
    // Stored before the signal, so a slot that calls mediaStatus() reads the new value.
    m_status = status;
    emit mediaStatusChanged(status);
}

bool VideoPlayer::load(QString const& path)
{
    m_presentTimer.stop();
    m_playing = false;
    m_decoder.reset();
    m_file.clear();
    m_error.clear();
    m_shownMs = -1;
    m_seeking = false;
    m_dropped = 0;
    m_clock.reset();
    if (m_renderer)
        m_renderer->clearPicture();
    setStatus(LoadingMedia);

    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(path, &m_error);
    if (!decoder) {
        setStatus(InvalidMedia);
        // With no decoder left, this pauses a sound output kept from an earlier file.
        updateSound();
        return false;
    }
    m_decoder = std::move(decoder);
    m_file = QFileInfo(path).absoluteFilePath();
    if (m_renderer) {
        m_renderer->setAspectRatio(m_decoder->displayAspectRatio());
        m_decoder->setOutputSize(m_renderer->videoRect().size());
    }
    // The answers come from the decoding thread; they are handled here on the GUI thread, and
    // dropped when this player is gone.
    VideoDecoder::Callbacks callbacks;
    // The picture is captured by value, since the queued call runs after the decoder's callback
    // has returned and cannot rely on its reference.
    callbacks.seekDone = [this](VideoDecoder::Picture const& picture) {
        QMetaObject::invokeMethod(
            this, [this, picture] { handleSeekDone(picture.image, picture.ms, picture.serial); },
            Qt::QueuedConnection);
    };
    callbacks.rescaled = [this](VideoDecoder::Picture const& picture) {
        QMetaObject::invokeMethod(
            this, [this, picture] { handleRescaled(picture.image, picture.ms, picture.serial); },
            Qt::QueuedConnection);
    };
    m_decoder->start(std::move(callbacks));
    updateSound();
    setStatus(LoadedMedia);
    return true;
}

void VideoPlayer::stop()
{
    m_presentTimer.stop();
    m_playing = false;
    m_decoder.reset();
    m_file.clear();
    m_shownMs = -1;
    m_seeking = false;
    m_clock.reset();
    if (m_renderer)
        m_renderer->clearPicture();
    updateSound();
    setStatus(NoMedia);
}

void VideoPlayer::play()
{
    // At EndOfMedia this does nothing; setPosition() has to bring the status back to LoadedMedia
    // first.
    if (!m_decoder || m_playing || m_status == EndOfMedia)
        return;
    m_playing = true;
    m_clock.start();
    m_decoder->setClock(m_clock.valueMs());
    m_decoder->setPlaying(true);
    updateSound();
    m_presentTimer.start();
}

void VideoPlayer::pause(bool paused)
{
    if (!paused) {
        play();
        return;
    }
    if (!m_playing)
        return;
    m_playing = false;
    m_presentTimer.stop();
    m_clock.pause(true);
    if (m_decoder)
        m_decoder->setPlaying(false);
    updateSound();
}

void VideoPlayer::setPosition(qint64 ms)
{
    if (!m_decoder)
        return;
    // Makes answers to earlier seeks stale: after a step from 4 to 5, a picture arriving with
    // serial 4 is dropped by handleSeekDone().
    ++m_serial;
    m_requestedMs = ms;
    m_seeking = true;
    // position() reports the requested time at once, before the picture has come.
    m_clock.updateExternalClock(ms);
    if (m_sound)
        m_sound->buffer()->restart(m_serial);
    // Lets play() work again; playing does not resume by itself, as reaching the end paused it.
    if (m_status == EndOfMedia)
        setStatus(LoadedMedia);
    m_decoder->seek(ms, m_serial);
}

qint64 VideoPlayer::position() const
{
    return m_clock.valueMs();
}

qint64 VideoPlayer::duration() const
{
    return m_decoder ? m_decoder->durationMs() : 0;
}

double VideoPlayer::aspectRatio() const
{
    return m_decoder ? m_decoder->displayAspectRatio() : 0.0;
}

QSize VideoPlayer::pictureSize() const
{
    return m_decoder ? m_decoder->pictureSize() : QSize();
}

void VideoPlayer::showPicture(QImage const& image, qint64 ms)
{
    m_shownMs = ms;
    if (m_renderer)
        m_renderer->setPicture(image);
    emit pictureShown(ms);
}

void VideoPlayer::handleSeekDone(QImage const& image, qint64 ms, quint64 serial)
{
    if (serial != m_serial)
        return;
    m_seeking = false;
    // A seek that yields no picture still ends here and is reported, and the previous picture
    // stays.
    if (!image.isNull())
        showPicture(image, ms);
    emit seekFinished(m_requestedMs);
}

void VideoPlayer::handleRescaled(QImage const& image, qint64 ms, quint64 serial)
{
    // Only a still picture is replaced by its rescaled copy; while playing or seeking, another
    // picture is on its way. pictureShown is not emitted, unlike in showPicture().
    if (serial != m_serial || m_playing || m_seeking || image.isNull())
        return;
    m_shownMs = ms;
    if (m_renderer)
        m_renderer->setPicture(image);
}

void VideoPlayer::handleOutputSize(QSize size)
{
    if (m_decoder)
        m_decoder->setOutputSize(size);
}

void VideoPlayer::present()
{
    if (!m_decoder || !m_playing)
        return;
    VideoDecoder::Picture picture;
    int skipped = 0;
    qint64 const now = m_clock.valueMs();
    m_decoder->setClock(now);
    // Due pictures are taken before the end is considered, so the last one is shown first and a
    // later tick finds the end.
    if (m_decoder->takeDue(m_serial, now, &picture, &skipped)) {
        m_dropped += skipped;
        showPicture(picture.image, picture.ms);
        return;
    }
    if (!m_seeking && m_decoder->finished(m_serial)) {
        // The end: the last picture stays, and the clock stops on it.
        pause();
        // The clock may have run past the last picture: with the clock at 5010 and the picture at
        // 4960, position() becomes 4960. It is left alone when no picture was shown.
        if (m_shownMs >= 0)
            m_clock.updateExternalClock(m_shownMs);
        // Comes after the pause, so that slots find isPlaying() already false.
        setStatus(EndOfMedia);
    }
}

int VideoPlayer::droppedFrames() const
{
    // Adds the pictures skipped by present() to those the decoder itself counted as late.
    return m_dropped + (m_decoder ? m_decoder->lateFrames() : 0);
}

int VideoPlayer::queuedPictures() const
{
    return m_decoder ? m_decoder->queuedPictures() : 0;
}

bool VideoPlayer::isSounding() const
{
    return m_sound && !m_muted && m_decoder && m_decoder->hasSound();
}

// Brings the sound output in line with muting, playing and the loaded file, so it is called after
// a change to any of them. The output is created when first wanted and then kept; a failed attempt
// is remembered and not repeated by this player.
void VideoPlayer::updateSound()
{
    bool const wanted = !m_muted && m_decoder && m_decoder->hasSound();
    if (wanted && !m_sound && !m_noSoundDevice) {
        m_sound = SoundOutput::create();
        m_noSoundDevice = !m_sound;
        if (m_sound) {
            m_sound->setVolume(m_volume);
            // Seeks made before the output existed could not restart its buffer, so it gets the
            // current serial now.
            m_sound->buffer()->restart(m_serial);
        }
    }
    if (m_decoder)
        m_decoder->setSound(wanted && m_sound ? m_sound->buffer() : nullptr);
    if (m_sound) {
        if (wanted && m_playing)
            m_sound->play();
        else
            m_sound->pause();
    }
}

void VideoPlayer::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    // Restarted before updateSound() hands the buffer back to the decoder, which had none while
    // muted.
    if (!muted && m_sound)
        m_sound->buffer()->restart(m_serial);
    updateSound();
}

void VideoPlayer::setVolume(qreal volume)
{
    // The clamped value is kept even without an output; updateSound() applies it when it creates
    // one.
    m_volume = qBound<qreal>(0.0, volume, 1.0);
    if (m_sound)
        m_sound->setVolume(m_volume);
}

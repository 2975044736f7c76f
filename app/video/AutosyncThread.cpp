/*
 * Runs the four stages of an alignment one after the other on a worker thread, each feeding the
 * next: model, sound, spectrogram, offset. Progress goes out through receivers that also end the
 * work when the thread is interrupted. A stop or a failure in a stage arrives as an Exception in
 * run(), which turns it into autosyncFailed, so one finished run emits one of the two result
 * signals.
 */
#include "video/AutosyncThread.h"

#include "autosync/AutoSync.h"
#include "autosync/foundation/BackgroundRelease.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QtGlobal>

#include <memory>

namespace {

// A queued signal copies its arguments by their registered type, so Exception must be known to Qt
// before autosyncFailed can reach another thread.
int const exceptionTypeId = qRegisterMetaType<Exception>("Exception");

} // namespace

// loadModel and search share one holder through their captures, so loadModel must run before
// search. Each call makes a new holder, and the copies of one Engine share theirs.
AutosyncThread::Engine AutosyncThread::realEngine()
{
    // The model belongs to the one run that loaded it.
    auto model = std::make_shared<JyxReference<AutosyncModel>>();
    Engine engine;
    engine.loadModel = [model](QString const& file) { *model = AutosyncModel::loadFromFile(file); };
    engine.decode = [](QString const& file, ProgressReceiver const& progress) {
        return getRawPcmFromVideo(file, autosync::SAMPLE_RATE, progress);
    };
    engine.spectrogram = [](QVector<short> const& pcm, ProgressReceiver const& progress) {
        return getSpectrogramFromRawPcm(pcm, progress);
    };
    engine.search = [model](QVector<float> const& spectrogram, QVector<double> const& speed,
                            QVector<double> const& acceleration, double firstX, ProgressReceiver const& progress) {
        return (*model)->getOffset(spectrogram, speed, acceleration, firstX, progress);
    };
    return engine;
}

AutosyncThread::AutosyncThread(QObject* parent, QVector<double> const& speed, QVector<double> const& acceleration,
                               double firstX, QString const& videoFile, QString const& modelFile, Engine engine)
    : QThread(parent)
    , m_speed(speed)
    , m_acceleration(acceleration)
    , m_firstX(firstX)
    , m_videoFile(videoFile)
    , m_modelFile(modelFile)
    , m_engine(std::move(engine))
{
    Q_UNUSED(exceptionTypeId)
}

AutosyncThread::~AutosyncThread()
{
    // Only a finished thread is deleted (the dialog detaches one that outlives it).
    wait();
}

void AutosyncThread::stop()
{
    // The lasting flag is set before the interruption is requested, so a listener that gets the
    // resulting failure already finds wasStopped() true.
    m_stopped->storeRelease(1);
    requestInterruption();
}

double AutosyncThread::overallProgress(int stage, double p)
{
    // Each stage starts where the one before it ended. Stage 1 at p = 0.5 gives (561 + 7162) /
    // 46470, about 0.166; stage 2 starts at 8284 / 46470, about 0.178, and reaches 1 at p = 1.
    switch (stage) {
    case 0:
        return p * DECODE_WEIGHT / TOTAL_WEIGHT;
    case 1:
        return (p * SPECTROGRAM_WEIGHT + DECODE_WEIGHT) / TOTAL_WEIGHT;
    default:
        return (p * SEARCH_WEIGHT + DECODE_WEIGHT + SPECTROGRAM_WEIGHT) / TOTAL_WEIGHT;
    }
}

void AutosyncThread::run()
{
    QElapsedTimer timer;
    timer.start();
    auto const receiver = [this](int stage) -> ProgressReceiver {
        return [this, stage](double p) {
            // This comes before the signal because it throws on an interrupted thread, so no
            // progress is reported after the stop was noticed.
            interruptibleProgressReceiver(p);
            emit progressMade(overallProgress(stage, p));
        };
    };
    // The sound and its spectrogram (hundreds of MB for a long video) are freed on a pool thread,
    // so that a stopped run ends at once.
    QVector<short> pcm;
    QVector<float> spectrogram;
    // Both buffers are declared outside the try block so that the handler can still hand over
    // whatever had been filled when a stage threw.
    try {
        autosync::throwIfInterrupted();
        m_engine.loadModel(m_modelFile);
        pcm = m_engine.decode(m_videoFile, receiver(0));
        spectrogram = m_engine.spectrogram(pcm, receiver(1));
        double const offset = m_engine.search(spectrogram, m_speed, m_acceleration, m_firstX, receiver(2));
        autosync::releaseInBackground(pcm);
        autosync::releaseInBackground(spectrogram);
        qInfo("AutoSync succeeded after %lli ms", static_cast<long long>(timer.elapsed()));
        emit autosyncSucceeded(offset);
    } catch (Exception const& e) {
        autosync::releaseInBackground(pcm);
        autosync::releaseInBackground(spectrogram);
        qWarning("AutoSync failed after %lli ms (%s)", static_cast<long long>(timer.elapsed()),
                 e.getMessage().toUtf8().constData());
        emit autosyncFailed(e);
    }
}

#pragma once
// AutosyncThread: one automatic alignment of a video with a run, on a thread of its own.
//
// The alignment dialog prepares the run's speed and acceleration on the GUI thread (they read the
// run) and hands copies of them, with the video file, to the thread. run() loads the model, decodes
// the video's sound, makes its spectrogram and searches the offset, reporting overall progress
// (the stages weigh 7162, 1122 and 38186 of 46470) and ending with autosyncSucceeded(offset) or
// autosyncFailed(exception). requestInterruption() stops it at its next progress report, or sooner
// where a stage looks itself (decoding at every packet, the parallel loops every millisecond), which
// then fails with "Thread was interrupted."; the sound and spectrogram are freed on a pool thread so
// that the thread ends at once. The thread touches nothing but its own copies; its signals are
// queued to whoever listens on another thread.
//
// The stages are an Engine of four functions (the real engine unless a test gives another).

#include "autosync/sound/AutosyncConstants.h"

#include "model/foundation/Exception.h"

#include <QAtomicInt>
#include <QString>
#include <QThread>
#include <QVector>

#include <functional>
#include <memory>

class AutosyncThread : public QThread
{
    Q_OBJECT

public:
    static constexpr double DECODE_WEIGHT = 7162;
    static constexpr double SPECTROGRAM_WEIGHT = 1122;
    static constexpr double SEARCH_WEIGHT = 38186;
    static constexpr double TOTAL_WEIGHT = 46470;

    // The stages: each may throw Exception (the receivers throw to stop the work).
    struct Engine
    {
        // Makes sure the model can be used, and keeps what the search needs.
        std::function<void(QString const& modelFile)> loadModel;
        std::function<QVector<short>(QString const& videoFile, ProgressReceiver const& progress)> decode;
        std::function<QVector<float>(QVector<short> const& pcm, ProgressReceiver const& progress)> spectrogram;
        // The offset in seconds, chain time minus data time.
        std::function<double(QVector<float> const& spectrogram, QVector<double> const& speed,
                             QVector<double> const& acceleration, double firstX, ProgressReceiver const& progress)>
            search;
    };

    // The engine of the program: the model file, FFmpeg's decoding, the network and the search.
    static Engine realEngine();

    // speed and acceleration on the engine's frame grid, the first sample at data time firstX.
    AutosyncThread(QObject* parent, QVector<double> const& speed, QVector<double> const& acceleration,
                   double firstX, QString const& videoFile, QString const& modelFile, Engine engine = realEngine());
    ~AutosyncThread() override;

    QString videoFile() const { return m_videoFile; }

    // Asks the run to stop at its next progress report (requestInterruption), and remembers it:
    // unlike the thread's own flag, this one stays set after the run ended.
    void stop();
    bool wasStopped() const { return m_stopped->loadAcquire() != 0; }
    // The same flag, for whoever outlives the thread object (its queued signals may arrive after
    // it was deleted).
    std::shared_ptr<QAtomicInt const> stoppedFlag() const { return m_stopped; }

    // The overall progress of stage k (0, 1, 2) at stage progress p.
    static double overallProgress(int stage, double p);

signals:
    void progressMade(double progress);
    void autosyncSucceeded(double offset);
    void autosyncFailed(Exception e);

protected:
    void run() override;

private:
    QVector<double> m_speed;
    QVector<double> m_acceleration;
    double m_firstX;
    QString m_videoFile;
    QString m_modelFile;
    Engine m_engine;
    std::shared_ptr<QAtomicInt> m_stopped = std::make_shared<QAtomicInt>(0);
};

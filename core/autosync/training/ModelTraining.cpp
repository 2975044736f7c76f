/*
 * Turns labelled examples into windowed samples and fits a network to them. The network is created
 * or loaded first, so a bad model file stops the work before any sample is built.
 * appendTrainingSamples then pairs each usable spectrogram frame with an acceleration interpolated
 * by targetAt, and one shuffle fixes the order handed to the network's train call. Its two
 * callbacks share the batch counter and the list of losses, from which the epoch callback writes
 * the report and saves the model.
 */
#include "autosync/training/ModelTraining.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/NetworkLayout.h"
#include "autosync/search/OffsetSearch.h"
#include "autosync/search/RunSeries.h"
#include "autosync/sound/Spectrogram.h"
#include "model/views/DataView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace autosync {

namespace {

// The target of a frame whose start lies at position p of the run's series.
double targetAt(QVector<double> const& speed, QVector<double> const& acceleration, double p, int lo, int hi)
{
    // Both neighbours must reach the threshold. Written as a negated test, so a speed that is not
    // a number also gives 0.
    if (!(speed[lo] >= SPEED_THRESHOLD && speed[hi] >= SPEED_THRESHOLD))
        return 0.0;
    // At a whole p both weights below would be 0 and the target would be lost.
    if (lo == hi)
        return acceleration[lo];
    // Linear interpolation: p = 10.25 gives 0.75 * acceleration[10] + 0.25 * acceleration[11].
    return (hi - p) * acceleration[lo] + (p - lo) * acceleration[hi];
}

} // namespace

void appendTrainingSamples(QList<TrainingData> const& examples, AutosyncModelInternal::Samples& samples)
{
    // An upper bound, since frames outside the run are dropped later: 100 frames with 12 needed on
    // either side give at most 76.
    int most = samples.size();
    for (TrainingData const& example : examples)
        most += std::max(0, example.spectrogram.size() / FRAME_BINS - 2 * HALF_WINDOW);
    samples.reserve(most);
    for (TrainingData const& example : examples) {
        int const values = example.spectrogram.size();
        if (values < INPUT_SIZE)
            continue;
        int const frames = values / FRAME_BINS;
        QPair<QVector<double>, QVector<double>> const series = getSpeedAndAccelerationForAutosync(example.speedView, true);
        QVector<double> const& speed = series.first;
        QVector<double> const& acceleration = series.second;
        double const minX = example.speedView->getMinX();
        double const maxX = example.speedView->getMaxX();
        double const span = maxX - minX;
        int const n = acceleration.size();
        // Guards the division by span below; the negated test also rejects a span that is not a
        // number.
        if (n == 0 || !(span > 0.0))
            continue;
        double const length = spectrogramLengthInSeconds(example.spectrogram);
        for (int i = HALF_WINDOW; i <= frames - HALF_WINDOW - 1; ++i) {
            // The start of frame i in the video, as data time.
            double const t = i * length / frames - example.offset;
            if (t < minX || t > maxX)
                continue;
            // Maps the run's time range onto 0 to n, not n - 1. With n = 100 and a span of 10 s,
            // 9.95 s after minX gives p = 99.5, whose upper neighbour 100 does not exist, so that
            // frame is skipped below.
            double const p = (t - minX) * n / span;
            int const lo = int(std::floor(p));
            int const hi = int(std::ceil(p));
            if (lo < 0 || hi >= n)
                continue;
            samples.appendWindow(example.spectrogram.constData(), i, float(targetAt(speed, acceleration, p, lo, hi)));
        }
    }
}

std::mt19937 trainingShuffleEngine()
{
    // Every call returns an engine in the same starting state, which keeps the sample order
    // repeatable between runs.
    std::seed_seq seeds{42, 1337, 131072, 27, 2};
    return std::mt19937(seeds);
}

} // namespace autosync

JyxReference<AutosyncModel> trainModel(QList<TrainingData> const& examples, QString const& epochModelFolder,
                                       QString const& previousModelFile)
{
    return trainModel(examples, epochModelFolder, previousModelFile, TrainingOptions());
}

JyxReference<AutosyncModel> trainModel(QList<TrainingData> const& examples, QString const& epochModelFolder,
                                       QString const& previousModelFile, TrainingOptions const& options)
{
    JyxReference<AutosyncModelInternal> model;
    // Null and empty differ here: null asks for a fresh network, while an empty name fails like an
    // unloadable file.
    if (previousModelFile.isNull()) {
        model = JyxReference<AutosyncModelInternal>(new AutosyncModelInternal);
        model->initialiseWeights(options.weightSeed);
    } else {
        if (previousModelFile.isEmpty())
            throw AutosyncException(QStringLiteral("Could not load previous model file"), 5);
        try {
            model = JyxReference<AutosyncModelInternal>(new AutosyncModelInternal(previousModelFile));
        } catch (AutosyncException const&) {
            throw AutosyncException(QStringLiteral("Could not load previous model file"), 5);
        }
    }

    AutosyncModelInternal::Samples samples;
    autosync::appendTrainingSamples(examples, samples);
    samples.shuffle(autosync::trainingShuffleEngine());

    QTextStream standardOutput(stdout);
    QTextStream& report = options.report ? *options.report : standardOutput;
    report << "training time!" << Qt::endl;

    int const threads = options.threads > 0 ? options.threads : autosync::availableThreads();
    QElapsedTimer timer;
    timer.start();
    QList<float> losses;
    int batches = 0;
    model->train(
        samples, options.batchSize, options.epochs, threads, [&batches] { ++batches; },
        [&](int epoch) {
            report << Qt::endl;
            // squaredError is divided by the sample count to give the mean. It is measured with
            // the weights as they stand after the epoch, not averaged over its batches.
            losses.append(float(model->squaredError(samples, threads)) / float(samples.size()));
            // The time includes the loss passes and earlier saves: 10000 ms after 4 epochs prints
            // 2.5.
            report << "After " << epoch << " epochs, " << batches << " batches, "
                   << timer.elapsed() / double(epoch) / 1000.0 << " spe:" << Qt::endl;
            for (int k = 0; k < losses.size(); ++k)
                report << k + 1 << '\t' << losses[k] << '\n';
            report.flush();
            // An empty folder name that is not null still saves, into the current directory.
            if (!epochModelFolder.isNull())
                model->save(QDir(epochModelFolder).filePath(QStringLiteral("model_epoch_%1.bin").arg(epoch)));
        });
    return model;
}

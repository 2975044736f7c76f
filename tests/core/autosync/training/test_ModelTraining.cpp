// The training on tiny spectrograms: its report, its epoch files, and a previous model.

#include "autosync/network/AutosyncModel.h"
#include "autosync/training/ModelTraining.h"

#include "network/support_Networks.h"
#include "training/support_SpeedRuns.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstring>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace model_training_test {

namespace {

using namespace autosynctest;

class ModelTraining : public ::testing::Test
{
protected:
    SpeedRuns runs;
    QTemporaryDir folder;
    // What the last training wrote.
    QString report;

    // 33 samples: 57 frames, all within the run.
    QList<TrainingData> examples(int frames = 57)
    {
        JyxReference<DataView> const speed
            = runs.speedView(0.0, 5.0, [](double x) { return 25.0 + 3.0 * std::sin(2.0 * x); });
        return {example(randomSpectrogram(frames, 7), speed, 0.0)};
    }

    JyxReference<AutosyncModel> train(QList<TrainingData> const& data, QString const& epochFolder,
                                      QString const& previous, int epochs, int threads = 1)
    {
        report.clear();
        QTextStream stream(&report);
        TrainingOptions options;
        options.epochs = epochs;
        options.report = &stream;
        // One thread unless a test asks for more: the sanitizer build would spend the time on the
        // worker threads' hand-overs.
        options.threads = threads;
        return trainModel(data, epochFolder, previous, options);
    }

    // The loss of epoch 1 in the report.
    double firstLoss() const
    {
        QRegularExpressionMatch const match = QRegularExpression(QStringLiteral("\n1\t(\\S+)\n")).match(report);
        return match.hasMatch() ? match.captured(1).toDouble() : NAN;
    }

    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ModelTraining, ReportsEveryEpoch)
{
    train(examples(), folder.path(), QString(), 3);
    EXPECT_TRUE(report.startsWith(QStringLiteral("training time!\n\nAfter 1 epochs, 2 batches, "))) << report.left(80).toStdString();
    // 32 and 1 samples an epoch; batches counted over the whole training.
    QString const number = QStringLiteral("[-+.e0-9]+");
    EXPECT_TRUE(report.contains(QRegularExpression(
        QStringLiteral("\n\nAfter 3 epochs, 6 batches, %1 spe:\n1\t%1\n2\t%1\n3\t%1\n$").arg(number))))
        << report.toStdString();
    EXPECT_EQ(files(), QStringList({"model_epoch_1.bin", "model_epoch_2.bin", "model_epoch_3.bin"}));
}

TEST_F(ModelTraining, HundredEpochsSaveEveryNetwork)
{
    // One sample (25 frames) keeps the hundred epochs quick.
    JyxReference<AutosyncModel> const model = train(examples(25), folder.path(), QString(), 100);
    int const last = report.lastIndexOf(QStringLiteral("After 100 epochs, 100 batches, "));
    ASSERT_GE(last, 0);
    QStringList const lines = report.mid(last).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("100\t")));
    // The loss falls as the network learns its sample.
    double const firstLossValue = firstLoss();
    double const lastLoss = lines.last().section(QLatin1Char('\t'), 1).toDouble();
    EXPECT_LT(lastLoss, firstLossValue * 0.5) << firstLossValue << ' ' << lastLoss;

    QStringList expected;
    for (int e = 1; e <= 100; ++e)
        expected.append(QStringLiteral("model_epoch_%1.bin").arg(e));
    expected.sort();
    EXPECT_EQ(files(), expected);
    // The last epoch's file holds the returned network.
    QVector<float> const spectrogram = randomSpectrogram(40, 9);
    QVector<Measurement> const fromFile = AutosyncModel::loadFromFile(folder.filePath(QStringLiteral("model_epoch_100.bin")))
                                              ->extractAcceleration(spectrogram, nullProgressReceiver);
    QVector<Measurement> const returned = model->extractAcceleration(spectrogram, nullProgressReceiver);
    ASSERT_EQ(fromFile.size(), returned.size());
    for (int i = 0; i < returned.size(); ++i)
        EXPECT_EQ(fromFile[i].value, returned[i].value);
}

TEST_F(ModelTraining, NullFolderWritesNoFile)
{
    QString const current = QDir::currentPath();
    QDir::setCurrent(folder.path());
    train(examples(), QString(), QString(), 2);
    QDir::setCurrent(current);
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(ModelTraining, WithoutSamplesEveryEpochRunsWithoutABatch)
{
    train(examples(24), folder.path(), QString(), 2);
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("After 2 epochs, 0 batches, \\S+ spe:\n1\tnan\n2\tnan\n"))))
        << report.toStdString();
    EXPECT_EQ(files(), QStringList({"model_epoch_1.bin", "model_epoch_2.bin"}));
}

TEST_F(ModelTraining, UnreadablePreviousModelIsRefusedBeforeAnythingIsWritten)
{
    QString const garbage = folder.filePath(QStringLiteral("garbage.bin"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    for (QString const& previous : {garbage, QString(""), folder.filePath(QStringLiteral("missing.bin"))}) {
        SCOPED_TRACE(previous.toStdString());
        ASSERT_FALSE(previous.isNull());
        try {
            train(examples(), folder.path(), previous, 2);
            ADD_FAILURE() << "nothing thrown";
        } catch (AutosyncException const& e) {
            EXPECT_EQ(e.getCode(), 5);
            EXPECT_EQ(e.getMessage(), QStringLiteral("Could not load previous model file"));
        }
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
        EXPECT_EQ(files(), QStringList({"garbage.bin"}));
    }
}

TEST_F(ModelTraining, PreviousModelContinues)
{
    QString const previous = folder.filePath(QStringLiteral("previous.bin"));
    train(examples(), QString(), QString(), 10)->save(previous);
    train(examples(), QString(), QString(), 1);
    double const fresh = firstLoss();
    train(examples(), QString(), previous, 1);
    double const continued = firstLoss();
    EXPECT_LT(continued, fresh * 0.5) << continued << ' ' << fresh;
}

// A checksum of every bit of the weights (FNV-1a over each float's bits).
quint64 bitsChecksum(QVector<float> const& weights)
{
    quint64 hash = 14695981039346656037ull;
    for (float const weight : weights) {
        quint32 bits;
        std::memcpy(&bits, &weight, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

// The batches split over threads (33 samples: a batch of 32 spread one sample at a time, then 1
// alone) sum their gradients and update the weights as one thread does: the same weights, bit for
// bit. And they are those of the library's own optimiser: the checksum was recorded from a
// training that handed each summed gradient, whole, to it, with the network's source compiled as
// the test build compiles it (-Og: its rounding differs from -O2's in the last bits).
TEST_F(ModelTraining, ThreadsDoNotChangeTheTrainedWeights)
{
    QVector<float> const one
        = static_cast<AutosyncModelInternal&>(*train(examples(), QString(), QString(), 3, 1)).parameters();
    QVector<float> const three
        = static_cast<AutosyncModelInternal&>(*train(examples(), QString(), QString(), 3, 3)).parameters();
    QVector<float> const untrained
        = static_cast<AutosyncModelInternal&>(*train(examples(), QString(), QString(), 0, 1)).parameters();
    EXPECT_NE(one, untrained);
    EXPECT_EQ(one, three);
    EXPECT_EQ(bitsChecksum(one), 0xace5895e706d2c7eull) << std::hex << bitsChecksum(one);
}

} // namespace

} // namespace model_training_test

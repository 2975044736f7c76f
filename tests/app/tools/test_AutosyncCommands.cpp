// The developer commands of the auto-sync engine and the reader of the labelled data file, on
// small synthetic examples (a few seconds of engine sound and a run of its speed).

#include "tools/AutosyncCommands.h"

#include "autosync/AutoSync.h"
#include "model/views/DataView.h"

#include "AutosyncExamples.h"
#include "MediaClipWriter.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace autosync_commands_test {

namespace {

using pellwick::test::SyntheticExampleSpec;

// Gives an empty array for a file that cannot be opened, so a missing output shows up as a wrong
// size or content in the caller's check.
QByteArray readAll(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file, so one labelled file can be rewritten for several cases within a test.
// The function returns void because ASSERT_TRUE leaves it with a plain return.
void writeText(QString const& path, QString const& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Runs the commands in-process inside a temporary folder and captures what they print. Relative
// names in the arguments are resolved against that folder through the context, not against the
// current directory.
class AutosyncCommands : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    // The order of these members matters. The streams write into the strings and the context
    // refers to the streams, so each must be constructed after what it uses and destroyed before
    // it.
    QString output;
    QString errors;
    QTextStream out{&output};
    QTextStream err{&errors};
    AutosyncCommandContext context{QDir(folder.path()), out, err};

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Few epochs on one thread keep "train" quick.
        context.training.epochs = 2;
        context.training.threads = 1;
    }

    // Clears what the previous command printed, so the strings hold the text of the latest run
    // only. QTextStream buffers its output, and without the flushes the strings could miss some of
    // it when the caller looks.
    int run(QStringList const& arguments)
    {
        output.clear();
        errors.clear();
        int const code = runAutosyncCommand(arguments, context);
        out.flush();
        err.flush();
        return code;
    }

    QString path(QString const& name) const { return folder.filePath(name); }

    // A short synthetic example: 4 s of video whose start is 1.5 s of data time, a run of 6 s.
    void writeExample(QString const& name, int runs = 1, unsigned seed = 3, int foreignRuns = 0)
    {
        SyntheticExampleSpec spec;
        spec.foreignRuns = foreignRuns;
        spec.seed = seed;
        spec.videoSeconds = 4.0;
        // Data time is video time minus the offset, so video second 0 is data second 1.5. The 4 s
        // of video cover 1.5 to 5.5, which lies wholly within the run from 0 to 6.
        spec.offset = -1.5;
        spec.runStart = 0.0;
        spec.runSeconds = 6.0;
        spec.runs = runs;
        ASSERT_EQ(pellwick::test::writeSyntheticExample(folder.path(), name, spec), QString());
    }

    // A mono 48 kHz WAV of the clips' tone pattern.
    QString writeTone(double seconds)
    {
        pellwick::test::ClipSpec clip;
        clip.container = pellwick::test::ClipSpec::Container::Wav;
        clip.seconds = seconds;
        clip.sampleRate = 48000;
        clip.channels = 1;
        QString const wav = path(QStringLiteral("tone.wav"));
        // EXPECT_EQ is used because a fatal assertion cannot stand in a function that returns a
        // value. A failed write is reported and the test goes on.
        EXPECT_EQ(pellwick::test::writeClip(wav, clip), QString());
        return wav;
    }
};

TEST_F(AutosyncCommands, DecodePrintsOrWritesTheSamples)
{
    EXPECT_EQ(run({"decode"}), 1);
    EXPECT_EQ(errors, QStringLiteral("No input file specified\n"));

    QString const wav = writeTone(0.05);
    EXPECT_EQ(run({"decode", "tone.wav"}), 0);
    // The lines are split off into a list of their own because the next run clears the output.
    // They are compared with the binary file further down.
    QStringList const lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 0.05 s at 48000 samples per second makes 2400 samples, one per line.
    ASSERT_EQ(lines.size(), 2400);

    EXPECT_EQ(run({"decode", "tone.wav", "tone.pcm"}), 0);
    EXPECT_EQ(output, QString());
    QByteArray const bytes = readAll(path(QStringLiteral("tone.pcm")));
    // With an output file named, nothing is printed and each sample takes two bytes.
    ASSERT_EQ(bytes.size(), 2 * 2400);
    for (int k = 0; k < 2400; ++k) {
        // The tone as the WAV holds it, 16-bit little-endian; printed as the same numbers.
        double const expected = pellwick::test::tonePattern(k / 48000.0) * 32767.0;
        qint16 const sample = qFromLittleEndian<qint16>(bytes.constData() + 2 * k);
        // The tolerance of 2 allows for rounding when the tone is written and decoded. The printed
        // number is then compared exactly, since both outputs come from the same decoded samples.
        ASSERT_NEAR(sample, expected, 2.0) << k;
        ASSERT_EQ(lines[k].toDouble(), double(sample)) << k;
    }

    EXPECT_EQ(run({"decode", "tone.wav", "missing/tone.pcm"}), 3);
    EXPECT_EQ(errors, QStringLiteral("Could not open%1\n").arg(path(QStringLiteral("missing/tone.pcm"))));
    // A full disk: the file is opened but not written whole.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // Opening this device succeeds but writing to it fails for lack of space, which reaches
        // the error after a successful open. Systems without the device skip the check.
        EXPECT_EQ(run({"decode", "tone.wav", "/dev/full"}), 3);
        EXPECT_EQ(errors, QStringLiteral("Could not write /dev/full\n"));
    }
    // Random bytes cannot be decoded as a video. This gives 2, apart from 1 for missing arguments
    // and 3 for an output that cannot be written, and the message comes without a final line
    // break.
    pellwick::test::writeRandomBytes(path(QStringLiteral("noise.mp4")), 3000);
    EXPECT_EQ(run({"decode", "noise.mp4"}), 2);
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_FALSE(errors.endsWith(QLatin1Char('\n')));
}

TEST_F(AutosyncCommands, SpectrogramPrintsOrWritesItsFrames)
{
    EXPECT_EQ(run({"spectrogram"}), 1);
    QString const wav = writeTone(0.5);
    // The expected values come from calling the engine's own functions on the same file, so the
    // test checks how the command writes a spectrogram and not the analysis itself.
    QVector<float> const spectrogram
        = getSpectrogramFromRawPcm(getRawPcmFromVideo(wav, 48000, nullProgressReceiver), nullProgressReceiver);
    // The vector is flat, with 128 values for each frame, so value b of frame f is at f * 128 + b.
    int const frames = spectrogram.size() / 128;
    ASSERT_GT(frames, 5);

    EXPECT_EQ(run({"spectrogram", "tone.wav"}), 0);
    QStringList const lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), frames);
    for (int f = 0; f < frames; ++f) {
        QStringList const values = lines[f].split(QLatin1Char('\t'));
        // Each value is followed by a tab, the last one too, so splitting gives 128 values and one
        // empty field.
        ASSERT_EQ(values.size(), 129) << f;
        EXPECT_EQ(values.last(), QString()) << f;
        for (int b = 0; b < 128; ++b)
            ASSERT_EQ(values[b], QString::number(spectrogram[f * 128 + b], 'g', 12)) << f << ' ' << b;
    }

    EXPECT_EQ(run({"spectrogram", "tone.wav", "tone.spectrogram"}), 0);
    QByteArray const bytes = readAll(path(QStringLiteral("tone.spectrogram")));
    // The file holds four-byte little-endian floats without a header. They keep every bit, so they
    // can be compared for equality, while the printed form has only 12 significant digits.
    ASSERT_EQ(bytes.size(), 4 * spectrogram.size());
    for (int k = 0; k < spectrogram.size(); ++k)
        ASSERT_EQ(qFromLittleEndian<float>(bytes.constData() + 4 * k), spectrogram[k]) << k;
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        EXPECT_EQ(run({"spectrogram", "tone.wav", "/dev/full"}), 3);
    }
}

TEST_F(AutosyncCommands, LabelledFileReading)
{
    writeExample(QStringLiteral("one"));
    writeExample(QStringLiteral("two"), 2);
    // One run, and one from a lap timer this program cannot import: the package is read with a
    // warning.
    writeExample(QStringLiteral("foreign"), 1, 3, 1);
    // The labelled file gets a folder of its own so that "../one.mp4" is found only if paths are
    // taken from that folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("labels")));
    QString const labels = path(QStringLiteral("labels/labels.tsv"));
    // Kept in order to check after each failure that the exception has not left the process in
    // another directory.
    QString const current = QDir::currentPath();
    struct Case
    {
        QString text;
        int code;
        QString message;
    };
    QString const name = labels;
    // Code 7 is for a line that cannot be parsed: too few fields, an empty line even after a good
    // one, or a decimal comma. Code 8 is for a package that was read but does not suit. The first
    // kind names the labelled file, the second the package as it is written in the line.
    QList<Case> const failures{
        {QStringLiteral("../one.mp4\t../one.jyx\n"), 7, QStringLiteral("Could not read line in %1").arg(name)},
        {QStringLiteral("../one.mp4\t../one.jyx\t-1.5\n\n"), 7, QStringLiteral("Could not read line in %1").arg(name)},
        {QStringLiteral("../one.mp4\t../one.jyx\t1,5\n"), 7,
         QStringLiteral("Could not parse 1,5 as double in %1").arg(name)},
        {QStringLiteral("../two.mp4\t../two.jyx\t-1.5\n"), 8,
         QStringLiteral("Need exactly one run in Jyx file ../two.jyx")},
        {QStringLiteral("../foreign.mp4\t../foreign.jyx\t-1.5\n"), 8,
         QStringLiteral("Warnings while importing Jyx file ../foreign.jyx")},
    };
    // The example "two" has a video of its own, written beside its two-run package.
    for (Case const& failure : failures) {
        SCOPED_TRACE(failure.text.toStdString());
        writeText(labels, failure.text);
        MemoryLeakingStoreList stores;
        try {
            readTrainingData(labels, stores);
            // Reached only if no exception was thrown, which would otherwise let the case pass
            // without a check.
            ADD_FAILURE() << "nothing thrown";
        } catch (AutosyncException const& e) {
            EXPECT_EQ(e.getCode(), failure.code);
            EXPECT_EQ(e.getMessage(), failure.message);
        }
        EXPECT_EQ(QDir::currentPath(), current);
    }

    MemoryLeakingStoreList missing;
    try {
        readTrainingData(path(QStringLiteral("none.tsv")), missing);
        ADD_FAILURE() << "nothing thrown";
    } catch (AutosyncException const& e) {
        EXPECT_EQ(e.getCode(), 6);
        EXPECT_EQ(e.getMessage(), QStringLiteral("Could not open %1").arg(path(QStringLiteral("none.tsv"))));
    }

    // Comments skipped, a fourth field ignored, paths taken from the labelled file's folder.
    writeText(labels, QStringLiteral("# video\tdata\toffset\n../one.mp4\t../one.jyx\t-1.5\tnote\n"));
    MemoryLeakingStoreList stores;
    QList<TrainingData> const examples = readTrainingData(labels, stores);
    ASSERT_EQ(examples.size(), 1);
    EXPECT_EQ(examples[0].videoFile, QStringLiteral("../one.mp4"));
    EXPECT_EQ(examples[0].offset, -1.5);
    // Four seconds of sound give more than 80 frames of 128 values.
    EXPECT_GT(examples[0].spectrogram.size(), 80 * 128);
    ASSERT_TRUE(examples[0].speedView);
    // The run lasts 6 s from 0, so its speed view must reach beyond 5.
    EXPECT_GT(examples[0].speedView->getMaxX(), 5.0);
    // One package was read, so one store was added to the list.
    EXPECT_EQ(stores.stores().size(), 1);
}

TEST_F(AutosyncCommands, DumpWritesTheIndexAndRawSeries)
{
    EXPECT_EQ(run({"dumpTrainingData", "labels.tsv"}), 1);
    EXPECT_EQ(errors,
              QStringLiteral("Usage: pellwick-autosync dumpTrainingData <labeled data file> <output directory>\n"));

    // The dot in the name tells the two ways of naming apart. The index keeps only what comes
    // before the first dot, "lap", while the series files keep the full video name "lap.3.mp4".
    writeExample(QStringLiteral("lap.3"));
    writeText(path(QStringLiteral("labels.tsv")), QStringLiteral("lap.3.mp4\tlap.3.jyx\t-1.5\n"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dump")));
    EXPECT_EQ(run({"dumpTrainingData", "labels.tsv", "dump"}), 0) << errors.toStdString();
    EXPECT_EQ(readAll(path(QStringLiteral("dump/data.tsv"))), QByteArray("lap\tlap\tlap\t-1.5\n"));
    QByteArray const spectrogram = readAll(path(QStringLiteral("dump/lap.3.mp4.spectrogram")));
    QByteArray const speed = readAll(path(QStringLiteral("dump/lap.3.mp4.speed")));
    QByteArray const acceleration = readAll(path(QStringLiteral("dump/lap.3.mp4.acceleration")));
    // The file must hold whole frames, each of 128 floats of four bytes.
    EXPECT_EQ(spectrogram.size() % (4 * 128), 0);
    EXPECT_GT(spectrogram.size(), 4 * 128 * 80);
    ASSERT_EQ(speed.size(), acceleration.size());
    // Speed and acceleration are stored as doubles of eight bytes, one pair for each time step, so
    // both files have the same size. More than 100 steps are expected.
    ASSERT_GT(speed.size(), 8 * 100);
    // Speeds between 8 and 40 m/s; accelerations in m/s^2, neither clamped nor scaled.
    double largest = 0.0;
    for (int k = 0; k < speed.size() / 8; ++k) {
        double const v = qFromLittleEndian<double>(speed.constData() + 8 * k);
        double const a = qFromLittleEndian<double>(acceleration.constData() + 8 * k);
        // NaN marks a step without a speed. Every comparison with NaN is false, so such steps
        // would fail the range check below.
        if (std::isnan(v))
            continue;
        EXPECT_TRUE(v > 7.0 && v < 41.0) << k << ' ' << v;
        largest = std::max(largest, std::abs(a));
    }
    EXPECT_GT(largest, 1.5);

    // An example's file that cannot be opened (the output folder has no "clips"): 3, after the
    // files written before it.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("clips")));
    // The copy makes the second video readable under "clips/", so the failure can only come from
    // writing to "dump/clips/", which does not exist.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("lap.3.mp4")), path(QStringLiteral("clips/lap.3.mp4"))));
    writeText(path(QStringLiteral("labels.tsv")),
              QStringLiteral("lap.3.mp4\tlap.3.jyx\t-1.5\nclips/lap.3.mp4\tlap.3.jyx\t-1.5\n"));
    EXPECT_EQ(run({"dumpTrainingData", "labels.tsv", "dump"}), 3);
    EXPECT_EQ(errors, QStringLiteral("Could not open output file %1").arg(path(QStringLiteral("dump/clips/lap.3.mp4.spectrogram"))));
    // The index has a row for the first example only. The one that failed has left none.
    EXPECT_EQ(readAll(path(QStringLiteral("dump/data.tsv"))), QByteArray("lap\tlap\tlap\t-1.5\n"));

    // Only comments: an empty index.
    writeText(path(QStringLiteral("labels.tsv")), QStringLiteral("# nothing yet\n"));
    EXPECT_EQ(run({"dumpTrainingData", "labels.tsv", "dump"}), 0);
    EXPECT_EQ(readAll(path(QStringLiteral("dump/data.tsv"))), QByteArray());
    // Here the output folder itself is missing, so the index cannot be opened. That gives 2, while
    // a series file that cannot be opened gives 3.
    EXPECT_EQ(run({"dumpTrainingData", "labels.tsv", "missing"}), 2);
}

TEST_F(AutosyncCommands, TrainWritesTheModelOnceAtTheEnd)
{
    EXPECT_EQ(run({"train", "labels.tsv"}), 1);
    EXPECT_EQ(errors,
              QStringLiteral("Usage: pellwick-autosync train <labeled data file> <output directory> [previous model]\n"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("model")));
    // This text is no valid model. It shows whether a failed command touches an existing
    // model.bin, and it also serves below as a previous model that cannot be loaded.
    writeText(path(QStringLiteral("model/model.bin")), QStringLiteral("an earlier model"));

    // No example: nothing written.
    writeText(path(QStringLiteral("labels.tsv")), QStringLiteral("# nothing yet\n"));
    EXPECT_EQ(run({"train", "labels.tsv", "model"}), 2);
    EXPECT_EQ(errors, QStringLiteral("No examples in %1\n").arg(path(QStringLiteral("labels.tsv"))));
    // Neither epoch files nor output.tsv may appear beside the earlier model.
    EXPECT_EQ(QDir(path(QStringLiteral("model"))).entryList(QDir::Files), QStringList({"model.bin"}));

    // A previous model that cannot be read: the exception leaves (9) and model.bin stays as it was.
    writeExample(QStringLiteral("lap"));
    writeText(path(QStringLiteral("labels.tsv")), QStringLiteral("lap.mp4\tlap.jyx\t-1.5\n"));
    EXPECT_EQ(run({"train", "labels.tsv", "model", "model/model.bin"}), 9);
    EXPECT_EQ(errors, QStringLiteral("Could not load previous model file\n"));
    EXPECT_EQ(readAll(path(QStringLiteral("model/model.bin"))), QByteArray("an earlier model"));

    EXPECT_EQ(run({"train", "labels.tsv", "model"}), 0) << errors.toStdString();
    EXPECT_TRUE(output.startsWith(QStringLiteral("training time!\n\nAfter 1 epochs, ")));
    // Two epochs leave one model each, next to the final model and the predictions. The final
    // model is then expected to be identical to that of the last epoch.
    EXPECT_EQ(QDir(path(QStringLiteral("model"))).entryList(QDir::Files, QDir::Name),
              QStringList({"model.bin", "model_epoch_1.bin", "model_epoch_2.bin", "output.tsv"}));
    EXPECT_EQ(readAll(path(QStringLiteral("model/model.bin"))), readAll(path(QStringLiteral("model/model_epoch_2.bin"))));
    // One line per prediction; the speed where the data time lies within the run.
    QStringList const lines = QString::fromUtf8(readAll(path(QStringLiteral("model/output.tsv"))))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 50);
    for (QString const& line : lines) {
        QStringList const fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        // The first field is video time, and subtracting the offset of -1.5 adds 1.5. A prediction
        // at 4.0 s thus belongs to data second 5.5 and must carry a speed of at least 8, while one
        // at 5.0 s would fall at 6.5, after the run, and is not checked.
        double const dataTime = fields[0].toDouble() + 1.5;
        if (dataTime <= 6.0) {
            EXPECT_GE(fields[2].toDouble(), 8.0) << line.toStdString();
        }
    }

    // Continuing from the trained model.
    EXPECT_EQ(run({"train", "labels.tsv", "model", "model/model.bin"}), 0) << errors.toStdString();
}

TEST_F(AutosyncCommands, AlignPrintsItsStepsAndTheOffset)
{
    EXPECT_EQ(run({"align", "model.bin", "lap.mp4"}), 1);
    EXPECT_EQ(errors, QStringLiteral("Usage: pellwick-autosync align <model> <video> <data>\n"));
    QString const model = pellwick::test::testDataPath(QStringLiteral("autosync/synthetic-model.bin"));

    pellwick::test::writeRandomBytes(path(QStringLiteral("noise.mp4")), 3000);
    // The package "lap.jyx" does not exist yet, but the video is read first, so the command ends
    // with 4 before it looks for the data. The printed steps stop at the spectrogram for the same
    // reason.
    EXPECT_EQ(run({"align", model, "noise.mp4", "lap.jyx"}), 4);
    EXPECT_EQ(output, QStringLiteral("Loading model ...\nCreating spectrogram ...\n"));
    EXPECT_TRUE(errors.startsWith(QStringLiteral("While reading %1:").arg(path(QStringLiteral("noise.mp4")))));

    writeExample(QStringLiteral("two"), 2);
    writeExample(QStringLiteral("foreign"), 1, 3, 1);
    // The two faults that share code 8 when labelled data is read have codes of their own here: 6
    // for a wrong number of runs and 5 for import warnings. The messages name the full path.
    EXPECT_EQ(run({"align", model, "two.mp4", "two.jyx"}), 6);
    EXPECT_EQ(output, QStringLiteral("Loading model ...\nCreating spectrogram ...\nLoading data ...\n"));
    EXPECT_EQ(errors, QStringLiteral("Need exactly one run in Jyx file %1\n").arg(path(QStringLiteral("two.jyx"))));
    EXPECT_EQ(run({"align", model, "foreign.mp4", "foreign.jyx"}), 5);
    EXPECT_EQ(errors, QStringLiteral("Warnings while importing Jyx file %1\n").arg(path(QStringLiteral("foreign.jyx"))));

    // Too short a video for the search: the engine's message, 7.
    writeExample(QStringLiteral("lap"));
    // The video and the package are both readable this time, so the command gets past 4, 5 and 6
    // and fails only in the search, with just 4 s of sound.
    EXPECT_EQ(run({"align", model, "lap.mp4", "lap.jyx"}), 7);
    EXPECT_FALSE(errors.isEmpty());
}

// The committed model, trained by "train" on four synthetic examples (tests/data/autosync/README.md),
// finds the offset of an example it never saw: 120 s of video at offset 37.5 s against 150 s of
// run from x = 5 s, an overlap of 77.5 s.
TEST_F(AutosyncCommands, SyntheticModelAlignsAHeldOutExample)
{
    SyntheticExampleSpec spec;
    spec.seed = 101;
    spec.videoSeconds = 120.0;
    // With this offset the video covers data time from -37.5 to 82.5 and the run covers 5 to 155.
    // They share 5 to 82.5, which is the overlap of 77.5 s.
    spec.offset = 37.5;
    spec.runStart = 5.0;
    spec.runSeconds = 150.0;
    ASSERT_EQ(pellwick::test::writeSyntheticExample(folder.path(), QStringLiteral("held"), spec), QString());
    QString const model = pellwick::test::testDataPath(QStringLiteral("autosync/synthetic-model.bin"));
    ASSERT_EQ(run({"align", model, "held.mp4", "held.jyx"}), 0) << errors.toStdString();
    QStringList const lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three lines of progress come first and the offset is the last line. An extra line of output
    // would fail here before the number is read.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_NEAR(lines.last().toDouble(), 37.5, 0.2) << output.toStdString();
}

TEST_F(AutosyncCommands, UnknownCommandPrintsTheUsage)
{
    // No command at all and an unknown one end alike, with 1.
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(run({"convert"}), 1);
    EXPECT_TRUE(errors.startsWith(QStringLiteral("Usage: pellwick-autosync <command> <arguments>\n")));
    // An exception that leaves a command: its message, 9.
    EXPECT_EQ(run({"train", "none.tsv", "."}), 9);
    // The exception for a labelled file that cannot be opened carries code 6, as the reader's test
    // shows, but the process code is 9. Callers can tell such failures apart only by the message.
    EXPECT_EQ(errors, QStringLiteral("Could not open %1\n").arg(path(QStringLiteral("none.tsv"))));
}

} // namespace

} // namespace autosync_commands_test

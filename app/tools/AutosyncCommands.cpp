/*
 * Runs the command line of the auto-sync engine: runAutosyncCommand picks a command by name, and
 * that command resolves its typed paths, does the work and returns an exit code. Videos go through
 * decode into a spectrogram, data files through parseIntoList into runs. readTrainingData joins
 * both into labelled examples for dumping and training, while alignment takes one video and one
 * data file directly. The scratch stores sit in a MemoryLeakingStoreList local to the command,
 * which must outlive the runs and views taken from them.
 */
#include "tools/AutosyncCommands.h"

#include "application/JyxApplication.h"

#include "autosync/AutoSync.h"
#include "autosync/training/ModelTraining.h"
#include "import/framework/ImportDriver.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/Store.h"
#include "model/views/DataView.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

QString const PROGRAM = QStringLiteral("pellwick-autosync");

// The numbers as little-endian bytes, back to back.
template <class T> QByteArray littleEndianBytes(QVector<T> const& values)
{
    // The size is in bytes, so three shorts take 6. The buffer can start uninitialised because the
    // conversion below fills all of it; that call counts in numbers, not bytes.
    QByteArray bytes(int(values.size() * sizeof(T)), Qt::Uninitialized);
    qToLittleEndian<T>(values.constData(), values.size(), bytes.data());
    return bytes;
}

enum class RawWrite {
    Written,
    NotOpened,
    NotWritten,
};

// Writes the bytes as the whole file in one write.
RawWrite writeRaw(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return RawWrite::NotOpened;
    // QFile buffers its writes, so a full disk may show up only at the flush; without it a short
    // file could pass as written.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return RawWrite::NotWritten;
    file.close();
    // Closing can fail as well, so the error state is read after it.
    return file.error() == QFileDevice::NoError ? RawWrite::Written : RawWrite::NotWritten;
}

// The output file of "decode" and "spectrogram": 0 written, 3 not opened or not written whole.
int writeOutputFile(AutosyncCommandContext const& context, QString const& output, QByteArray const& bytes)
{
    switch (writeRaw(output, bytes)) {
    case RawWrite::Written:
        return 0;
    case RawWrite::NotOpened:
        context.err << "Could not open" << output << Qt::endl;
        return 3;
    case RawWrite::NotWritten:
        break;
    }
    context.err << "Could not write " << output << Qt::endl;
    return 3;
}

bool anyWarning(QMap<QString, QStringList> const& warnings)
{
    // A file listed with an empty list of messages does not count as a warning.
    return std::any_of(warnings.cbegin(), warnings.cend(), [](QStringList const& list) { return !list.isEmpty(); });
}

// The sound of the video, decoded at the engine's rate.
QVector<short> decode(QString const& video)
{
    return getRawPcmFromVideo(video, autosync::SAMPLE_RATE, interruptibleProgressReceiver);
}

// The file's runs, parsed into a scratch store that joins the list at once.
RunList parseIntoList(QString const& path, MemoryLeakingStoreList& stores, bool& warned)
{
    QList<QString> sourceFiles;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store
        = parseFile(path, sourceFiles, warnings, unmapped, JyxReference<Store>(), nullptr, nullptr);
    // The store is handed over before the warnings and runs are looked at, so it is closed even
    // when the caller then refuses the file.
    stores.append(store);
    warned = anyWarning(warnings);
    return store->getRuns();
}

} // namespace

QString AutosyncCommandContext::path(QString const& typed) const
{
    return JyxApplication::relativeTo(startDir, typed);
}

MemoryLeakingStoreList::~MemoryLeakingStoreList()
{
    for (JyxReference<Store> const& store : qAsConst(m_stores)) {
        // An exception leaving a destructor would end the program. Catching inside the loop also
        // lets the remaining stores be closed after one has failed.
        try {
            store->close();
        } catch (Exception const& e) {
            qWarning().noquote() << "Could not close a scratch store:" << e.getMessage();
        }
    }
}

void MemoryLeakingStoreList::append(JyxReference<Store> const& store)
{
    // Null references are left out, so the destructor can call close() on each entry without a
    // test.
    if (store)
        m_stores.append(store);
}

// Works line by line and decodes a line's video before it looks at the data file and the offset,
// so a mistake in those shows only after the decoding. The first bad line throws and drops the
// examples read so far; their stores stay in the caller's list, which closes them.
QList<TrainingData> readTrainingData(QString const& labelledDataFile, MemoryLeakingStoreList& stores)
{
    QFile file(labelledDataFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AutosyncException(QStringLiteral("Could not open %1").arg(labelledDataFile), 6);
    // Relative paths in the file are taken from its folder.
    QDir const folder = QFileInfo(labelledDataFile).absoluteDir();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QList<TrainingData> examples;
    while (!in.atEnd()) {
        QString const line = in.readLine();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Empty parts are kept so that the fields hold their places. An empty line gives one empty
        // field and thus fails the count below.
        QStringList const fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (fields.size() < 3)
            throw AutosyncException(QStringLiteral("Could not read line in %1").arg(labelledDataFile), 7);
        TrainingData example;
        example.videoFile = fields[0];
        // filePath leaves an absolute path as it is and joins a relative one to the labelled
        // file's folder.
        example.spectrogram = getSpectrogramFromRawPcm(decode(folder.filePath(fields[0])), interruptibleProgressReceiver);
        bool warned = false;
        RunList const runs = parseIntoList(folder.filePath(fields[1]), stores, warned);
        if (warned)
            throw AutosyncException(QStringLiteral("Warnings while importing Jyx file %1").arg(fields[1]), 8);
        if (runs.size() != 1)
            throw AutosyncException(QStringLiteral("Need exactly one run in Jyx file %1").arg(fields[1]), 8);
        example.speedView = getSpeedDataViewForAutosync(runs.first());
        bool ok = false;
        example.offset = fields[2].toDouble(&ok);
        if (!ok) {
            throw AutosyncException(
                QStringLiteral("Could not parse %1 as double in %2").arg(fields[2], labelledDataFile), 7);
        }
        examples.append(example);
    }
    return examples;
}

int decodeVideoMain(QStringList const& args, AutosyncCommandContext const& context)
{
    if (args.isEmpty()) {
        context.err << "No input file specified" << Qt::endl;
        return 1;
    }
    QVector<short> pcm;
    try {
        pcm = decode(context.path(args[0]));
    } catch (Exception const& e) {
        context.err << e.getMessage() << Qt::flush;
        return 2;
    }
    if (args.size() == 1) {
        // As a float the sample prints as a plain whole number: 16 bits need at most five digits,
        // and the stream's default precision is six.
        for (short const sample : qAsConst(pcm))
            context.out << float(sample) << '\n';
        context.out.flush();
        return 0;
    }
    return writeOutputFile(context, context.path(args[1]), littleEndianBytes(pcm));
}

int getSpectrogramMain(QStringList const& args, AutosyncCommandContext const& context)
{
    if (args.isEmpty()) {
        context.err << "No input file specified" << Qt::endl;
        return 1;
    }
    QVector<float> spectrogram;
    try {
        spectrogram = getSpectrogramFromRawPcm(decode(context.path(args[0])), interruptibleProgressReceiver);
    } catch (Exception const& e) {
        context.err << e.getMessage() << Qt::flush;
        return 2;
    }
    if (args.size() == 1) {
        // The stream belongs to the caller, so its precision is put back after printing.
        int const precision = context.out.realNumberPrecision();
        context.out.setRealNumberPrecision(12);
        // The division drops an incomplete last frame: with 128 bins, 300 values print as 2
        // frames. The raw file below gets the whole vector.
        int const frames = spectrogram.size() / autosync::FRAME_BINS;
        for (int f = 0; f < frames; ++f) {
            // Frames lie one after the other: with 128 bins, bin 5 of frame 2 is at index 2 * 128
            // + 5 = 261.
            for (int b = 0; b < autosync::FRAME_BINS; ++b)
                context.out << spectrogram[f * autosync::FRAME_BINS + b] << '\t';
            context.out << '\n';
        }
        context.out.setRealNumberPrecision(precision);
        context.out.flush();
        return 0;
    }
    return writeOutputFile(context, context.path(args[1]), littleEndianBytes(spectrogram));
}

int dumpTrainingData(QStringList const& args, AutosyncCommandContext const& context)
{
    if (args.size() < 2) {
        context.err << "Usage: " << PROGRAM << " dumpTrainingData <labeled data file> <output directory>" << Qt::endl;
        return 1;
    }
    // Declared before the examples and so destroyed after them: the speed views go first, then the
    // stores are closed.
    MemoryLeakingStoreList stores;
    // Read in full before any output is opened, so a faulty labelled file leaves an earlier index
    // untouched.
    QList<TrainingData> const examples = readTrainingData(context.path(args[0]), stores);
    QDir const folder(context.path(args[1]));
    QString const indexPath = folder.filePath(QStringLiteral("data.tsv"));
    QFile index(indexPath);
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        context.err << "Could not open output file " << indexPath << Qt::flush;
        return 2;
    }
    QTextStream lines(&index);
    lines.setCodec("UTF-8");
    for (TrainingData const& example : examples) {
        QPair<QVector<double>, QVector<double>> const series
            = getSpeedAndAccelerationForAutosync(example.speedView, false);
        // A video given as "clips/a.mp4" yields "clips/a.mp4.spectrogram" under the output folder.
        // QFile creates no folders, so "clips" has to exist there already.
        QString const base = folder.filePath(example.videoFile);
        QList<QPair<QString, QByteArray>> const files{
            {base + QStringLiteral(".spectrogram"), littleEndianBytes(example.spectrogram)},
            {base + QStringLiteral(".speed"), littleEndianBytes(series.first)},
            {base + QStringLiteral(".acceleration"), littleEndianBytes(series.second)},
        };
        for (QPair<QString, QByteArray> const& file : files) {
            RawWrite const written = writeRaw(file.first, file.second);
            if (written != RawWrite::Written) {
                context.err << (written == RawWrite::NotOpened ? "Could not open output file " : "Could not write output file ")
                            << file.first << Qt::flush;
                return 3;
            }
        }
        lines << QFileInfo(files[0].first).baseName() << '\t' << QFileInfo(files[1].first).baseName() << '\t'
              << QFileInfo(files[2].first).baseName() << '\t' << example.offset << '\n';
    }
    lines.flush();
    // The text stream hands its buffer to the file, and the file hands its own to the system; both
    // steps are checked so that a late failure still gives exit code 2.
    if (lines.status() != QTextStream::Ok || !index.flush()) {
        context.err << "Could not write output file " << indexPath << Qt::flush;
        return 2;
    }
    return 0;
}

int trainAutoSync(QStringList const& args, AutosyncCommandContext const& context)
{
    if (args.size() < 2) {
        context.err << "Usage: " << PROGRAM << " train <labeled data file> <output directory> [previous model]"
                    << Qt::endl;
        return 1;
    }
    MemoryLeakingStoreList stores;
    QString const labelled = context.path(args[0]);
    QList<TrainingData> const examples = readTrainingData(labelled, stores);
    // Besides giving a clear message, this guards the use of the first example after training.
    if (examples.isEmpty()) {
        context.err << "No examples in " << labelled << Qt::endl;
        return 2;
    }
    QDir const folder(context.path(args[1]));
    QString const previous = args.size() >= 3 ? context.path(args[2]) : QString();
    // The context is const and may carry its own report target, so a copy is changed and progress
    // goes to the context's output.
    TrainingOptions options = context.training;
    options.report = &context.out;
    JyxReference<AutosyncModel> const model = trainModel(examples, folder.path(), previous, options);
    // Saved before the prediction is made, so the trained model is kept even if writing the table
    // fails with exit code 3.
    model->save(folder.filePath(QStringLiteral("model.bin")));

    TrainingData const& first = examples.first();
    QVector<Measurement> const predicted = model->extractAcceleration(first.spectrogram, nullProgressReceiver);
    QString const outputPath = folder.filePath(QStringLiteral("output.tsv"));
    QFile output(outputPath);
    bool written = output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (written) {
        QTextStream lines(&output);
        lines.setCodec("UTF-8");
        double const minX = first.speedView->getMinX();
        double const maxX = first.speedView->getMaxX();
        for (Measurement const& value : predicted) {
            // Measurement times count in units of TD_ONE_SECOND; the casts keep the fraction. With
            // an offset of 2.5, video time 10 s is data time 7.5 s.
            double const time = double(value.time) / double(TD_ONE_SECOND);
            double const dataTime = time - first.offset;
            lines << time << '\t' << value.value << '\t';
            // Outside the run's range the speed is left blank, but its tab is already written, so
            // each row keeps three columns.
            if (dataTime >= minX && dataTime <= maxX)
                lines << first.speedView->getValue(dataTime, dataTime);
            lines << '\n';
        }
        lines.flush();
        written = lines.status() == QTextStream::Ok && output.flush();
    }
    if (!written) {
        context.err << "Could not write output file " << outputPath << Qt::endl;
        return 3;
    }
    return 0;
}

// Each step has its own exit code, so a script can tell which input was at fault. Loading the
// model is not guarded here: its exceptions travel on to runAutosyncCommand.
int alignVideoAndData(QStringList const& args, AutosyncCommandContext const& context)
{
    if (args.size() < 3) {
        context.err << "Usage: " << PROGRAM << " align <model> <video> <data>" << Qt::endl;
        return 1;
    }
    // Qt::endl also flushes, so the step is on screen before the slow work starts.
    context.out << "Loading model ..." << Qt::endl;
    JyxReference<AutosyncModel> const model = AutosyncModel::loadFromFile(context.path(args[0]));
    context.out << "Creating spectrogram ..." << Qt::endl;
    QString const video = context.path(args[1]);
    QVector<float> spectrogram;
    try {
        spectrogram = getSpectrogramFromRawPcm(decode(video), interruptibleProgressReceiver);
    } catch (Exception const& e) {
        context.err << "While reading " << video << ":" << e.getMessage() << Qt::endl;
        return 4;
    }
    context.out << "Loading data ..." << Qt::endl;
    QString const data = context.path(args[2]);
    // Lives outside the try block, so the store is still open while getOffset reads the run and is
    // closed when the command returns.
    MemoryLeakingStoreList stores;
    try {
        bool warned = false;
        RunList const runs = parseIntoList(data, stores, warned);
        if (warned) {
            context.err << "Warnings while importing Jyx file " << data << Qt::endl;
            return 5;
        }
        if (runs.size() != 1) {
            context.err << "Need exactly one run in Jyx file " << data << Qt::endl;
            return 6;
        }
        double const offset = model->getOffset(spectrogram, runs.first(), interruptibleProgressReceiver);
        context.out << offset << Qt::endl;
        // Only the engine's own exception type becomes exit code 7; other failures of the import
        // pass through to runAutosyncCommand.
        return 0;
    } catch (AutosyncException const& e) {
        context.err << e.getMessage() << Qt::endl;
        return 7;
    }
}

// Searches the table for the first argument, which must match exactly, including case. With no
// arguments each entry is skipped and the usage text follows.
int runAutosyncCommand(QStringList const& arguments, AutosyncCommandContext const& context)
{
    using Command = std::function<int(QStringList const&, AutosyncCommandContext const&)>;
    static QList<QPair<QString, Command>> const commands{
        {QStringLiteral("decode"), decodeVideoMain},
        {QStringLiteral("spectrogram"), getSpectrogramMain},
        {QStringLiteral("dumpTrainingData"), dumpTrainingData},
        {QStringLiteral("train"), trainAutoSync},
        {QStringLiteral("align"), alignVideoAndData},
    };
    for (QPair<QString, Command> const& command : commands) {
        if (arguments.isEmpty() || arguments.first() != command.first)
            continue;
        try {
            // mid(1) takes off the command's name: "align m v d" reaches the command as "m v d",
            // so args[0] is its first own argument.
            return command.second(arguments.mid(1), context);
        } catch (Exception const& e) {
            context.err << e.getMessage() << Qt::endl;
        } catch (std::exception const& e) {
            context.err << e.what() << Qt::endl;
        }
        // Reached only after one of the handlers above. The number an AutosyncException carries,
        // such as 6 or 7, is not used as the exit code.
        return 9;
    }
    context.err << "Usage: " << PROGRAM << " <command> <arguments>" << Qt::endl
                << "Commands: decode, spectrogram, dumpTrainingData, train, align" << Qt::endl;
    return 1;
}

#pragma once
// The developer commands of the video auto-sync engine, run by the program pellwick-autosync
// (built with the project, not installed):
//
//   pellwick-autosync decode <video> [<PCM file>]
//   pellwick-autosync spectrogram <video> [<spectrogram file>]
//   pellwick-autosync dumpTrainingData <labeled data file> <output directory>
//   pellwick-autosync train <labeled data file> <output directory> [previous model]
//   pellwick-autosync align <model> <video> <data>
//
// Every path typed is taken from the folder the program was started in; paths inside a labelled
// data file from that file's folder. Messages go to the context's streams (standard output and
// error in the program); each command returns its exit code.
//
// The labelled data file: UTF-8 text, one example a line, "#" starting a comment line; the
// fields of a line are cut at tabs: the video, a data file that the import reads and that holds
// exactly one run, and the offset in seconds (data time = video time - offset, with a decimal
// point); further fields are ignored. Neither a header nor an empty line is allowed.
//
// Raw files hold numbers back to back, little-endian, without header: the decoded sound as 16-bit
// integers (48000 per second, one channel), spectrograms as 4-byte floats (128 per frame), a
// run's speed (m/s) and unclamped acceleration (m/s^2) as 8-byte doubles, one per frame period
// of 2048 / 48000 s. "dumpTrainingData" writes "<video>.spectrogram", "<video>.speed" and
// "<video>.acceleration" per example (the video path as the labelled file gives it, joined to
// the output folder) and the index "data.tsv" (per example the three files' base names and the
// offset, tab-separated). "train" writes "model_epoch_<E>.bin" after each epoch, and at the end
// "model.bin" (replaced only once the trained network is written whole) and "output.tsv" (the
// trained network's prediction of the first example: time, value and the run's speed at that
// data time where the run has it).
//
// The scratch stores of the data files stay open while a command runs (the examples' runs and
// speed views live in them) and are closed when it ends.

#include "autosync/training/ModelTraining.h"
#include "model/foundation/JyxReference.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;
class Store;

// Where a command reads its paths from and writes its messages to.
struct AutosyncCommandContext
{
    // The folder relative paths typed on the command line are taken from.
    QDir startDir;
    QTextStream& out;
    QTextStream& err;
    // How "train" trains (its report goes to `out` whatever these say).
    TrainingOptions training = TrainingOptions();

    // The typed path as a path from the start folder (JyxApplication::relativeToStartupDir's rule).
    QString path(QString const& typed) const;
};

// Keeps the scratch stores of the labelled examples open while their runs are used; closes every
// one of them when it goes (a store and its rows keep each other alive until it is closed).
class MemoryLeakingStoreList
{
public:
    MemoryLeakingStoreList() = default;
    ~MemoryLeakingStoreList();
    MemoryLeakingStoreList(MemoryLeakingStoreList const&) = delete;
    MemoryLeakingStoreList& operator=(MemoryLeakingStoreList const&) = delete;

    void append(JyxReference<Store> const& store);
    QList<JyxReference<Store>> const& stores() const { return m_stores; }

private:
    QList<JyxReference<Store>> m_stores;
};

// The examples of a labelled data file, in order; each data file's scratch store is appended to
// `stores` as soon as it is parsed. The process's current folder is left alone. Throws
// AutosyncException 6 "Could not open <file>", 7 "Could not read line in <file>" (fewer than 3
// fields) or "Could not parse <field> as double in <file>", 8 "Warnings while importing Jyx file
// <data>" or "Need exactly one run in Jyx file <data>"; the exceptions of decoding, of the import
// and of getSpeedDataViewForAutosync (AutosyncException 1) pass through.
QList<TrainingData> readTrainingData(QString const& labelledDataFile, MemoryLeakingStoreList& stores);

// Exit codes: 0 done, 1 no video given, 2 decoding failed, 3 output file not opened or not
// written whole. Without an output file every sample is printed, one a line.
int decodeVideoMain(QStringList const& args, AutosyncCommandContext const& context);
// Exit codes as decodeVideoMain (2 also when the spectrogram fails). Without an output file every
// frame is printed as a line of 128 tab-terminated values with 12 significant digits.
int getSpectrogramMain(QStringList const& args, AutosyncCommandContext const& context);
// Exit codes: 0 done, 1 usage, 2 "data.tsv" not opened or not written whole, 3 a file of an
// example not opened or not written whole (what was written before stays).
int dumpTrainingData(QStringList const& args, AutosyncCommandContext const& context);
// Exit codes: 0 done, 1 usage, 2 no example in the labelled data file (nothing written), 3
// "output.tsv" not written. Progress goes to the context's output.
int trainAutoSync(QStringList const& args, AutosyncCommandContext const& context);
// Prints "Loading model ...", "Creating spectrogram ...", "Loading data ..." and then the offset
// in seconds. Exit codes: 0, 1 usage, 4 the video not read, 5 the data file imported with
// warnings, 6 not exactly one run in it, 7 the engine could not align (its message).
int alignVideoAndData(QStringList const& args, AutosyncCommandContext const& context);

// The program: the first argument names the command, the others are its arguments. An unknown
// or missing command prints the usage (exit 1); an exception that leaves a command prints its
// message (exit 9).
int runAutosyncCommand(QStringList const& arguments, AutosyncCommandContext const& context);

#pragma once
// Training of the acceleration network (autosync/network/AutosyncModelInternal.h) on labelled
// examples. Every spectrogram frame that has 12 frames on either side and whose start, as data
// time, lies within the run's speed becomes one sample: its 25-frame window as input, and as
// target the run's acceleration there (clamped and scaled to [-1, 1] as the offset search takes
// it), or 0 where the run is slower than 10 m/s. The samples are shuffled once with a fixed seed
// and the network trained on them for 100 epochs in batches of 32 (mean squared error, Adam).
//
// Progress goes to a text stream: "training time!", then after each epoch an empty line,
// "After <E> epochs, <B> batches, <S> spe:" (B counts batches over the whole training, S is the
// mean seconds per epoch so far) and the mean loss of every epoch so far, one "<epoch>\t<loss>"
// line each. The network is saved as "model_epoch_<E>.bin" in the epoch folder after each epoch.
//
// Runs on the calling thread; the network's loops use worker threads of their own.

#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/training/TrainingData.h"

#include <QList>
#include <QString>

#include <random>

class QTextStream;

struct TrainingOptions
{
    int epochs = 100;
    int batchSize = 32;
    // Threads of the network's loops; 0: as many as the process may use.
    int threads = 0;
    // Seed of a fresh network's initial weights.
    unsigned weightSeed = 1;
    // Where the progress is written; null: the standard output.
    QTextStream* report = nullptr;
};

// Trains a network: a fresh one when previousModelFile is a null string, else the one of that
// model file (an empty name is tried as a file name). A null epochModelFolder saves no epoch
// files. Throws AutosyncException 5 "Could not load previous model file" before anything is
// written; exceptions of the run's series and of saving pass through.
JyxReference<AutosyncModel> trainModel(QList<TrainingData> const& examples, QString const& epochModelFolder,
                                       QString const& previousModelFile);
JyxReference<AutosyncModel> trainModel(QList<TrainingData> const& examples, QString const& epochModelFolder,
                                       QString const& previousModelFile, TrainingOptions const& options);

namespace autosync {

// Appends the samples of the examples, in example and frame order (not shuffled).
void appendTrainingSamples(QList<TrainingData> const& examples, AutosyncModelInternal::Samples& samples);

// The engine that shuffles the samples: MT19937 seeded from the sequence 42, 1337, 131072, 27, 2.
std::mt19937 trainingShuffleEngine();

} // namespace autosync

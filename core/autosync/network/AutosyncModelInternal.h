#pragma once
// The acceleration network of the auto-sync engine on the neural-network library (tiny-dnn),
// which only AutosyncModelInternal.cpp includes.
//
// Fixed layout (input 3200 values: bin b of the window's frame t at b * 25 + t, that is 128 rows
// of 25 frames):
//   1. convolution 25 x 25 over the 25 x 128 input, 16 maps, no padding, stride 1, with bias,
//      tanh: 1 x 104 x 16 = 1664 values
//   2. fully connected 1664 -> 16 with bias, tanh
//   3. fully connected 16 -> 1 with bias, tanh
// 36,673 parameters.
//
// Model file: the library's binary serialisation of the layer list followed by the weights. A
// file is read only when its size and every count it holds are those of the fixed layout: its
// bytes up to the weights must equal those the library writes for this layout, and each weight
// vector must state its fixed length. The library's reader allocates whatever the counts it
// reads say; checked first, a file cannot make it allocate more than the layout needs.
//
// Prediction runs either through the library's forward pass (batches of 128 windows, its
// internal back end) or directly (autosync/network/DirectPrediction.h: the convolution of a
// batch of windows as one matrix product, spread over threads); both give the same values
// within 1e-5. The direct one is the default.
//
// Training (autosync/training/ModelTraining.h drives it) runs the library's forward and backward
// passes, loss and optimiser on samples held as the library's tensors, built once and never
// copied: the memory of a training is about one input (12,800 bytes) per sample. The samples of a
// batch spread over threads kept for the whole training, each with a replica of the network;
// their gradients are summed, and the weights updated, in the library's order and with its
// arithmetic, slice by slice on the same threads, so the result does not depend on the number of
// threads.

#include "autosync/network/AutosyncModel.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <random>

class AutosyncModelInternal : public AutosyncModel
{
public:
    enum class Prediction {
        Direct,
        Library,
    };

    // A network of the fixed layout with freshly initialised (untrained) weights.
    AutosyncModelInternal();
    // The network of a model file; throws AutosyncException 5.
    explicit AutosyncModelInternal(QString const& path);
    ~AutosyncModelInternal() override;

    QVector<Measurement> extractAcceleration(QVector<float> const& spectrogram, ProgressReceiver progress) override;
    void save(QString const& path) override;

    // The size of the network's input and output, counted by the library.
    int inputCount() const;
    int outputCount() const;
    // Every weight and bias, in the order of the model file: per layer its weights, then its
    // biases (convolution weights map by map, each 25 bin offsets of 25 frames; fully connected
    // weights input by input, each with one weight per output).
    QVector<float> parameters() const;
    // Sets them all; false (and nothing changed) unless there are parameters().size() of them.
    bool setParameters(QVector<float> const& parameters);

    Prediction prediction() const { return m_prediction; }
    void setPrediction(Prediction prediction) { m_prediction = prediction; }
    // Threads of the direct prediction; 0 (the default): as many as the process may use.
    void setThreads(int threads) { m_threads = threads; }

    // The size of every model file of the fixed layout, in bytes.
    static qint64 modelFileSize();
    // Whether the bytes have the fixed layout's size and counts (the weights' values are not
    // looked at).
    static bool hasModelFileLayout(QByteArray const& bytes);

    // Training samples: inputs of 3200 values in the network's layout and targets of one value,
    // position k of one belonging to position k of the other.
    class Samples
    {
    public:
        Samples();
        ~Samples();
        Samples(Samples&&) noexcept;
        Samples& operator=(Samples&&) noexcept;

        void reserve(int count);
        // The window of 25 frames centred on frame `centre` of a frame-major spectrogram (frames
        // centre - 12 to centre + 12 must exist), in the network's layout, and its target.
        void appendWindow(float const* spectrogram, int centre, float target);
        // An input given whole (3200 values) and its target.
        void append(QVector<float> const& input, float target);

        int size() const;
        float input(int sample, int index) const;
        float target(int sample) const;

        // Puts the samples in a random order drawn from the engine: inputs and targets each
        // shuffled with their own copy of it, so both take the same permutation. For k from 0 to
        // m - 2: d uniform in [0, m - 1 - k], elements k and k + d swapped when d is not 0.
        void shuffle(std::mt19937 const& engine);

    private:
        friend class AutosyncModelInternal;
        struct Tensors;
        std::unique_ptr<Tensors> m_tensors;
    };

    // Gives every weight a fresh initial value drawn from the seed (the library's initialisation).
    void initialiseWeights(unsigned seed);

    // The library's training: mean squared error, Adam with the library's defaults, the samples in
    // their order in batches of batchSize (the last of an epoch holds the rest), a batch's samples
    // spread over `threads` threads, weights kept. afterBatch runs after each batch, afterEpoch
    // (with the epoch from 1) after each epoch, both on the calling thread; an exception of
    // either stops the training and leaves.
    void train(Samples const& samples, int batchSize, int epochs, int threads, std::function<void()> const& afterBatch,
               std::function<void(int epoch)> const& afterEpoch);

    // The sum over the samples of the squared difference between the network's output and the
    // target (the direct prediction, on `threads` threads).
    double squaredError(Samples const& samples, int threads) const;

private:
    QVector<Measurement> predictWithLibrary(QVector<float> const& spectrogram, ProgressReceiver const& progress);

    struct Network;
    std::unique_ptr<Network> m_network;
    Prediction m_prediction = Prediction::Direct;
    int m_threads = 0;
};

// The one source that includes the neural-network library (it costs several seconds to compile).
// The library runs its parallel loops through OpenMP (a pool of threads kept for the process)
// rather than starting threads for every loop.

#include "autosync/network/AutosyncModelInternal.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/DirectPrediction.h"
#include "autosync/network/NetworkLayout.h"
#include "model/foundation/Exception.h"

#include <QFile>
#include <QSaveFile>

#define CNN_USE_OMP
#include <tiny_dnn/tiny_dnn.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Sequential = tiny_dnn::network<tiny_dnn::sequential>;
using Tensors = std::vector<tiny_dnn::tensor_t>;

// The library's training over a batch: every sample's forward pass, its mean-squared-error
// gradient and its backward pass leave that sample's weight gradients in the layers; the update
// sums them in sample order, scales the sum by 1 / batch size and hands it to the optimiser, one
// weight vector after the other. Its own batch step spreads each layer's loop over the batch's few
// samples, with a hand-over between threads in every layer. Here a team of threads, kept for the
// whole training, runs whole samples, one at a time, each thread through a replica of the network
// of its own, and hands each sample's gradients over; then the same threads sum, update and copy
// the weights slice by slice. The sum is the library's, in the same order, and so is the update,
// so the trained weights do not depend on the number of threads. The forward and backward passes
// are private; an explicit instantiation may name a private member (access is not checked there)
// and hands their addresses over.

using ForwardPass = std::vector<tiny_dnn::tensor_t> (Sequential::*)(std::vector<tiny_dnn::tensor_t> const&);
using BackwardPass = void (Sequential::*)(std::vector<tiny_dnn::tensor_t> const&,
                                          std::vector<tiny_dnn::tensor_t> const&,
                                          std::vector<tiny_dnn::tensor_t> const&);
ForwardPass forwardPass();
BackwardPass backwardPass();
template <ForwardPass forward, BackwardPass backward> struct ExposePasses
{
    friend ForwardPass forwardPass() { return forward; }
    friend BackwardPass backwardPass() { return backward; }
};
template struct ExposePasses<&Sequential::fprop, &Sequential::bprop<tiny_dnn::mse>>;

// The OpenMP threads of the calling thread's parallel regions, restored when it goes. The library's
// loops open a parallel region even where a layer is told not to spread its work; a region of one
// thread runs in place.
class OmpThreads
{
public:
    explicit OmpThreads(int threads)
        : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(std::max(1, threads));
    }
    ~OmpThreads() { omp_set_num_threads(m_previous); }
    OmpThreads(OmpThreads const&) = delete;
    OmpThreads& operator=(OmpThreads const&) = delete;

private:
    int m_previous;
};

// The fixed layout, with an empty name and untrained weights (zero until initialised).
Sequential createNetworkWithoutWeights()
{
    using tiny_dnn::activation::tan_h;
    using tiny_dnn::core::backend_t;
    Sequential network;
    network << tiny_dnn::convolutional_layer<tan_h>(autosync::WINDOW_FRAMES, autosync::FRAME_BINS, autosync::KERNEL_SIZE,
                                                    autosync::KERNEL_SIZE, 1, autosync::CONV_MAPS,
                                                    tiny_dnn::padding::valid, true, 1, 1, backend_t::internal)
            << tiny_dnn::fully_connected_layer<tan_h>(autosync::CONV_OUTPUTS, autosync::HIDDEN_UNITS, true,
                                                      backend_t::internal)
            << tiny_dnn::fully_connected_layer<tan_h>(autosync::HIDDEN_UNITS, 1, true, backend_t::internal);
    return network;
}

// What every model file of the fixed layout holds: the bytes of the layer list, then per weight
// vector an 8-byte count and that many 4-byte floats.
struct FileLayout
{
    std::string layerBytes;
    std::vector<quint64> weightCounts;
    qint64 size = 0;
};

FileLayout const& fileLayout()
{
    static FileLayout const layout = [] {
        FileLayout result;
        Sequential const network = createNetworkWithoutWeights();
        std::ostringstream bytes;
        {
            cereal::BinaryOutputArchive archive(bytes);
            network.to_archive(archive, tiny_dnn::content_type::model);
        }
        result.layerBytes = bytes.str();
        result.size = qint64(result.layerBytes.size());
        for (tiny_dnn::layer const* layer : network) {
            for (tiny_dnn::vec_t const* weights : layer->weights()) {
                result.weightCounts.push_back(weights->size());
                result.size += qint64(sizeof(quint64) + weights->size() * sizeof(float));
            }
        }
        return result;
    }();
    return layout;
}

AutosyncException cannotLoad()
{
    return AutosyncException(QStringLiteral("Could not load model file"), 5);
}

// Whether every weight of a file with the fixed layout is a finite number.
bool weightsAreFinite(QByteArray const& bytes)
{
    FileLayout const& layout = fileLayout();
    qint64 at = qint64(layout.layerBytes.size());
    for (quint64 const count : layout.weightCounts) {
        at += qint64(sizeof(quint64));
        for (quint64 i = 0; i < count; ++i, at += qint64(sizeof(float))) {
            float value;
            std::memcpy(&value, bytes.constData() + at, sizeof value);
            if (!std::isfinite(value))
                return false;
        }
    }
    return true;
}

} // namespace

struct AutosyncModelInternal::Network
{
    Sequential network = createNetworkWithoutWeights();
};

struct AutosyncModelInternal::Samples::Tensors
{
    // One tensor of one vector per sample.
    ::Tensors inputs;
    ::Tensors targets;
};

AutosyncModelInternal::Samples::Samples()
    : m_tensors(new Tensors)
{
}

AutosyncModelInternal::Samples::~Samples() = default;
AutosyncModelInternal::Samples::Samples(Samples&&) noexcept = default;
AutosyncModelInternal::Samples& AutosyncModelInternal::Samples::operator=(Samples&&) noexcept = default;

void AutosyncModelInternal::Samples::reserve(int count)
{
    m_tensors->inputs.reserve(size_t(count));
    m_tensors->targets.reserve(size_t(count));
}

namespace {

// A tensor of one vector of `size` values, built in place: a braced list would copy the vector,
// and the aligned block it frees is just too small for the next one, so every sample would leave
// a hole of its own size behind.
tiny_dnn::tensor_t tensorOf(size_t size)
{
    tiny_dnn::tensor_t tensor(1);
    tensor[0].resize(size);
    return tensor;
}

} // namespace

void AutosyncModelInternal::Samples::appendWindow(float const* spectrogram, int centre, float target)
{
    tiny_dnn::tensor_t input = tensorOf(autosync::INPUT_SIZE);
    autosync::copyWindow(spectrogram, centre, input[0].data());
    m_tensors->inputs.push_back(std::move(input));
    tiny_dnn::tensor_t output = tensorOf(1);
    output[0][0] = target;
    m_tensors->targets.push_back(std::move(output));
}

void AutosyncModelInternal::Samples::append(QVector<float> const& input, float target)
{
    Q_ASSERT(input.size() == autosync::INPUT_SIZE);
    tiny_dnn::tensor_t values = tensorOf(autosync::INPUT_SIZE);
    std::copy(input.begin(), input.end(), values[0].begin());
    m_tensors->inputs.push_back(std::move(values));
    tiny_dnn::tensor_t output = tensorOf(1);
    output[0][0] = target;
    m_tensors->targets.push_back(std::move(output));
}

int AutosyncModelInternal::Samples::size() const
{
    return int(m_tensors->inputs.size());
}

float AutosyncModelInternal::Samples::input(int sample, int index) const
{
    return m_tensors->inputs[size_t(sample)][0][size_t(index)];
}

float AutosyncModelInternal::Samples::target(int sample) const
{
    return m_tensors->targets[size_t(sample)][0][0];
}

namespace {

void shuffleWith(std::mt19937 engine, ::Tensors& items)
{
    long const m = long(items.size());
    for (long k = 0; k + 1 < m; ++k) {
        long const d = std::uniform_int_distribution<long>(0, m - 1 - k)(engine);
        if (d != 0)
            std::swap(items[size_t(k)], items[size_t(k + d)]);
    }
}

} // namespace

void AutosyncModelInternal::Samples::shuffle(std::mt19937 const& engine)
{
    if (m_tensors->inputs.size() > 1)
        shuffleWith(engine, m_tensors->inputs);
    if (m_tensors->targets.size() > 1)
        shuffleWith(engine, m_tensors->targets);
}

AutosyncModelInternal::AutosyncModelInternal()
    : m_network(new Network)
{
    m_network->network.init_weight();
}

AutosyncModelInternal::AutosyncModelInternal(QString const& path)
    : m_network(new Network)
{
    QFile file(path);
    // The size is checked before anything is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() != modelFileSize())
        throw cannotLoad();
    QByteArray const bytes = file.read(modelFileSize() + 1);
    if (!hasModelFileLayout(bytes) || !weightsAreFinite(bytes))
        throw cannotLoad();
    try {
        std::istringstream stream(std::string(bytes.constData(), size_t(bytes.size())));
        cereal::BinaryInputArchive archive(stream);
        m_network->network.from_archive(archive, tiny_dnn::content_type::weights_and_model);
    } catch (std::exception const&) {
        throw cannotLoad();
    }
    if (inputCount() != autosync::INPUT_SIZE || outputCount() != 1)
        throw cannotLoad();
}

AutosyncModelInternal::~AutosyncModelInternal() = default;

void AutosyncModelInternal::initialiseWeights(unsigned seed)
{
    tiny_dnn::set_random_seed(seed);
    m_network->network.init_weight();
}

namespace {

// Every weight of a network, in the order of weights(), in one list.
std::vector<tiny_dnn::float_t> weightsOf(Sequential& network)
{
    std::vector<tiny_dnn::float_t> all;
    for (tiny_dnn::layer* layer : network) {
        for (tiny_dnn::vec_t const* weights : layer->weights())
            all.insert(all.end(), weights->begin(), weights->end());
    }
    return all;
}

// Weights summed, updated and copied to the replicas per slice of this many, so that the work of
// a big vector spreads over threads.
constexpr size_t SLICE = 1024;

// The library's Adam with its defaults, a slice of a weight vector at a time. The library's update
// takes a whole vector and raises its decay powers once per vector before using them: the caller
// raises them the same way, vector after vector (raise()), and hands each slice the powers of its
// vector. The arithmetic is the library's, term for term, so the values are too.
class SlicedAdam
{
public:
    struct Powers
    {
        tiny_dnn::float_t b1;
        tiny_dnn::float_t b2;
    };

    Powers raise()
    {
        m_powers.b1 *= m_defaults.b1;
        m_powers.b2 *= m_defaults.b2;
        return m_powers;
    }

    // W -= the step of gradient dW, with first and second moments mt and vt, for i in [begin, end).
    void update(Powers powers, tiny_dnn::float_t const* dW, tiny_dnn::float_t* mt, tiny_dnn::float_t* vt,
                tiny_dnn::float_t* W, size_t begin, size_t end) const
    {
        using tiny_dnn::float_t;
        float_t const alpha = m_defaults.alpha;
        float_t const b1 = m_defaults.b1;
        float_t const b2 = m_defaults.b2;
        for (size_t i = begin; i < end; ++i) {
            mt[i] = b1 * mt[i] + (float_t(1) - b1) * dW[i];
            vt[i] = b2 * vt[i] + (float_t(1) - b2) * dW[i] * dW[i];
            W[i] -= alpha * (mt[i] / (float_t(1) - powers.b1)) / std::sqrt((vt[i] / (float_t(1) - powers.b2)) + EPS);
        }
    }

private:
    // The library keeps its epsilon private.
    static constexpr tiny_dnn::float_t EPS = tiny_dnn::float_t(1e-8);
    tiny_dnn::adam const m_defaults;
    Powers m_powers{m_defaults.b1_t, m_defaults.b2_t};
};

} // namespace

void AutosyncModelInternal::train(Samples const& samples, int batchSize, int epochs, int threads,
                                  std::function<void()> const& afterBatch,
                                  std::function<void(int epoch)> const& afterEpoch)
{
    OmpThreads const inPlace(1);
    Sequential& network = m_network->network;
    ::Tensors const& inputs = samples.m_tensors->inputs;
    ::Tensors const& targets = samples.m_tensors->targets;
    size_t const batch = size_t(std::max(1, batchSize));
    size_t const batchSamples = std::min(batch, inputs.size());
    autosync::WorkerTeam team(int(std::max<size_t>(1, std::min(size_t(std::max(1, threads)), batchSamples))));

    // Worker 0 runs the network itself; every other one a replica of its own, which starts as a
    // copy of the network's weights (a layer whose weights were given is not initialised again,
    // which would draw from the library's random numbers).
    std::vector<std::unique_ptr<Sequential>> copies;
    std::vector<Sequential*> replicas{&network};
    std::vector<tiny_dnn::float_t> const start = weightsOf(network);
    for (int r = 1; r < team.size(); ++r) {
        copies.push_back(std::make_unique<Sequential>(createNetworkWithoutWeights()));
        int at = 0;
        for (tiny_dnn::layer* layer : *copies.back())
            layer->load(start, at);
        replicas.push_back(copies.back().get());
    }
    for (Sequential* replica : replicas) {
        replica->set_netphase(tiny_dnn::net_phase::train);
        for (tiny_dnn::layer* layer : *replica) {
            layer->setup(false);
            layer->set_parallelize(false);
        }
    }

    // The weight vectors in update order, each with its summed gradient, the gradient of every
    // sample of a batch (handed over by the replica that ran it), its optimiser moments and the
    // powers of its present update, and per replica its weights and the gradient that its layer
    // holds.
    struct WeightVector
    {
        tiny_dnn::vec_t* weights;
        tiny_dnn::vec_t sum;
        std::vector<tiny_dnn::vec_t> samples;
        tiny_dnn::vec_t mt;
        tiny_dnn::vec_t vt;
        SlicedAdam::Powers powers;
        std::vector<tiny_dnn::vec_t*> replicaWeights;
        std::vector<tiny_dnn::tensor_t*> replicaGradients;
    };
    std::vector<WeightVector> vectors;
    for (tiny_dnn::layer* layer : network) {
        for (tiny_dnn::vec_t* weights : layer->weights()) {
            size_t const size = weights->size();
            vectors.push_back({weights, tiny_dnn::vec_t(size),
                               std::vector<tiny_dnn::vec_t>(batchSamples, tiny_dnn::vec_t(size)),
                               tiny_dnn::vec_t(size), tiny_dnn::vec_t(size), {}, {}, {}});
        }
    }
    for (Sequential* replica : replicas) {
        size_t v = 0;
        for (tiny_dnn::layer* layer : *replica) {
            std::vector<tiny_dnn::vec_t*> const weights = layer->weights();
            std::vector<tiny_dnn::tensor_t*> const gradients = layer->weights_grads();
            for (size_t i = 0; i < weights.size(); ++i, ++v) {
                vectors[v].replicaWeights.push_back(weights[i]);
                vectors[v].replicaGradients.push_back(gradients[i]);
            }
        }
    }
    struct Slice
    {
        size_t vector;
        size_t begin;
        size_t end;
    };
    std::vector<Slice> slices;
    for (size_t v = 0; v < vectors.size(); ++v) {
        size_t const size = vectors[v].sum.size();
        for (size_t begin = 0; begin < size; begin += SLICE)
            slices.push_back({v, begin, std::min(size, begin + SLICE)});
    }
    SlicedAdam optimiser;
    // Per worker the sample it runs, copied into vectors that keep their size.
    std::vector<std::vector<tiny_dnn::tensor_t>> workerInputs(replicas.size(), std::vector<tiny_dnn::tensor_t>(1));
    std::vector<std::vector<tiny_dnn::tensor_t>> workerTargets(replicas.size(), std::vector<tiny_dnn::tensor_t>(1));

    for (int epoch = 1; epoch <= epochs; ++epoch) {
        for (size_t first = 0; first < inputs.size(); first += batch) {
            size_t const count = std::min(batch, inputs.size() - first);
            // One sample at a time, so that a thread that falls behind holds up one sample, not
            // a share of the batch.
            team.run(int(count), [&](int worker, int k) {
                OmpThreads const replicaInPlace(1);
                Sequential& replica = *replicas[size_t(worker)];
                workerInputs[size_t(worker)][0] = inputs[first + size_t(k)];
                workerTargets[size_t(worker)][0] = targets[first + size_t(k)];
                (replica.*backwardPass())((replica.*forwardPass())(workerInputs[size_t(worker)]),
                                          workerTargets[size_t(worker)], std::vector<tiny_dnn::tensor_t>());
                // The sample's gradients change places with the batch's vectors, whose old values
                // the clearing zeroes.
                for (WeightVector& vector : vectors)
                    std::swap(vector.samples[size_t(k)], (*vector.replicaGradients[size_t(worker)])[0]);
                for (tiny_dnn::layer* layer : replica)
                    layer->clear_grads();
            });
            for (WeightVector& vector : vectors)
                vector.powers = optimiser.raise();
            // Each weight's gradient summed over the batch's samples in order and scaled, as the
            // library does, the weight updated, and the new value copied to every replica.
            tiny_dnn::float_t const scale = tiny_dnn::float_t(1) / tiny_dnn::float_t(count);
            team.run(int(slices.size()), [&](int, int s) {
                Slice const& slice = slices[size_t(s)];
                WeightVector& vector = vectors[slice.vector];
                tiny_dnn::float_t* sum = vector.sum.data();
                std::fill(sum + slice.begin, sum + slice.end, tiny_dnn::float_t(0));
                for (size_t k = 0; k < count; ++k) {
                    tiny_dnn::float_t const* gradient = vector.samples[k].data();
                    for (size_t i = slice.begin; i < slice.end; ++i)
                        sum[i] += gradient[i];
                }
                for (size_t i = slice.begin; i < slice.end; ++i)
                    sum[i] *= scale;
                optimiser.update(vector.powers, sum, vector.mt.data(), vector.vt.data(), vector.weights->data(),
                                 slice.begin, slice.end);
                for (size_t r = 1; r < vector.replicaWeights.size(); ++r)
                    std::copy(vector.weights->begin() + std::ptrdiff_t(slice.begin),
                              vector.weights->begin() + std::ptrdiff_t(slice.end),
                              vector.replicaWeights[r]->begin() + std::ptrdiff_t(slice.begin));
            });
            afterBatch();
        }
        afterEpoch(epoch);
    }
    network.set_netphase(tiny_dnn::net_phase::test);
}

double AutosyncModelInternal::squaredError(Samples const& samples, int threads) const
{
    autosync::DirectNetwork const direct(parameters());
    int const count = samples.size();
    std::vector<double> errors(static_cast<size_t>(count));
    constexpr int CHUNK = 64;
    autosync::runChunks(
        (count + CHUNK - 1) / CHUNK, threads,
        [&](int chunk) {
            // The network reads frame-major windows: each input turned back into one.
            std::vector<float> window(static_cast<size_t>(autosync::INPUT_SIZE));
            for (int s = chunk * CHUNK; s < std::min(count, (chunk + 1) * CHUNK); ++s) {
                float const* input = samples.m_tensors->inputs[size_t(s)][0].data();
                for (int b = 0; b < autosync::FRAME_BINS; ++b) {
                    for (int t = 0; t < autosync::WINDOW_FRAMES; ++t)
                        window[size_t(t * autosync::FRAME_BINS + b)] = input[b * autosync::WINDOW_FRAMES + t];
                }
                float output = 0.0f;
                direct.predict(window.data(), autosync::HALF_WINDOW, 1, &output);
                double const d = double(output) - double(samples.target(s));
                errors[size_t(s)] = d * d;
            }
        },
        [](int) {});
    double sum = 0.0;
    for (double const e : errors)
        sum += e;
    return sum;
}

qint64 AutosyncModelInternal::modelFileSize()
{
    return fileLayout().size;
}

bool AutosyncModelInternal::hasModelFileLayout(QByteArray const& bytes)
{
    FileLayout const& layout = fileLayout();
    if (bytes.size() != layout.size)
        return false;
    if (std::memcmp(bytes.constData(), layout.layerBytes.data(), layout.layerBytes.size()) != 0)
        return false;
    qint64 at = qint64(layout.layerBytes.size());
    for (quint64 const count : layout.weightCounts) {
        quint64 stated;
        std::memcpy(&stated, bytes.constData() + at, sizeof stated);
        if (stated != count)
            return false;
        at += qint64(sizeof stated + count * sizeof(float));
    }
    return at == bytes.size();
}

int AutosyncModelInternal::inputCount() const
{
    return int(m_network->network.in_data_size());
}

int AutosyncModelInternal::outputCount() const
{
    return int(m_network->network.out_data_size());
}

QVector<float> AutosyncModelInternal::parameters() const
{
    QVector<float> result;
    for (tiny_dnn::layer* layer : m_network->network) {
        for (tiny_dnn::vec_t const* weights : layer->weights())
            result.append(QVector<float>(weights->begin(), weights->end()));
    }
    return result;
}

bool AutosyncModelInternal::setParameters(QVector<float> const& parameters)
{
    int total = 0;
    for (tiny_dnn::layer* layer : m_network->network) {
        for (tiny_dnn::vec_t const* weights : layer->weights())
            total += int(weights->size());
    }
    if (parameters.size() != total)
        return false;
    float const* next = parameters.constData();
    for (tiny_dnn::layer* layer : m_network->network) {
        for (tiny_dnn::vec_t* weights : layer->weights()) {
            std::copy(next, next + weights->size(), weights->begin());
            next += weights->size();
        }
    }
    return true;
}

void AutosyncModelInternal::save(QString const& path)
{
    std::ostringstream bytes;
    {
        cereal::BinaryOutputArchive archive(bytes);
        m_network->network.to_archive(archive, tiny_dnn::content_type::weights_and_model);
    }
    std::string const written = bytes.str();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(written.data(), qint64(written.size())) != qint64(written.size())
        || !file.commit())
        throw Exception(QStringLiteral("Could not save model file"));
}

QVector<Measurement> AutosyncModelInternal::extractAcceleration(QVector<float> const& spectrogram,
                                                                ProgressReceiver progress)
{
    if (spectrogram.size() < autosync::INPUT_SIZE)
        throw AutosyncException(QStringLiteral("Not enough data in the video"), 2);
    if (m_prediction == Prediction::Library)
        return predictWithLibrary(spectrogram, progress);
    autosync::DirectNetwork const direct(parameters());
    return direct.extractAcceleration(spectrogram, progress,
                                      m_threads > 0 ? m_threads : autosync::availableThreads());
}

QVector<Measurement> AutosyncModelInternal::predictWithLibrary(QVector<float> const& spectrogram,
                                                               ProgressReceiver const& progress)
{
    using namespace autosync;
    int const frames = spectrogram.size() / FRAME_BINS;
    int const windows = frames - 2 * HALF_WINDOW;
    QVector<Measurement> result;
    result.reserve(windows);
    std::vector<tiny_dnn::tensor_t> batch;
    std::vector<int> centres;
    batch.reserve(BATCH_WINDOWS);
    for (int e = HALF_WINDOW; e < frames - HALF_WINDOW; ++e) {
        progress(double(e - HALF_WINDOW) / windows);
        throwIfInterrupted();
        tiny_dnn::vec_t input(static_cast<size_t>(INPUT_SIZE));
        copyWindow(spectrogram.constData(), e, input.data());
        batch.push_back(tiny_dnn::tensor_t{std::move(input)});
        centres.push_back(e);
        if (int(batch.size()) == BATCH_WINDOWS || e == frames - HALF_WINDOW - 1) {
            std::vector<tiny_dnn::tensor_t> const outputs = m_network->network.predict(batch);
            for (size_t i = 0; i < outputs.size(); ++i)
                result.append(windowMeasurement(centres[i], outputs[i][0][0]));
            batch.clear();
            centres.clear();
        }
    }
    progress(1.0);
    return result;
}

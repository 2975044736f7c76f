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

// One step of the library's training loop (forward, backward and the optimiser's update over one
// batch of tensors). Its public training operation (fit) copies every sample into new tensors
// before it loops over them, which would double the memory of a training; the loop below is
// fit's own, over the samples as they are. The step is private: an explicit instantiation may name
// a private member (access is not checked there) and hands its address to trainingStep.
//
// Adam's update of a weight vector runs in place: the library would spread it over a parallel
// region per weight (tens of thousands a batch), which costs far more than the update itself.
class Adam : public tiny_dnn::adam
{
public:
    void update(tiny_dnn::vec_t const& dW, tiny_dnn::vec_t& W, bool) override { tiny_dnn::adam::update(dW, W, false); }
};

using TrainingStep = void (Sequential::*)(Adam&, tiny_dnn::tensor_t const*, tiny_dnn::tensor_t const*, int, int,
                                          tiny_dnn::tensor_t const*);
TrainingStep trainingStep();
template <TrainingStep step> struct ExposeTrainingStep
{
    friend TrainingStep trainingStep() { return step; }
};
template struct ExposeTrainingStep<&Sequential::train_once<tiny_dnn::mse, Adam>>;

// The OpenMP threads of the calling thread's parallel regions, restored when it goes.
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

void AutosyncModelInternal::Samples::appendWindow(float const* spectrogram, int centre, float target)
{
    tiny_dnn::vec_t input(static_cast<size_t>(autosync::INPUT_SIZE));
    autosync::copyWindow(spectrogram, centre, input.data());
    m_tensors->inputs.push_back(tiny_dnn::tensor_t{std::move(input)});
    m_tensors->targets.push_back(tiny_dnn::tensor_t{tiny_dnn::vec_t{target}});
}

void AutosyncModelInternal::Samples::append(QVector<float> const& input, float target)
{
    Q_ASSERT(input.size() == autosync::INPUT_SIZE);
    m_tensors->inputs.push_back(tiny_dnn::tensor_t{tiny_dnn::vec_t(input.begin(), input.end())});
    m_tensors->targets.push_back(tiny_dnn::tensor_t{tiny_dnn::vec_t{target}});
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

void AutosyncModelInternal::train(Samples const& samples, int batchSize, int epochs, int threads,
                                  std::function<void()> const& afterBatch,
                                  std::function<void(int epoch)> const& afterEpoch)
{
    OmpThreads const useThreads(threads);
    Adam optimiser;
    Sequential& network = m_network->network;
    ::Tensors const& inputs = samples.m_tensors->inputs;
    ::Tensors const& targets = samples.m_tensors->targets;
    network.set_netphase(tiny_dnn::net_phase::train);
    // On one thread the loops run in place: a parallel region of one thread still costs a team.
    for (tiny_dnn::layer* layer : network) {
        layer->setup(false);
        layer->set_parallelize(threads > 1);
    }
    optimiser.reset();
    size_t const batch = size_t(std::max(1, batchSize));
    for (int epoch = 1; epoch <= epochs; ++epoch) {
        for (size_t i = 0; i < inputs.size(); i += batch) {
            (network.*trainingStep())(optimiser, &inputs[i], &targets[i], int(std::min(batch, inputs.size() - i)),
                                      CNN_TASK_SIZE, nullptr);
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

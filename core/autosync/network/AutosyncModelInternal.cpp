// The one source that includes the neural-network library (it costs several seconds to compile).

#include "autosync/network/AutosyncModelInternal.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/DirectPrediction.h"
#include "autosync/network/NetworkLayout.h"
#include "model/foundation/Exception.h"

#include <QFile>
#include <QSaveFile>

#include <tiny_dnn/tiny_dnn.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Sequential = tiny_dnn::network<tiny_dnn::sequential>;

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
        tiny_dnn::vec_t input;
        input.reserve(INPUT_SIZE);
        for (int b = 0; b < FRAME_BINS; ++b) {
            for (int t = 0; t < WINDOW_FRAMES; ++t)
                input.push_back(spectrogram[(e - HALF_WINDOW + t) * FRAME_BINS + b]);
        }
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

#pragma once
// The acceleration network's forward pass computed without the library: every window of a batch
// convolved with the 16 kernels as one matrix product (rows: a window's 104 kernel positions,
// columns: the 16 maps, inner dimension: the 625 values under the kernel), read straight from the
// spectrogram without copying the windows out. Batches of 128 windows go to worker threads; the
// processor's wider vector instructions are used where it has them.
//
// Same layout and results as the library's forward pass (within the rounding of a different
// order of summation).

#include "autosync/network/NetworkLayout.h"

#include <QVector>

#include <vector>

namespace autosync {

class DirectNetwork
{
public:
    // The parameters in the order of AutosyncModelInternal::parameters(); PARAMETER_COUNT of them.
    explicit DirectNetwork(QVector<float> const& parameters);

    // As AutosyncModel::extractAcceleration, for a spectrogram of at least 25 frames, with the
    // batches spread over the given number of threads. Progress and the interruption check once
    // per finished batch, on the calling thread.
    QVector<Measurement> extractAcceleration(QVector<float> const& spectrogram, ProgressReceiver const& progress,
                                             int threads) const;

    // The unscaled outputs of the windows centred on frames first to first + count - 1.
    void predict(float const* spectrogram, int first, int count, float* outputs) const;

private:
    // Convolution weights by (frame, bin offset), each 16 maps: [t][k][map].
    std::vector<float> m_kernel;
    std::vector<float> m_convBias;
    // Hidden layer weights by input, each 16 outputs: [input][unit].
    std::vector<float> m_hidden;
    std::vector<float> m_hiddenBias;
    std::vector<float> m_output;
    float m_outputBias = 0.0f;
};

} // namespace autosync

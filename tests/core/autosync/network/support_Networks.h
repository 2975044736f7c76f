#pragma once
// Networks and spectrograms with known contents for the network tests.

#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/network/NetworkLayout.h"

#include <QVector>

#include <random>

namespace autosynctest {

// Parameters drawn so that every layer works in the range of its tanh (neither saturated nor
// near zero) for inputs in [-1, 1].
inline QVector<float> randomParameters(unsigned seed)
{
    using namespace autosync;
    std::mt19937 random(seed);
    auto const draw = [&random](float limit) { return std::uniform_real_distribution<float>(-limit, limit)(random); };
    QVector<float> parameters;
    for (int i = 0; i < CONV_WEIGHTS; ++i)
        parameters.append(draw(0.08f));
    for (int i = 0; i < CONV_MAPS; ++i)
        parameters.append(draw(0.2f));
    for (int i = 0; i < HIDDEN_WEIGHTS; ++i)
        parameters.append(draw(0.06f));
    for (int i = 0; i < HIDDEN_UNITS; ++i)
        parameters.append(draw(0.2f));
    for (int i = 0; i < HIDDEN_UNITS + 1; ++i)
        parameters.append(draw(0.8f));
    return parameters;
}

inline QVector<float> randomSpectrogram(int frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    QVector<float> spectrogram(frames * autosync::FRAME_BINS);
    for (float& v : spectrogram)
        v = value(random);
    return spectrogram;
}

} // namespace autosynctest

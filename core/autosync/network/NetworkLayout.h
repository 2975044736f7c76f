#pragma once
// The sizes of the acceleration network's fixed layout, shared by both ways of predicting.

#include "autosync/sound/AutosyncConstants.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Measurement.h"

namespace autosync {

// Frames on either side of a window's centre frame, and frames per window.
constexpr int HALF_WINDOW = 12;
constexpr int WINDOW_FRAMES = 2 * HALF_WINDOW + 1;
// Values of one input: 128 rows (bins) of 25 frames, bin b of frame t at b * 25 + t.
constexpr int INPUT_SIZE = WINDOW_FRAMES * FRAME_BINS;
// The convolution: a 25 x 25 kernel (frames by bins), 16 maps, sliding along the bins only.
constexpr int KERNEL_SIZE = 25;
constexpr int CONV_MAPS = 16;
constexpr int CONV_POSITIONS = FRAME_BINS - KERNEL_SIZE + 1;
constexpr int CONV_OUTPUTS = CONV_MAPS * CONV_POSITIONS;
constexpr int HIDDEN_UNITS = 16;
constexpr int CONV_WEIGHTS = CONV_MAPS * KERNEL_SIZE * KERNEL_SIZE;
constexpr int HIDDEN_WEIGHTS = CONV_OUTPUTS * HIDDEN_UNITS;
constexpr int PARAMETER_COUNT = CONV_WEIGHTS + CONV_MAPS + HIDDEN_WEIGHTS + HIDDEN_UNITS + HIDDEN_UNITS + 1;
// Windows per forward pass.
constexpr int BATCH_WINDOWS = 128;
// The network's tanh output is scaled by this.
constexpr double OUTPUT_SCALE = 0.25;

static_assert(INPUT_SIZE == 3200 && CONV_OUTPUTS == 1664 && PARAMETER_COUNT == 36673, "the fixed layout");

// The prediction of the window centred on frame `centre`: the output scaled, at the centre's time.
inline Measurement windowMeasurement(int centre, float output)
{
    return Measurement(qint64(centre * FRAME_PERIOD * double(TD_ONE_SECOND)), double(output) * OUTPUT_SCALE);
}

} // namespace autosync

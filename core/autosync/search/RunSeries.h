#pragma once
// The run's side of the offset search: its speed as a view in metres per second, sampled on the
// engine's frame grid together with its derivative. Reads the run and its views: GUI thread.

#include "model/foundation/JyxReference.h"

#include <QPair>
#include <QVector>

class DataView;
class Run;

// The run's one GPS speed channel, else its one speed channel (averaged over 100 ms), in metres
// per second. Throws AutosyncException 1 "Cannot perform autosync on this run." when the run has
// neither, or two or more of the type it would use.
JyxReference<DataView> getSpeedDataViewForAutosync(JyxReference<Run> const& run);

// The speed (m/s) averaged over 400 ms, and its derivative (m/s^2), sampled every frame period
// over the view's range: two series of equal length. Where the derivative is not a number (a gap
// in the speed), the speed sample is made not a number too, so that the search and the training
// leave that sample out like a slow one. With clampAndScale, each acceleration is clamped to
// [-0.25, 0.25] (a value that is not a number to 0.25) and multiplied by 4. A long recorded run
// is smoothed in parts on the engine's threads where processors are free (the same values as in
// one pass); the view's objects are only read on the calling thread.
QPair<QVector<double>, QVector<double>> getSpeedAndAccelerationForAutosync(JyxReference<DataView> const& speed,
                                                                           bool clampAndScale);

namespace autosync {

// One acceleration clamped and scaled as above: within [-1, 1].
double clampAndScaleAcceleration(double acceleration);

} // namespace autosync

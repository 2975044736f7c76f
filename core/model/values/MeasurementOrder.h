#pragma once
// The order a stored series keeps, shared by the store's rows and the decoder of downloaded
// series, so that both keep the same samples of a series given out of order.

#include "model/values/Measurement.h"

#include <QVector>

// Puts the samples from `begin` to `end` in that order, in place: sorted by time, then value (a
// NaN value after every number), and of equal times only the first of them stays (the least
// value). Returns the new end; what lies after it is left over.
Measurement* sortWithoutEqualTimes(Measurement* begin, Measurement* end);
// The same for a whole vector, which loses what is left over and keeps its capacity.
void sortWithoutEqualTimes(QVector<Measurement>& samples);

#pragma once
// The order a stored series keeps, shared by the store's rows and the decoder of downloaded
// series, so that both keep the same samples of a series given out of order.

#include "model/values/Measurement.h"

#include <QVector>

// Puts the samples in that order, in place: sorted by (time, value), and of equal times only the
// first of them stays (the least value). The vector keeps its capacity.
void sortWithoutEqualTimes(QVector<Measurement>& samples);

#include "model/values/MeasurementOrder.h"

#include <algorithm>

void sortWithoutEqualTimes(QVector<Measurement>& samples)
{
    std::sort(samples.begin(), samples.end());
    auto const sameTime = [](Measurement const& a, Measurement const& b) { return a.time == b.time; };
    samples.erase(std::unique(samples.begin(), samples.end(), sameTime), samples.end());
}

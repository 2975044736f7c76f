#include "model/values/MeasurementOrder.h"

#include <algorithm>
#include <cmath>

Measurement* sortWithoutEqualTimes(Measurement* begin, Measurement* end)
{
    // A strict weak order even where values are NaN (a downloaded series may carry them): NaN
    // compares false with everything, so ordering by `<` on values alone would be no order, and
    // sorting by it undefined.
    auto const before = [](Measurement const& a, Measurement const& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return !std::isnan(a.value) && (std::isnan(b.value) || a.value < b.value);
    };
    std::sort(begin, end, before);
    auto const sameTime = [](Measurement const& a, Measurement const& b) { return a.time == b.time; };
    return std::unique(begin, end, sameTime);
}

void sortWithoutEqualTimes(QVector<Measurement>& samples)
{
    if (samples.isEmpty())
        return;
    Measurement* const begin = samples.data();
    Measurement* const end = sortWithoutEqualTimes(begin, begin + samples.size());
    samples.resize(int(end - begin));
}

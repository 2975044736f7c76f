#pragma once
// Seconds as a time in nanoseconds, for the views' conversions and the walks that inline them.

#include "model/foundation/TimeConstants.h"

#include <QtGlobal>

#include <limits>

// A product at or above 2^63 ns (and NaN, which fails the test) has no qint64 form: it is
// TD_INVALID; one at or below -2^63 is the lowest time.
inline qint64 secondsToNanoseconds(double seconds)
{
    constexpr double limit = 9223372036854775808.0;
    double const ns = seconds * double(TD_ONE_SECOND);
    if (!(ns < limit))
        return TD_INVALID;
    if (ns <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(ns);
}

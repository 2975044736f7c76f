#pragma once
// Time constants of the model. Every time and duration in the model is a qint64 count of
// nanoseconds; time-valued operations return TD_INVALID when there is no such time.

#include <QtGlobal>

#include <limits>

constexpr qint64 TD_ONE_MSECOND = 1000000LL;
constexpr qint64 TD_ONE_SECOND = 1000000000LL;
constexpr qint64 TD_ONE_MINUTE = 60000000000LL;
// "No time": the largest qint64 (9223372036854775807).
constexpr qint64 TD_INVALID = std::numeric_limits<qint64>::max();

static_assert(TD_INVALID == 9223372036854775807LL, "TD_INVALID is the largest qint64");

// The shortest time between two passes of one GPS split point (3 s).
constexpr qint64 MINIMUM_GPS_SPLIT_TIMEOUT = 3 * TD_ONE_SECOND;

#pragma once
// Where the video clocks read the time: a monotonic count of milliseconds. The program uses a
// steady clock; tests hand in a clock of their own and move it by hand.

#include <QtGlobal>

#include <functional>

using TimeSource = std::function<qint64()>;

// Milliseconds of a steady clock (its origin is arbitrary).
TimeSource steadyTimeSource();

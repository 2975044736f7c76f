#pragma once
// The step of preparing a parsed run that lines its out laps up with its full laps: an out lap
// (one that leaves the pits, usually started past the first split) gets empty sectors in front,
// so that its sectors stand under the same split points as those of the laps after it.

#include "model/entities/Run.h"

#include <functional>

// Puts empty sectors (split times of 0) in front of each out lap (Lap::OUT_LAP) among `laps` that
// has fewer than `splitCount` sectors, up to that many; its time stays. `splitCount` is the run's
// count of its visible laps with a time (Run::getSplitCount(false)), taken before: lining a lap up
// never changes it. Laps of other types, and out laps of that many sectors or more, are left as
// they are, nothing made for them. The room the sectors added take (in the store and in each
// lap) is asked of the memory before any lap is changed: the readers' message when it does not
// fit (requireMemoryFor). `progress` is told the share of the work done (0 to 1) after each lap
// looked at and each lap lined up; it may throw (a cancel), and the laps after stay as they were.
void lineUpOutLaps(LapList const& laps, int splitCount, std::function<void(double)> const& progress);

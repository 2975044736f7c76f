#pragma once
// Where a run's recorded data end.

#include <QtGlobal>

class Run;

// The time of the last sample of the run's stored series (0 without any): where its last lap
// ends, on import and when its laps are rebuilt from GPS.
qint64 lastSampleTime(Run& run);

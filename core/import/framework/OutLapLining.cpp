#include "import/framework/OutLapLining.h"

#include "model/entities/Lap.h"
#include "model/platform/AvailableMemory.h"

namespace {

// What one sector added holds: its split time in the store and in the lap's loaded columns.
constexpr qint64 BYTES_PER_SECTOR = 2 * sizeof(qint64);
// The share of the progress that finding the laps to line up takes.
constexpr double FOUND = 0.1;

} // namespace

void lineUpOutLaps(LapList const& laps, int splitCount, std::function<void(double)> const& progress)
{
    // The laps to line up, and how many sectors each lacks.
    QList<QPair<int, int>> lacking;
    qint64 added = 0;
    auto const tell = [&progress](double share) {
        if (progress)
            progress(share);
    };
    for (int i = 0; i < laps.size(); ++i) {
        Lap& lap = *laps.at(i);
        int const sectors = lap.getLapType() == Lap::OUT_LAP ? lap.getSplitTimes().size() : splitCount;
        if (sectors < splitCount) {
            lacking.append({i, splitCount - sectors});
            added += splitCount - sectors;
        }
        tell(FOUND * (i + 1) / laps.size());
    }
    requireMemoryFor(added * BYTES_PER_SECTOR);

    int done = 0;
    for (QPair<int, int> const& entry : qAsConst(lacking)) {
        Lap& lap = *laps.at(entry.first);
        QList<qint64> const splits = lap.getSplitTimes();
        QList<qint64> lined;
        lined.reserve(splitCount);
        for (int i = 0; i < entry.second; ++i)
            lined.append(0);
        lined.append(splits);
        lap.setSplitTimes(lined);
        tell(FOUND + (1.0 - FOUND) * ++done / lacking.size());
    }
}

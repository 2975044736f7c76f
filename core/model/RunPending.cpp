// Run and lap operations whose computations (data views, GPS timing, computed channels, missed
// splits, rolling and theoretical best laps, exports) are not built yet. Each throws a
// StoreException naming itself instead of giving a made-up answer; the real implementations
// replace these definitions.

#include "Data.h"
#include "DataView.h"
#include "Lap.h"
#include "NotAvailable.h"
#include "Run.h"

#include <QTextStream>

// Run -----------------------------------------------------------------------------------------

void Run::recalculateSplitTimes()
{
    throwNotAvailable("Run::recalculateSplitTimes");
}

QPair<int, qint64> Run::findMissedSplitTime(JyxReference<Lap> const&, int)
{
    throwNotAvailable("Run::findMissedSplitTime");
}

void Run::addMissedSplit(JyxReference<Lap> const&, int)
{
    throwNotAvailable("Run::addMissedSplit");
}

void Run::mergeSectorLeft(JyxReference<Lap> const&, int)
{
    throwNotAvailable("Run::mergeSectorLeft");
}

void Run::mergeSectorRight(JyxReference<Lap> const&, int)
{
    throwNotAvailable("Run::mergeSectorRight");
}

QList<Location2D> Run::generateSplitPoints()
{
    throwNotAvailable("Run::generateSplitPoints");
}

Location2D Run::getLocationAt(qint64, qint64)
{
    throwNotAvailable("Run::getLocationAt");
}

qint64 Run::getTimeAt(Location2D const&, qint64, int)
{
    throwNotAvailable("Run::getTimeAt");
}

Location2D Run::findPlausibleStartFinishPoint(bool)
{
    throwNotAvailable("Run::findPlausibleStartFinishPoint");
}

QList<qint64> Run::getLocationHitTimes(Location2D const&)
{
    throwNotAvailable("Run::getLocationHitTimes");
}

JyxReference<DataView> Run::getSplitPointDataView(
    QList<Location2D> const&, int, JyxReference<Channel> const&, QColor const&, bool, bool, bool)
{
    throwNotAvailable("Run::getSplitPointDataView");
}

// Lap -----------------------------------------------------------------------------------------

void Lap::addMissedSplit(int, qint64)
{
    throwNotAvailable("Lap::addMissedSplit");
}

void Lap::mergeSectorLeft(int)
{
    throwNotAvailable("Lap::mergeSectorLeft");
}

void Lap::mergeSectorRight(int)
{
    throwNotAvailable("Lap::mergeSectorRight");
}

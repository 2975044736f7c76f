#pragma once
// The lap times of a run as the program shows them, for the tests of lap timing.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <QList>

namespace pellwick::test {

// The run's lap times to the millisecond (Lap::getPreRoundedLapTime), in lap order.
inline QList<qint64> shownLapTimes(JyxReference<Run> const& run)
{
    QList<qint64> times;
    for (JyxReference<Lap> const& lap : run->getLaps())
        times.append(lap->getPreRoundedLapTime(TD_ONE_MSECOND));
    return times;
}

} // namespace pellwick::test

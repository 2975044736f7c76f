#pragma once
// The lap times of a run as the program shows them, for the tests of lap timing.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <QList>

#include <gtest/gtest.h>

namespace pellwick::test {

// The run's lap times to the millisecond (Lap::getPreRoundedLapTime), in lap order; a lap whose
// shown sectors do not add up to its shown time is a test failure.
inline QList<qint64> shownLapTimes(JyxReference<Run> const& run)
{
    QList<qint64> times;
    for (JyxReference<Lap> const& lap : run->getLaps()) {
        qint64 const time = lap->getPreRoundedLapTime(TD_ONE_MSECOND);
        qint64 sectors = 0;
        for (qint64 sector : lap->getPreRoundedSplitTimes(TD_ONE_MSECOND))
            sectors += sector;
        EXPECT_EQ(sectors, time) << "lap " << times.size();
        times.append(time);
    }
    return times;
}

} // namespace pellwick::test

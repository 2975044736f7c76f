// The rolling and theoretical best laps of a run.

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

#include <QVector>

QList<LapSplitIndex> Run::getBestRollingLap(bool admitHidden)
{
    QList<LapSplitIndex> result;
    LapList const laps = getLaps();
    int const n = getSplitCount(admitHidden);
    if (laps.isEmpty() || n == 0)
        return result;

    // The last n sector times seen, as a ring: `next` is the slot of the oldest one once the
    // window is full.
    QVector<qint64> window;
    window.reserve(n);
    int next = 0;
    qint64 windowSum = 0;
    qint64 bestSum = 0;

    for (int i = 0; i < laps.size(); ++i) {
        JyxReference<Lap> const& lap = laps.at(i);
        QList<qint64> const splits = lap->getSplitTimes();
        if ((!admitHidden && lap->isHidden()) || splits.size() < n) {
            // No window spans a lap that is left out or cut short.
            window.clear();
            windowSum = 0;
            next = 0;
            continue;
        }
        for (int j = 0; j < splits.size(); ++j) {
            qint64 const x = splits.at(j);
            if (window.size() < n) {
                window.append(x);
                windowSum += x;
                if (result.size() < n) {
                    result.append(LapSplitIndex(i, j));
                    bestSum += x;
                }
            } else {
                windowSum -= window.at(next);
                window[next] = x;
                windowSum += x;
                next = (next + 1) % n;
            }
            if (window.size() == n && windowSum < bestSum) {
                bestSum = windowSum;
                // The window holds sectors j+1..n-1 of the previous lap and 0..j of this one.
                for (int k = 0; k < result.size(); ++k)
                    result[k] = k <= j ? LapSplitIndex(i, k) : LapSplitIndex(i - 1, k);
            }
        }
    }
    return result;
}

QList<qint64> Run::getBestTheoreticalLap(bool preRounded, bool admitHidden)
{
    QList<qint64> result;
    for (JyxReference<Lap> const& lap : getLaps()) {
        if (!admitHidden && lap->isHidden())
            continue;
        QList<qint64> const splits = preRounded ? lap->getPreRoundedSplitTimes(TD_ONE_MSECOND) : lap->getSplitTimes();
        for (int j = 0; j < splits.size(); ++j) {
            if (j < result.size()) {
                if (splits.at(j) < result.at(j))
                    result[j] = splits.at(j);
            } else {
                result.append(splits.at(j));
            }
        }
    }
    return result;
}

#include "model/views/LapDataView.h"

#include "model/foundation/TimeConstants.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"

#include <QCoreApplication>

#include <limits>

namespace {

// A lap boundary in seconds of run time; NaN when the run has no such time.
double boundary(qint64 t)
{
    return t == TD_INVALID ? std::numeric_limits<double>::quiet_NaN() : double(t) / double(TD_ONE_SECOND);
}

double lapStart(JyxReference<Lap> const& lap)
{
    JyxReference<Run> const run = lap ? lap->getRun() : JyxReference<Run>();
    return run ? boundary(run->getLapStartInRun(lap)) : std::numeric_limits<double>::quiet_NaN();
}

double lapEnd(JyxReference<Lap> const& lap)
{
    JyxReference<Run> const run = lap ? lap->getRun() : JyxReference<Run>();
    return run ? boundary(run->getLapEndInRun(lap)) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

LapDataView::LapDataView(JyxReference<Lap> const& lap, JyxReference<DataView> const& view, bool resetAtStart)
    : SubsetDataView(view, resetAtStart, lapStart(lap), lapEnd(lap))
    , lap(lap)
{
}

LapDataView::~LapDataView() = default;

QColor LapDataView::getColor()
{
    return lap ? lap->getColor() : QColor();
}

QList<DataView::XSegment> LapDataView::getXSegments(bool)
{
    QList<XSegment> result;
    if (!lap)
        return result;
    QList<qint64> const splits = lap->getSplitTimes();
    qint64 start = 0;
    for (int i = 0; i < splits.size(); ++i) {
        qint64 end = 0;
        // A missing or overflowing split time ends the list: no segment after it
        // has a place.
        if (splits[i] == TD_INVALID || __builtin_add_overflow(start, splits[i], &end))
            break;
        result.append(XSegment(double(start) / double(TD_ONE_SECOND), double(end) / double(TD_ONE_SECOND),
            QCoreApplication::translate("QObject", "Split %0").arg(i),
            //: S for split
            QCoreApplication::translate("QObject", "S%0").arg(i)));
        start = end;
    }
    return result;
}

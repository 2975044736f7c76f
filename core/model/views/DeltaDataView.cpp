/*
 * Builds a time delta as a subtraction of two derived views, one per lap. The factory orders the
 * laps and picks colour and sign; the constructor then sends each lap through the same chain:
 * elapsed time, placed over distance, then stretched. Both chains share the stretch points and the
 * optional distance series, so the base class can subtract at equal x.
 */
#include "model/views/DeltaDataView.h"

#include "model/channels/Channel.h"
#include "model/views/ConstantDataView.h"
#include "model/views/DistanceDataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Units.h"

#include <QObject>

#include <limits>

JyxReference<DataView> DeltaDataView::getDeltaDataView(JyxReference<Lap> const& reference,
    JyxReference<Lap> const& other, StretchDataView::StretchPointMap const& stretchPoints,
    Unit const* distanceDisplayUnit, bool invert, DistanceSeries* series)
{
    if (!reference || !other)
        return JyxReference<DataView>::null;
    qint64 const referenceTime = reference->getLapTime();
    qint64 const otherTime = other->getLapTime();
    // Lap times are integers, so zero and negative ones count as missing here.
    if (referenceTime < 1 || otherTime < 1)
        return JyxReference<DataView>::null;
    JyxReference<Lap> first = reference;
    JyxReference<Lap> second = other;
    // With a reference of 90 s and another lap of 92 s the two swap, so the slower lap leads and
    // the difference ends near +2 s; with invert it ends near -2 s.
    if (referenceTime < otherTime)
        std::swap(first, second);
    // Must stay between the two swaps: after the second one, inverting would change the colour as
    // well as the sign.
    QColor const color = first->getColor();
    if (invert)
        std::swap(first, second);
    return JyxReference<DataView>(
        new DeltaDataView(first, second, stretchPoints, color, distanceDisplayUnit, invert, series));
}

DeltaDataView::DeltaDataView(JyxReference<Lap> const& first, JyxReference<Lap> const& second,
    StretchDataView::StretchPointMap const& stretchPoints, QColor const& color, Unit const* distanceDisplayUnit,
    bool invert, DistanceSeries* series)
    : SubtractionDataView(stretchedDistanceView(first, stretchPoints, distanceDisplayUnit, series),
        stretchedDistanceView(second, stretchPoints, distanceDisplayUnit, series),
        invert ? QObject::tr("Time Gained") : QObject::tr("Time Lost"), color)
{
}

DeltaDataView::~DeltaDataView() = default;

JyxReference<ValueFormatter> DeltaDataView::getFormatter()
{
    return TimeValueFormatter::s_default;
}

JyxReference<DataView> DeltaDataView::stretchedDistanceView(JyxReference<Lap> const& lap,
    StretchDataView::StretchPointMap const& stretchPoints, Unit const* distanceDisplayUnit, DistanceSeries* series)
{
    JyxReference<DataView> time
        = lap ? lap->getDataView(lap->getTimeChannel(), true, false, false) : JyxReference<DataView>::null;
    if (!time) {
        // A lap without a time series has no elapsed time anywhere: a gap over its length.
        double const length = lap ? double(lap->getLapTime()) / double(TD_ONE_SECOND) : 0.0;
        Unit const* seconds = Unit::getSpecificUnit(Unit::SECONDS);
        time = JyxReference<DataView>(
            new ConstantDataView(std::numeric_limits<double>::quiet_NaN(), 0.0, length, QObject::tr("Time"), seconds,
                seconds, QObject::tr("Time"), seconds, seconds, QColor(), JyxReference<ValueFormatter>::null));
    }
    JyxReference<Run> const run = lap ? lap->getRun() : JyxReference<Run>::null;
    JyxReference<DataView> const distance(
        new DistanceDataView(time, run, distanceDisplayUnit, series ? series->of(run) : JyxReference<DataView>::null));
    // Looked up under the null channel, as these points belong to the whole lap; a missing key
    // yields an empty set of points.
    StretchDataView::StretchPoints const points = stretchPoints.value(qMakePair(lap, JyxReference<Channel>::null));
    return JyxReference<DataView>(new StretchDataView(distance, points));
}

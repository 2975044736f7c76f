#pragma once
// Time gained and lost between two laps: at every (optionally stretched)
// distance from the lap start, the elapsed lap time of the first lap minus that
// of the second, in seconds. Each lap's elapsed-time series is placed over the
// distance driven in its lap and stretched through the lap's stretch points, so
// that laps of different lengths line up; the difference is taken at equal
// stretched distance.
//
// The laps and the stretch points are used while the view is built only; the
// view then holds its two stretched views like any subtraction view. Given a
// DistanceSeries, the distances are read from its series of the laps' runs.

#include "model/views/StretchDataView.h"
#include "model/views/SubtractionDataView.h"

class DistanceSeries;
class Lap;

class DeltaDataView : public SubtractionDataView
{
public:
    // The delta of `other` against `reference`: the slower lap first (the
    // reference on a tie), in the colour of that lap; with `invert`, the laps
    // are swapped after the colour is chosen, so the same difference shows with
    // the opposite sign. Null when either lap has no lap time.
    static JyxReference<DataView> getDeltaDataView(JyxReference<Lap> const& reference, JyxReference<Lap> const& other,
        StretchDataView::StretchPointMap const& stretchPoints, Unit const* distanceDisplayUnit, bool invert,
        DistanceSeries* series = nullptr);

    // The elapsed time on `first` minus the elapsed time on `second`, labelled
    // "Time Lost", or "Time Gained" when inverted. Each lap uses the points
    // stored under (lap, null channel); a lap without them is not stretched.
    DeltaDataView(JyxReference<Lap> const& first, JyxReference<Lap> const& second,
        StretchDataView::StretchPointMap const& stretchPoints, QColor const& color, Unit const* distanceDisplayUnit,
        bool invert, DistanceSeries* series = nullptr);
    ~DeltaDataView() override;

    // The shared time formatter, whatever the laps' time channel uses.
    JyxReference<ValueFormatter> getFormatter() override;

    // The lap's elapsed-time series over the distance since the lap start,
    // stretched through the lap's points.
    static JyxReference<DataView> stretchedDistanceView(JyxReference<Lap> const& lap,
        StretchDataView::StretchPointMap const& stretchPoints, Unit const* distanceDisplayUnit,
        DistanceSeries* series = nullptr);
};

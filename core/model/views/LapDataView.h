#pragma once
// The part of a run view that covers one lap, with x in seconds from the lap's
// start. The x range is fixed at construction; the colour and the split
// segments are read from the lap on every call.

#include "model/views/SubsetDataView.h"

class Lap;

class LapDataView : public virtual SubsetDataView
{
public:
    // view: a view of the lap's run with x in seconds of run time.
    LapDataView(JyxReference<Lap> const& lap, JyxReference<DataView> const& view, bool resetAtStart);
    ~LapDataView() override;

    QColor getColor() override;
    // One segment per split of the lap, back to back from 0; the flag has no
    // effect.
    QList<XSegment> getXSegments(bool flag) override;

    JyxReference<Lap> getLap() const { return lap; }

private:
    JyxReference<Lap> lap;
};

#pragma once
// A view times a constant factor, with the view's labels, units and colour
// (read once) and its formatter.

#include "model/views/MultiplicationDataView.h"

class ScaledDataView : public MultiplicationDataView
{
public:
    ScaledDataView(JyxReference<DataView> const& view, double factor);
    ~ScaledDataView() override;
};

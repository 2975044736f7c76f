#pragma once
// A view times 100 (fractions shown as percent).

#include "model/views/ScaledDataView.h"

class PercentDataView : public ScaledDataView
{
public:
    explicit PercentDataView(JyxReference<DataView> const& view);
    ~PercentDataView() override;
};

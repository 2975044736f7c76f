#pragma once
// 1 / view: a division whose first input is the constant 1 over the view's x
// range.

#include "model/views/DivisionDataView.h"

class InverseDataView : public DivisionDataView
{
public:
    InverseDataView(JyxReference<DataView> const& view, QString const& yLabel, Unit const* yUnit,
        Unit const* displayYUnit, QColor const& colour);
    ~InverseDataView() override;
};

#pragma once
// XYView: one lap of the XY plot, the pairing of the lap's horizontal and vertical series and the
// lap's colour when the pairing was made. Held through JyxReference<XYView>; it keeps both series
// alive and sends no change notification of its own.

#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/views/DataView.h"

#include <QColor>
#include <QVector>

class XYView : public virtual JyxMonitorableObject
{
public:
    XYView(JyxReference<DataView> const& horizontalView, JyxReference<DataView> const& verticalView,
           QColor const& color);
    ~XYView() override;

    // min, min + step, min + 2 step ... (each the previous plus step) while below max; empty when
    // min is not below max. A step that cannot advance (0, negative, NaN) gives min alone.
    static QVector<double> getCommonValues(double min, double max, double step);
    // The series of that orientation at the xs, in its display unit; empty without the series.
    QVector<double> getConvertedValues(Qt::Orientation orientation, QVector<double> const& xs) const;

    JyxReference<DataView> horizontalView;
    JyxReference<DataView> verticalView;
    QColor color;
};

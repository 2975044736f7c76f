/*
 * Builds a list of x values and reads either series at it, so that a caller can pair the two
 * results by index.
 */
#include "plots/xy/XYView.h"

#include <cmath>

XYView::XYView(JyxReference<DataView> const& horizontal, JyxReference<DataView> const& vertical,
               QColor const& lapColor)
    : horizontalView(horizontal)
    , verticalView(vertical)
    , color(lapColor)
{
}

XYView::~XYView() = default;

QVector<double> XYView::getCommonValues(double min, double max, double step)
{
    QVector<double> values;
    if (!(min < max))
        return values;
    // The last test catches a step so small beside min that adding it changes nothing; the loop
    // below would then never reach max.
    if (!(step > 0) || !std::isfinite(step) || !(min + step > min)) {
        values.append(min);
        return values;
    }
    values.reserve(static_cast<int>(std::ceil((max - min) / step)));
    // From 0 to 10 with a step of 3 this gives 0, 3, 6 and 9.
    for (double x = min; x < max; x += step)
        values.append(x);
    return values;
}

QVector<double> XYView::getConvertedValues(Qt::Orientation orientation, QVector<double> const& xs) const
{
    JyxReference<DataView> const& view = orientation == Qt::Horizontal ? horizontalView : verticalView;
    if (!view)
        return {};
    return view->getConvertedValues(xs);
}

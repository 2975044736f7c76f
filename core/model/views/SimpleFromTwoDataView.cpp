/*
 * Evaluates both inputs at the same place and leaves the combination to getValueFromTwo, for
 * single values and for whole rows of xs alike.
 */
#include "model/views/SimpleFromTwoDataView.h"

#include <limits>

SimpleFromTwoDataView::SimpleFromTwoDataView(JyxReference<DataView> const& first, JyxReference<DataView> const& second,
    JyxReference<ValueFormatter> const& formatter)
    : FromTwoDataView(first, second, formatter)
{
}

SimpleFromTwoDataView::~SimpleFromTwoDataView() = default;

double SimpleFromTwoDataView::getValue(double from, double to)
{
    double const a = first->getValue(from, to);
    double const b = second->getValue(from, to);
    // The formula is applied once to the two interval values, not averaged over the interval: for
    // a product, inputs of 3 and 4 give 12.
    return getValueFromTwo(a, b);
}

QVector<double> SimpleFromTwoDataView::getValues(QVector<double> xs)
{
    QVector<double> const a = first->getValues(xs);
    QVector<double> const b = second->getValues(xs);
    int const n = xs.size();
    // The length follows xs, so callers get one result per x even if an input answers with fewer
    // or more.
    QVector<double> result(n);
    for (int i = 0; i < n; ++i) {
        // An input that breaks the one-value-per-x contract leaves gaps, never
        // reads past its end.
        double const va = i < a.size() ? a[i] : std::numeric_limits<double>::quiet_NaN();
        double const vb = i < b.size() ? b[i] : std::numeric_limits<double>::quiet_NaN();
        // A missing value arrives as NaN, so the formula has to carry NaN through for the gap to
        // show.
        result[i] = getValueFromTwo(va, vb);
    }
    return result;
}

QList<DataView::XSegment> SimpleFromTwoDataView::getXSegments(bool flag)
{
    QList<XSegment> const a = first->getXSegments(flag);
    QList<XSegment> const b = second->getXSegments(flag);
    if (a == b)
        return a;
    return b.size() > a.size() ? b : a;
}

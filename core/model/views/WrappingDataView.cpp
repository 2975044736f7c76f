/*
 * Forwards each question about appearance to the wrapped view at the moment it is asked and stores
 * no answers, so a later change in the source shows through, also across several nested wrappers.
 */
#include "model/views/WrappingDataView.h"

WrappingDataView::WrappingDataView(JyxReference<DataView> const& source)
    : source(source)
{
}

WrappingDataView::~WrappingDataView() = default;

QString WrappingDataView::getXLabel()
{
    return source->getXLabel();
}

QString WrappingDataView::getYLabel()
{
    return source->getYLabel();
}

Unit const* WrappingDataView::getXUnit()
{
    return source->getXUnit();
}

Unit const* WrappingDataView::getDisplayXUnit()
{
    return source->getDisplayXUnit();
}

Unit const* WrappingDataView::getYUnit()
{
    return source->getYUnit();
}

Unit const* WrappingDataView::getDisplayYUnit()
{
    return source->getDisplayYUnit();
}

JyxReference<ValueFormatter> WrappingDataView::getFormatter()
{
    return source->getFormatter();
}

QColor WrappingDataView::getColor()
{
    return source->getColor();
}

JyxReference<DataView> WrappingDataView::getOriginalDataView() const
{
    return source;
}

quint64 WrappingDataView::getContentRevision()
{
    // A null source counts as revision 0; the other forwarding methods expect a source to be
    // present.
    return source ? source->getContentRevision() : 0;
}

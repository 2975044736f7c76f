/*
 * Builds the two-colour cell gradient and loads the icon resources on first use.
 */
#include "windows/tables/TableStyles.h"

#include <QPointF>

static void registerTableIconResources()
{
    Q_INIT_RESOURCE(tableicons);
}

TopBottomGradient::TopBottomGradient(QColor const& top, QColor const& bottom)
    : QLinearGradient(QPointF(0, 0), QPointF(0, 1))
{
    // The coordinates 0 to 1 then span the painted shape, whatever its pixel size.
    setCoordinateMode(QGradient::ObjectBoundingMode);
    setSpread(QGradient::ReflectSpread);
    setColorAt(0, top);
    setColorAt(1, bottom);
}

void initTableIcons()
{
    static bool const s_done = [] {
        registerTableIconResources();
        return true;
    }();
    Q_UNUSED(s_done);
}

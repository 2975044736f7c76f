/*
 * Follows one drag through the active flag, set by a press and cleared by its release; moves and
 * releases outside a drag return false and so go on to the watched object.
 */
#include "plots/map/RubberBandMouseHandler.h"

#include <QMouseEvent>

bool RubberBandMouseHandler::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        start = end = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        active = true;
        emit selectionChanged(start, end);
        return true;
    }
    case QEvent::MouseMove:
        if (!active)
            return false;
        end = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        emit selectionChanged(start, end);
        return true;
    case QEvent::MouseButtonRelease:
        if (!active)
            return false;
        end = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        // Cleared before the signal, so mouse events handled inside a zoomChanged slot find no
        // drag running.
        active = false;
        emit zoomChanged(start, end);
        return true;
    default:
        return false;
    }
}

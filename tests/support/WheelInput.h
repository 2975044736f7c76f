#pragma once
// One notch of the mouse wheel, delivered to a widget as the mouse delivers it (GUI tests only).

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace pellwick::test {

// One notch down over the middle of `target`. The event is spontaneous, as one from the mouse: only
// such an event goes on to the target's parents when the target leaves it.
inline void wheelDownOver(QWidget* target)
{
    QPointF const at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

} // namespace pellwick::test

#include "widgets/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

char const* const GUARDED = "pellwickWheelGuarded";
char const* const WATCHED = "pellwickWheelWatched";

} // namespace

WheelGuard* WheelGuard::instance()
{
    // Owned by the application object, so it goes with it; recreated should a test start another.
    static QPointer<WheelGuard> filter;
    if (!filter) {
        filter = new WheelGuard;
        filter->setParent(QCoreApplication::instance());
    }
    return filter;
}

bool WheelGuard::isBox(QObject const* object)
{
    return qobject_cast<QComboBox const*>(object) || qobject_cast<QAbstractSpinBox const*>(object);
}

void WheelGuard::guard(QWidget* box)
{
    if (!box || !isBox(box) || box->property(GUARDED).toBool())
        return;
    box->setProperty(GUARDED, true);
    if (box->focusPolicy() == Qt::WheelFocus)
        box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(instance());
}

void WheelGuard::guardChildren(QWidget* container)
{
    if (!container)
        return;
    if (!container->property(WATCHED).toBool()) {
        container->setProperty(WATCHED, true);
        container->installEventFilter(instance());
    }
    guard(container);
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        guardChildren(child);
}

bool WheelGuard::isGuarded(QWidget const* box)
{
    return box && box->property(GUARDED).toBool();
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (isBox(watched) && watched->property(GUARDED).toBool() && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Not taken here: the application hands an ignored wheel event on to the parent.
            event->ignore();
            return true;
        }
        break;
    case QEvent::ChildPolished:
        // A row added to a watched list: its boxes exist by the time it is polished.
        if (watched->property(WATCHED).toBool())
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                guardChildren(child);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

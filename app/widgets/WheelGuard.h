#pragma once
// WheelGuard: keeps the mouse wheel from changing the combo boxes and spin boxes that sit in a
// scrolled list or form. Such a box takes the wheel only while it has the keyboard focus (the user
// clicked or tabbed into it); otherwise the wheel goes on to the widgets around it, so the list
// scrolls under the pointer and no choice changes on its own. A guarded box no longer takes the
// focus from the wheel either.
//
// One filter object serves the whole program (it lives as long as the application and holds no
// state of its own). Guarding a container also guards the boxes that its rows gain later: the
// filter watches the container's descendants and guards each new box when it is polished.

#include <QObject>

class QWidget;

class WheelGuard : public QObject
{
    Q_OBJECT
public:
    // Guards one box (a QComboBox or a QAbstractSpinBox); any other widget is left as it is.
    static void guard(QWidget* box);
    // Guards every box inside `container` now and every box added to it later.
    static void guardChildren(QWidget* container);
    // Whether `box` is guarded.
    static bool isGuarded(QWidget const* box);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WheelGuard() = default;
    static WheelGuard* instance();
    static bool isBox(QObject const* object);
};

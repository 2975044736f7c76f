#pragma once
// named: gives a new object of a hand-written form its object name and hands it back, so a form
// can build, name and place a widget in one expression.

#include <QString>

template <class T>
T* named(T* object, char const* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

#pragma once

#include <QCoreApplication>
#include <QString>

// The messages of the readers and of the import driver, translated in one context. Inside a class
// derived from QObject, its own tr() comes first.
inline QString tr(char const* text)
{
    return QCoreApplication::translate("QObject", text);
}

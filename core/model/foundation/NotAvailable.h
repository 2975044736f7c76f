#pragma once
// Operations that are declared but cannot be carried out yet (by this build, or by a particular
// store) throw a StoreException naming the operation rather than pretend to work.

#include "model/foundation/Exception.h"

#include <QString>

[[noreturn]] inline void throwNotAvailable(char const* operation)
{
    throw StoreException(QStringLiteral("%1 is not available yet.").arg(QLatin1String(operation)));
}

[[noreturn]] inline void throwNotAvailableInStore(char const* operation)
{
    throw StoreException(QStringLiteral("%1 is not available in this store.").arg(QLatin1String(operation)));
}

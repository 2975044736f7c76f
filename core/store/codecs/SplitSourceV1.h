#pragma once
// The older form of a run's split source: a type number and a list of GPS split points. Only the
// schema upgrade that introduced split sources writes it; it is never read back as such.

#include "model/values/Location2D.h"

#include <QList>

struct SplitSourceV1
{
    int type = 0;
    LocationList splitPoints;
};

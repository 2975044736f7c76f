#pragma once
// The dirty flags of the rows that a client-state build read, by table name and row id (a flag
// that was never written reads 0, modified). The first dirty-flag pass of a sync cycle marks an
// object processing only while its flag still reads as it was when the state was read: an
// object edited in between keeps its modified flag and is sent by the next cycle.

#include <QHash>
#include <QString>

using DirtyFlagSnapshot = QHash<QString, QHash<int, int>>;

#pragma once
// Store files of earlier versions, which kept one store for everybody: the first that exists
// becomes the guest's store, any further one is put aside with ".old" appended. Nothing happens
// when the guest's store exists. Names are taken in the working folder (the data folder).

#include <QStringList>

// "E5-store.jyxdb", then "store.jyxdb".
QStringList const& oldStoreNames();

void renameSqliteStoreToQjStore();

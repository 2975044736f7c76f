#pragma once
// The scratch stores (SqliteStore::getStore(bool)) that are open, known by address only: when one
// goes, the work it held (a parse, an import) is over and the memory that work freed is handed
// back (see ~SqliteStore). Any thread.

#include <QMutex>
#include <QSet>

class SqliteStore;

class ScratchStores
{
public:
    static void add(SqliteStore const* store)
    {
        QMutexLocker const lock(&mutex());
        stores().insert(store);
    }
    // True when the store was one.
    static bool remove(SqliteStore const* store)
    {
        QMutexLocker const lock(&mutex());
        return stores().remove(store);
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QSet<SqliteStore const*>& stores()
    {
        static QSet<SqliteStore const*> s;
        return s;
    }
};

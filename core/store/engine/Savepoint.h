#pragma once
// The calling pattern of every multi-row writer, written once:
//   id = now in ms; beginTransaction(name, id); work; commit(name, id);
//   on any exception (also from commit): rollback(name, id) and throw the caught exception on.
// A failing rollback throws its own StoreException instead. Works with any store type that
// offers beginTransaction, commit and rollback (the SQLite store and the stores that wrap it).
// The name must be a code constant (SqliteStore::isValidTransactionName).

#include <QDateTime>
#include <QString>

#include <type_traits>
#include <utility>

template <class StoreType, class Work> decltype(auto) inSavepoint(StoreType& store, QString const& name, Work&& work)
{
    long long const id = QDateTime::currentMSecsSinceEpoch();
    store.beginTransaction(name, id);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            store.commit(name, id);
        } else {
            auto result = work();
            store.commit(name, id);
            return result;
        }
    } catch (...) {
        store.rollback(name, id);
        throw;
    }
}

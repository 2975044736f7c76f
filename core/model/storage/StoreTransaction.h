#pragma once
// Runs a piece of work as one transaction of a store: begin, work, commit; when the work (or the
// commit) throws, the transaction is rolled back and the exception passes on. A failing rollback
// throws its own exception instead. Without a store the work runs on its own.
//
// The name must be a code constant (letters, digits, '_' and ':').

#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QDateTime>
#include <QString>

#include <type_traits>
#include <utility>

template <class Work> decltype(auto) inStoreTransaction(JyxReference<Store> const& store, char const* name, Work&& work)
{
    if (!store)
        return work();
    QString const transactionName = QLatin1String(name);
    long long const id = QDateTime::currentMSecsSinceEpoch();
    store->beginTransaction(transactionName, id);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            store->commit(transactionName, id);
        } else {
            auto result = work();
            store->commit(transactionName, id);
            return result;
        }
    } catch (...) {
        store->rollback(transactionName, id);
        throw;
    }
}

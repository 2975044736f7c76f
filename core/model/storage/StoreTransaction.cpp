/*
 * Store's own begin, commit and rollback do nothing and ignore their arguments.
 */
#include "model/storage/StoreTransaction.h"

void Store::beginTransaction(QString const&, long long)
{
}

void Store::commit(QString const&, long long)
{
}

void Store::rollback(QString const&, long long)
{
}

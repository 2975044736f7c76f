// Store operations the SQLite store does not carry out yet: each throws a StoreException naming
// itself instead of giving a made-up answer. Their declarations are in
// SqliteStorePendingOperations.inc; the real implementations replace both.

#include "model/foundation/NotAvailable.h"
#include "store/engine/SqliteStore.h"

JyxReference<Share> SqliteStore::getShareWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getShareWithProperty");
}

JyxReference<Team> SqliteStore::getTeamWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getTeamWithProperty");
}

JyxReference<Invitation> SqliteStore::getInvitationWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getInvitationWithProperty");
}

void SqliteStore::addSampleData(int)
{
    throwNotAvailable("SqliteStore::addSampleData");
}

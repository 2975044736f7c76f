// Store operations the SQLite store does not carry out yet: each throws a StoreException naming
// itself instead of giving a made-up answer. Their declarations are in
// SqliteStorePendingOperations.inc; the real implementations replace both.

#include "model/foundation/NotAvailable.h"
#include "store/engine/SqliteStore.h"

QList<JyxReference<Team>> SqliteStore::getTeamsOfDriver(JyxReference<Driver> const&)
{
    throwNotAvailable("SqliteStore::getTeamsOfDriver");
}

QList<JyxReference<Team>> SqliteStore::getTeams()
{
    throwNotAvailable("SqliteStore::getTeams");
}

QList<JyxReference<Team>> SqliteStore::getTeamsWithRemoved()
{
    throwNotAvailable("SqliteStore::getTeamsWithRemoved");
}

JyxReference<Team> SqliteStore::newTeam()
{
    throwNotAvailable("SqliteStore::newTeam");
}

QList<JyxReference<Share>> SqliteStore::getShares()
{
    throwNotAvailable("SqliteStore::getShares");
}

QList<JyxReference<Share>> SqliteStore::getSharesWithRemoved()
{
    throwNotAvailable("SqliteStore::getSharesWithRemoved");
}

JyxReference<Share> SqliteStore::getShareById(int)
{
    throwNotAvailable("SqliteStore::getShareById");
}

QList<JyxReference<Invitation>> SqliteStore::getInvitations()
{
    throwNotAvailable("SqliteStore::getInvitations");
}

JyxReference<Invitation> SqliteStore::newInvitation()
{
    throwNotAvailable("SqliteStore::newInvitation");
}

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

// Store operations the SQLite store does not carry out yet: each throws a StoreException naming
// itself instead of giving a made-up answer. Their declarations are in
// SqliteStorePendingOperations.inc; the real implementations replace both.

#include "model/foundation/NotAvailable.h"
#include "store/engine/SqliteStore.h"

int SqliteStore::getRunCount(QString)
{
    throwNotAvailable("SqliteStore::getRunCount");
}

RunList SqliteStore::getRunsWithRemoved()
{
    throwNotAvailable("SqliteStore::getRunsWithRemoved");
}

JyxReference<Run> SqliteStore::getRunWithRemoved(int)
{
    throwNotAvailable("SqliteStore::getRunWithRemoved");
}

RunList SqliteStore::getRunsOfAllParsers()
{
    throwNotAvailable("SqliteStore::getRunsOfAllParsers");
}

RunList SqliteStore::getRuns()
{
    throwNotAvailable("SqliteStore::getRuns");
}

RunList SqliteStore::getTDVFilteredRuns(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&)
{
    throwNotAvailable("SqliteStore::getTDVFilteredRuns");
}

RunList SqliteStore::getRunsSortedByTrack(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByTrack");
}

RunList SqliteStore::getRunsSortedByStartTime(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByStartTime");
}

RunList SqliteStore::getRunsSortedByBestLap(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByBestLap");
}

RunList SqliteStore::getRunsSortedByLapCount(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByLapCount");
}

RunList SqliteStore::getRunsSortedByOwner(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByOwner");
}

RunList SqliteStore::getRunsSortedByDriver(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByDriver");
}

RunList SqliteStore::getRunsSortedByVehicle(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByVehicle");
}

RunList SqliteStore::getRunsSortedByName(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByName");
}

RunList SqliteStore::getRunsSortedByTags(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedByTags");
}

RunList SqliteStore::getRunsSortedBySyncState(QSet<QString> const&, QSet<QString> const&, QSet<QString> const&, bool)
{
    throwNotAvailable("SqliteStore::getRunsSortedBySyncState");
}

RunList SqliteStore::getRuns(JyxReference<TrackLayout> const&)
{
    throwNotAvailable("SqliteStore::getRuns");
}

RunList SqliteStore::getRuns(QString const&)
{
    throwNotAvailable("SqliteStore::getRuns");
}

JyxReference<Data> SqliteStore::getDataWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getDataWithProperty");
}

QList<JyxReference<Data>> SqliteStore::getDataWithoutProperty(WithProperties::PropertyKey const&)
{
    throwNotAvailable("SqliteStore::getDataWithoutProperty");
}

RunList SqliteStore::getRunsWithoutProperty(WithProperties::PropertyKey const&)
{
    throwNotAvailable("SqliteStore::getRunsWithoutProperty");
}

RunList SqliteStore::getRunsWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getRunsWithProperty");
}

JyxReference<Track> SqliteStore::getTrackWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getTrackWithProperty");
}

JyxReference<Vehicle> SqliteStore::getVehicleWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getVehicleWithProperty");
}

JyxReference<Driver> SqliteStore::getDriverWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getDriverWithProperty");
}

JyxReference<TrackLayout> SqliteStore::getTrackLayoutWithProperty(WithProperties::PropertyKey const&, QVariant const&)
{
    throwNotAvailable("SqliteStore::getTrackLayoutWithProperty");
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

void SqliteStore::save()
{
    throwNotAvailable("SqliteStore::save");
}

void SqliteStore::addSampleData(int)
{
    throwNotAvailable("SqliteStore::addSampleData");
}

// Store operations that are not built yet: channel lookup and creation by Torvix ids, matching
// library entities across stores, and run import and transfer. Each throws a StoreException
// naming itself instead of giving a made-up answer; the real implementations replace these
// definitions.

#include "NotAvailable.h"
#include "Store.h"

// Channel lookup and creation -------------------------------------------------------------
JyxReference<Channel> Store::getChannelByTorvixId(TorvixChannels::ChannelIdUnion const&, bool)
{
    // The call leaves by exception, so methods with a result need no return statement. If it ever
    // came back, control would run off their end, which is undefined.
    throwNotAvailable("Store::getChannelByTorvixId");
}

JyxReference<Channel> Store::createTorvixChannel(TorvixChannels::ChannelIdUnion const&, bool)
{
    throwNotAvailable("Store::createTorvixChannel");
}

// Matching library entities across stores ----------------------------------------------------
QList<JyxReference<Track>> Store::getTracksByName(QString const&)
{
    // An empty list would read as "no track has this name"; throwing keeps the caller from acting
    // on that.
    throwNotAvailable("Store::getTracksByName");
}

JyxReference<Track> Store::newTrack(JyxReference<Track> const&)
{
    throwNotAvailable("Store::newTrack");
}

JyxReference<Track> Store::getMostSimilarTrack(JyxReference<Track> const&)
{
    throwNotAvailable("Store::getMostSimilarTrack");
}

JyxReference<Track> Store::newTrack(JyxReference<Track> const&, QString const&)
{
    // Passes the same text as the one-argument overload, so the message alone does not tell which
    // of the two was called.
    throwNotAvailable("Store::newTrack");
}

QList<JyxReference<TrackLayout>> Store::getUserTrackLayoutsByName(QString const&)
{
    throwNotAvailable("Store::getUserTrackLayoutsByName");
}

QList<JyxReference<TrackLayout>> Store::getTrackLayoutsByName(QString const&)
{
    // The name is a plain literal that the compiler does not check: rename it together with the
    // method.
    throwNotAvailable("Store::getTrackLayoutsByName");
}

JyxReference<TrackLayout> Store::getTrackLayoutByLocationAndParser(Location2D const&, ParserType)
{
    throwNotAvailable("Store::getTrackLayoutByLocationAndParser");
}

JyxReference<TrackLayout> Store::getMostSimilarTrackLayout(JyxReference<TrackLayout> const&)
{
    // A null reference could be taken for "nothing similar", so none is returned.
    throwNotAvailable("Store::getMostSimilarTrackLayout");
}

bool Store::trackLayoutExists(JyxReference<TrackLayout> const&)
{
    // Neither true nor false is given, since either would be an answer about the layout that
    // nobody has looked up.
    throwNotAvailable("Store::trackLayoutExists");
}

QList<JyxReference<Vehicle>> Store::getVehiclesByName(QString const&)
{
    throwNotAvailable("Store::getVehiclesByName");
}

JyxReference<Vehicle> Store::getMostSimilarVehicle(JyxReference<Vehicle> const&)
{
    throwNotAvailable("Store::getMostSimilarVehicle");
}

bool Store::vehicleExists(JyxReference<Vehicle> const&)
{
    // As with layouts, false would claim that the vehicle is absent.
    throwNotAvailable("Store::vehicleExists");
}

JyxReference<Vehicle> Store::newVehicle(JyxReference<Vehicle> const&)
{
    throwNotAvailable("Store::newVehicle");
}

QList<JyxReference<Driver>> Store::getDriversByName(QString const&)
{
    throwNotAvailable("Store::getDriversByName");
}

JyxReference<Driver> Store::getMostSimilarDriver(JyxReference<Driver> const&)
{
    throwNotAvailable("Store::getMostSimilarDriver");
}

bool Store::driverExists(JyxReference<Driver> const&)
{
    throwNotAvailable("Store::driverExists");
}

JyxReference<Driver> Store::newDriver(JyxReference<Driver> const&)
{
    // Thrown before anything is created, so the store gains no driver.
    throwNotAvailable("Store::newDriver");
}

// Run import and transfer --------------------------------------------------------------------
JyxReference<Run> Store::importRun(JyxReference<Run> const&, JyxReference<TrackLayout> const&,
    JyxReference<Vehicle> const&, JyxReference<Driver> const&)
{
    // None of the four references is read, so run, layout, vehicle and driver stay as they were.
    throwNotAvailable("Store::importRun");
}

void Store::transferData(JyxReference<Run> const&, JyxReference<Run> const&)
{
    // Both parameters have one type, so swapped arguments compile; the order matters to whoever
    // fills this in. Neither run is touched here.
    throwNotAvailable("Store::transferData");
}

void Store::transferLaps(JyxReference<Run> const&, JyxReference<Run> const&)
{
    throwNotAvailable("Store::transferLaps");
}

void Store::transferVideos(JyxReference<Run> const&, JyxReference<Run> const&)
{
    // A void method could return quietly, but the caller would then take the videos as
    // transferred.
    throwNotAvailable("Store::transferVideos");
}

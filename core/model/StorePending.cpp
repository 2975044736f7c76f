// Store operations that are not built yet: channel lookup and creation by logger ids, matching
// library entities across stores, and run import and transfer. Each throws a StoreException
// naming itself instead of giving a made-up answer; the real implementations replace these
// definitions.

#include "NotAvailable.h"
#include "Store.h"

// Channel lookup and creation -------------------------------------------------------------
JyxReference<Channel> Store::getChannelByName(QString const&)
{
    throwNotAvailable("Store::getChannelByName");
}

JyxReference<Channel> Store::getChannelById(int)
{
    throwNotAvailable("Store::getChannelById");
}

JyxReference<Channel> Store::getMostSimilarChannel(JyxReference<Channel> const&, ChannelSet const&)
{
    throwNotAvailable("Store::getMostSimilarChannel");
}

bool Store::channelExists(JyxReference<Channel> const&)
{
    throwNotAvailable("Store::channelExists");
}

JyxReference<Channel> Store::createDeviceChannel(Channel::Type, QString const&, QString const&)
{
    throwNotAvailable("Store::createDeviceChannel");
}

JyxReference<Channel> Store::getChannelByType(Channel::Type)
{
    throwNotAvailable("Store::getChannelByType");
}

JyxReference<Channel> Store::createChannel(Channel::Type)
{
    throwNotAvailable("Store::createChannel");
}

JyxReference<Channel> Store::getChannelByAIMId(int, QString)
{
    throwNotAvailable("Store::getChannelByAIMId");
}

JyxReference<Channel> Store::createAIMChannel(int, QString)
{
    throwNotAvailable("Store::createAIMChannel");
}

QSet<int> Store::getUsedAIMChannelIds()
{
    throwNotAvailable("Store::getUsedAIMChannelIds");
}

JyxReference<Channel> Store::getChannelByIRacingId(int)
{
    throwNotAvailable("Store::getChannelByIRacingId");
}

JyxReference<Channel> Store::createIRacingChannel(int)
{
    throwNotAvailable("Store::createIRacingChannel");
}

QSet<int> Store::getUsedIRacingChannelIds()
{
    throwNotAvailable("Store::getUsedIRacingChannelIds");
}

JyxReference<Channel> Store::getChannelByMotecId(int, QString)
{
    throwNotAvailable("Store::getChannelByMotecId");
}

JyxReference<Channel> Store::createMotecChannel(int, QString)
{
    throwNotAvailable("Store::createMotecChannel");
}

QSet<int> Store::getUsedMotecChannelIds()
{
    throwNotAvailable("Store::getUsedMotecChannelIds");
}

JyxReference<Channel> Store::getChannelByAssettoCorsaId(int, QString)
{
    throwNotAvailable("Store::getChannelByAssettoCorsaId");
}

JyxReference<Channel> Store::createAssettoCorsaChannel(int, QString)
{
    throwNotAvailable("Store::createAssettoCorsaChannel");
}

QSet<int> Store::getUsedAssettoCorsaChannelIds()
{
    throwNotAvailable("Store::getUsedAssettoCorsaChannelIds");
}

JyxReference<Channel> Store::getChannelByDramoChannelId(DramoChannels::DramoChannelId)
{
    throwNotAvailable("Store::getChannelByDramoChannelId");
}

JyxReference<Channel> Store::createDramoChannel(int)
{
    throwNotAvailable("Store::createDramoChannel");
}

QSet<int> Store::getUsedDramoChannelIds()
{
    throwNotAvailable("Store::getUsedDramoChannelIds");
}

JyxReference<Channel> Store::getChannelByHarvelChannelId(int)
{
    throwNotAvailable("Store::getChannelByHarvelChannelId");
}

JyxReference<Channel> Store::createHarvelChannel(int)
{
    throwNotAvailable("Store::createHarvelChannel");
}

QSet<int> Store::getUsedHarvelChannelIds()
{
    throwNotAvailable("Store::getUsedHarvelChannelIds");
}

JyxReference<Channel> Store::getChannelByTorvixId(TorvixChannels::ChannelIdUnion const&, bool)
{
    throwNotAvailable("Store::getChannelByTorvixId");
}

JyxReference<Channel> Store::createTorvixChannel(TorvixChannels::ChannelIdUnion const&, bool)
{
    throwNotAvailable("Store::createTorvixChannel");
}

QSet<int> Store::getUsedTorvixChannelIds()
{
    throwNotAvailable("Store::getUsedTorvixChannelIds");
}

QSet<int> Store::getUsedRacepakChannelIds()
{
    throwNotAvailable("Store::getUsedRacepakChannelIds");
}

JyxReference<Channel> Store::getChannelByPEId(int, QString)
{
    throwNotAvailable("Store::getChannelByPEId");
}

JyxReference<Channel> Store::createPEChannel(int, QString)
{
    throwNotAvailable("Store::createPEChannel");
}

QSet<int> Store::getUsedPEChannelIds()
{
    throwNotAvailable("Store::getUsedPEChannelIds");
}

JyxReference<Channel> Store::getChannelByBoschCSVChannelId(int, QString)
{
    throwNotAvailable("Store::getChannelByBoschCSVChannelId");
}

JyxReference<Channel> Store::createBoschCSVChannel(int, QString)
{
    throwNotAvailable("Store::createBoschCSVChannel");
}

QSet<int> Store::getUsedBoschCSVChannelIds()
{
    throwNotAvailable("Store::getUsedBoschCSVChannelIds");
}

JyxReference<Channel> Store::getChannelByRaceLogicVBOId(int, QString)
{
    throwNotAvailable("Store::getChannelByRaceLogicVBOId");
}

JyxReference<Channel> Store::createRaceLogicVBOChannel(int, QString)
{
    throwNotAvailable("Store::createRaceLogicVBOChannel");
}

QSet<int> Store::getUsedRaceLogicVBOChannelIds()
{
    throwNotAvailable("Store::getUsedRaceLogicVBOChannelIds");
}

JyxReference<Channel> Store::getChannelByASLabsId(int, QString)
{
    throwNotAvailable("Store::getChannelByASLabsId");
}

JyxReference<Channel> Store::createASLabsChannel(int, QString)
{
    throwNotAvailable("Store::createASLabsChannel");
}

QSet<int> Store::getUsedASLabsChannelIds()
{
    throwNotAvailable("Store::getUsedASLabsChannelIds");
}

JyxReference<Channel> Store::getChannelByTraqmateId(int, QString)
{
    throwNotAvailable("Store::getChannelByTraqmateId");
}

JyxReference<Channel> Store::createTraqmateChannel(int, QString)
{
    throwNotAvailable("Store::createTraqmateChannel");
}

QSet<int> Store::getUsedTraqmateChannelIds()
{
    throwNotAvailable("Store::getUsedTraqmateChannelIds");
}

JyxReference<Channel> Store::getChannelByApexProId(int, QString)
{
    throwNotAvailable("Store::getChannelByApexProId");
}

JyxReference<Channel> Store::createApexProChannel(int, QString)
{
    throwNotAvailable("Store::createApexProChannel");
}

QSet<int> Store::getUsedApexProChannelIds()
{
    throwNotAvailable("Store::getUsedApexProChannelIds");
}

JyxReference<Channel> Store::getChannelByCmsLapTimerId(int, QString)
{
    throwNotAvailable("Store::getChannelByCmsLapTimerId");
}

JyxReference<Channel> Store::createCmsLapTimerChannel(int, QString)
{
    throwNotAvailable("Store::createCmsLapTimerChannel");
}

QSet<int> Store::getUsedCmsLapTimerChannelIds()
{
    throwNotAvailable("Store::getUsedCmsLapTimerChannelIds");
}

JyxReference<Channel> Store::getChannelByRaceTechnologyId(int, QString)
{
    throwNotAvailable("Store::getChannelByRaceTechnologyId");
}

JyxReference<Channel> Store::createRaceTechnologyChannel(int, QString)
{
    throwNotAvailable("Store::createRaceTechnologyChannel");
}

QSet<int> Store::getUsedRaceTechnologyChannelIds()
{
    throwNotAvailable("Store::getUsedRaceTechnologyChannelIds");
}

JyxReference<Channel> Store::getChannelByGenericTextParserId(int, QString)
{
    throwNotAvailable("Store::getChannelByGenericTextParserId");
}

JyxReference<Channel> Store::createGenericTextParserChannel(int, QString)
{
    throwNotAvailable("Store::createGenericTextParserChannel");
}

QSet<int> Store::getUsedGenericTextParserChannelIds()
{
    throwNotAvailable("Store::getUsedGenericTextParserChannelIds");
}

void Store::importChannels(ChannelList const&)
{
    throwNotAvailable("Store::importChannels");
}

UnitScheme Store::getCurrentUnitScheme()
{
    throwNotAvailable("Store::getCurrentUnitScheme");
}

UnitScheme Store::getUnitSchemeForChannelType(Channel::Type)
{
    throwNotAvailable("Store::getUnitSchemeForChannelType");
}

bool Store::areAllChannelsInScheme(UnitScheme)
{
    throwNotAvailable("Store::areAllChannelsInScheme");
}

QPair<QString, QString> Store::getNewChannelName(QString const&, QString const&)
{
    throwNotAvailable("Store::getNewChannelName");
}

// Matching library entities across stores ----------------------------------------------------
QList<JyxReference<Track>> Store::getTracksByName(QString const&)
{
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
    throwNotAvailable("Store::newTrack");
}

QList<JyxReference<TrackLayout>> Store::getUserTrackLayoutsByName(QString const&)
{
    throwNotAvailable("Store::getUserTrackLayoutsByName");
}

QList<JyxReference<TrackLayout>> Store::getTrackLayoutsByName(QString const&)
{
    throwNotAvailable("Store::getTrackLayoutsByName");
}

JyxReference<TrackLayout> Store::getTrackLayoutByLocationAndParser(Location2D const&, ParserType)
{
    throwNotAvailable("Store::getTrackLayoutByLocationAndParser");
}

JyxReference<TrackLayout> Store::getMostSimilarTrackLayout(JyxReference<TrackLayout> const&)
{
    throwNotAvailable("Store::getMostSimilarTrackLayout");
}

bool Store::trackLayoutExists(JyxReference<TrackLayout> const&)
{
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
    throwNotAvailable("Store::newDriver");
}

// Run import and transfer --------------------------------------------------------------------
JyxReference<Run> Store::importRun(JyxReference<Run> const&, JyxReference<TrackLayout> const&,
    JyxReference<Vehicle> const&, JyxReference<Driver> const&)
{
    throwNotAvailable("Store::importRun");
}

void Store::transferData(JyxReference<Run> const&, JyxReference<Run> const&)
{
    throwNotAvailable("Store::transferData");
}

void Store::transferLaps(JyxReference<Run> const&, JyxReference<Run> const&)
{
    throwNotAvailable("Store::transferLaps");
}

void Store::transferVideos(JyxReference<Run> const&, JyxReference<Run> const&)
{
    throwNotAvailable("Store::transferVideos");
}

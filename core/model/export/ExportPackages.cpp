// What a lap and a run put into a session package: the lap or laps themselves and every object
// needed to rebuild them elsewhere (the run, its layout and track, driver, vehicle and the
// channels it records), each keyed by its id in this store.

#include "model/channels/ChannelOrder.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

ExportablePackage Lap::getExportablePackage()
{
    ExportablePackage package;
    JyxReference<Run> const run = getRun();
    if (run) {
        if (JyxReference<TrackLayout> const layout = run->getTrackLayout()) {
            if (JyxReference<Track> const track = layout->getTrack())
                package.addExportable(track->getId(), track, ExportablePackage::TRACK);
            package.addExportable(layout->getId(), layout, ExportablePackage::TRACK_LAYOUT);
        }
        if (JyxReference<Driver> const driver = run->getDriver())
            package.addExportable(driver->getId(), driver, ExportablePackage::DRIVER);
        if (JyxReference<Vehicle> const vehicle = run->getVehicle())
            package.addExportable(vehicle->getId(), vehicle, ExportablePackage::VEHICLE);
        package.addExportable(run->getId(), run, ExportablePackage::RUN);
        for (JyxReference<Channel> const& channel : channelsInIdOrder(run->getChannelsWithData()))
            package.addExportable(channel->getId(), channel, ExportablePackage::CHANNEL);
    }
    package.addExportable(getId(), JyxReference<JyxExportableObject>(this), ExportablePackage::LAP);
    return package;
}

ExportablePackage Run::getExportablePackage()
{
    ExportablePackage package;
    for (JyxReference<Lap> const& lap : getLaps()) {
        if (lap)
            package += lap->getExportablePackage();
    }
    return package;
}

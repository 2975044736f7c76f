/*
 * Turns the fixed-size run header of a Torvix container into a run in the store plus the facts
 * that decoding the sample records needs. parseRunHeader checks the header first, then settles the
 * device type, because the port tables and the model byte of the channel ids depend on it. The
 * channel list is built next, in header order, and the track, split set-up and driver follow. The
 * two port look-ups work on that finished list, so they find nothing in a HeaderInfo that has not
 * been filled.
 */
#include "import/torvix/TorvixRunHeader.h"

#include "devices/torvix/SessionHeader.h"
#include "import/channels/TorvixChannels.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/Parser.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/Store.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// The latitude, longitude and altitude ids that the GPS channel code stands for.
QList<TorvixChannels::ChannelIdUnion> const& gpsPorts(quint8 model)
{
    // The order matters: the three ids are appended to the channel list as they stand here, and
    // that list gives the order of the values in a sample record.
    static QList<TorvixChannels::ChannelIdUnion> const BRENLOW_GPS_PORTS = {
        {TorvixChannels::MODEL_BRENLOW, Torvix::LATITUDE_PORT, TorvixChannels::LATITUDE_CODE},
        {TorvixChannels::MODEL_BRENLOW, Torvix::LONGITUDE_PORT, TorvixChannels::LONGITUDE_CODE},
        {TorvixChannels::MODEL_BRENLOW, Torvix::ALTITUDE_PORT, TorvixChannels::ALTITUDE_CODE},
    };
    static QList<TorvixChannels::ChannelIdUnion> const DASTIK_GPS_PORTS = {
        {TorvixChannels::MODEL_DASTIK, Torvix::LATITUDE_PORT, TorvixChannels::LATITUDE_CODE},
        {TorvixChannels::MODEL_DASTIK, Torvix::LONGITUDE_PORT, TorvixChannels::LONGITUDE_CODE},
        {TorvixChannels::MODEL_DASTIK, Torvix::ALTITUDE_PORT, TorvixChannels::ALTITUDE_CODE},
    };
    return model == TorvixChannels::MODEL_BRENLOW ? BRENLOW_GPS_PORTS : DASTIK_GPS_PORTS;
}

TorvixChannels::ChannelIdUnion portConfiguration(
    QList<TorvixChannels::ChannelIdUnion> const& channels, quint8 model, int port)
{
    for (TorvixChannels::ChannelIdUnion const& id : channels) {
        // An id of the other model is given NO_PORT rather than its own port number, since the
        // same number can mean different inputs on the two devices.
        int const idPort = id.deviceType == model ? id.portId : TorvixChannels::NO_PORT;
        if (idPort == port)
            return id;
    }
    return TorvixChannels::NOT_FOUND_ID;
}

} // namespace

TorvixChannels::ChannelIdUnion HeaderInfo::getDastikPortConfiguration(Torvix::DastikPortId port) const
{
    return portConfiguration(channels, TorvixChannels::MODEL_DASTIK, port);
}

TorvixChannels::ChannelIdUnion HeaderInfo::getBrenlowPortConfiguration(Torvix::BrenlowPortId port) const
{
    return portConfiguration(channels, TorvixChannels::MODEL_BRENLOW, port);
}

void parseRunHeader(JyxReference<Store> const& store, QStringList& warnings, JyxDataStream& data, HeaderInfo* info)
{
    QByteArray bytes(Torvix::SessionHeader::SIZE, '\0');
    // Reading from the device itself leaves it just behind the header, where the records begin. A
    // stream without a device fails like a short read.
    if (data.device() == nullptr || data.device()->read(bytes.data(), bytes.size()) != bytes.size())
        throw DataException(QStringLiteral("Unable to read session header"), 0);
    Torvix::SessionHeader const header(bytes);
    if (!header.hasValidMagic())
        throw DataException(QStringLiteral("Unexpected magic"), 4);
    // Every sample would lie at time 0.
    if (header.getSamplingPeriod() <= 0)
        throw DataException(tr("The run in this file has no sampling period."), 0);

    info->deviceType = header.getDeviceType();
    info->moduleType = header.getModuleType();
    info->configurationWords[0] = header.getConfiguration(0);
    info->configurationWords[1] = header.getConfiguration(32);
    if (info->deviceType != Torvix::DEVICE_DASTIK && info->deviceType != Torvix::DEVICE_BRENLOW) {
        // The warning quotes the raw header byte, made unsigned so that 0xC8 shows as 200 and not
        // as -56.
        int const deviceCode = static_cast<unsigned char>(bytes.at(304));
        qWarning() << "Unknown torvix device type:" << deviceCode;
        warnings.append(
            tr("This file was created on an unsupported device. It was created using device type: %1").arg(deviceCode));
    }

    // Created only after the checks that throw, so a rejected header leaves no run in the store.
    info->run = store->newRun();
    info->startDateTime = header.getDateTime();
    info->samplingPeriod = header.getSamplingPeriod();

    bool const isDastik = info->isDastik();
    quint8 const model = info->modelValue();
    // The loop below only appends, so entries from an earlier use of the same info must go first.
    info->channels.clear();
    for (int position = 0; position < Torvix::SessionHeader::CHANNEL_COUNT; ++position) {
        unsigned char const code = header.getChannel(position);
        // A skipped position adds no entry but still counts: with position 0 empty and position 1
        // in use, the first entry gets the port of position 1. Ports therefore come from the
        // header position, not from the index in the list.
        if (code == Torvix::SessionHeader::EMPTY_CHANNEL || code == TorvixChannels::TIME_CODE)
            continue;
        // One header position becomes three entries here, so the list can be longer than the
        // number of positions in use.
        if (code == TorvixChannels::GPS_CODE) {
            info->channels.append(gpsPorts(model));
            continue;
        }
        quint8 const port = isDastik ? quint8(Torvix::getDastikPortId(quint8(position)))
                                     : quint8(Torvix::getBrenlowPortId(quint8(position)));
        info->channels.append(TorvixChannels::ChannelIdUnion(model, port, code));
    }

    Parser::setTrack(store, info->run, header.getLayoutName());
    info->gpsQuadrant = header.getGPSQuadrant();

    TrackReceiver::Type const startFinish = header.getStartFinishType();
    TrackReceiver::Type const trigger = header.getTriggerType();
    int const triggerCount = header.getTriggerCount();
    LocationList const splitPoints
        = trigger == TrackReceiver::GPS ? LocationList::fromList(header.getGPSSplitPoints()) : LocationList();
    SplitSource source;
    source.type = 1;
    source.info.startFinishReceiver = startFinish;
    source.info.splitReceiver = trigger;
    source.info.splitPoints = splitPoints;
    // Stored whatever the trigger type is, while the layout below takes the count only for a
    // magnet trigger.
    source.info.magnetCount = triggerCount;
    info->run->setSplitSource(source);

    // A run without a layout still keeps its split source. With a trigger that is neither magnet
    // nor GPS, the layout's magnet count and split points stay untouched.
    if (JyxReference<TrackLayout> const layout = info->run->getTrackLayout()) {
        layout->setStartFinishReceiver(startFinish);
        layout->setSplitReceiver(trigger);
        if (trigger == TrackReceiver::MAGNET)
            layout->setMagnetCount(triggerCount);
        else if (trigger == TrackReceiver::GPS)
            layout->setSplitPoints(splitPoints);
    }

    Parser::setDriver(store, info->run, header.getDriverName());
}

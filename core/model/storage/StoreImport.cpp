// Copying one run of another store (a parser's scratch store, a package, a sample) into this one:
// its channel data, laps and video chapters, attached to a layout, vehicle and driver of this
// store.
//
// The whole import runs as one transaction of this store, so a store with transactions keeps
// all of it or nothing. A store without transactions cannot undo its steps; there a failed
// import leaves the new run marked removed rather than half filled in the list. The layout,
// vehicle and driver are checked before anything is created.

#include "model/channels/ChannelOrder.h"
#include "model/values/Data.h"
#include "model/foundation/Exception.h"
#include "model/storage/Store.h"
#include "model/entities/Video.h"

#include <QDebug>
#include <QtGlobal>

#include <cmath>

namespace {

// The laps copied one by one; the times of any further laps go into the last of them.
constexpr int MAX_TRANSFERRED_LAPS = 16384;

// The families whose ids travel with a channel, in the order they are handed out.
Channel::LoggerFamily const TRANSFERRED_FAMILIES[] = {Channel::LOGGER_DRAMO, Channel::LOGGER_HARVEL,
    Channel::LOGGER_AIM, Channel::LOGGER_IRACING, Channel::LOGGER_MOTEC, Channel::LOGGER_ASSETTO_CORSA,
    Channel::LOGGER_TORVIX, Channel::LOGGER_RACEPAK, Channel::LOGGER_PE, Channel::LOGGER_BOSCH_CSV,
    Channel::LOGGER_RACELOGIC_VBO, Channel::LOGGER_ASLABS, Channel::LOGGER_TRAQMATE, Channel::LOGGER_APEXPRO,
    Channel::LOGGER_CMS_LAP_TIMER, Channel::LOGGER_RACE_TECHNOLOGY, Channel::LOGGER_GENERIC_TEXT_PARSER};

QSet<int> usedIdsOf(Store& store, Channel::LoggerFamily family)
{
    switch (family) {
    case Channel::LOGGER_DRAMO:
        return store.getUsedDramoChannelIds();
    case Channel::LOGGER_HARVEL:
        return store.getUsedHarvelChannelIds();
    case Channel::LOGGER_AIM:
        return store.getUsedAIMChannelIds();
    case Channel::LOGGER_IRACING:
        return store.getUsedIRacingChannelIds();
    case Channel::LOGGER_MOTEC:
        return store.getUsedMotecChannelIds();
    case Channel::LOGGER_ASSETTO_CORSA:
        return store.getUsedAssettoCorsaChannelIds();
    case Channel::LOGGER_RACEPAK:
        return store.getUsedRacepakChannelIds();
    case Channel::LOGGER_TORVIX:
        return store.getUsedTorvixChannelIds();
    case Channel::LOGGER_PE:
        return store.getUsedPEChannelIds();
    case Channel::LOGGER_BOSCH_CSV:
        return store.getUsedBoschCSVChannelIds();
    case Channel::LOGGER_RACELOGIC_VBO:
        return store.getUsedRaceLogicVBOChannelIds();
    case Channel::LOGGER_TRAQMATE:
        return store.getUsedTraqmateChannelIds();
    case Channel::LOGGER_APEXPRO:
        return store.getUsedApexProChannelIds();
    case Channel::LOGGER_CMS_LAP_TIMER:
        return store.getUsedCmsLapTimerChannelIds();
    case Channel::LOGGER_RACE_TECHNOLOGY:
        return store.getUsedRaceTechnologyChannelIds();
    case Channel::LOGGER_GENERIC_TEXT_PARSER:
        return store.getUsedGenericTextParserChannelIds();
    case Channel::LOGGER_ASLABS:
        return store.getUsedASLabsChannelIds();
    }
    return QSet<int>();
}

// The samples of a channel that counts up from zero at each lap (a lap distance, a lap time)
// that are worth copying, or an empty list when none are. Such a series is copied only when it
// grows over the whole run: one that starts again at every lap cannot be read as run values.
// Samples without a number are left out, and a series that restarts once (a logger reset) is cut
// there and keeps its longer part; both are logged.
QVector<Measurement> runLongSamples(JyxReference<Channel> const& channel, QVector<Measurement> const& raw)
{
    QVector<Measurement> values;
    values.reserve(raw.size());
    for (Measurement const& m : raw) {
        if (!std::isnan(m.value))
            values.append(m);
    }
    int const withoutNumber = raw.size() - values.size();

    QList<int> restarts; // indexes of the samples below their predecessor
    for (int i = 1; i < values.size(); ++i) {
        if (values.at(i).value < values.at(i - 1).value)
            restarts.append(i);
    }
    if (restarts.size() > 1) {
        qInfo().noquote() << QStringLiteral("Channel \"%1\" starts again at every lap; it is not imported.")
                                 .arg(channel->getDisplayName());
        return QVector<Measurement>();
    }
    if (withoutNumber > 0)
        qWarning().noquote() << QStringLiteral("Channel \"%1\": %2 samples without a number were left out.")
                                    .arg(channel->getDisplayName())
                                    .arg(withoutNumber);
    if (restarts.size() == 1) {
        int const cut = restarts.first();
        bool const keepEnd = values.size() - cut > cut;
        int const dropped = keepEnd ? cut : values.size() - cut;
        qWarning().noquote() << QStringLiteral("Channel \"%1\" starts again at %2 s; the %3 samples %4 are left out.")
                                    .arg(channel->getDisplayName())
                                    .arg(double(values.at(cut).time) / 1e9)
                                    .arg(dropped)
                                    .arg(keepEnd ? QStringLiteral("before") : QStringLiteral("from there on"));
        values = keepEnd ? values.mid(cut) : values.mid(0, cut);
    }
    if (values.isEmpty() || values.last().value == values.first().value)
        return QVector<Measurement>();
    return values;
}

} // namespace

JyxReference<Run> Store::importRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
    JyxReference<Vehicle> const& vehicle, JyxReference<Driver> const& driver, ImportProgress const& progress)
{
    if (!run || (layout && !trackLayoutExists(layout)) || (vehicle && !vehicleExists(vehicle))
        || (driver && !driverExists(driver)))
        throw Exception(QStringLiteral("invalid parameter"));

    QString const transaction = QStringLiteral("Store::importRun");
    long long const transactionId = QDateTime::currentMSecsSinceEpoch();
    beginTransaction(transaction, transactionId);
    JyxReference<Run> imported;
    try {
        imported = newRun();
        imported->setVehicle(vehicle);
        imported->setDriver(driver);
        imported->setTrackLayout(layout);

        imported->setStartTime(run->getStartTime());
        imported->setTags(run->getTags());
        imported->setName(run->getName());
        imported->setSplitSource(run->getSplitSource());
        imported->setNotes(run->getNotes());
        imported->setSourceFileChecksum(run->getSourceFileChecksum());
        imported->setParserType(run->getParserType());
        imported->setVisibility(run->getVisibility());

        transferData(run, imported, progress);

        ChannelSet const recorded = imported->getChannelsWithData();
        bool const hasGpsSpeed = recorded.containsChannelsWithType(Channel::TYPE_GPS_SPEED);
        bool const hasSpeed = recorded.containsChannelsWithType(Channel::TYPE_SPEED);
        imported->setPreferGPSDistance(hasGpsSpeed && (run->isAllDOPLowerThan(20) || !hasSpeed));

        transferLaps(run, imported);
        transferVideos(run, imported);
        if (progress)
            progress(1.0);
        commit(transaction, transactionId);
    } catch (...) {
        if (imported) {
            try {
                imported->remove();
            } catch (...) {
                // The rollback below undoes the run in a store with transactions.
            }
        }
        rollback(transaction, transactionId);
        throw;
    }
    return imported;
}

void Store::transferData(
    JyxReference<Run> const& source, JyxReference<Run> const& destination, ImportProgress const& progress)
{
    QMap<Channel::LoggerFamily, QSet<int>> used;
    for (Channel::LoggerFamily family : TRANSFERRED_FAMILIES)
        used.insert(family, usedIdsOf(*this, family));

    // Id order, so that channel matching and the ids handed out are the same on every run.
    ChannelList const channels = channelsInIdOrder(source->getChannelsWithData());
    ChannelSet mapped;
    bool const dopHigh = source->hasDOPChannels() && source->isAllDOPHigherThan(50);

    // The series of a run are of about the same length as a rule: each one is a step, told
    // before it is copied; the laps and videos after them are the last step.
    int copied = 0;
    for (JyxReference<Channel> const& channel : channels) {
        if (progress)
            progress(double(copied++) / double(channels.size() + 1));
        JyxReference<Data> const data = source->getData(channel, false);
        if (!data || data->isEmpty())
            continue;
        QVector<Measurement> values = data->getRawValues();
        if (channel->isResetEachLap()) {
            values = runLongSamples(channel, values);
            if (values.isEmpty())
                continue;
        } else if (channel->isSpeedChannel()) {
            double const min = data->getMinValue(false);
            double const max = data->getMaxValue(false);
            if (min == max)
                continue;
        } else if (dopHigh && channel->isGPSChannel()) {
            continue;
        }

        JyxReference<Channel> target = getMostSimilarChannel(channel, mapped);
        if (!target) {
            UnitScheme const scheme = getCurrentUnitScheme();
            target = newChannel();
            target->setFrom(channel);
            if (Channel::isTypeSchemed(target->getType()) && target->getUnit()) {
                if (Unit const* unit = Unit::getUnitByTypeAndScheme(target->getUnit()->unitType, scheme))
                    target->setDisplayUnit(unit);
            }
            // The copy brought the source's logger ids: give up those another channel holds.
            for (Channel::LoggerFamily family : TRANSFERRED_FAMILIES) {
                int const none = Channel::getLoggerIdInfo(family).noneValue;
                int const id = target->getChannelId(family);
                if (id == none)
                    continue;
                if (used[family].contains(id))
                    target->setChannelId(family, none);
                else
                    used[family].insert(id);
            }
        }
        mapped.insert(target);

        for (Channel::LoggerFamily family : TRANSFERRED_FAMILIES) {
            int const none = Channel::getLoggerIdInfo(family).noneValue;
            int const id = channel->getChannelId(family);
            if (target->getChannelId(family) != none || id == none || used[family].contains(id))
                continue;
            if (target->trySetChannelId(family, id))
                used[family].insert(id);
        }

        JyxReference<Data> const copy = destination->newData(target, data->isComputed());
        copy->setRawValues(values);
        data->afterTransferOut();
        copy->afterTransferIn();
    }
    if (progress)
        progress(double(copied) / double(channels.size() + 1));
}

void Store::transferLaps(JyxReference<Run> const& source, JyxReference<Run> const& destination)
{
    qint64 const best = source->getBestTime();
    LapList const laps = source->getLaps();
    int const n = qMin(laps.size(), MAX_TRANSFERRED_LAPS);
    for (int i = 0; i < n; ++i) {
        JyxReference<Lap> const lap = laps.at(i);
        JyxReference<Lap> const copy = destination->newLap();
        if (!copy)
            throw StoreException(QStringLiteral("Transferring laps failed. Couldn't create new lap."));
        copy->setTags(lap->getTags());
        copy->setLapType(lap->getLapType());
        copy->setIsFullLap(lap->isFullLap());
        bool const slow = double(lap->getLapTime()) >= 1.5 * double(best);
        copy->setHidden(slow || lap->isHidden());
        copy->setSplitTimes(lap->getSplitTimes());
    }

    JyxReference<Lap> last = destination->getLastLap();
    if (!last)
        last = destination->newLap();
    if (!last)
        throw StoreException(QStringLiteral("Couldn't find a valid lap on the run"));
    qint64 rest = 0;
    for (int i = n; i < laps.size(); ++i)
        rest += laps.at(i)->getLapTime();
    last->appendSplitTime(rest);
}

void Store::transferVideos(JyxReference<Run> const& source, JyxReference<Run> const& destination)
{
    VideoMultiMap const videos = source->getVideos();
    for (auto it = videos.cbegin(); it != videos.cend(); ++it) {
        JyxReference<Video> const video = it.value();
        JyxReference<Video> const copy = destination->newVideo();
        copy->setAngle(video->getAngle());
        copy->setDuration(video->getDuration());
        copy->setOffset(video->getOffset());
        copy->setPath(video->getPath());
        copy->setQuality(video->getQuality());
        QMap<WithProperties::PropertyKey, QVariant> const properties = video->getProperties();
        for (auto property = properties.cbegin(); property != properties.cend(); ++property)
            copy->setProperty(property.key(), property.value());
    }
}

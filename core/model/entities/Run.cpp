/*
 * Works out what follows from a run's stored fields: the best lap and lap positions, display
 * names, sorted tags, videos and invitations. Nearly all of it starts from getLaps(),
 * getChannelsWithData() or getStore() and is computed afresh at each call. Two results outlive a
 * call, the run time in m_runTime and the lap starts in m_lapStartTimes, so a change to data
 * series, laps or split times must reset them. Lookups that find nothing return null, -1,
 * TD_INVALID or an empty list, while newFirstLap, newOrFinalLap and inviteToShare throw
 * StoreException when they cannot deliver.
 */
#include "model/entities/Run.h"
#include "model/entities/LastSample.h"

#include "model/foundation/ChangeMonitor.h"
#include "model/entities/Driver.h"
#include "model/foundation/Exception.h"
#include "model/entities/Invitation.h"
#include "model/entities/SortPredicates.h"
#include "model/storage/Store.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Data.h"
#include "model/entities/Vehicle.h"

#include <QCoreApplication>
#include <algorithm>

Run::Fields Run::toField(QVariant const& value)
{
    // Tested first because value() turns a failed conversion into 0, which is not one of the run's
    // Fields values: they start at GENERAL, 6.
    if (!value.isValid() || !value.canConvert<Run::Fields>())
        return GENERAL;
    return value.value<Run::Fields>();
}

bool Run::compareByStartTimeThenId(JyxReference<Run> const& a, JyxReference<Run> const& b)
{
    // With a null first argument the answer is true only if the second is not null, so two null
    // runs count as equal. Sorting needs this: a run must not come before itself.
    if (!a)
        return static_cast<bool>(b);
    if (!b)
        return false;
    QDateTime const startA = a->getStartTime();
    QDateTime const startB = b->getStartTime();
    if (startA < startB)
        return true;
    // The id settles equal start times, so the order does not depend on how the runs were listed
    // before.
    if (startA == startB)
        return a->getId() < b->getId();
    return false;
}

// Names ---------------------------------------------------------------------------------------

namespace {
QString unknownName()
{
    return QCoreApplication::translate("QObject", "Unknown");
}
} // namespace

QString Run::getDriverName()
{
    JyxReference<Driver> const driver = getDriver();
    return driver ? driver->getName() : unknownName();
}

QString Run::getVehicleName()
{
    JyxReference<Vehicle> const vehicle = getVehicle();
    return vehicle ? vehicle->getName() : unknownName();
}

QString Run::getTrackLayoutName()
{
    JyxReference<TrackLayout> const layout = getTrackLayout();
    return layout ? layout->getName() : unknownName();
}

QStringList Run::getSortedTags()
{
    // A QSet has no fixed order, so the tags are sorted to give the same list each time.
    QStringList tags = getTags().values();
    std::sort(tags.begin(), tags.end(), stringsLessThanByCaseInsensitiveLocaleAware);
    return tags;
}

JyxReference<Run> Run::getPreviousRun()
{
    JyxReference<Store> const store = getStore();
    if (!store)
        return JyxReference<Run>::null;
    return store->getMostRecentSession(getTrackLayout(), getDriver(), JyxReference<Run>(this));
}

// Laps ----------------------------------------------------------------------------------------

LapList Run::getNonHiddenLaps()
{
    LapList result;
    for (JyxReference<Lap> const& lap : getLaps()) {
        if (!lap->isHidden())
            result.append(lap);
    }
    return result;
}

JyxReference<Lap> Run::newLap()
{
    LapList const laps = newLaps(1);
    return laps.isEmpty() ? JyxReference<Lap>::null : laps.first();
}

LapList Run::newLapsWithSplitTimes(QList<QList<qint64>> const& splitTimes)
{
    LapList const laps = newLaps(splitTimes.size());
    // Bounded by both lists, as newLaps may return fewer laps than asked for; split lists without
    // a lap are then dropped.
    for (int i = 0; i < laps.size() && i < splitTimes.size(); ++i) {
        if (!splitTimes.at(i).isEmpty())
            laps.at(i)->setSplitTimes(splitTimes.at(i));
    }
    return laps;
}

JyxReference<Lap> Run::newFirstLap()
{
    if (getLapCount() != 0)
        throw StoreException(QStringLiteral("Can't create first lap on non-empty run"));
    JyxReference<Lap> const lap = newLap();
    if (!lap)
        throw StoreException(QStringLiteral("Couldn't create new lap on empty run"));
    return lap;
}

JyxReference<Lap> Run::newOrFinalLap()
{
    JyxReference<Lap> lap = newLap();
    // newLap gives null when the store-backed run made no lap; the caller then goes on with the
    // last existing one, which may already hold split times.
    if (!lap)
        lap = getLastLap();
    if (!lap)
        throw StoreException(QStringLiteral("Unable to find valid lap on run"));
    return lap;
}

// A result of 0 is not the same as -1: it means that there are visible laps but none of them has a
// time.
qint64 Run::getBestTime()
{
    JyxReference<Lap> const best = getBestLap(false);
    return best ? best->getLapTime() : -1;
}

qint64 Run::getBestPreRoundedTime()
{
    JyxReference<Lap> const best = getBestLap(false);
    // The best lap is chosen on exact times and only then rounded, split by split. Two splits of
    // 30.0004 s give 60.000 s here, although their exact sum of 60.0008 s would round to 60.001 s.
    return best ? best->getPreRoundedLapTime(TD_ONE_MSECOND) : -1;
}

JyxReference<Lap> Run::getBestLap(bool admitHidden)
{
    // The fastest normal lap with a time, else the fastest lap with a time, else the first lap.
    JyxReference<Lap> best;
    for (JyxReference<Lap> const& lap : getLaps()) {
        if ((admitHidden || !lap->isHidden()) && isBetterBestLap(lap, best))
            best = lap;
    }
    return best;
}

JyxReference<Lap> Run::getLastLap()
{
    LapList const laps = getLaps();
    return laps.isEmpty() ? JyxReference<Lap>::null : laps.last();
}

JyxReference<Lap> Run::getFirstLap()
{
    LapList const laps = getLaps();
    return laps.isEmpty() ? JyxReference<Lap>::null : laps.first();
}

JyxReference<Lap> Run::getLapAt(int index)
{
    LapList const laps = getLaps();
    if (index < 0 || index >= laps.size())
        return JyxReference<Lap>::null;
    return laps.at(index);
}

// The argument's type picks the overload: a time held in an int would be taken as a lap index, so
// pass a qint64.
JyxReference<Lap> Run::getLapAt(qint64 timeInRun)
{
    for (JyxReference<Lap> const& lap : getLaps()) {
        // A time right on the line belongs to the next lap. With laps of 60 s and 62 s, 60 s falls
        // in the second lap and 122 s in none.
        if (timeInRun < lap->getLapEndInRun())
            return lap;
    }
    return JyxReference<Lap>::null;
}

qint64 Run::getRunTime()
{
    // A computed 0, as for a run without recorded channels, is kept too; only TD_INVALID makes the
    // time be computed again.
    if (m_runTime != TD_INVALID)
        return m_runTime;
    ChannelSet const channels = getChannelsWithData();
    m_runTime = channels.isEmpty() ? 0 : computeRunTimeFromViews(channels);
    return m_runTime;
}

qint64 lastSampleTime(Run& run)
{
    qint64 end = 0;
    for (JyxReference<Channel> const& channel : run.getChannelsWithData()) {
        // Passing false leaves out series that would be computed, so only stored samples decide
        // where the run ends. A channel without a series is skipped.
        if (JyxReference<Data> const data = run.getData(channel, false))
            end = std::max(end, data->getEnd());
    }
    return end;
}

double Run::getRunTimeInSeconds()
{
    return static_cast<double>(getRunTime()) / static_cast<double>(TD_ONE_SECOND);
}

int Run::getLapCount()
{
    return getLaps().size();
}

int Run::getSplitCount(bool admitHidden)
{
    int count = 0;
    for (JyxReference<Lap> const& lap : getLaps()) {
        if (!admitHidden && lap->isHidden())
            continue;
        // A lap without time does not count, so its splits cannot raise the number of sectors for
        // the run.
        if (lap->getLapTime() > 0)
            count = std::max(count, lap->getSplitTimes().size());
    }
    return count;
}

QList<qint64> Run::getSplitTimes()
{
    QList<qint64> result;
    for (JyxReference<Lap> const& lap : getLaps())
        result.append(lap->getSplitTimes());
    return result;
}

// Adds up the lap times, hidden laps included, until it meets the lap: with laps of 60, 62 and 61
// s the third starts at 122 s. Only the start asked for is cached. A lap that is not found is not
// cached, so it can be found once it has been added.
qint64 Run::getLapStartInRun(JyxReference<Lap> const& lap)
{
    auto const cached = m_lapStartTimes.constFind(lap);
    if (cached != m_lapStartTimes.constEnd())
        return cached.value();
    qint64 start = 0;
    for (JyxReference<Lap> const& each : getLaps()) {
        if (each == lap) {
            m_lapStartTimes.insert(lap, start);
            return start;
        }
        start += each->getLapTime();
    }
    return TD_INVALID;
}

qint64 Run::getLapEndInRun(JyxReference<Lap> const& lap)
{
    qint64 const start = getLapStartInRun(lap);
    // Adding a lap time to TD_INVALID would hide the failure behind an ordinary number.
    if (start == TD_INVALID)
        return TD_INVALID;
    return start + lap->getLapTime();
}

int Run::getLapNumber(JyxReference<Lap> const& lap)
{
    LapList const laps = getLaps();
    int const index = laps.indexOf(lap);
    // Checked before the type, so an in or out lap of another run gives -1 and not 0.
    if (index < 0)
        return -1;
    if (lap->getLapType() != Lap::NORMAL_LAP)
        return 0;
    // Only normal laps before this one raise the number: in the order out, normal, in, out,
    // normal, the last lap is number 2.
    int number = 1;
    for (int i = 0; i < index; ++i) {
        if (laps.at(i)->getLapType() == Lap::NORMAL_LAP)
            ++number;
    }
    return number;
}

// Reaches the laps the run has now. Laps made later have to be hooked separately, and
// removeMonitorFromLaps likewise only reaches laps still in the list.
void Run::addMonitorToLaps(ChangeMonitor* monitor)
{
    for (JyxReference<Lap> const& lap : getLaps())
        lap->addMonitor(monitor);
}

void Run::removeMonitorFromLaps(ChangeMonitor* monitor)
{
    for (JyxReference<Lap> const& lap : getLaps())
        lap->removeMonitor(monitor);
}

void Run::clearLapStartTimeCache()
{
    // Everything goes, because a longer or shorter lap moves the start of every lap after it.
    m_lapStartTimes.clear();
}

// Videos --------------------------------------------------------------------------------------

QList<JyxReference<Video>> Run::getSpecificVideos(QPair<QString, Video::Quality> const& specifier)
{
    QList<JyxReference<Video>> videos = getVideos().getVideos(specifier);
    std::sort(videos.begin(), videos.end(), videosLessThanByPath);
    return videos;
}

QList<JyxReference<Video>> Run::getDefaultVideos()
{
    return getSpecificVideos(Video::DEFAULT_SPECIFIER);
}

namespace {
// QFileInfo's own equality holds for any two files that do not exist (their canonical paths are
// both empty), which would make every missing file match the first video: compare the absolute
// paths, and the canonical ones only for files that exist.
bool samePath(QFileInfo const& a, QFileInfo const& b)
{
    if (a.absoluteFilePath() == b.absoluteFilePath())
        return true;
    // Catches two spellings of one existing file, such as a path through a symbolic link.
    return a.exists() && b.exists() && a == b;
}
} // namespace

JyxReference<Video> Run::getVideoByPath(QFileInfo const& path)
{
    VideoMultiMap const videos = getVideos();
    for (auto it = videos.constBegin(); it != videos.constEnd(); ++it) {
        if (it.value() && samePath(it.value()->getPath(), path))
            return it.value();
    }
    return JyxReference<Video>::null;
}

// Sharing -------------------------------------------------------------------------------------

JyxReference<Invitation> Run::inviteToShare(QString const& sourceIdentifier, QString const& destinationIdentifier,
    QString const& destinationType, QString const& message)
{
    JyxReference<Store> const store = getStore();
    if (!store)
        throw StoreException(QStringLiteral("Cannot share a run that belongs to no store."));
    // An invitation with the same source and destination is returned as it is: the new type and
    // message are ignored and no monitor is called.
    for (JyxReference<Invitation> const& invitation : store->getInvitations()) {
        if (invitation->getSourceIdentifier() == sourceIdentifier
            && invitation->getDestinationIdentifier() == destinationIdentifier)
            return invitation;
    }
    JyxReference<Invitation> const invitation = store->newInvitation();
    invitation->setSourceIdentifier(sourceIdentifier);
    invitation->setSourceType(QStringLiteral("session"));
    invitation->setDestinationIdentifier(destinationIdentifier);
    invitation->setDestinationType(destinationType);
    invitation->setMessage(message);
    // Comes after the last setter, so monitors find the invitation filled in. The empty value
    // reads as GENERAL in toField.
    callMonitors(QVariant());
    return invitation;
}

// Looks through all invitations of the store and goes by the identifier passed in, which is not
// compared with this run's own id.
QList<JyxReference<Invitation>> Run::getInvitations(QString const& sourceIdentifier)
{
    QList<JyxReference<Invitation>> result;
    JyxReference<Store> const store = getStore();
    if (!store)
        return result;
    for (JyxReference<Invitation> const& invitation : store->getInvitations()) {
        if (invitation->getSourceIdentifier() == sourceIdentifier)
            result.append(invitation);
    }
    return result;
}

// Lists and sets ------------------------------------------------------------------------------

ChannelSet RunList::getChannelsWithData() const
{
    ChannelSet result;
    for (JyxReference<Run> const& run : *this) {
        if (run)
            result.unite(run->getChannelsWithData());
    }
    return result;
}

QList<QVariant> RunList::toVariantList() const
{
    // Comes before the first fromValue, so the types are registered by the time a variant holds a
    // run.
    Store::registerMetaTypes();
    QList<QVariant> result;
    result.reserve(size());
    for (JyxReference<Run> const& run : *this)
        result.append(QVariant::fromValue(RunRef(run)));
    return result;
}

ChannelSet RunSet::getChannelsWithData() const
{
    // The order in which a set lists its runs does not matter for a union, so the list version can
    // do the work.
    return RunList(values()).getChannelsWithData();
}

#pragma once
// One session recorded by a logger or a simulator.
//
// `Run` is an interface: a store's run row supplies the stored fields (the operations left pure
// below); the interface computes laps, splits, channels, GPS positions and exports on top of
// them. A run owns its laps, data series and videos; the store owns the run. Removal is soft.
// All times are qint64 nanoseconds, start times are QDateTime.
//
// Caches of the interface itself: the run time (TD_INVALID until computed; a store-backed run
// resets it whenever one of its data series changes), the lap start times (emptied only by
// clearLapStartTimeCache(), which the store-backed run must call whenever laps are added or
// removed or a lap's split times change) and the samples of the computed rate channels.
//
// Change values: a run row sends one `Run::Fields` value per change, after setting its own
// updated-on time (which sends Syncable value 1). Sharing, data-series changes and invitations
// send an empty value.

#include "model/values/Data.h"
#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Lap.h"
#include "model/values/Measurement.h"
#include "model/entities/ModelTypes.h"
#include "model/entities/SplitSource.h"
#include "model/entities/Syncable.h"
#include "model/foundation/TimeConstants.h"
#include "model/entities/Video.h"

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

class Data;
class DataView;
class Driver;
class Invitation;
class Share;
class Store;
class Team;
class TrackLayout;
class Vehicle;

// How far GPS split timing searches a run for a pass before it gives up (90 minutes).
constexpr qint64 TD_MAX_RUN_TIME_SEARCH_WITHOUT_HIT = 90 * TD_ONE_MINUTE;
// The most time the laps of one session read from a file may add up to (a week): far beyond any
// recording, and far within what a count of nanoseconds holds, so that the sums of its lap and
// split times never overflow. A file whose laps add up to more is refused.
constexpr qint64 TD_MAX_SESSION_TIME = 7 * 24 * 60 * TD_ONE_MINUTE;

// Sector `split` of lap `lap` (an index into Run::getLaps()).
struct LapSplitIndex
{
    int lap = 0;
    int split = 0;

    LapSplitIndex() = default;
    LapSplitIndex(int lapIndex, int splitIndex)
        : lap(lapIndex)
        , split(splitIndex)
    {
    }
    bool operator==(LapSplitIndex const& other) const { return lap == other.lap && split == other.split; }
    bool operator!=(LapSplitIndex const& other) const { return !(*this == other); }
};

class Run : public virtual JyxExportableObject,
            public virtual JyxRemovableObject,
            public virtual Identifiable,
            public virtual Syncable
{
public:
    // The change value a run's monitors receive. 0 to 5 are Syncable's. GENERAL is never sent:
    // receivers use it for an empty or unreadable value. DATA is sent as a plain int.
    enum Fields : int {
        GENERAL = 6,
        REMOVED = 7,
        DRIVER = 8,
        VEHICLE = 9,
        SETUP = 10,
        SETUP_NAME = 11,
        TRACK_LAYOUT = 12,
        START_TIME = 13,
        NAME = 14,
        PREFER_GPS_DISTANCE = 15,
        LAPS = 16,
        TAGS = 17,
        SPLIT_SOURCE = 18,
        NOTES = 19,
        VIDEOS = 20,
        SOURCE_FILE_CHECKSUM = 21,
        PARSER_TYPE = 22,
        DATA = 23,
        VISIBILITY = 24,
    };

    // The Fields value held by a change value (registered enum or plain int); GENERAL for an
    // empty or unconvertible one.
    static Fields toField(QVariant const& value);

    // Less-than for ordering runs: null runs first, then by start time, equal start times by id.
    static bool compareByStartTimeThenId(JyxReference<Run> const& a, JyxReference<Run> const& b);

    // The operations after those of JyxExportableObject, in virtual-table order.
    // 1-17
    virtual SessionVisibility getVisibility() = 0;
    virtual void setVisibility(SessionVisibility const& visibility) = 0;
    virtual JyxReference<Driver> getDriver() = 0;
    // The driver's name, or the translated "Unknown".
    virtual QString getDriverName();
    virtual void setDriver(JyxReference<Driver> const& driver) = 0;
    virtual JyxReference<Vehicle> getVehicle() = 0;
    virtual QString getVehicleName();
    virtual void setVehicle(JyxReference<Vehicle> const& vehicle) = 0;
    virtual QMap<QString, QString> getSetup() = 0;
    virtual void setSetup(QMap<QString, QString> const& setup) = 0;
    virtual QString getSetupName() = 0;
    virtual void setSetupName(QString const& name) = 0;
    virtual JyxReference<TrackLayout> getTrackLayout() = 0;
    virtual QString getTrackLayoutName();
    virtual void setTrackLayout(JyxReference<TrackLayout> const& layout) = 0;
    virtual QDateTime getStartTime() = 0;
    virtual void setStartTime(QDateTime const& startTime) = 0;
    // 18-30: laps.
    virtual LapList getLaps() = 0;
    virtual LapList getNonHiddenLaps();
    // newLaps(1) and its first element, or null.
    virtual JyxReference<Lap> newLap();
    virtual LapList newLaps(int count) = 0;
    // newLaps(splitTimes.size()), each new lap then given its split times as setSplitTimes gives
    // them (an empty list leaves its lap without any, as a new lap is).
    virtual LapList newLapsWithSplitTimes(QList<QList<qint64>> const& splitTimes);
    // A new lap on a run that has none; throws StoreException otherwise or when none was made.
    virtual JyxReference<Lap> newFirstLap();
    // A new lap, or else the last lap; throws StoreException when there is neither.
    virtual JyxReference<Lap> newOrFinalLap();
    // The lap time of getBestLap(false); -1 when there is no best lap.
    virtual qint64 getBestTime();
    virtual qint64 getBestPreRoundedTime();
    // The fastest lap (the earlier on equal times); the flag admits hidden laps. Normal laps with
    // a positive time come first, then out and in laps with one, then laps without time.
    virtual JyxReference<Lap> getBestLap(bool admitHidden);
    virtual JyxReference<Lap> getLastLap();
    virtual JyxReference<Lap> getFirstLap();
    virtual JyxReference<Lap> getLapAt(int index);
    // The first lap whose end is after the time (ns since the run's start); null when none.
    virtual JyxReference<Lap> getLapAt(qint64 timeInRun);
    // 31-34
    virtual qint64 getRunTime();
    virtual double getRunTimeInSeconds();
    virtual QList<LapSplitIndex> getBestRollingLap(bool admitHidden);
    virtual QList<qint64> getBestTheoreticalLap(bool preRounded, bool admitHidden);
    // 35-41: tags and splits.
    virtual QSet<QString> getTags() = 0;
    virtual QStringList getSortedTags();
    virtual void setTags(QSet<QString> const& tags) = 0;
    virtual void addTag(QString const& tag) = 0;
    virtual int getLapCount();
    // The largest split count of a lap with a positive lap time; the flag admits hidden laps.
    virtual int getSplitCount(bool admitHidden);
    // The split times of every lap, hidden ones included, lap after lap.
    virtual QList<qint64> getSplitTimes();
    // 42-53
    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;
    virtual SplitSource getSplitSource() = 0;
    virtual void setSplitSource(SplitSource const& source) = 0;
    // Rebuilds the laps from the split source's GPS points (nothing to do for other sources:
    // true). False, with the laps unchanged, when the points' passes cannot be told; a failure
    // of the store on the way leaves the old laps in place.
    virtual bool recalculateSplitTimes();
    virtual QString getNotes() = 0;
    virtual void setNotes(QString const& notes) = 0;
    virtual QPair<int, qint64> findMissedSplitTime(JyxReference<Lap> const& lap, int sector);
    virtual void addMissedSplit(JyxReference<Lap> const& lap, int sector);
    virtual void mergeSectorLeft(JyxReference<Lap> const& lap, int sector);
    virtual void mergeSectorRight(JyxReference<Lap> const& lap, int sector);
    virtual LocationList generateSplitPoints();
    // 54-69: channels, conversions and GPS.
    virtual ChannelSet getChannelsWithDataWithRemoved() = 0;
    // The channels with a recorded series that is neither removed nor empty.
    virtual ChannelSet getChannelsWithData() = 0;
    virtual bool getPreferGPSDistance() = 0;
    virtual void setPreferGPSDistance(bool prefer) = 0;
    // The first channel of getChannelsWithDataView(0) of type GPS Distance, then Distance (the
    // other way round when the run does not prefer GPS distance); null when neither.
    virtual JyxReference<Channel> getDistanceChannel();
    // The store's Time channel.
    virtual JyxReference<Channel> getTimeChannel();
    // As getDistanceChannel, with GPS Speed and Speed.
    virtual JyxReference<Channel> getSpeedChannel();
    // Derives the wheel and GPS distance series that are missing from the speeds recorded.
    virtual void ensureValidDistanceChannel();
    // True when the distance channel has a recorded, non-empty series.
    virtual bool timeDistanceConversionPossible();
    // The time in seconds at which the run's distance reaches `distance` metres; NaN without a
    // distance view.
    virtual double distanceToTime(double distance);
    // The distance at a time in seconds; NaN without a distance view.
    virtual double timeToDistance(double seconds);
    // The position at a time, each coordinate read over [time - window, time + window]; 0 for a
    // coordinate the run does not record.
    virtual Location2D getLocationAt(qint64 time, qint64 window);
    // The (skip + 1)-th pass of the point at or after start (ns), refined between samples;
    // TD_INVALID when there is none within 90 minutes of scanning.
    virtual qint64 getTimeAt(Location2D const& point, qint64 start, int skip);
    // A position of the trace to which the vehicle later comes back; (0, 0) when none. The flag
    // selects the wider thresholds (speedway).
    virtual Location2D findPlausibleStartFinishPoint(bool wide);
    // 0 followed by every pass time of the point.
    virtual QList<qint64> getLocationHitTimes(Location2D const& point);
    virtual JyxReference<DataView> getSplitPointDataView(LocationList const& splitPoints, int index,
        JyxReference<Channel> const& channel, QColor const& color, bool withSplitSegments, bool smoothed,
        bool withDisplayBounds);
    // 70-77: data series and views.
    virtual JyxReference<Data> newData(JyxReference<Channel> const& channel, bool computed) = 0;
    virtual JyxReference<Data> getDataWithRemoved(JyxReference<Channel> const& channel) = 0;
    // Base: the in-memory series of a computable rate channel when `compute` is set, else null.
    virtual JyxReference<Data> getData(JyxReference<Channel> const& channel, bool compute);
    virtual JyxReference<DataView> getDataView(JyxReference<Channel> const& channel, QColor const& color,
        bool withSplitSegments, bool smoothed, bool withDisplayBounds);
    virtual LocationList getShape(JyxReference<Lap> const& lap);
    // The sum of the lap times before the lap (cached); TD_INVALID when it is not in the run.
    virtual qint64 getLapStartInRun(JyxReference<Lap> const& lap);
    // getLapStartInRun(lap) plus its lap time; TD_INVALID when the start is.
    virtual qint64 getLapEndInRun(JyxReference<Lap> const& lap);
    virtual void resetDistanceChannel() = 0;
    // 78-83: previous session and videos.
    virtual JyxReference<Run> getPreviousRun();
    virtual VideoMultiMap getVideos() = 0;
    virtual QList<JyxReference<Video>> getSpecificVideos(QPair<QString, Video::Quality> const& specifier);
    virtual QList<JyxReference<Video>> getDefaultVideos();
    virtual JyxReference<Video> getVideoByPath(QFileInfo const& path);
    virtual JyxReference<Video> newVideo() = 0;
    // 84-87
    virtual QString getSourceFileChecksum() = 0;
    virtual void setSourceFileChecksum(QString const& checksum) = 0;
    virtual ParserType getParserType() = 0;
    virtual void setParserType(ParserType type) = 0;
    // 88-95: sharing.
    virtual JyxReference<Share> shareWith(JyxReference<Driver> const& driver) = 0;
    virtual void stopSharingWith(JyxReference<Driver> const& driver) = 0;
    virtual JyxReference<Share> shareWith(JyxReference<Team> const& team) = 0;
    virtual void stopSharingWith(JyxReference<Team> const& team) = 0;
    virtual QList<JyxReference<Driver>> getDriversSharedWith() = 0;
    virtual QList<JyxReference<Team>> getTeamsSharedWith() = 0;
    virtual JyxReference<Invitation> inviteToShare(QString const& sourceIdentifier,
        QString const& destinationIdentifier, QString const& destinationType, QString const& message);
    virtual QList<JyxReference<Invitation>> getInvitations(QString const& sourceIdentifier);
    // 96
    virtual JyxReference<Store> getStore() = 0;

    // The exports of a run (all laps).
    void exportRawDataToStream(
        QTextStream& stream, ChannelList const& channels, QString separator, double frequency) override;
    ExportablePackage getExportablePackage() override;
    void exportKMLPlacemarksToStream(QTextStream& stream, ChannelList const& channels) override;
    void exportRaceRenderToStream(QTextStream& stream, ChannelList const& channels, qint64 offset) override;
    void exportDashwareToStream(QTextStream& stream, ChannelList const& channels) override;

    // 1-based number of a normal lap among the run's normal laps; 0 for an in or out lap; -1 for
    // a lap that is not in the run.
    int getLapNumber(JyxReference<Lap> const& lap);
    // Hooks the monitor to every lap (no duplicate check) / unhooks it again.
    void addMonitorToLaps(ChangeMonitor* monitor);
    void removeMonitorFromLaps(ChangeMonitor* monitor);
    void clearLapStartTimeCache();

    // GPS positions. Between begin and end the latitude and longitude series are held, so that
    // getLocationAt does not look them up for every sample.
    void beginFetchingLocations();
    void endFetchingLocations();
    // Distance thresholds of GPS timing, by the type of the run's track layout (metres).
    double getMaximumTrackLocationError(bool wide);
    double getMinimumSplitSeparation(bool wide);
    double getMinimumDistanceToPassPoint();
    // One entry per crossing of the points in driving order, entry p standing for point
    // p mod N, from 0 (the run's start, for point 0); missed crossings are estimated. Empty when
    // no point is passed or on average a point or more is missed per lap.
    QList<qint64> getGPSSplitTimes(LocationList const& points);
    // Rebuilds the laps from the GPS points of the track layout and keeps them as the split
    // source. False, with the run left as it was, when the layout is not GPS-timed or the
    // timing fails.
    bool recalculateLapsWithGPSTiming();
    // Moves the magnet split assignment by to - from splits and keeps `to` as the delay.
    void changeSplitDelay(int from, int to);
    void moveSplitsForward();
    void moveSplitsBackward();

    // GPS quality and clean-up.
    static bool isDOPChannel(JyxReference<Channel> const& channel);
    bool hasDOPChannels();
    // True when every recorded DOP series lies within [low, high]; true without DOP channels.
    bool isAllDOPBetween(unsigned int low, unsigned int high);
    bool isAllDOPLowerThan(unsigned int x);
    bool isAllDOPHigherThan(unsigned int x);
    // 0 for an unusable trace; larger is better (about the metres driven per unit of positional
    // DOP); the largest double for a trace without any quality channel.
    double getGPSQuality();
    // The quality GPS timing needs in an analysis mode.
    static double getMinimumViableGPSQuality(Jyx::Mode mode);
    // Removes impossible coordinates and stray fixes from the recorded latitude and longitude.
    // The search for them works on copies of the two series and touches nothing else: a caller
    // that passes `compute` is handed that work to run where it likes (another thread, say),
    // and must have run it when it returns; reading and writing the series stay with the caller's
    // thread. `searched`, when given, is told the share of the search done (0 to 1) as it goes,
    // on the thread that runs it.
    void cleanGPS(std::function<void(std::function<void()> const&)> const& compute = {},
        std::function<void(double)> const& searched = {});
    // The time-weighted mean position; (0, 0) without GPS.
    Location2D getGPSMidpoint();
    // The mean of the positions at the run's passes of the point; (NaN, NaN) when never passed.
    Location2D getAverageLocation(Location2D const& point);

    // The channels the run can show in an analysis mode: the recorded ones and the computed ones
    // whose inputs it records (Wheel Spin only in the speedway mode). The store's channels of
    // the computed types are created on first use, all in one store transaction.
    ChannelSet getChannelsWithDataView(Jyx::Mode mode);
    // Integrates the speed series (km/h) into a new recorded series of the distance channel (m),
    // strictly increasing, stored in one store transaction; null when the run records that
    // distance already or there is no usable speed.
    JyxReference<Data> deriveDistanceFromSpeed(JyxReference<Channel> const& speedChannel,
                                               JyxReference<Channel> const& distanceChannel);
    // Multiplies the recorded wheel Distance and Speed series (not the GPS ones) by the factor
    // (new circumference / old one) and notifies the monitors once with an empty value. A factor
    // that is not a positive number (an old circumference of 0) changes nothing.
    void updateCircumference(double factor);
    // The time (seconds) at which an increasing distance view reaches the distance: on a recorded
    // series (DataDataView) by a binary search over its samples and the straight line between the
    // two that bracket the distance, so the time is the exact inverse of the series read between
    // samples; on any other view by a false-position search to a fraction of a nanosecond that
    // stops after a bounded number of steps. The view's first or last x outside its range; NaN for
    // a null view or where the view gives no number.
    static double distanceToTime(double distance, JyxReference<DataView> const& distanceView);
    // The lap's GPS trace, sampled every 0.1 s; empty without latitude and longitude.
    LocationList getShapeFromGPS(JyxReference<Lap> const& lap);
    // Always empty: no trace is reconstructed from acceleration.
    LocationList getShapeFromAcceleration(JyxReference<Lap> const& lap);

protected:
    Run() = default;

    // Forgets the cached run time; a store-backed run calls it when one of its data series changes.
    void resetRunTimeCache() { m_runTime = TD_INVALID; }

private:
    // The largest x of the runs' channel views, in ns.
    qint64 computeRunTimeFromViews(ChannelSet const& channels);
    // Replaces the laps by those of a split-time list of `pointCount` points (one lap of the
    // whole run for none), all or nothing.
    bool rebuildLapsFromSplitTimes(int pointCount, QList<qint64> const& times);

    qint64 m_runTime = TD_INVALID;
    QMap<JyxReference<Lap>, qint64> m_lapStartTimes;
    // The samples of the rate channels computed by getData, computed once per channel. Only the
    // samples are kept: a series object holds its run, and keeping it here would keep the run
    // alive for ever.
    QMap<JyxReference<Channel>, QVector<Measurement>> m_computedData;
    // The location cache: both null unless a fetch is in progress.
    JyxReference<Data> m_fetchedLatitude;
    JyxReference<Data> m_fetchedLongitude;
};

JYX_DECLARE_REFERENCE(Run)

Q_DECLARE_METATYPE(Run::Fields)
Q_DECLARE_METATYPE(LapSplitIndex)

class RunSet;

// Runs in the order given.
class RunList : public QList<JyxReference<Run>>
{
public:
    using QList<JyxReference<Run>>::QList;
    RunList() = default;
    RunList(QList<JyxReference<Run>> const& other)
        : QList<JyxReference<Run>>(other)
    {
    }

    // The union of the runs' recorded channels.
    ChannelSet getChannelsWithData() const;
    // One QVariant per run ("RunRef"), in list order; null handles are wrapped too.
    QList<QVariant> toVariantList() const;
};

class RunSet : public QSet<JyxReference<Run>>
{
public:
    using QSet<JyxReference<Run>>::QSet;
    RunSet() = default;
    RunSet(QSet<JyxReference<Run>> const& other)
        : QSet<JyxReference<Run>>(other)
    {
    }

    ChannelSet getChannelsWithData() const;
};

#pragma once
// One lap of a run, cut at the start/finish line, with its sector durations (split times).
//
// `Lap` is an interface: a store's lap row supplies the stored fields (split times, type, flags,
// tags, comments, colour, owning run); the interface computes everything else from them and
// from the run's other laps at the time of the call. A lap belongs to exactly one run and is
// created by it; removal is soft. All times are qint64 nanoseconds.
//
// Change values: a lap row sends one `Lap::Fields` value per change (changing comments sends
// nothing). Every change but a colour change also makes the run set its updated-on time; a
// split-time change clears the run's lap start-time cache.

#include "model/channels/Channel.h"
#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/values/Location2D.h"
#include "model/entities/ModelTypes.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <QVariant>

class DataView;
class QTextStream;
class Run;
class RunList;
class RunSet;

class Lap : public virtual JyxMonitorableObject,
            public virtual JyxRemovableObject,
            public virtual JyxExportableObject,
            public virtual Identifiable
{
public:
    enum Type : int {
        NORMAL_LAP = 0,
        IN_LAP = 1, // the lap that ends in the pit
        OUT_LAP = 2, // the lap that leaves the pit
    };

    // The change value a lap's monitors receive. 0 is never sent: receivers use it for an empty
    // or unreadable value. 6 is not used.
    enum Fields : int {
        GENERAL = 0,
        REMOVED = 1,
        FULL_LAP = 2,
        SPLIT_TIMES = 3,
        HIDDEN = 4,
        LAP_TYPE = 5,
        COLOR = 7,
        TAGS = 8,
    };

    // The Fields value held by a change value; GENERAL for an empty or unconvertible one.
    static Fields toField(QVariant const& value);
    // "In Lap", "Out Lap" or "Lap" (the number is the caller's).
    static QString getTypeName(Type type);

    // 1-4
    virtual bool isFullLap() = 0;
    virtual void setIsFullLap(bool fullLap) = 0;
    virtual Type getLapType() = 0;
    virtual void setLapType(Type type) = 0;
    // 5-8: the channel's series cut to this lap, and the lap-relative time/distance conversions.
    virtual JyxReference<DataView> getDataView(
        JyxReference<Channel> const& channel, bool withSplitSegments, bool smoothed, bool withDisplayBounds);
    virtual double timeToDistance(double x);
    virtual double distanceToTime(double d);
    virtual bool timeDistanceConversionPossible();
    // 9: the run's start plus the lap times before this lap, in whole milliseconds; invalid when
    // the lap is not in its run's list.
    virtual QDateTime getStartTime();
    // 10-12
    virtual qint64 getLapStartInRun();
    virtual qint64 getLapEndInRun();
    // The sum of the split times; 0 for none.
    virtual qint64 getLapTime();
    // 13-17
    virtual QList<qint64> getSplitTimes() = 0;
    virtual QList<double> getSplitPoints(bool inTime);
    virtual void setSplitTimes(QList<qint64> const& splitTimes) = 0;
    // Appends a sector.
    virtual void addSplitTime(qint64 time);
    // Lengthens the last sector (appends one when there is none).
    virtual void appendSplitTime(qint64 time);
    // 18-31
    virtual bool isHidden() = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual QSet<QString> getTags() = 0;
    virtual QStringList getSortedTags();
    virtual void setTags(QSet<QString> const& tags) = 0;
    virtual void addTag(QString const& tag) = 0;
    virtual QMap<qint64, QString> getComments() = 0;
    virtual void setComments(QMap<qint64, QString> const& comments) = 0;
    virtual void addComment(qint64 const& time, QString const& comment) = 0;
    virtual void removeComments(qint64 const& from, qint64 const& to) = 0;
    virtual QColor getColor() = 0;
    virtual QColor getSemiTransparentColor();
    virtual void setColor(QColor const& color) = 0;
    virtual void unsetColor();
    // 32-36: the exports of a lap.
    void exportRawDataToStream(
        QTextStream& stream, ChannelList const& channels, QString separator, double frequency) override;
    ExportablePackage getExportablePackage() override;
    void exportKMLPlacemarksToStream(QTextStream& stream, ChannelList const& channels) override;
    void exportRaceRenderToStream(QTextStream& stream, ChannelList const& channels, qint64 offset) override;
    void exportDashwareToStream(QTextStream& stream, ChannelList const& channels) override;
    // 37-39: missed splits and sector merges.
    virtual void addMissedSplit(int sector, qint64 time);
    virtual void mergeSectorLeft(int sector);
    virtual void mergeSectorRight(int sector);
    // 40-45
    virtual JyxReference<Lap> getNextLap();
    virtual JyxReference<Lap> getPreviousLap();
    virtual JyxReference<Run> getRun() = 0;
    // The number shown to the user: leading out laps count from 0 downwards, the first lap after
    // them is lap 1.
    virtual int getLapNumberInRun();
    virtual JyxReference<Channel> getDistanceChannel();
    virtual JyxReference<Channel> getTimeChannel();

    // Split list editing beyond the virtual operations.
    void resetSplitTimes();
    void resetSplitTimes(qint64 time);
    // Each split rounded half up to a multiple of the resolution (unchanged for 0).
    QList<qint64> getPreRoundedSplitTimes(qint64 resolution);
    // The sum of the pre-rounded splits, or getLapTime() when that sum is not above 0.
    qint64 getPreRoundedLapTime(qint64 resolution);
    // The same for a list of split times (as a lap holds them).
    static QList<qint64> preRoundedSplitTimes(QList<qint64> splits, qint64 resolution);
    static qint64 preRoundedLapTime(QList<qint64> const& splits, qint64 resolution);
    // The sum of the split times when none is negative and the sum is at most `bound`; else -1,
    // found before any sum is taken that could overflow. For split times read from a file, before
    // a lap keeps them.
    static qint64 lapTimeWithin(QList<qint64> const& splits, qint64 bound);
    // The lap's GPS trace (the run's shape of this lap).
    LocationList getShape();
    // The distance driven from the lap start to the end of sector n (from 0); 0 sectors for a
    // negative n, and the whole lap for an n at or beyond the lap's split count.
    double getDistanceThroughSectorNumber(int sector);

protected:
    Lap() = default;
};

JYX_DECLARE_REFERENCE(Lap)

// Merges split entry `sector` of the lap with the entry after it (the first entry of the next
// lap for its last one); every later entry of the run moves one place earlier, laps left
// without entries are removed, and a run left without laps too. Nothing changes when the entry
// is not among the run's sectors.
void pullSplit(JyxReference<Lap> const& lap, int sector);

Q_DECLARE_METATYPE(Lap::Fields)
Q_DECLARE_METATYPE(Lap::Type)

// Whether `candidate` is a better best lap than `best` (which may be null). A short out or in lap,
// or a lap without time, would beat every real lap on time alone, so laps rank first by kind:
// normal laps with a time, then out and in laps with a time, then laps without time; within a
// kind the shorter time wins, and on equal terms the earlier lap (`best`) stays.
bool isBetterBestLap(JyxReference<Lap> const& candidate, JyxReference<Lap> const& best);
// What the rule looks at of a lap: its type and its time (Lap::getLapTime).
struct BestLapKey
{
    Lap::Type type;
    qint64 time;
};
bool isBetterBestLap(BestLapKey const& candidate, BestLapKey const& best);

// The laps of one or more runs, in the order given.
class LapList : public QList<JyxReference<Lap>>
{
public:
    using QList<JyxReference<Lap>>::QList;
    LapList() = default;
    LapList(QList<JyxReference<Lap>> const& other)
        : QList<JyxReference<Lap>>(other)
    {
    }

    // The union of the recorded channels of the laps' runs.
    ChannelSet getChannelsWithData() const;
    // The union of the channels the laps' runs can show in the mode (each run asked once).
    ChannelSet getChannelsWithDataView(Jyx::Mode mode) const;
    // True when some lap has another number of split times than the first; true for no laps.
    bool differentSplitCounts() const;
    // The laps' runs.
    RunSet getRuns() const;
    // The best lap by isBetterBestLap, the first among equals; null handles are skipped, hidden
    // laps are not; null for an empty list.
    JyxReference<Lap> getBestLap() const;

private:
    // The laps' runs in lap order, each once; null laps and runs are skipped.
    RunList getDistinctRuns() const;
};

class LapSet : public QSet<JyxReference<Lap>>
{
public:
    using QSet<JyxReference<Lap>>::QSet;
    LapSet() = default;
    LapSet(QSet<JyxReference<Lap>> const& other)
        : QSet<JyxReference<Lap>>(other)
    {
    }

    ChannelSet getChannelsWithData() const;
};

Q_DECLARE_METATYPE(LapList)

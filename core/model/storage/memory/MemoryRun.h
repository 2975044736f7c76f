/*
 * Holds the state of one run in plain members: the inline getters return copies of them, while the
 * setters and the lap, data, video and sharing calls are defined out of line. Because of the
 * copies, editing a returned setup map or tag set changes nothing until it goes back through its
 * setter. Laps, data series and videos are requested from the run and kept in its three
 * collections. The rows have lapChanged() and dataChanged() to call back on, and
 * detachFromStoreAndRows() is there to end the links in both directions.
 */
#pragma once
// A run of the in-memory store. It owns its laps, data series and videos (removed ones are kept,
// flagged, as a stored run keeps its rows) and points back at its store.

#include "model/entities/Driver.h"
#include "model/storage/memory/MemoryEntity.h"
#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

#include <QList>
#include <QMap>

class MemoryData;
class MemoryLap;
class MemoryVideo;

class MemoryRun : public Run, public MemoryEntity, public MemorySyncable
{
public:
    MemoryRun(MemoryStore* store, int id);
    // Defined out of line: the row types held in m_laps, m_data and m_videos are only forward
    // declared here, and destroying their references may need the full definitions.
    ~MemoryRun() override;

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    bool isRemoved() const override { return m_removed; }

    SessionVisibility getVisibility() override { return m_visibility; }
    void setVisibility(SessionVisibility const& visibility) override;
    JyxReference<Driver> getDriver() override { return m_driver; }
    void setDriver(JyxReference<Driver> const& driver) override;
    JyxReference<Vehicle> getVehicle() override { return m_vehicle; }
    void setVehicle(JyxReference<Vehicle> const& vehicle) override;
    QMap<QString, QString> getSetup() override { return m_setup; }
    void setSetup(QMap<QString, QString> const& setup) override;
    QString getSetupName() override { return m_setupName; }
    void setSetupName(QString const& name) override;
    JyxReference<TrackLayout> getTrackLayout() override { return m_layout; }
    void setTrackLayout(JyxReference<TrackLayout> const& layout) override;
    QDateTime getStartTime() override { return m_startTime; }
    void setStartTime(QDateTime const& startTime) override;
    LapList getLaps() override;
    LapList newLaps(int count) override;
    QSet<QString> getTags() override { return m_tags; }
    void setTags(QSet<QString> const& tags) override;
    void addTag(QString const& tag) override;
    QString getName() override { return m_name; }
    void setName(QString const& name) override;
    SplitSource getSplitSource() override { return m_splitSource; }
    void setSplitSource(SplitSource const& source) override;
    QString getNotes() override { return m_notes; }
    void setNotes(QString const& notes) override;
    ChannelSet getChannelsWithDataWithRemoved() override;
    ChannelSet getChannelsWithData() override;
    bool getPreferGPSDistance() override { return m_preferGPSDistance; }
    void setPreferGPSDistance(bool prefer) override;
    JyxReference<Data> newData(JyxReference<Channel> const& channel, bool computed) override;
    // Counterpart of getData() for callers that must also see a series flagged as removed.
    JyxReference<Data> getDataWithRemoved(JyxReference<Channel> const& channel) override;
    // The base answer (a computed rate series) first, then the recorded, non-removed series.
    JyxReference<Data> getData(JyxReference<Channel> const& channel, bool compute) override;
    // Sends an empty change value: the distance channel is chosen anew on next use.
    void resetDistanceChannel() override;
    VideoMultiMap getVideos() override;
    JyxReference<Video> newVideo() override;
    QString getSourceFileChecksum() override { return m_sourceFileChecksum; }
    void setSourceFileChecksum(QString const& checksum) override;
    ParserType getParserType() override { return m_parserType; }
    void setParserType(ParserType type) override;
    // The driver and team overloads match the two kinds of destination that MemoryShare accepts.
    JyxReference<Share> shareWith(JyxReference<Driver> const& driver) override;
    void stopSharingWith(JyxReference<Driver> const& driver) override;
    JyxReference<Share> shareWith(JyxReference<Team> const& team) override;
    void stopSharingWith(JyxReference<Team> const& team) override;
    QList<JyxReference<Driver>> getDriversSharedWith() override;
    QList<JyxReference<Team>> getTeamsSharedWith() override;
    JyxReference<Store> getStore() override;

    void writeToStream(JyxDataStream& stream) override;

    // Services of the run's own rows.
    void lapChanged(MemoryLap* lap, Lap::Fields field);
    void dataChanged();
    // A MemoryVideo points back with a plain pointer that does not keep the run alive. Such
    // pointers have to be cleared before the run is destroyed, or MemoryVideo::getRun() would wrap
    // a dangling address.
    void detachFromStoreAndRows();

private:
    // T is deduced from both the field and the value, so the two must have exactly the same type.
    // The body is not in this header, so only the source file that defines it can use it.
    template <class T> void assign(T& field, T const& value, Run::Fields change);
    // JyxObject is wider than what is valid here: MemoryShare throws a StoreException for a
    // destination that is neither a driver nor a team.
    JyxReference<Share> shareWithObject(JyxReference<JyxObject> const& destination);
    void stopSharingWithObject(JyxObject const* destination);

    bool m_removed = false;
    SessionVisibility m_visibility = SESSION_VISIBILITY_DEFAULT;
    JyxReference<Driver> m_driver;
    JyxReference<Vehicle> m_vehicle;
    JyxReference<TrackLayout> m_layout;
    QMap<QString, QString> m_setup;
    QString m_setupName;
    QDateTime m_startTime;
    // A set, so a tag added twice is held once, and the order of the tags is unspecified.
    QSet<QString> m_tags;
    QString m_name;
    SplitSource m_splitSource;
    QString m_notes;
    // A new run prefers GPS distance until setPreferGPSDistance(false) is called.
    bool m_preferGPSDistance = true;
    QString m_sourceFileChecksum;
    ParserType m_parserType = PARSER_TYPE_NONE;
    QList<JyxReference<MemoryLap>> m_laps;
    // Keyed by channel, so a channel has at most one series; inserting another under the same key
    // would replace the first.
    QMap<JyxReference<Channel>, JyxReference<MemoryData>> m_data;
    QList<JyxReference<MemoryVideo>> m_videos;
};

JYX_DECLARE_REFERENCE(MemoryRun)

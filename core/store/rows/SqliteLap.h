#pragma once
// SqliteLap: one lap of a run, one object per row of the table laps.
//
// Made for a row id, the object holds nothing else. The row's columns (LapData) are loaded
// together on the first getter and kept; the setters never load them. Each setter writes its
// column at once; when the columns are loaded an equal value writes nothing, and a changed one
// is kept and announced with its Lap::Fields value. Before anything was loaded a setter writes
// and announces nothing, except setRemoved, which always sends REMOVED. Laps are not
// synchronised: no time stamps, no dirty flag of their own (the schema's triggers flag the run).
//
// Split times are kept as the store keeps them: the stored form holds only times above 0, so the
// cached list is the list a reload would read.
//
// Tags are read once and kept for the object's life. The colour lives only in the object. Lap
// comments are not stored by this row: they read as empty and storing one throws.
//
// While its columns are loaded the lap watches its run; the run's removal (whose trigger flags
// the lap in the file) makes it drop its columns and send an empty change value.
//
// GUI thread only; nothing here locks.

#include "model/entities/Lap.h"
#include "store/rows/SqliteObject.h"

#include <QColor>
#include <QScopedPointer>
#include <QSet>

class SqliteRun;

class SqliteLap : public SqliteStore::Object, public virtual Lap
{
public:
    static constexpr Store::ObjectType s_objectType = Store::LAP;
    // The longest split time a package record may carry (one day, ns).
    static constexpr qint64 MAX_RECORD_SPLIT_TIME = 86400LL * 1000000000LL;

    // A row object for an existing row; nothing is read.
    SqliteLap(JyxReference<SqliteStore> const& store, int id);
    ~SqliteLap() override;

    // Inserts a row of the run with the split times given (written as setSplitTimes writes them;
    // none leaves the column null) and every other column at its default, and returns its object (the
    // store's newLapObject enters it into the identity map).
    static JyxReference<SqliteLap> createObject(
        JyxReference<SqliteStore> const& store, JyxReference<SqliteRun> const& run, QList<qint64> const& splitTimes);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    // Loads the columns unless loaded; throws when the row does not exist.
    void ensureData() const;
    // Drops the loaded columns and stops watching the run; tags and colour stay.
    void forgetData();
    bool isDataLoaded() const { return !m_data.isNull(); }
    bool areTagsLoaded() const { return !m_tags.isNull(); }

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    Type getLapType() override;
    void setLapType(Type type) override;
    bool isFullLap() override;
    void setIsFullLap(bool fullLap) override;
    QList<qint64> getSplitTimes() override;
    void setSplitTimes(QList<qint64> const& splitTimes) override;
    bool isHidden() override;
    void setHidden(bool hidden) override;
    QSet<QString> getTags() override;
    void setTags(QSet<QString> const& tags) override;
    void addTag(QString const& tag) override;
    QMap<qint64, QString> getComments() override;
    // An empty map does nothing; any comment throws "Not implemented".
    void setComments(QMap<qint64, QString> const& comments) override;
    void addComment(qint64 const& time, QString const& comment) override;
    void removeComments(qint64 const& from, qint64 const& to) override;
    JyxReference<Run> getRun() override;
    QColor getColor() override;
    void setColor(QColor const& color) override;

    void writeToStream(JyxDataStream& stream) override;
    // Reads a record into this new lap. Counts in the record never size an allocation, except
    // that of a version-1 channel series once the bytes left hold it and the memory there fits
    // it (else the readers' message); a series joins the run's series as one batch of added
    // measurements. A short or damaged record throws DataException after applying what was read
    // completely. False when a version-1 record names a channel the package does not hold.
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

    // Reacts to the removal of the watched run.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;
    using SqliteStore::Object::objectChanged;

private:
    struct LapData
    {
        bool removed = false;
        bool fullLap = true;
        QList<qint64> splitTimes;
        bool hidden = false;
        int lapType = 0;
        int runId = -1;
    };

    SqliteStore& store() const { return getStore(); }
    // One column UPDATE through the query cache, the value under the placeholder and the id
    // under ":id".
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText);
    // The version-1 channel series of a record; false for a channel the package does not hold.
    bool readChannelSeries(QDataStream& stream, ExportablePackage& package);

    mutable QScopedPointer<LapData> m_data;
    mutable QScopedPointer<QSet<QString>> m_tags;
    QColor m_color;
};

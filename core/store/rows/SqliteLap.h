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
// The run's removal (whose trigger flags the lap in the file) makes a lap whose columns are loaded
// drop them and send an empty change value: the run tells its laps. A lap does not watch its run:
// every change of a run would then go to each of its loaded laps, thousands in a long run.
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
    // The most sectors (split times) a package record may have. A lap has one to about ten sectors
    // (the split points a racer sets), a few dozen at the very most; the import lines every out
    // lap of a run up to its lap of the most sectors, so the bound is what each of its up to
    // 16,384 laps may come to hold.
    static constexpr int MAX_RECORD_SECTORS = 256;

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
    // Loads the columns of those of the laps (of the run, in the store) that have none with one
    // statement over the run's rows, instead of one statement each; a lap that the statement does
    // not find loads its own when it is asked.
    static void loadColumns(SqliteStore& store, int runId, QList<SqliteLap*> const& laps);
    // Drops the loaded columns; tags and colour stay.
    void forgetData();
    // Told by its run when the run is removed: drops the loaded columns and, unless they already
    // said removed, sends an empty change value.
    void runRemoved();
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
    // Reads a record into this new lap: readRecord, then the fields applied (the split times
    // first), then the version-1 series (LapSeriesJoin, stored at once), the lap starting where
    // the lap before it in its run ends, then finishRecord. False when a version-1 record names a
    // channel the package does not hold (the series before it are stored); a short or damaged
    // record throws DataException (the fields are applied only once they are all read).
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

    // A package's lap record read apart from any lap, for a reader that makes the laps of a run
    // at once: the split times kept (0 to MAX_RECORD_SPLIT_TIME each, in file order), the type,
    // the flags and the tags.
    struct Record
    {
        QList<qint64> splitTimes;
        Type lapType = NORMAL_LAP;
        bool fullLap = true;
        bool hidden = false;
        QStringList tags;
    };
    // Reads a record up to its version-1 series (the run id before it is the package reader's;
    // a reader of many records joins their series with one LapSeriesJoin). Counts in the record
    // never size an allocation. Throws DataException for a short or damaged record, for one of
    // more than MAX_RECORD_SECTORS split times (before any is read) and for one whose split times
    // add up to more than TD_MAX_SESSION_TIME (found before any sum is taken).
    static Record readRecord(QDataStream& stream);
    // Reads the rest of the record after its series and checks the stream.
    static void finishRecord(QDataStream& stream, int version);
    // Gives a new lap, made with the record's split times (its row otherwise at the defaults: a
    // normal, full, visible lap without tags), the record's type, flags and tags, writing only
    // what differs from the defaults.
    static void applyRecord(Lap& lap, Record const& record);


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
    // Takes the columns from the query's current row and watches the run.
    void takeColumns(SqliteStore::Query const& query) const;
    // One column UPDATE through the query cache, the value under the placeholder and the id
    // under ":id".
    void writeColumn(QString const& sql, QString const& placeholder, QVariant const& value, QString const& errorText);

    mutable QScopedPointer<LapData> m_data;
    mutable QScopedPointer<QSet<QString>> m_tags;
    QColor m_color;
};

#pragma once
// SqliteData: the series of one channel in one run, one object per row of the table data.
//
// The row keeps two things apart. The metadata (removed flag, run, channel, computed flag and
// whether the stored series is empty) comes with one short SELECT that never reads the blob;
// SQLite compares the blob with the empty-series encoding itself. The values (the series) are
// read only when somebody asks for them.
//
// Loaded values are bounded process-wide: s_dataWithValues queues the rows whose values are
// loaded, oldest load first, shared by every store of the program (the user's store and the
// scratch stores of parsers). The bound is a byte budget: a load drops the values of the oldest
// rows while the queue holds MAX_ROWS_WITH_VALUES entries or more and either the loaded values
// with the new series would pass s_maxBytesWithValues or the queue holds MAX_ENTRIES_WITH_VALUES
// entries. So the last 65 series always stay, and as many more as fit in the budget (a plotting
// working set of 120 long series is read from the file once). An evicted row keeps its metadata
// and its waiting measurements and reads its blob again when next asked. An empty series counts
// as not loaded: it is read again on every use and stands in the queue once more each time. The
// queue holds plain pointers; a row takes itself out in its destructor.
//
// A long series is read a piece at a time (SQLite's incremental blob I/O): a load copies the
// stored samples straight into the loaded values (the database's copy of the whole blob and a
// byte array of it are never made), telling a progress function after each piece, which may
// throw to stop it.
//
// Measurements added between beginAddingMeasurements and the outermost finishAddingMeasurements
// wait in memory and are stored with one write. A row destroyed inside an open bracket still
// stores them, with one plain UPDATE and without telling anybody (nobody may take a handle to
// an object that is being destroyed).
//
// While its metadata is loaded the row watches its run and its channel: removing either (the
// schema's trigger flags the data rows in the file) makes it drop metadata and values.
//
// Change values: a null QVariant for the row's own changes, 1 from the update time stamp.
// GUI thread only; the queue is not locked.

#include "model/values/Data.h"
#include "store/rows/SqliteSyncableObject.h"

#include <QQueue>
#include <QScopedPointer>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>

class SqliteChannel;
class SqliteRun;

class SqliteData : public SqliteStore::SyncableObject, public virtual Data
{
public:
    static constexpr Store::ObjectType s_objectType = Store::DATA;

    // The entries s_dataWithValues always keeps: eviction starts at this size.
    static constexpr int MAX_ROWS_WITH_VALUES = 65;
    // The most entries s_dataWithValues holds after a load, whatever the series weigh.
    static constexpr int MAX_ENTRIES_WITH_VALUES = 4096;
    // The budget of loaded values in bytes (512 MiB); a variable so that tests can lower it.
    static qint64 s_maxBytesWithValues;
    // The bytes of the values held by the queue's entries (a row counted once per entry).
    static qint64 bytesWithValues();

    // The rows whose values are loaded, oldest load first (a row may stand more than once).
    static QQueue<SqliteData*> s_dataWithValues;
    // The blob of an empty series in the current encoding, made on first use.
    static QVariant const& emptyValues();

    // A row object for an existing row; nothing is read.
    SqliteData(JyxReference<SqliteStore> const& store, int id);
    ~SqliteData() override;

    // Inserts a row for the run and the channel and returns its object (the store's
    // newDataObject enters it into the identity map).
    static JyxReference<SqliteData> createObject(JyxReference<SqliteStore> const& store,
        JyxReference<SqliteRun> const& run, JyxReference<SqliteChannel> const& channel, bool isComputed);

    QString getObjectTypeName() const override;
    QString getTableName() const override;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    JyxReference<Channel> getChannel() const override;
    JyxReference<Run> getRun() const override;
    bool isComputed() const override;
    bool isEmpty() const override;
    using Data::addMeasurement;
    void addMeasurement(Measurement const& measurement) override;
    QVector<Measurement> getRawValues() const override;
    // From the stored blob's header and last sample while the values are not loaded, read where
    // they lie in the store (StoredBlob): a pass over all the series of a long run (the end of
    // its data) loads none of them, nor does the end of one series of hundreds of MB.
    qint64 getEnd() const override;
    QVector<qint64> getLastTimes(int n) const override;
    // From the stored series' header when it is not loaded: the series is not read.
    int count() const override;
    // A new number at each load and each write of the values; 0 while none are loaded.
    quint64 getSamplesRevision() const override;
    // Only samples already loaded, with no added ones waiting to be merged in.
    void prefetchSamples(qint64 t) const override;
    // Sorts the series, keeps the first (smallest) value of equal times and stores it, unless it
    // equals the loaded series. Discards waiting added measurements.
    // The new series and the update time stamp go into the row with one write: the blob is
    // rewritten once, not once per column.
    void setRawValues(QVector<Measurement> const& values) override;
    // setRawValues, then the two time stamps given, all in one write of the row (a copied series
    // keeps the times of its original). Equal values leave the series and write the stamps only.
    void setRawValuesAndTimes(QVector<Measurement> const& values, QDateTime const& createdOn, QDateTime const& updatedOn);
    // The fast form of setRawValues (createdOn null) or setRawValuesAndTimes for a long series
    // read from a file: `encoded` holds MEASUREMENTS_HEADER_BYTES bytes of room for the header,
    // then `count` (> 0) samples in strictly ascending time as they lie in memory. The header is
    // filled in and the buffer bound as the blob without a copy; the stored row is the one the
    // slow form writes, but the values are left unloaded (read again when asked for) and the
    // series is not compared with the stored one first. The caller may reuse the buffer once
    // this returns.
    static constexpr int MEASUREMENTS_HEADER_BYTES = 12;
    // The buffer that series of up to REUSED_ENCODING_BYTES are encoded in before they are
    // stored, kept for the process (GUI thread only): memory written once stays mapped, where
    // fresh memory costs a page fault per page on first write. Readers that build an encoded
    // series for setEncodedValues may fill it; it is theirs until they store the series.
    static constexpr int REUSED_ENCODING_BYTES = 16 << 20;
    static QByteArray& reusedEncoding();
    //
    // The database writes a long series in one statement that takes a while (a second for 200
    // MB): a caller that passes `runner` is handed that write to run where it likes (another
    // thread, say, while it reports progress) and must have run it when it returns; the store's
    // thread then uses the store for nothing else until it has (a parser's scratch store, which
    // nothing else sees yet). With the write comes a stop, to be called from another thread while
    // the write runs (a cancel): the statement then fails and stores nothing, its transaction
    // rolled back (StatementInterrupt; SQLite notices it only once the series is in the file, so
    // the write still takes most of its time). A runner that throws leaves the row reading again
    // what the store holds.
    using WriteRunner = std::function<void(std::function<void()> const& write, std::function<void()> const& stop)>;
    // The encodings (in bytes) that take the database long enough to write (a quarter of a second
    // and more) to be worth a thread of their own; a shorter one goes faster on the store's thread,
    // whose heap keeps the memory of the last write for the next.
    static constexpr int LONG_WRITE_BYTES = 64 << 20;
    void setEncodedValues(QByteArray& encoded, int count, QDateTime const* createdOn, QDateTime const& updatedOn,
        WriteRunner const& runner = {});
    // The same with the header already in place (SqliteBlobCodecs::formatMeasurements of the
    // series, made by another thread): the bytes are bound as they are, never written to.
    void setStoredEncoding(QByteArray const& encoded, int count, QDateTime const* createdOn, QDateTime const& updatedOn,
        WriteRunner const& runner = {});
    // The samples that one piece of a series read piecewise holds (16 MiB).
    static constexpr int PIECE_SAMPLES = 1 << 20;
    // Tells the share (0 to 1) of a long read done; may throw to stop it.
    using PieceProgress = std::function<void(double)>;
    // Loads the values when they are not loaded (as getRawValues does), telling `progress` after
    // each piece read of a long stored series. One that throws stops the load: nothing is loaded.
    void loadValues(PieceProgress const& progress) const;
    // Writes the properties, time stamps and removed flag in one savepoint; a failure rolls the
    // savepoint back and is thrown on.
    void setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
        QDateTime const& createdOn, bool removed, QDateTime const& updatedOn) override;
    // After another connection rewrote the row's series, properties and stamps in one
    // transaction: forgets what the row had read and what waited to be added (as a stored series
    // does), and tells the monitors as setStoredEncoding does.
    void reloadAfterWriteElsewhere();
    void beginAddingMeasurements() override;
    void finishAddingMeasurements() override;
    // Both make the store drop its prepared queries, channel cache and recently-used objects.
    void afterTransferOut() override;
    void afterTransferIn() override;

    // Reacts to the removal of the watched run or channel.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override;

    void ensureData() const;
    void forgetData();
    void ensureValues() const { loadValues(PieceProgress()); }
    void forgetValues();
    void flushAddedMeasurementCache();

    bool isDataLoaded() const { return !m_data.isNull(); }
    bool areValuesLoaded() const { return !m_values.isEmpty(); }
    int getAddDepth() const { return m_addDepth; }

private:
    // The stored series' header (empty for NULL), its length in bytes and its last `tailBytes`
    // bytes, read without the rest of it.
    void readStoredEnds(qint64 tailBytes, QByteArray& head, qint64& length, QByteArray& tail) const;
    struct DataData
    {
        bool removed = false;
        int runId = -1;
        int channelId = -1;
        bool isComputed = false;
        bool isEmpty = true;
    };

    // The stored series of the written version read straight into `values`, a piece at a time;
    // false when it is not that (NULL, another version, no incremental blob I/O): the caller
    // then reads the blob whole.
    bool readStoredValues(QVector<Measurement>& values, PieceProgress const& progress) const;
    // Stores waiting measurements from the destructor: one UPDATE, no notification, no throw.
    void storeAddedMeasurementsOnDestruction() noexcept;
    // Sorted by (time, value); of equal times the first stays. A series already in strictly
    // ascending time comes back as it is, without a copy; a sorted one holds little more room
    // than its samples.
    static QVector<Measurement> sortedWithoutEqualTimes(QVector<Measurement> values);
    // Stores the series with the time stamps in one UPDATE (createdOn only when given) and tells
    // the monitors; the caller has compared it with the loaded series.
    void storeValues(QVector<Measurement> const& values, QDateTime const* createdOn, QDateTime const& updatedOn);

    int m_addDepth = 0;
    mutable QScopedPointer<DataData> m_data;
    mutable QVector<Measurement> m_values;
    // The samples revision of m_values (meaningful while they are loaded).
    mutable quint64 m_valuesRevision = 0;
    QVector<Measurement> m_addedMeasurements;
    mutable JyxReference<Channel> m_channel;
};

// Placed at the top of work that reads many series once (an export reads every series of the
// runs it writes): when it goes, the rows whose values were loaded while it lived, and were not
// loaded when it was made, drop them. Without it those series stay loaded after the work, up to
// the budget of loaded values, and the process holds hundreds of MB more than before it. What was
// loaded before stays (unless the work's loads evicted it; it is read again when asked for).
// GUI thread only.
class LoadedSeriesRelease
{
public:
    LoadedSeriesRelease();
    ~LoadedSeriesRelease();
    LoadedSeriesRelease(LoadedSeriesRelease const&) = delete;
    LoadedSeriesRelease& operator=(LoadedSeriesRelease const&) = delete;

private:
    QSet<SqliteData*> m_loadedBefore;
};

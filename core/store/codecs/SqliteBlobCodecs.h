#pragma once
// The binary records the store keeps in BLOB columns: measurement series, location lists, split
// times, setups, double lists, track receiver info, split sources and pairs of doubles.
//
// Every record is written through JyxDataStream (big-endian, stream version 17). Records with a
// header start with an int32 magic and an int32 version; writers always write the newest
// version, readers accept every version listed for the record. A blob travels as a QVariant
// holding a QByteArray, the form a query binds and returns.
//
// Reading never trusts a count: every count read from a blob is checked against the bytes that
// follow before anything is allocated, so a damaged or crafted blob cannot make the reader
// reserve more memory than the blob itself holds. What a damaged, empty or NULL blob yields is
// given per reader below; only the split source and track receiver info readers throw
// (DataException on a short read), every other reader returns its empty or default value.
//
// SqliteStore inherits these, so callers write SqliteStore::parseMeasurements and so on. The
// functions keep no state and may be called from any thread.

#include "model/values/Location2D.h"
#include "model/values/Measurement.h"
#include "model/entities/SplitSource.h"
#include "store/codecs/SplitSourceV1.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstring>

class SqliteBlobCodecs
{
public:
    static constexpr qint32 MEASUREMENTS_MAGIC = 0x5A783458;
    static constexpr qint32 LOCATION_LIST_MAGIC = 0x5A710847;
    static constexpr qint32 SPLIT_TIMES_MAGIC = 0x5A758117;
    static constexpr qint32 SETUP_MAGIC = 0x5A753788;
    static constexpr qint32 DOUBLE_LIST_MAGIC = 0x5A716393;
    static constexpr qint32 TRACK_RECEIVER_INFO_MAGIC = 0x5A72C430;
    static constexpr qint32 SPLIT_SOURCE_MAGIC = 0x5A71D32F;

    // Version 4: magic, version, int32 count, then the 16-byte samples exactly as they lie in
    // memory (little-endian here), written and read as one block. Large blobs and series are
    // given huge pages before their first write (model/platform/LargeBuffers.h).
    static QVariant formatMeasurements(QVector<Measurement> const& measurements);
    // The same blob written in place, one sample after the other, for a writer that has no
    // series in memory to copy: the header goes in at once, with the count given; then exactly
    // that many samples are appended, in order, and take() hands the blob over.
    class MeasurementsWriter
    {
    public:
        explicit MeasurementsWriter(int count);
        void append(Measurement const& sample)
        {
            Q_ASSERT(m_next + sizeof sample <= m_bytes.constData() + m_bytes.size());
            std::memcpy(m_next, &sample, sizeof sample);
            m_next += sizeof sample;
        }
        void append(Measurement const* samples, int count);
        // The blob, once every sample is in place; the writer holds nothing afterwards.
        QByteArray take();

    private:
        QByteArray m_bytes;
        char* m_next = nullptr;
    };
    // The same blob for samples that come in any order: they are put in the order a stored
    // series keeps (sortWithoutEqualTimes, model/values/MeasurementOrder.h) in place. It holds
    // room for `room` samples; when they fill it, those so far are put in order, which frees the
    // room of their repeated times, so a series may give more samples than the room as long as
    // no more than `room` distinct times. append() is false when a sample finds no room even
    // then; take() puts the last in order and hands the blob over, the room it did not need
    // given back.
    class OrderingMeasurementsWriter
    {
    public:
        explicit OrderingMeasurementsWriter(int room);
        bool append(Measurement const& sample);
        QByteArray take();
        // The samples the blob holds, once taken.
        int count() const { return m_count; }

    private:
        QByteArray m_bytes;
        Measurement* m_samples = nullptr;
        int m_room = 0;
        int m_count = 0;
    };
    // Versions 1 to 4. NULL, empty, a wrong magic or an unknown version: empty, silently. A blob
    // that ends early or announces more samples than it holds: the critical message "Could not
    // parse Measurements from SQL. Returning empty." and an empty series. Version 1 (a map of
    // time to value) comes back in ascending time; version 3 drops a sample whose time equals
    // the time of the last sample kept.
    static QVector<Measurement> parseMeasurements(QVariant const& value);
    // The samples of a series blob told by its first 12 bytes and its length alone, for a
    // reader that wants one sample of a long series without reading the rest: the count of a
    // blob of the written version whose length is exactly that of its samples, else -1 (another
    // version, a damaged blob: parseMeasurements reads it whole).
    static int measurementsCount(QByteArray const& head, qint64 length);
    // A series of `count` samples about to be written in full (a stored blob's samples read into
    // it): allocated once, not cleared first, huge pages advised while the memory is untouched.
    static QVector<Measurement> uninitializedMeasurements(int count);

    // Magic, version 1, quint32 count, then per point int16 0x102D, int16 1, latitude, longitude.
    static QVariant formatLocationList(LocationList const& locations);
    // Fewer than 9 bytes or a truncated list (its count included): empty, silently. A wrong
    // magic or version: a warning and an empty list.
    static LocationList parseLocationList(QVariant const& value);

    // Version 2: the times of 0 or more (empty sectors included), in list order.
    static QVariant formatSplitTimes(QList<qint64> const& splitTimes);
    // Version 2 as stored, version 1 without its values of 0 or less; anything damaged: empty,
    // silently.
    static QList<qint64> parseSplitTimes(QVariant const& value);

    // Key and value texts from the greatest key to the smallest.
    static QVariant formatSetup(QMap<QString, QString> const& setup);
    // Anything damaged: empty, silently.
    static QMap<QString, QString> parseSetup(QVariant const& value);

    static QVariant formatDoubleList(QList<double> const& values);
    // NULL, empty, a wrong magic or version, a truncated list: empty, silently. A blob of 1 to 7
    // bytes: the warning "Could not parse list of doubles from SQL. Returning empty.".
    static QList<double> parseDoubleList(QVariant const& value);

    // Receiver types, the nested double list and location list blobs, delays and magnet fields.
    static QVariant formatTrackReceiverInfo(TrackReceiverInfo const& info);
    // NULL, a wrong magic or version: the default value. A short read throws DataException.
    static TrackReceiverInfo parseTrackReceiverInfo(QVariant const& value);

    // Version 2: type and a nested track receiver info blob.
    static QVariant formatSplitSource(SplitSource const& splitSource);
    // Version 1: type and a nested location list blob (written only by the schema upgrade).
    static QVariant formatSplitSource(SplitSourceV1 const& splitSource);
    // NULL, a wrong magic, any version but 2: the default split source. A short read (also of
    // the magic of a non-NULL blob) throws DataException.
    static SplitSource parseSplitSource(QVariant const& value);

    // 16 bytes, no header: first, second.
    static QVariant formatPairOfDoubles(QPair<double, double> const& pair);
    // NULL or fewer than 16 bytes: both NaN.
    static QPair<double, double> parsePairOfDoubles(QVariant const& value);
    // As a pair (latitude, longitude); (0, 0) when either value reads as NaN.
    static QVariant formatLocation2D(Location2D const& location);
    static Location2D parseLocation2D(QVariant const& value);
};

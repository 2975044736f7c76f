#include "store/codecs/SqliteBlobCodecs.h"

#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/MeasurementOrder.h"

#include <QBuffer>
#include <QtEndian>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

qint32 const MEASUREMENTS_VERSION = 4;
qint32 const LOCATION_LIST_VERSION = 1;
qint32 const SPLIT_TIMES_VERSION = 2;
qint32 const SETUP_VERSION = 1;
qint32 const DOUBLE_LIST_VERSION = 1;
qint32 const TRACK_RECEIVER_INFO_VERSION = 1;
qint32 const SPLIT_SOURCE_VERSION = 2;
qint32 const SPLIT_SOURCE_VERSION_1 = 1;

int const SAMPLE_SIZE = int(sizeof(Measurement));
int const STORED_PAIR_SIZE = 16; // int64 time and double value
int const LOCATION_RECORD_SIZE = 20; // two int16 words and two doubles
// The two words that lead each point as a position writes itself into a stream.
qint16 const LOCATION_WORD = 0x102D;
qint16 const LOCATION_WORD_VERSION = 1;
int const PAIR_OF_DOUBLES_SIZE = 16;
int const MEASUREMENTS_HEADER_SIZE = 12;
int const LOCATION_LIST_MIN_SIZE = 9;
int const LOCATION_LIST_HEADER_SIZE = 12;

QString const MEASUREMENTS_ERROR = QStringLiteral("Could not parse Measurements from SQL. Returning empty.");
QString const DOUBLE_LIST_ERROR = QStringLiteral("Could not parse list of doubles from SQL. Returning empty.");

// A blob's bytes; NULL and wrong kinds of value give an empty array.
QByteArray blobBytes(QVariant const& value)
{
    if (value.isNull())
        return QByteArray();
    return value.toByteArray();
}

// Big-endian fields read from and written to raw bytes, exactly as the data stream reads and
// writes them (a double as its IEEE 754 bits).
qint32 bigEndianInt32(char const* bytes)
{
    return qFromBigEndian<qint32>(bytes);
}

double bigEndianDouble(char const* bytes)
{
    quint64 const bits = qFromBigEndian<quint64>(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putBigEndianInt32(char* bytes, qint32 value)
{
    qToBigEndian<qint32>(value, bytes);
}

void putBigEndianInt16(char* bytes, qint16 value)
{
    qToBigEndian<qint16>(value, bytes);
}

void putBigEndianDouble(char* bytes, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian<quint64>(bits, bytes);
}

// A vector of count elements that are about to be written in full: allocated once, not
// cleared first, huge pages advised while the memory is untouched.
template <typename T>
QVector<T> uninitializedVector(int count)
{
    if (count <= 0)
        return QVector<T>();
    QTypedArrayData<T>* const data = QTypedArrayData<T>::allocate(size_t(count));
    Q_CHECK_PTR(data);
    data->size = count;
    adviseHugePages(data->data(), size_t(count) * sizeof(T));
    return QVector<T>(QArrayDataPointerRef<T>{data});
}

QVector<Measurement> uninitializedSamples(int count)
{
    return uninitializedVector<Measurement>(count);
}

// A reader over a blob whose counts are checked against the bytes that follow them.
class BlobReader : public JyxDataStream
{
public:
    explicit BlobReader(QByteArray const& bytes)
        : JyxDataStream(bytes)
        , m_size(bytes.size())
    {
    }

    qint64 remaining() const { return device() ? m_size - device()->pos() : 0; }
    // True when count records of recordSize bytes can still follow.
    bool holds(quint64 count, int recordSize) const
    {
        return count <= quint64(std::numeric_limits<int>::max()) && qint64(count) * recordSize <= remaining();
    }

    // Checked reads: DataException on a short read.
    qint32 readInt32()
    {
        qint32 value = 0;
        *this >> value;
        checkStatus();
        return value;
    }
    quint32 readUInt32()
    {
        quint32 value = 0;
        *this >> value;
        checkStatus();
        return value;
    }
    qint64 readInt64()
    {
        qint64 value = 0;
        *this >> value;
        checkStatus();
        return value;
    }
    double readDouble()
    {
        double value = 0.0;
        *this >> value;
        checkStatus();
        return value;
    }
    QByteArray readByteArray()
    {
        QByteArray value;
        *this >> value;
        return value;
    }

    // A QString as the stream writes it (quint32 byte count, UTF-16 big-endian, 0xFFFFFFFF for
    // a null string); false when the string does not fit into the bytes left.
    bool readString(QString& result)
    {
        quint32 const bytes = readUInt32();
        if (bytes == 0xFFFFFFFFu) {
            result = QString();
            return true;
        }
        if ((bytes & 1u) != 0 || !holds(bytes, 1))
            return false;
        QByteArray raw(int(bytes), Qt::Uninitialized);
        readRawData(raw.data(), int(bytes));
        result.resize(int(bytes / 2));
        ushort* const units = reinterpret_cast<ushort*>(result.data());
        for (int i = 0; i < int(bytes / 2); ++i)
            units[i] = ushort((uchar(raw.at(2 * i)) << 8) | uchar(raw.at(2 * i + 1)));
        return true;
    }

private:
    qint64 m_size;
};

// A writer into a fresh byte array.
class BlobWriter
{
public:
    explicit BlobWriter(int reserve = 0)
    {
        if (reserve > 0)
            m_bytes.reserve(reserve);
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::WriteOnly);
        m_stream.reset(new JyxDataStream(&m_buffer));
    }
    JyxDataStream& stream() { return *m_stream; }
    void writeHeader(qint32 magic, qint32 version) { *m_stream << magic << version; }
    // A complete nested blob as a byte array field.
    void writeNested(QVariant const& blob) { *m_stream << blob.toByteArray(); }
    QByteArray take()
    {
        m_stream.reset();
        m_buffer.close();
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<JyxDataStream> m_stream;
};

// The rest of a version 1 series: a map of time to value, read into ascending time. A map that
// is cut short or announces more entries than follow reads as empty.
QVector<Measurement> readMeasurementMap(BlobReader& reader)
{
    quint32 const count = reader.readUInt32();
    if (!reader.holds(count, STORED_PAIR_SIZE))
        return QVector<Measurement>();
    QVector<Measurement> samples;
    samples.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        qint64 const time = reader.readInt64();
        double const value = reader.readDouble();
        samples.append(Measurement(time, value));
    }
    // Entries with equal times come back in the order the map held them: reversed from the
    // stream, as a map that inserts each entry in front of its equals would.
    std::reverse(samples.begin(), samples.end());
    std::stable_sort(
        samples.begin(), samples.end(), [](Measurement const& a, Measurement const& b) { return a.time < b.time; });
    return samples;
}

// A sample count followed by count records of recordSize bytes, or DataException.
int readSampleCount(BlobReader& reader, int recordSize)
{
    qint32 const count = reader.readInt32();
    if (count < 0 || !reader.holds(quint32(count), recordSize))
        throw DataException(QStringLiteral("Sample count beyond the end of the data"), 1);
    return count;
}

QVector<Measurement> readMeasurements(BlobReader& reader, qint32 version)
{
    switch (version) {
    case 1:
        return readMeasurementMap(reader);
    case 2: {
        int const count = readSampleCount(reader, STORED_PAIR_SIZE);
        QVector<Measurement> samples(count);
        for (Measurement& sample : samples) {
            sample.time = reader.readInt64();
            sample.value = reader.readDouble();
        }
        return samples;
    }
    case 3: {
        int const count = readSampleCount(reader, SAMPLE_SIZE);
        QVector<Measurement> scratch(count);
        reader.readRawData(reinterpret_cast<char*>(scratch.data()), count * SAMPLE_SIZE);
        QVector<Measurement> samples;
        samples.reserve(count);
        for (Measurement const& sample : qAsConst(scratch)) {
            if (!samples.isEmpty() && samples.constLast().time == sample.time)
                continue;
            samples.append(sample);
        }
        return samples;
    }
    default: {
        int const count = readSampleCount(reader, SAMPLE_SIZE);
        QVector<Measurement> samples = uninitializedSamples(count);
        if (count > 0)
            reader.readRawData(reinterpret_cast<char*>(samples.data()), count * SAMPLE_SIZE);
        return samples;
    }
    }
}

// The points of a list whose header has been read: count records of LOCATION_RECORD_SIZE bytes
// at records, all present. Each record is two words, skipped, then latitude and longitude.
LocationList readLocationRecords(char const* records, int count)
{
    LocationList locations = uninitializedVector<Location2D>(count);
    Location2D* const out = locations.data();
    for (int i = 0; i < count; ++i, records += LOCATION_RECORD_SIZE) {
        out[i].latitude = bigEndianDouble(records + 4);
        out[i].longitude = bigEndianDouble(records + 12);
    }
    return locations;
}

QList<double> readDoubles(BlobReader& reader)
{
    quint32 const count = reader.readUInt32();
    QList<double> values;
    if (!reader.holds(count, 8))
        return values;
    values.reserve(int(count));
    for (quint32 i = 0; i < count; ++i)
        values.append(reader.readDouble());
    return values;
}

QPair<double, double> notANumberPair()
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    return qMakePair(nan, nan);
}

} // namespace

QVariant SqliteBlobCodecs::formatMeasurements(QVector<Measurement> const& measurements)
{
    MeasurementsWriter writer(measurements.size());
    writer.append(measurements.constData(), measurements.size());
    return QVariant(writer.take());
}

namespace {
// The header of a series' blob as the data stream writes it; the samples follow as one block.
void putMeasurementsHeader(char* out, int count)
{
    putBigEndianInt32(out, SqliteBlobCodecs::MEASUREMENTS_MAGIC);
    putBigEndianInt32(out + 4, MEASUREMENTS_VERSION);
    putBigEndianInt32(out + 8, qint32(count));
}
} // namespace

SqliteBlobCodecs::MeasurementsWriter::MeasurementsWriter(int count)
    : m_bytes(int(MEASUREMENTS_HEADER_SIZE + qint64(count) * SAMPLE_SIZE), Qt::Uninitialized)
{
    char* const out = m_bytes.data();
    adviseHugePages(out, size_t(m_bytes.size()));
    putMeasurementsHeader(out, count);
    m_next = out + MEASUREMENTS_HEADER_SIZE;
}

void SqliteBlobCodecs::MeasurementsWriter::append(Measurement const* samples, int count)
{
    size_t const size = size_t(count) * SAMPLE_SIZE;
    Q_ASSERT(m_next + size <= m_bytes.constData() + m_bytes.size());
    if (size > 0)
        std::memcpy(m_next, samples, size);
    m_next += size;
}

QByteArray SqliteBlobCodecs::MeasurementsWriter::take()
{
    Q_ASSERT(m_next == m_bytes.constData() + m_bytes.size());
    m_next = nullptr;
    return std::move(m_bytes);
}

SqliteBlobCodecs::OrderingMeasurementsWriter::OrderingMeasurementsWriter(int room)
    // The samples lie at the first offset after the header where a sample is aligned, at most
    // alignof(Measurement) - 1 bytes later; they move down onto the header's end when taken.
    : m_bytes(int(MEASUREMENTS_HEADER_SIZE + qint64(alignof(Measurement)) + qint64(room) * SAMPLE_SIZE), Qt::Uninitialized)
    , m_room(room)
{
    char* const out = m_bytes.data();
    adviseHugePages(out, size_t(m_bytes.size()));
    quintptr const after = quintptr(out + MEASUREMENTS_HEADER_SIZE);
    m_samples = reinterpret_cast<Measurement*>(out + MEASUREMENTS_HEADER_SIZE
        + (alignof(Measurement) - after % alignof(Measurement)) % alignof(Measurement));
}

bool SqliteBlobCodecs::OrderingMeasurementsWriter::append(Measurement const& sample)
{
    if (m_count == m_room) {
        m_count = int(sortWithoutEqualTimes(m_samples, m_samples + m_count) - m_samples);
        if (m_count == m_room)
            return false;
    }
    m_samples[m_count++] = sample;
    return true;
}

QByteArray SqliteBlobCodecs::OrderingMeasurementsWriter::take()
{
    m_count = int(sortWithoutEqualTimes(m_samples, m_samples + m_count) - m_samples);
    char* const out = m_bytes.data();
    std::memmove(out + MEASUREMENTS_HEADER_SIZE, m_samples, size_t(m_count) * SAMPLE_SIZE);
    putMeasurementsHeader(out, m_count);
    m_bytes.resize(MEASUREMENTS_HEADER_SIZE + m_count * SAMPLE_SIZE);
    // The room of repeated times goes back (shrunk where it lies, by the C library).
    if (m_bytes.capacity() - m_bytes.size() > m_bytes.size() / 8)
        m_bytes.squeeze();
    m_samples = nullptr;
    m_room = 0;
    return std::move(m_bytes);
}

QVector<Measurement> SqliteBlobCodecs::parseMeasurements(QVariant const& value)
{
    QByteArray const bytes = blobBytes(value);
    if (bytes.isEmpty())
        return QVector<Measurement>();
    // The written version with a count its bytes hold: one block copy.
    if (bytes.size() >= MEASUREMENTS_HEADER_SIZE && bigEndianInt32(bytes.constData()) == MEASUREMENTS_MAGIC
        && bigEndianInt32(bytes.constData() + 4) == MEASUREMENTS_VERSION) {
        qint32 const count = bigEndianInt32(bytes.constData() + 8);
        if (count >= 0 && qint64(count) * SAMPLE_SIZE <= qint64(bytes.size()) - MEASUREMENTS_HEADER_SIZE) {
            QVector<Measurement> samples = uninitializedSamples(count);
            if (count > 0)
                std::memcpy(samples.data(), bytes.constData() + MEASUREMENTS_HEADER_SIZE, size_t(count) * SAMPLE_SIZE);
            return samples;
        }
    }
    try {
        BlobReader reader(bytes);
        if (reader.readInt32() != MEASUREMENTS_MAGIC)
            return QVector<Measurement>();
        qint32 const version = reader.readInt32();
        if (version < 1 || version > MEASUREMENTS_VERSION)
            return QVector<Measurement>();
        return readMeasurements(reader, version);
    } catch (DataException const&) {
        qCritical().noquote() << MEASUREMENTS_ERROR;
        return QVector<Measurement>();
    }
}

int SqliteBlobCodecs::measurementsCount(QByteArray const& head, qint64 length)
{
    if (head.size() != MEASUREMENTS_HEADER_SIZE || bigEndianInt32(head.constData()) != MEASUREMENTS_MAGIC
        || bigEndianInt32(head.constData() + 4) != MEASUREMENTS_VERSION)
        return -1;
    qint32 const count = bigEndianInt32(head.constData() + 8);
    if (count < 0 || MEASUREMENTS_HEADER_SIZE + qint64(count) * SAMPLE_SIZE != length)
        return -1;
    return count;
}

QVector<Measurement> SqliteBlobCodecs::uninitializedMeasurements(int count)
{
    return uninitializedSamples(count);
}

QVariant SqliteBlobCodecs::formatLocationList(LocationList const& locations)
{
    // Every field as the data stream writes it, straight into the blob's bytes.
    QByteArray bytes(LOCATION_LIST_HEADER_SIZE + LOCATION_RECORD_SIZE * locations.size(), Qt::Uninitialized);
    char* out = bytes.data();
    putBigEndianInt32(out, LOCATION_LIST_MAGIC);
    putBigEndianInt32(out + 4, LOCATION_LIST_VERSION);
    putBigEndianInt32(out + 8, qint32(locations.size()));
    out += LOCATION_LIST_HEADER_SIZE;
    for (Location2D const& location : locations) {
        putBigEndianInt16(out, LOCATION_WORD);
        putBigEndianInt16(out + 2, LOCATION_WORD_VERSION);
        putBigEndianDouble(out + 4, location.latitude);
        putBigEndianDouble(out + 12, location.longitude);
        out += LOCATION_RECORD_SIZE;
    }
    return QVariant(bytes);
}

LocationList SqliteBlobCodecs::parseLocationList(QVariant const& value)
{
    QByteArray const bytes = blobBytes(value);
    if (bytes.size() < LOCATION_LIST_MIN_SIZE)
        return LocationList();
    // Magic and version are always there (at least 9 bytes); the fields as the data stream
    // reads them, straight from the blob's bytes.
    char const* const in = bytes.constData();
    qint32 const magic = bigEndianInt32(in);
    if (magic != LOCATION_LIST_MAGIC) {
        qWarning().noquote() << QStringLiteral("Bad location list magic during parsing: %1. Expected: %2")
                                    .arg(quint32(magic))
                                    .arg(quint32(LOCATION_LIST_MAGIC));
        return LocationList();
    }
    qint32 const version = bigEndianInt32(in + 4);
    if (version != LOCATION_LIST_VERSION) {
        qWarning().noquote() << QStringLiteral("Bad location list version during parsing: %1").arg(quint32(version));
        return LocationList();
    }
    // A list that is cut short, its count included, reads as empty without a word.
    if (bytes.size() < LOCATION_LIST_HEADER_SIZE)
        return LocationList();
    quint32 const count = quint32(bigEndianInt32(in + 8));
    if (quint64(count) * LOCATION_RECORD_SIZE > quint64(bytes.size() - LOCATION_LIST_HEADER_SIZE))
        return LocationList();
    return readLocationRecords(in + LOCATION_LIST_HEADER_SIZE, int(count));
}

QVariant SqliteBlobCodecs::formatSplitTimes(QList<qint64> const& splitTimes)
{
    // Empty sectors stay: an out lap that passed no split before its first start/finish
    // crossing keeps its time under the last sector, and a magnet split moved back by one opens
    // an empty first sector. Version 2 is read as stored.
    QList<qint64> kept;
    for (qint64 time : splitTimes) {
        if (time >= 0)
            kept.append(time);
    }
    BlobWriter writer(12 + 8 * kept.size());
    writer.writeHeader(SPLIT_TIMES_MAGIC, SPLIT_TIMES_VERSION);
    writer.stream() << quint32(kept.size());
    for (qint64 time : qAsConst(kept))
        writer.stream() << time;
    return QVariant(writer.take());
}

QList<qint64> SqliteBlobCodecs::parseSplitTimes(QVariant const& value)
{
    // Read straight from the bytes, without a data stream: lists of runs read this for every lap.
    // Magic, version, count, then the times; version 1 kept times that were not positive, which
    // are left out. A list cut short or of an unknown version reads as empty.
    QByteArray const bytes = blobBytes(value);
    constexpr int HEADER = 12;
    if (bytes.size() < HEADER)
        return QList<qint64>();
    char const* const in = bytes.constData();
    qint32 const version = bigEndianInt32(in + 4);
    if (bigEndianInt32(in) != SPLIT_TIMES_MAGIC || (version != SPLIT_TIMES_VERSION && version != 1))
        return QList<qint64>();
    quint32 const count = quint32(bigEndianInt32(in + 8));
    if (quint64(count) * 8 > quint64(bytes.size() - HEADER))
        return QList<qint64>();
    QList<qint64> times;
    times.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        qint64 const time = qFromBigEndian<qint64>(in + HEADER + 8 * qsizetype(i));
        if (version == SPLIT_TIMES_VERSION || time > 0)
            times.append(time);
    }
    return times;
}

QVariant SqliteBlobCodecs::formatSetup(QMap<QString, QString> const& setup)
{
    BlobWriter writer;
    writer.writeHeader(SETUP_MAGIC, SETUP_VERSION);
    writer.stream() << quint32(setup.size());
    for (auto it = setup.constEnd(); it != setup.constBegin();) {
        --it;
        writer.stream() << it.key() << it.value();
    }
    return QVariant(writer.take());
}

QMap<QString, QString> SqliteBlobCodecs::parseSetup(QVariant const& value)
{
    QByteArray const bytes = blobBytes(value);
    if (bytes.size() < 4)
        return QMap<QString, QString>();
    try {
        BlobReader reader(bytes);
        if (reader.readInt32() != SETUP_MAGIC || reader.readInt32() != SETUP_VERSION)
            return QMap<QString, QString>();
        quint32 const count = reader.readUInt32();
        // Every entry takes at least its two string lengths.
        if (!reader.holds(count, 8))
            return QMap<QString, QString>();
        QMap<QString, QString> setup;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            QString text;
            if (!reader.readString(key) || !reader.readString(text))
                return QMap<QString, QString>();
            setup.insert(key, text);
        }
        return setup;
    } catch (DataException const&) {
        return QMap<QString, QString>();
    }
}

QVariant SqliteBlobCodecs::formatDoubleList(QList<double> const& values)
{
    BlobWriter writer(12 + 8 * values.size());
    writer.writeHeader(DOUBLE_LIST_MAGIC, DOUBLE_LIST_VERSION);
    writer.stream() << quint32(values.size());
    for (double value : values)
        writer.stream() << value;
    return QVariant(writer.take());
}

QList<double> SqliteBlobCodecs::parseDoubleList(QVariant const& value)
{
    QByteArray const bytes = blobBytes(value);
    if (bytes.isEmpty())
        return QList<double>();
    BlobReader reader(bytes);
    try {
        if (reader.readInt32() != DOUBLE_LIST_MAGIC || reader.readInt32() != DOUBLE_LIST_VERSION)
            return QList<double>();
    } catch (DataException const&) {
        qWarning().noquote() << DOUBLE_LIST_ERROR;
        return QList<double>();
    }
    try {
        return readDoubles(reader);
    } catch (DataException const&) {
        return QList<double>();
    }
}

QVariant SqliteBlobCodecs::formatTrackReceiverInfo(TrackReceiverInfo const& info)
{
    BlobWriter writer;
    writer.writeHeader(TRACK_RECEIVER_INFO_MAGIC, TRACK_RECEIVER_INFO_VERSION);
    writer.stream() << qint32(info.startFinishReceiver) << qint32(info.splitReceiver);
    writer.writeNested(formatDoubleList(info.distanceSplitPoints));
    writer.writeNested(formatLocationList(info.splitPoints));
    writer.stream() << qint64(info.irDelayTime) << qint64(info.loopDelayTime) << qint32(info.magnetCount)
                    << qint32(info.magnetDelay);
    return QVariant(writer.take());
}

TrackReceiverInfo SqliteBlobCodecs::parseTrackReceiverInfo(QVariant const& value)
{
    TrackReceiverInfo info;
    if (value.isNull())
        return info;
    QByteArray const bytes = value.toByteArray();
    if (bytes.isNull())
        return info;
    BlobReader reader(bytes);
    if (reader.readInt32() != TRACK_RECEIVER_INFO_MAGIC || reader.readInt32() != TRACK_RECEIVER_INFO_VERSION)
        return info;
    info.startFinishReceiver = reader.readInt32();
    info.splitReceiver = reader.readInt32();
    info.distanceSplitPoints = parseDoubleList(QVariant(reader.readByteArray()));
    info.splitPoints = parseLocationList(QVariant(reader.readByteArray()));
    info.irDelayTime = reader.readInt64();
    info.loopDelayTime = reader.readInt64();
    info.magnetCount = reader.readInt32();
    info.magnetDelay = reader.readInt32();
    return info;
}

QVariant SqliteBlobCodecs::formatSplitSource(SplitSource const& splitSource)
{
    BlobWriter writer;
    writer.writeHeader(SPLIT_SOURCE_MAGIC, SPLIT_SOURCE_VERSION);
    writer.stream() << qint32(splitSource.type);
    writer.writeNested(formatTrackReceiverInfo(splitSource.info));
    return QVariant(writer.take());
}

QVariant SqliteBlobCodecs::formatSplitSource(SplitSourceV1 const& splitSource)
{
    BlobWriter writer;
    writer.writeHeader(SPLIT_SOURCE_MAGIC, SPLIT_SOURCE_VERSION_1);
    writer.stream() << qint32(splitSource.type);
    writer.writeNested(formatLocationList(splitSource.splitPoints));
    return QVariant(writer.take());
}

SplitSource SqliteBlobCodecs::parseSplitSource(QVariant const& value)
{
    SplitSource splitSource;
    if (value.isNull())
        return splitSource;
    QByteArray const bytes = value.toByteArray();
    if (bytes.isNull())
        return splitSource;
    BlobReader reader(bytes);
    if (reader.readInt32() != SPLIT_SOURCE_MAGIC || reader.readInt32() != SPLIT_SOURCE_VERSION)
        return splitSource;
    splitSource.type = reader.readInt32();
    splitSource.info = parseTrackReceiverInfo(QVariant(reader.readByteArray()));
    return splitSource;
}

QVariant SqliteBlobCodecs::formatPairOfDoubles(QPair<double, double> const& pair)
{
    BlobWriter writer(PAIR_OF_DOUBLES_SIZE);
    writer.stream() << pair.first << pair.second;
    return QVariant(writer.take());
}

QPair<double, double> SqliteBlobCodecs::parsePairOfDoubles(QVariant const& value)
{
    QByteArray const bytes = blobBytes(value);
    if (bytes.size() < PAIR_OF_DOUBLES_SIZE)
        return notANumberPair();
    try {
        BlobReader reader(bytes);
        double const first = reader.readDouble();
        double const second = reader.readDouble();
        return qMakePair(first, second);
    } catch (DataException const&) {
        qWarning().noquote() << QStringLiteral("Exception while parsing pair of doubles");
        return notANumberPair();
    }
}

QVariant SqliteBlobCodecs::formatLocation2D(Location2D const& location)
{
    return formatPairOfDoubles(qMakePair(location.latitude, location.longitude));
}

Location2D SqliteBlobCodecs::parseLocation2D(QVariant const& value)
{
    QPair<double, double> const pair = parsePairOfDoubles(value);
    if (qIsNaN(pair.first) || qIsNaN(pair.second))
        return Location2D(0.0, 0.0);
    return Location2D(pair.first, pair.second);
}

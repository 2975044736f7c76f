// The package record of a run: its own columns, tags, the raw values of its channel data and its
// videos. Drivers, vehicles, tracks, layouts, channels and laps are records of their own; the run
// record refers to them by their ids in the package.
//
// The reader trusts no count from the file: a series' room is reserved only once its count has
// been checked against the bytes the file has left and the memory there is, nothing else is
// reserved from a count, and every loop stops at the first read that fails, with a DataException.
// Video paths are stored as text; no file is opened.

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/platform/AvailableMemory.h"
#include "model/platform/LargeBuffers.h"
#include "store/rows/RowRecords.h"
#include "store/rows/SqliteChannel.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"
#include "store/rows/SqliteVideo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

QString const RECORD_NAME = QStringLiteral("run");

template <class T> T readValue(QDataStream& stream)
{
    return SqliteRows::readChecked<T>(stream, RECORD_NAME);
}

// A text for a column that takes no null (tags, a video's path and angle): a null text (length
// 0xFFFFFFFF) is nothing a writer wrote there, so it is damage.
QString readRequiredText(QDataStream& stream)
{
    QString const text = readValue<QString>(stream);
    if (text.isNull())
        throw DataException(QStringLiteral("The %1 record is damaged or incomplete.").arg(RECORD_NAME));
    return text;
}

// The package entry of the kind under the id as T; null when there is none or it is of another kind.
template <class T> JyxReference<T> resolve(ExportablePackage const& package, int id, ExportablePackage::Type type)
{
    return JyxReference<T>(package.getExportable(id, type));
}

// Samples travel in blocks of this many (16 bytes each) between the stream and the series.
constexpr quint32 SAMPLE_BLOCK = 65536;
constexpr int SAMPLE_SIZE = 16;

void failShortRecord(QDataStream& stream)
{
    SqliteRows::failShortRecord(stream, RECORD_NAME);
}

// Reads a series written as a Qt vector of measurements, its count checked against the bytes left
// and the memory there before anything is allocated. Samples with a negative time are dropped.
QVector<Measurement> readMeasurements(QDataStream& stream)
{
    return SqliteRows::readSampleSeries(
        stream, RECORD_NAME, true, [](qint64 count) { requireMemoryFor(count * SAMPLE_SIZE); });
}

// Samples read and converted at a time by readEncodedMeasurements: small enough to stay in the
// processor's cache between the read and the conversion.
constexpr int DECODE_PIECE = 16384;
// A series out of time order is put in order, and rid of its repeated times, in its own buffer
// whenever the samples kept have doubled since it was last done, and not before this many: a
// series that gives the same few times over and over never fills more of the buffer than that.
constexpr int ORDER_EVERY_AT_LEAST = 1 << 16;

// Reads a series like readMeasurements, but straight into an encoded buffer in the store's
// encoding (SqliteData::MEASUREMENTS_HEADER_BYTES of room for the header, then the samples as
// they lie in memory, in strictly ascending time): SqliteData's reused buffer when the series
// fits it, else `own`, whose room is kept from one series to the next. `encoded` is set to the
// buffer used. Only for a device that tells its size. Returns the samples kept (0 when the file
// gives none).
//
// The count is checked before anything is allocated: a count the rest of the file cannot hold
// ends the record as damaged, one whose series (and the row the store builds of it) would not
// fit in the memory there is refused with the readers' message. Samples out of order are put in
// order in the buffer they were read into, repeated times dropped, the read going on right after
// the samples kept: no copy of the series is made, and a series of few distinct times touches
// little more of its buffer than those.
int readEncodedMeasurements(QDataStream& stream, QByteArray& own, QByteArray*& encoded)
{
    constexpr int HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
    // Room after the header for moving the samples onto their alignment to order them.
    constexpr int ALIGNMENT = int(alignof(Measurement));
    quint32 const count = readValue<quint32>(stream);
    encoded = &own;
    if (count == 0)
        return 0;
    qint64 const left = SqliteRows::bytesLeft(stream);
    if (left < 0 || qint64(count) * SAMPLE_SIZE > left
        || count > quint32((std::numeric_limits<int>::max() - HEADER - ALIGNMENT) / SAMPLE_SIZE))
        failShortRecord(stream);
    int const size = HEADER + int(count) * SAMPLE_SIZE;
    requireMemoryFor(2 * qint64(size));
    int const room = size + ALIGNMENT;
    if (room <= SqliteData::REUSED_ENCODING_BYTES)
        encoded = &SqliteData::reusedEncoding();
    QByteArray& buffer = *encoded;
    if (buffer.capacity() < room) {
        // Fresh room: huge pages are asked for before its first write.
        buffer = QByteArray();
        buffer.reserve(room);
        adviseHugePages(buffer.constData(), std::size_t(room));
    }
    buffer.resize(room);
    char* const bytes = buffer.data() + HEADER;
    char* const aligned = bytes + (ALIGNMENT - int(quintptr(bytes) % ALIGNMENT)) % ALIGNMENT;
    // Piece by piece: read just after the samples kept so far, then converted from big-endian to
    // memory order while the piece is still in the cache, dropping negative times (the samples
    // kept move towards the front, never past the piece being read).
    int kept = 0;
    bool ascending = true;
    qint64 last = 0;
    int orderAt = ORDER_EVERY_AT_LEAST;
    for (quint32 done = 0; done < count;) {
        int const n = int(std::min<quint32>(count - done, DECODE_PIECE));
        char* const piece = bytes + qint64(kept) * SAMPLE_SIZE;
        if (stream.readRawData(piece, n * SAMPLE_SIZE) != n * SAMPLE_SIZE)
            failShortRecord(stream);
        for (int i = 0; i < n; ++i) {
            char const* const in = piece + qint64(i) * SAMPLE_SIZE;
            qint64 const time = qFromBigEndian<qint64>(in);
            quint64 const bits = qFromBigEndian<quint64>(in + 8);
            if (time < 0)
                continue;
            if (kept > 0 && time <= last)
                ascending = false;
            last = time;
            char* const out = bytes + qint64(kept++) * SAMPLE_SIZE;
            qToUnaligned(time, out);
            qToUnaligned(bits, out + 8);
        }
        done += quint32(n);
        if (!ascending && kept >= orderAt) {
            kept = SqliteRows::orderInPlace(bytes, aligned, kept);
            orderAt = std::max(ORDER_EVERY_AT_LEAST, 2 * kept);
        }
    }
    if (!ascending)
        kept = SqliteRows::orderInPlace(bytes, aligned, kept);
    buffer.resize(HEADER + kept * SAMPLE_SIZE);
    return kept;
}

// The samples of a buffer filled by readEncodedMeasurements.
QVector<Measurement> decodedSamples(QByteArray const& encoded, int count)
{
    QVector<Measurement> values(count);
    std::memcpy(values.data(), encoded.constData() + SqliteData::MEASUREMENTS_HEADER_BYTES,
        std::size_t(count) * SAMPLE_SIZE);
    return values;
}

// Writes the series as readMeasurements reads it, block by block.
void writeMeasurements(JyxDataStream& stream, QVector<Measurement> const& values)
{
    stream << quint32(values.size());
    QByteArray block;
    for (int done = 0; done < values.size();) {
        int const n = std::min(values.size() - done, int(SAMPLE_BLOCK));
        block.resize(n * SAMPLE_SIZE);
        char* at = block.data();
        for (int i = 0; i < n; ++i, at += SAMPLE_SIZE) {
            Measurement const& m = values[done + i];
            quint64 bits = 0;
            std::memcpy(&bits, &m.value, sizeof bits);
            qToBigEndian<qint64>(m.time, at);
            qToBigEndian<quint64>(bits, at + 8);
        }
        stream.writeRawData(block.constData(), block.size());
        done += n;
    }
}

bool isForeignBookkeeping(WithProperties::PropertyKey key)
{
    switch (key) {
    case WithProperties::CLOUD_ID:
    case WithProperties::DIRTY_FLAG:
    case WithProperties::ROW_VERSION:
    case WithProperties::UNSYNCABLE_REASON:
    case WithProperties::UNSYNCABLE_COUNT:
        return true;
    default:
        return false;
    }
}

} // namespace

void SqliteRun::writeToStream(JyxDataStream& stream)
{
    // A layout without a track writes no record of its own, so the run cannot refer to it.
    JyxReference<TrackLayout> const layout = getTrackLayout();
    int const layoutId = layout && layout->getTrack() ? getTrackLayoutId() : -1;
    stream << qint32(getId()) << qint32(getDriverId()) << qint32(layoutId) << qint32(getVehicleId());
    stream << SqliteStore::formatDateTime(getStartTime());
    stream << getName();
    QStringList const tags = getSortedTags();
    stream << qint32(tags.size());
    for (QString const& tag : tags)
        stream << tag;

    QMap<int, JyxReference<Channel>> channels;
    for (JyxReference<Channel> const& channel : getChannelsWithData()) {
        if (getData(channel, false))
            channels.insert(JyxReference<SqliteChannel>(channel)->getId(), channel);
    }
    stream << qint32(channels.size());
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        JyxReference<SqliteData> const data(getData(it.value(), false));
        QVector<Measurement> const values = data->getRawValues();
        stream << qint32(it.key());
        writeMeasurements(stream, values);
        stream << SqliteStore::formatDateTime(data->getCreatedOn()) << SqliteStore::formatDateTime(data->getUpdatedOn());
    }

    stream << getPreferGPSDistance() << SqliteStore::formatSplitSource(getSplitSource()) << getNotes();

    VideoMultiMap const videos = getVideos();
    stream << qint32(videos.size());
    for (auto it = videos.cbegin(); it != videos.cend(); ++it) {
        JyxReference<SqliteVideo> const video(it.value());
        stream << video->getPath().absoluteFilePath() << video->getAngle() << qint64(video->getDuration())
               << qint64(video->getOffset());
        stream << SqliteStore::formatVideoQuality(video->getQuality())
               << SqliteStore::formatProperties(video->getProperties())
               << SqliteStore::formatDateTime(video->getCreatedOn()) << SqliteStore::formatDateTime(video->getUpdatedOn());
    }

    stream << getSourceFileChecksum() << SqliteStore::formatParserType(getParserType())
           << SqliteStore::formatDateTime(getCreatedOn()) << SqliteStore::formatDateTime(getUpdatedOn())
           << SqliteStore::formatVisibility(getVisibility());
}

bool SqliteRun::readFromStream(QDataStream& stream, ExportablePackage& package, int version)
{
    int const driverRef = readValue<qint32>(stream);
    if (driverRef != -1) {
        JyxReference<Driver> const driver = resolve<Driver>(package, driverRef, ExportablePackage::DRIVER);
        if (!driver)
            return false;
        setDriver(driver);
    }

    int const placeRef = readValue<qint32>(stream);
    if (placeRef != -1) {
        if (version >= 23) {
            JyxReference<TrackLayout> const layout
                = resolve<TrackLayout>(package, placeRef, ExportablePackage::TRACK_LAYOUT);
            if (!layout)
                return false;
            setTrackLayout(layout);
        } else {
            // Older files refer to a track: the run goes on its first layout.
            JyxReference<Track> const track = resolve<Track>(package, placeRef, ExportablePackage::TRACK);
            if (!track)
                return false;
            QList<JyxReference<TrackLayout>> const layouts = track->getLayouts();
            if (layouts.isEmpty())
                return false;
            setTrackLayout(layouts.first());
        }
    }

    int const vehicleRef = readValue<qint32>(stream);
    if (vehicleRef != -1) {
        JyxReference<Vehicle> const vehicle = resolve<Vehicle>(package, vehicleRef, ExportablePackage::VEHICLE);
        if (!vehicle)
            return false;
        setVehicle(vehicle);
    }

    setStartTime(SqliteStore::parseDateTime(readValue<QVariant>(stream)));
    setName(readValue<QString>(stream));
    int const tagCount = readValue<qint32>(stream);
    for (int i = 0; i < tagCount; ++i)
        addTag(readRequiredText(stream));

    bool full = false;
    if (version > 1) {
        int const channelCount = readValue<qint32>(stream);
        bool const seekable = SqliteRows::bytesLeft(stream) >= 0;
        QByteArray ownEncoding;
        // The series of the run before this record and those the record has made so far: asking
        // the run after each new series would read its list of series again every time.
        ChannelSet const before = getChannelsWithDataWithRemoved();
        QHash<Channel*, JyxReference<Data>> made;
        for (int i = 0; i < channelCount; ++i) {
            int const channelRef = readValue<qint32>(stream);
            JyxReference<Channel> const channel = resolve<Channel>(package, channelRef, ExportablePackage::CHANNEL);
            if (!channel)
                return false;
            // The block is read completely before its series is created or written. On a file
            // the samples go straight into the store's encoding, put in order there, in a buffer
            // kept for every series (the store's reused one, as long as the series fits it); an
            // empty series, or one from a device that cannot tell its size, takes the sorting
            // path.
            QVector<Measurement> values;
            int encodedCount = 0;
            QByteArray* encodedIn = &ownEncoding;
            if (seekable)
                encodedCount = readEncodedMeasurements(stream, ownEncoding, encodedIn);
            else
                values = readMeasurements(stream);
            QDateTime createdOn;
            QDateTime updatedOn;
            if (version >= 15) {
                createdOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
                updatedOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
            }
            JyxReference<Data> data = made.value(channel.data());
            if (!data && before.contains(channel))
                data = getData(channel, false);
            if (!data) {
                data = newData(channel, false);
                made.insert(channel.data(), data);
            }
            JyxReference<SqliteData> const row(data);
            if (row && encodedCount > 0)
                row->setEncodedValues(*encodedIn, encodedCount, version >= 15 ? &createdOn : nullptr,
                    version >= 15 ? updatedOn : QDateTime::currentDateTime());
            else if (encodedCount > 0)
                data->setRawValues(decodedSamples(*encodedIn, encodedCount));
            else if (row && version >= 15)
                row->setRawValuesAndTimes(values, createdOn, updatedOn);
            else
                data->setRawValues(values);
            // The series is in the store now; a long run would otherwise be held twice while
            // it is read. It is read again from the store when asked for.
            if (row)
                row->forgetValues();
        }
        full = readRest(stream, version);
    }
    if (!full) {
        setParserType(ParserType(0));
        setVisibility(SessionVisibility(0));
    }
    SqliteRows::checkRecord(stream, RECORD_NAME);
    return true;
}

bool SqliteRun::readRest(QDataStream& stream, int version)
{
    if (version < 5)
        return false;
    setPreferGPSDistance(readValue<bool>(stream));
    setSplitSource(SqliteStore::parseSplitSource(readValue<QVariant>(stream)));
    if (version < 7)
        return false;
    setNotes(readValue<QString>(stream));
    if (version < 9)
        return false;

    int const videoCount = readValue<qint32>(stream);
    for (int i = 0; i < videoCount; ++i) {
        QString const path = readRequiredText(stream);
        QString const angle = readRequiredText(stream);
        qint64 const duration = readValue<qint64>(stream);
        qint64 const offset = readValue<qint64>(stream);
        Video::Quality quality = Video::Quality(0);
        QMap<WithProperties::PropertyKey, QVariant> properties;
        QDateTime createdOn;
        QDateTime updatedOn;
        if (version >= 19) {
            quality = SqliteStore::parseVideoQuality(readValue<QVariant>(stream));
            properties = SqliteStore::parseProperties(readValue<QVariant>(stream));
            createdOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
            updatedOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
        } else {
            createdOn = QDateTime::currentDateTime();
            updatedOn = createdOn;
        }
        JyxReference<Video> const video = newVideo();
        video->setAngle(angle);
        video->setDuration(duration);
        video->setOffset(offset);
        // Kept as text: the file is neither opened nor looked at here.
        video->setPath(QFileInfo(path));
        // The other installation's cloud bookkeeping (id, dirty flag, row version, sync
        // failures) means nothing here and would tie the copy to the original's cloud row.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (!isForeignBookkeeping(it.key()))
                video->setProperty(it.key(), it.value());
        }
        video->setQuality(quality);
        JyxReference<SqliteVideo> const row(video);
        if (row) {
            row->setCreatedOn(createdOn);
            row->setUpdatedOn(updatedOn);
        }
    }

    if (version < 10)
        return false;
    setSourceFileChecksum(readValue<QString>(stream));
    if (version < 11)
        return false;
    setParserType(SqliteStore::parseParserType(readValue<QVariant>(stream)));
    if (version < 15) {
        setVisibility(SessionVisibility(0));
        return true;
    }
    QDateTime const createdOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
    QDateTime const updatedOn = SqliteStore::parseDateTime(readValue<QVariant>(stream));
    setCreatedOn(createdOn);
    setUpdatedOn(updatedOn);
    if (version < 27) {
        setVisibility(SessionVisibility(0));
        return true;
    }
    setVisibility(SqliteStore::parseVisibility(readValue<QVariant>(stream)));
    return true;
}

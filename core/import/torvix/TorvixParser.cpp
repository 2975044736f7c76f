#include "import/torvix/TorvixParser.h"

#include "devices/torvix/SessionHeader.h"
#include "devices/torvix/TorvixTypes.h"
#include "import/channels/TorvixChannels.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/ScratchStoreCloser.h"
#include "import/torvix/TorvixRunHeader.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

QString const TorvixParser::EXTENSION = QStringLiteral(".jyxtvx");
QString const TorvixParser::SECTORS_MAGIC = QStringLiteral("TORVIXSectors");
QString const TorvixParser::DATA_MAGIC = QStringLiteral("TORVIXData");

namespace {

constexpr char LAP_MARKER[] = {char(0x80), char(0x80), char(0x80), char(0x80)};
constexpr int LAP_MARKER_SIZE = 7;
// The markers that close a run's data where the lap timer's PC software saves it (a Tvx file,
// whose container copies the data up to and including the marker): no sample record.
constexpr char DATA_END_MARKERS[][4] = {
    {char(0x80), char(0xFF), char(0xFE), char(0xFC)}, {char(0x80), char(0xFF), char(0xFE), char(0xFB)}};
constexpr int DATA_END_MARKER_SIZE = 4;

// Whether the data's last bytes from `position` on are exactly an end marker.
bool endsWithDataEndMarker(char const* bytes, int position, int end)
{
    if (end - position != DATA_END_MARKER_SIZE)
        return false;
    for (auto const& marker : DATA_END_MARKERS) {
        if (std::equal(marker, marker + DATA_END_MARKER_SIZE, bytes + position))
            return true;
    }
    return false;
}
// A sector record: 40 bytes before the min/max area and 10 after it.
constexpr int SECTOR_RECORD_HEAD = 40;
constexpr int SECTOR_RECORD_TAIL = 10;
constexpr int SECTOR_TIME_OFFSET = 13;
// Records between two chances to report progress or cancel while decoding.
constexpr int RECORDS_PER_REPORT = 4096;
// The most samples a series (or a run's list of records) may have: what one block of memory holds.
constexpr qint64 MAX_SAMPLES = (std::numeric_limits<int>::max() - 1024) / qint64(sizeof(Measurement));

[[noreturn]] void throwTooManySamples()
{
    throw DataException(tr("This run holds more samples than I can import."), 0);
}

quint32 read24(char const* bytes)
{
    auto const* b = reinterpret_cast<unsigned char const*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16;
}

[[noreturn]] void throwIncorrectMagic()
{
    throw DataException(QStringLiteral("Invalid formatting. Incorrect magic."), 0);
}

// Reads a block's magic and size, checking the size against the bytes the file still holds.
QString readBlockHead(QIODevice& file, JyxDataStream& stream, qint32& size)
{
    QString magic;
    JyxDataStream::readString(stream, magic);
    if (stream.status() != QDataStream::Ok || (magic != TorvixParser::SECTORS_MAGIC && magic != TorvixParser::DATA_MAGIC))
        throwIncorrectMagic();
    stream >> size;
    if (stream.status() != QDataStream::Ok || size < 0 || size > file.size() - file.pos())
        throw DataException(tr("Invalid formatting. A block of this file is longer than the file."), 0);
    // A block is a copy of a part of the lap timer's memory: a larger one was not downloaded from
    // a lap timer, and is not held to be read.
    if (quint32(size) > Torvix::FLASH_SIZE) {
        throw DataException(
            tr("Invalid formatting. A block of this file is larger than the lap timer's memory (%1 bytes).")
                .arg(Torvix::FLASH_SIZE),
            0);
    }
    return magic;
}

// Reads the framing up to the data block's size, leaving the file at the data block. The sectors
// block is kept in `sectors` when it is given, skipped otherwise.
qint32 readFraming(QIODevice& file, QByteArray* sectors)
{
    JyxDataStream stream(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    qint32 size = 0;
    QString magic = readBlockHead(file, stream, size);
    if (magic == TorvixParser::SECTORS_MAGIC) {
        if (sectors)
            *sectors = file.read(size);
        else
            file.skip(size);
        magic = readBlockHead(file, stream, size);
    }
    if (magic != TorvixParser::DATA_MAGIC)
        throwIncorrectMagic();
    return size;
}

// How one value of a sample record is stored.
struct ValueDecoder
{
    enum Kind { UNSIGNED, DASTIK_DEGREES_MINUTES, SIGNED_MICRODEGREES, FAILS };
    Kind kind = FAILS;
    int size = 0;
    double factor = 1.0;
    double offset = 0.0;
    bool negate = false;
    // For FAILS: what the record loop throws when it meets the value.
    QString error;

    double decode(char const* bytes) const
    {
        switch (kind) {
        case UNSIGNED: {
            auto const* b = reinterpret_cast<unsigned char const*>(bytes);
            double const raw = size == 1 ? double(b[0])
                : size == 2              ? double(qFromLittleEndian<quint16>(bytes))
                                         : double(qFromLittleEndian<quint32>(bytes));
            return raw / factor - offset;
        }
        case DASTIK_DEGREES_MINUTES: {
            // Degrees x 1,000,000 + minutes x 10,000.
            quint32 const v = qFromLittleEndian<quint32>(bytes);
            double const degrees = double(v / 1000000) + double(v % 1000000) / 10000.0 / 60.0;
            return negate ? -degrees : degrees;
        }
        case SIGNED_MICRODEGREES:
            return qFromLittleEndian<qint32>(bytes) / 1000000.0;
        case FAILS:
            break;
        }
        return 0.0;
    }
};

ValueDecoder valueDecoder(TorvixChannels::ChannelIdUnion const& id, HeaderInfo const& info)
{
    bool const isDastik = info.isDastik();
    ValueDecoder decoder;
    bool const gpsPort = id.portId == Torvix::LATITUDE_PORT || id.portId == Torvix::LONGITUDE_PORT;
    if (gpsPort && id.belongsTo(isDastik)) {
        decoder.size = 4;
        if (isDastik) {
            decoder.kind = ValueDecoder::DASTIK_DEGREES_MINUTES;
            int const quadrant = info.gpsQuadrant;
            decoder.negate = (id.channelCode == TorvixChannels::LONGITUDE_CODE && (quadrant == 2 || quadrant == 4))
                || (id.channelCode == TorvixChannels::LATITUDE_CODE && (quadrant == 3 || quadrant == 4));
        } else {
            decoder.kind = ValueDecoder::SIGNED_MICRODEGREES;
        }
        return decoder;
    }
    quint64 const size = TorvixChannels::getDataSize(id, isDastik);
    if (size == Torvix::NO_DATA_SIZE) {
        int const port = id.belongsTo(isDastik) ? id.portId : TorvixChannels::NO_PORT;
        decoder.error = QStringLiteral("Unexpected data size: %1 for port %2 and channel %3")
                            .arg(size)
                            .arg(port)
                            .arg(id.channelCode);
        return decoder;
    }
    if (size != 1 && size != 2 && size != 4) {
        decoder.error = QStringLiteral("Invalid data size: %1").arg(size);
        return decoder;
    }
    decoder.kind = ValueDecoder::UNSIGNED;
    decoder.size = int(size);
    double const factor = TorvixChannels::getDivisionFactor(id, isDastik);
    double const offset = TorvixChannels::getOffset(id, isDastik);
    decoder.factor = std::isnan(factor) || factor == 0.0 ? 1.0 : factor;
    decoder.offset = std::isnan(offset) ? 0.0 : offset;
    return decoder;
}

// The size of the min/max area of a sector record with the two masks.
int minMaxAreaSize(HeaderInfo const& info, quint32 lowMask, quint32 highMask)
{
    bool const isDastik = info.isDastik();
    std::vector<Torvix::PortDefinition> const& ports = isDastik ? Torvix::DASTIK_PORTS : Torvix::BRENLOW_PORTS;
    int size = 0;
    for (Torvix::PortDefinition const& port : ports) {
        if (port.portId >= 64)
            break;
        quint32 const mask = port.portId < 32 ? lowMask : highMask;
        if (!(mask & (quint32(1) << (port.portId % 32))))
            continue;
        TorvixChannels::ChannelIdUnion const id = isDastik
            ? info.getDastikPortConfiguration(Torvix::DastikPortId(port.portId))
            : info.getBrenlowPortConfiguration(Torvix::BrenlowPortId(port.portId));
        quint64 const dataSize = TorvixChannels::getDataSize(id, isDastik);
        if (TorvixChannels::hasMinMax(id, isDastik) && dataSize != Torvix::NO_DATA_SIZE)
            size += 2 * int(dataSize);
    }
    return size;
}

// The record loop over the run record after its header, in two passes. The first walks the
// records: it times the sample records and makes the laps and sectors of the markers. The second
// builds one channel's series at a time from the timed records (in the store's own encoding where
// the store takes it) and hands it to the run before the next: a long recording needs the memory
// of one series beside what the store keeps.
class RunDecoder
{
public:
    RunDecoder(JyxReference<Store> const& store, HeaderInfo const& info, QByteArray const& sectors,
        QByteArray const& data, int position, Parser::FileWithProgressReport& file)
        : m_store(store)
        , m_info(info)
        , m_run(info.run)
        , m_sectors(sectors)
        , m_data(data)
        , m_position(position)
        , m_file(file)
    {
        SplitSource const source = m_run->getSplitSource();
        m_sectorsPerLap = source.info.splitReceiver == TrackReceiver::GPS && !source.info.splitPoints.isEmpty()
            ? source.info.splitPoints.size()
            : source.info.magnetCount;
    }

    // The first pass.
    void scan()
    {
        int const end = m_data.size();
        char const* const bytes = m_data.constData();
        int records = 0;
        while (m_position < end) {
            if (++records % RECORDS_PER_REPORT == 0)
                m_file.reportProgressIfDue();
            if (end - m_position >= int(sizeof(LAP_MARKER))
                && std::equal(LAP_MARKER, LAP_MARKER + sizeof(LAP_MARKER), bytes + m_position)) {
                if (end - m_position < LAP_MARKER_SIZE)
                    return; // the marker's offset is cut off
                lapMarker(read24(bytes + m_position + 4));
                m_position += LAP_MARKER_SIZE;
                continue;
            }
            if (endsWithDataEndMarker(bytes, m_position, end))
                return;
            if (!sampleRecord(end))
                return;
        }
    }

    // The second pass: every series into the run.
    void store()
    {
        for (std::size_t s = 0; s < m_series.size(); ++s) {
            m_file.reportProgressIfDue();
            std::vector<Column const*> columns;
            for (Column const& column : m_columns) {
                if (column.series == int(s))
                    columns.push_back(&column);
            }
            qint64 const count = sampleCount(columns);
            if (count == 0)
                continue;
            if (count > MAX_SAMPLES)
                throwTooManySamples();
            JyxReference<Data> data = m_run->getData(m_series[s], false);
            if (!data)
                data = m_run->newData(m_series[s], false);
            // A store row takes the series in its own encoding, built in place: no copy of a long
            // series is made or kept.
            if (JyxReference<SqliteData> const row = data.dynamicCast<SqliteData>()) {
                int constexpr HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
                qint64 const size = HEADER + qint64(count) * qint64(sizeof(Measurement));
                QByteArray& buffer = size <= SqliteData::REUSED_ENCODING_BYTES ? SqliteData::reusedEncoding() : m_encoding;
                buffer.resize(int(size));
                if (fill(columns, buffer.data() + HEADER)) {
                    row->setEncodedValues(buffer, int(count), nullptr, QDateTime::currentDateTime());
                    continue;
                }
            }
            QVector<Measurement> samples(static_cast<int>(count));
            fill(columns, reinterpret_cast<char*>(samples.data()));
            // Sector times can move the clock back: keep equal times in the order read.
            auto const byTime = [](Measurement const& a, Measurement const& b) { return a.time < b.time; };
            std::stable_sort(samples.begin(), samples.end(), byTime);
            data->setRawValues(samples);
        }
    }

private:
    struct Column
    {
        int index = 0;
        int offset = 0; // within the record
        ValueDecoder decoder;
        int series = -1; // -1: no channel, the value is read past
    };
    struct TimedRecord
    {
        int position;
        qint64 time;
    };

    // The samples of the columns of one series: every complete record's, and the values before
    // the cut of the record the data ended in.
    qint64 sampleCount(std::vector<Column const*> const& columns) const
    {
        qint64 count = qint64(m_records.size()) * qint64(columns.size());
        if (m_lastColumns < int(m_columns.size())) {
            for (Column const* column : columns) {
                if (column->index >= m_lastColumns)
                    --count;
            }
        }
        return count;
    }

    // Writes the samples of the columns, in record and then column order, as they lie in memory
    // (`out` need not be aligned); true when their times strictly ascend.
    bool fill(std::vector<Column const*> const& columns, char* out) const
    {
        char const* const bytes = m_data.constData();
        int const last = int(m_records.size()) - 1;
        bool ascending = true;
        qint64 previous = -1;
        for (int r = 0; r <= last; ++r) {
            TimedRecord const& record = m_records[std::size_t(r)];
            for (Column const* column : columns) {
                // The record the data ended in holds the values before the cut only.
                if (r == last && column->index >= m_lastColumns)
                    continue;
                Measurement const sample(record.time, column->decoder.decode(bytes + record.position + column->offset));
                ascending = ascending && sample.time > previous;
                previous = sample.time;
                std::memcpy(out, &sample, sizeof(sample));
                out += sizeof(sample);
            }
        }
        return ascending;
    }

    // Looks the channels up once, at the first sample record, in the order of the channel list.
    void prepareColumns()
    {
        m_prepared = true;
        bool const isDastik = m_info.isDastik();
        for (TorvixChannels::ChannelIdUnion const& id : m_info.channels) {
            Column column;
            column.index = int(m_columns.size());
            column.offset = m_recordSize;
            column.decoder = valueDecoder(id, m_info);
            m_recordSize += column.decoder.size;
            if (JyxReference<Channel> const channel = m_store->getChannelByTorvixId(id, isDastik)) {
                // Two ids of one channel fill one series.
                auto const same = std::find(m_series.begin(), m_series.end(), channel);
                column.series = int(same - m_series.begin());
                if (same == m_series.end())
                    m_series.push_back(channel);
            }
            m_columns.push_back(column);
        }
        qint64 const records = (m_data.size() - m_position) / std::max(1, m_recordSize) + 1;
        if (records > MAX_SAMPLES)
            throwTooManySamples();
        m_records.reserve(std::size_t(records));
    }

    // False when the data ended inside the record (the values before the cut are kept).
    bool sampleRecord(int end)
    {
        if (!m_prepared) {
            prepareColumns();
            // A record of no bytes would never move on.
            if (m_columns.empty())
                throw DataException(tr("The run header of this file lists no channels, but the file holds samples."), 0);
            for (Column const& column : m_columns) {
                if (column.decoder.kind == ValueDecoder::FAILS)
                    throw TorvixDataException(column.decoder.error);
            }
        }
        m_records.push_back(TimedRecord{m_position, m_sampleTime});
        if (end - m_position < m_recordSize) {
            int available = end - m_position;
            m_lastColumns = 0;
            while (m_lastColumns < int(m_columns.size()) && m_columns[std::size_t(m_lastColumns)].decoder.size <= available)
                available -= m_columns[std::size_t(m_lastColumns++)].decoder.size;
            return false;
        }
        m_position += m_recordSize;
        m_sampleTime += m_info.samplingPeriod;
        return true;
    }

    // The sector time of the marker's sector record, or -1 when the record cannot be used (which
    // closes the sectors block for the rest of the file).
    qint64 sectorRecordTime(quint32 offset)
    {
        qint64 const available = qint64(m_sectors.size()) - offset;
        if (available < SECTOR_RECORD_HEAD)
            return -1;
        char const* record = m_sectors.constData() + offset;
        auto const lapNumber = static_cast<unsigned char>(record[0]);
        auto const splitNumber = static_cast<unsigned char>(record[1]);
        if (lapNumber != m_run->getLapCount())
            return -1;
        if (splitNumber != m_run->getLastLap()->getSplitTimes().size() + 1)
            return -1;
        int const minMax = minMaxAreaSize(
            m_info, qFromLittleEndian<quint32>(record + 2), qFromLittleEndian<quint32>(record + 6));
        // The whole record must lie inside the block.
        if (available < qint64(SECTOR_RECORD_HEAD) + minMax + SECTOR_RECORD_TAIL)
            return -1;
        return qint64(read24(record + SECTOR_TIME_OFFSET)) * TD_ONE_MSECOND;
    }

    void lapMarker(quint32 offset)
    {
        qint64 sectorTime = -1;
        if (m_sectorsOpen) {
            sectorTime = sectorRecordTime(offset);
            if (sectorTime < 0)
                m_sectorsOpen = false;
        }
        // The sample clock: the time since the last marker (the laps hold every sector time so far).
        if (sectorTime < 0)
            sectorTime = m_sampleTime - m_markerTime;
        // As every reader holds a session's laps: a week at most.
        if (sectorTime > TD_MAX_SESSION_TIME - m_markerTime) {
            throw DataException(tr("The lap markers of this run add up to more than a week, longer than a session "
                                   "lasts. I cannot read that file."),
                0);
        }
        JyxReference<Lap> const lap = m_run->getLastLap();
        lap->addSplitTime(sectorTime);
        if (lap->getSplitTimes().size() >= m_sectorsPerLap)
            m_run->newLap();
        m_markerTime += sectorTime;
        m_sampleTime = m_markerTime;
    }

    JyxReference<Store> m_store;
    HeaderInfo const& m_info;
    JyxReference<Run> m_run;
    QByteArray const& m_sectors;
    QByteArray const& m_data;
    int m_position;
    Parser::FileWithProgressReport& m_file;
    int m_sectorsPerLap = 1;
    bool m_sectorsOpen = true;
    bool m_prepared = false;
    qint64 m_sampleTime = 0;
    qint64 m_markerTime = 0;
    int m_recordSize = 0;
    std::vector<Column> m_columns;
    std::vector<JyxReference<Channel>> m_series;
    std::vector<TimedRecord> m_records;
    // The encoding of a series too long for the store's reused buffer.
    QByteArray m_encoding;
    // The number of columns the last record holds (all but when the data ended inside it).
    int m_lastColumns = std::numeric_limits<int>::max();
};

} // namespace

TorvixParser::~TorvixParser() = default;

QList<QPair<QString, QString>> TorvixParser::getFileTypes() const
{
    return {qMakePair(EXTENSION, tr("TORVIX file"))};
}

bool TorvixParser::parsesExtension(QString const& extension) const
{
    return extension.compare(EXTENSION, Qt::CaseInsensitive) == 0;
}

ParserType TorvixParser::getType() const
{
    return PARSER_TYPE_TORVIX;
}

QMap<int, JyxReference<Channel>> TorvixParser::getChannelMap(ChannelSet const& channels) const
{
    return channelsByTorvixId(channels);
}

QMap<int, JyxReference<Channel>> TorvixParser::channelsByTorvixId(ChannelSet const& channels)
{
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getTorvixChannelId();
        // 0 is "no Torvix id"; -1 was never a Torvix id either.
        if (id != -1 && id != 0)
            map.insert(id, channel);
    }
    return map;
}

JyxReference<Store> TorvixParser::newScratchStore() const
{
    return SqliteStore::getStore(true);
}

JyxReference<Store> TorvixParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>&, QObject* progressReceiver, char const* progressMember) const
{
    return parseContainer(fileName, fileName, sourceFiles, channelMap, warnings, progressReceiver, progressMember);
}

JyxReference<Store> TorvixParser::parseContainer(QString const& fileName, QString const& warningsKey,
    QList<QString>& sourceFiles, QMap<int, JyxReference<Channel>> const& channelMap,
    QMap<QString, QStringList>& warnings, QObject* progressReceiver, char const* progressMember) const
{
    FileWithProgressReport file(fileName, progressReceiver, progressMember);
    if (!file.open(QIODevice::ReadOnly))
        throw DataException(tr("I could not open that file. Error code: %1").arg(int(file.error())), 0);
    sourceFiles.append(fileName);

    QByteArray sectors;
    qint32 const dataSize = readFraming(file, &sectors);
    fileRecognised();
    QByteArray const data = file.read(dataSize);
    if (data.size() != dataSize)
        throw DataException(tr("I could not read that file."), 0);

    JyxReference<Store> const store = newScratchStore();
    ScratchStoreCloser closer(store);
    ChannelList userChannels;
    for (JyxReference<Channel> const& channel : channelMap)
        userChannels.append(channel);
    store->importChannels(userChannels);

    HeaderInfo info;
    {
        QBuffer buffer;
        buffer.setData(data.left(Torvix::SessionHeader::SIZE));
        buffer.open(QIODevice::ReadOnly);
        JyxDataStream stream(&buffer);
        stream.setByteOrder(QDataStream::LittleEndian);
        QStringList headerWarnings;
        parseRunHeader(store, headerWarnings, stream, &info);
        if (!headerWarnings.isEmpty())
            warnings[warningsKey] += headerWarnings;
    }
    JyxReference<Run> const run = info.run;
    run->newFirstLap();

    RunDecoder decoder(store, info, sectors, data, Torvix::SessionHeader::SIZE, file);
    decoder.scan();
    decoder.store();

    // A header without a valid date: the run ends now.
    if (info.startDateTime.isValid()) {
        run->setStartTime(info.startDateTime);
    } else {
        run->setStartTime(QDateTime::currentDateTime().addMSecs(-(run->getRunTime() / TD_ONE_MSECOND)));
    }
    // Lap markers past the last sample (a recording that stopped at a marker) end no lap.
    if (qint64 const beyond = endLapsWithData(*run)) {
        warnings[warningsKey].append(tr("This run ends %1 s before its lap markers.")
                                         .arg(QString::number(double(beyond) / double(TD_ONE_SECOND), 'f', 3)));
    }
    JyxReference<Lap> const last = run->getLastLap();
    last->setLapType(Lap::IN_LAP);
    last->setHidden(true);
    setChecksum(&file, store);
    closer.release();
    return store;
}

QString TorvixParser::readDriverNameFromFile(QString const& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DataException(tr("I could not open that file. Error code: %1").arg(int(file.error())), 0);
    qint32 const dataSize = readFraming(file, nullptr);
    QByteArray const header = file.read(std::min<qint32>(dataSize, Torvix::SessionHeader::SIZE));
    if (header.size() < Torvix::SessionHeader::SIZE)
        throw DataException(QStringLiteral("Unable to read session header"), 0);
    Torvix::SessionHeader const session(header);
    if (!session.hasValidMagic())
        throw DataException(QStringLiteral("Unexpected magic"), 4);
    return session.getDriverName();
}

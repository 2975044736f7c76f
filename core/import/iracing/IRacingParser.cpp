#include "import/iracing/IRacingParser.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/ScratchStoreCloser.h"
#include "import/framework/BackgroundChecksum.h"
#include "import/framework/ImportedFiles.h"

#include "import/channels/IRacingChannels.h"
#include "model/entities/Lap.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/platform/LargeBuffers.h"
#include "model/storage/StoreTransaction.h"
#include "model/values/Data.h"
#include "model/values/Units.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr int HEADER_SIZE = 112;
constexpr int START_BLOCK_SIZE = 32;
constexpr int VARIABLE_HEADER_SIZE = 144;
constexpr int NAME_OFFSET = 16;
constexpr int NAME_SIZE = 32;
constexpr int UNIT_OFFSET = 112;
constexpr int UNIT_SIZE = 32;
// The rows are read in blocks of about this many bytes (at least one row).
constexpr qint64 ROW_BLOCK_BYTES = 1 << 20;
// The variables of a block are picked out of about this many bytes of rows at a time.
constexpr qint64 CHUNK_BYTES = 32 << 10;

// Series of at least this many bytes are mapped in before they are filled.
constexpr std::size_t PREFAULT_BYTES = std::size_t(1) << 20;
#if defined(__linux__)
#ifdef MADV_POPULATE_WRITE
constexpr int POPULATE_WRITE = MADV_POPULATE_WRITE;
#else
constexpr int POPULATE_WRITE = 23;
#endif
#endif

// Session times beyond this many seconds (about 126 years) are refused: the times in
// nanoseconds and the differences between two of them then always fit in 64 bits.
constexpr double MAX_SESSION_SECONDS = 4.0e9;
// Start times outside the years 1 to 9999 are not dates.
constexpr qint64 MIN_START_SECONDS = -62135596800LL;
constexpr qint64 MAX_START_SECONDS = 253402300799LL;

qint32 int32At(char const* bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes + offset);
}

// 8-bit text up to the first NUL byte, at most size bytes.
QString textAt(char const* bytes, int offset, int size)
{
    char const* start = bytes + offset;
    void const* nul = std::memchr(start, 0, size_t(size));
    int const length = nul ? int(static_cast<char const*>(nul) - start) : size;
    return QString::fromLatin1(start, length);
}

// One variable of the file while it is read.
struct IRacingField
{
    qint32 type = 0;
    qint32 offset = 0;
    qint32 count = 1;
    QString name;
    QString unitText;
    IRacingChannels::IRacingChannelId id = IRacingChannels::IRACING_UNKNOWN;
    JyxReference<Channel> channel;
    Unit const* unit = nullptr;
    // Where the value goes: the index of its series or of its unmapped source channel, or -1.
    int series = -1;
    int unmapped = -1;
    // The value is converted from the variable's unit to the channel's.
    bool convert = false;
};

void readExactly(QIODevice& device, char* buffer, qint64 length, QString const& message)
{
    qint64 done = 0;
    while (done < length) {
        qint64 const count = device.read(buffer + done, length - done);
        if (count <= 0)
            throw DataException(message);
        done += count;
    }
}

void seekTo(QIODevice& device, qint64 position)
{
    if (!device.seek(position))
        throw DataException(tr("I'm sorry. I could not open that file."));
}

// A name the file gives for a folder or file of the setups: one plain path element.
bool isPlainName(QString const& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

// The key/value pairs of the session text. Lines without ":" and the lines of the car setup
// block are skipped; a repeated key keeps its last value; a value keeps its text after the last
// ":". The line that ends the setup block is read like any other.
QHash<QString, QString> readSessionInfo(QByteArray const& text)
{
    QHash<QString, QString> pairs;
    QStringList const lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
    bool inSetup = false;
    for (QString const& raw : lines) {
        if (inSetup) {
            if (!raw.isEmpty() && raw.startsWith(QLatin1Char('\t')))
                continue;
            inSetup = false;
        }
        QString const line = raw.trimmed();
        if (!line.contains(QLatin1Char(':')))
            continue;
        QStringList const parts = line.split(QLatin1Char(':'));
        if (parts.first().startsWith(QLatin1String("CarSetup"))) {
            inSetup = true;
            continue;
        }
        pairs.insert(parts.first().trimmed(), parts.last().trimmed());
    }
    return pairs;
}

// The absolute path of the car setup file the session text names, when it exists inside the
// Setups folder beside the telemetry folder; empty otherwise.
QString findSetupFile(QString const& fileName, QString const& carPath, QString const& setupName)
{
    if (!isPlainName(carPath) || !isPlainName(setupName))
        return QString();
    QDir dir = QFileInfo(fileName).absoluteDir();
    if (!dir.cd(QStringLiteral("../Setups")))
        return QString();
    QString const setups = dir.canonicalPath();
    if (setups.isEmpty() || !dir.cd(carPath))
        return QString();
    QFileInfo const setup(dir.filePath(setupName));
    if (!setup.isFile())
        return QString();
    // A link may lead anywhere: only a file that really lies in the Setups folder is taken.
    QString const canonical = setup.canonicalFilePath();
    if (!canonical.startsWith(setups + QLatin1Char('/')))
        return QString();
    return setup.absoluteFilePath();
}

// Room for `count` samples in an empty series that will be filled completely. A long series
// gets its memory mapped in at once, with huge pages asked for: page by page on first write, the
// faults of a long file's samples cost more than reading the file.
void prepareRoom(void const* room, std::size_t bytes)
{
    if (bytes < PREFAULT_BYTES)
        return;
    adviseHugePages(room, bytes);
#if defined(__linux__)
    // The whole pages of the room; the kernel maps them in one call (from Linux 5.14 on; an
    // older kernel declines and the pages come on first write as before).
    constexpr std::uintptr_t PAGE = 4096;
    auto const start = reinterpret_cast<std::uintptr_t>(room);
    std::uintptr_t const first = (start + PAGE - 1) & ~(PAGE - 1);
    std::uintptr_t const end = (start + bytes) & ~(PAGE - 1);
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, POPULATE_WRITE);
#endif
}

void reserveSeries(QVector<Measurement>& series, int count)
{
    series.reserve(count);
    prepareRoom(series.constData(), std::size_t(count) * sizeof(Measurement));
}

// The value of a variable of the given type at the offset in a row of rowLength bytes. The offset
// of a type wider than a byte has been checked against the row when the headers were read.
double valueAt(qint32 type, qint32 offset, int rowLength, char const* row)
{
    switch (type) {
    case 0:
    case 1:
        // A one-byte value outside the row reads 0.
        if (offset >= 0 && offset < rowLength)
            return double(static_cast<qint8>(row[offset]));
        return 0.0;
    case 2:
    case 3:
        return double(qFromLittleEndian<qint32>(row + offset));
    case 4:
        return double(qFromLittleEndian<float>(row + offset));
    default:
        return qFromLittleEndian<double>(row + offset);
    }
}

// Writes the values of one variable in `rows` rows of a block as samples (time, value) to `out`,
// each value passed through `convert`; the offset of a type wider than a byte has been checked
// against the row.
template <class Convert>
void readColumn(qint32 type, qint32 offset, int rowLength, char const* block, int rows, qint64 const* times,
    Measurement* out, Convert&& convert)
{
    auto const each = [&](auto&& read) {
        for (int r = 0; r < rows; ++r)
            out[r] = Measurement(times[r], convert(read(block + qint64(r) * rowLength)));
    };
    switch (type) {
    case 0:
    case 1:
        // A one-byte value outside the row reads 0.
        if (offset >= 0 && offset < rowLength)
            each([offset](char const* row) { return double(static_cast<qint8>(row[offset])); });
        else
            each([](char const*) { return 0.0; });
        break;
    case 2:
    case 3:
        each([offset](char const* row) { return double(qFromLittleEndian<qint32>(row + offset)); });
        break;
    case 4:
        each([offset](char const* row) { return double(qFromLittleEndian<float>(row + offset)); });
        break;
    default:
        each([offset](char const* row) { return qFromLittleEndian<double>(row + offset); });
        break;
    }
}

// Rows per block read: about ROW_BLOCK_BYTES, at least one row.
qint64 rowsPerBlock(qint64 rowCount, int rowLength)
{
    return std::max<qint64>(1, std::min<qint64>(rowCount, ROW_BLOCK_BYTES / rowLength));
}

// The unmapped variables of a file, read from the file again when one is asked for: a long
// file's hundreds of unmapped variables would otherwise be held in memory, sample by sample,
// while only a few are ever mapped. The file stays open with the source.
class IRacingUnmappedColumns : public ParserSampleSource
{
public:
    struct Variable
    {
        qint32 type;
        qint32 offset;
    };

    IRacingUnmappedColumns(QString const& fileName, qint64 size, qint64 rowOffset, int rowLength,
        std::vector<qint64> times)
        : m_file(fileName)
        , m_size(size)
        , m_rowOffset(rowOffset)
        , m_rowLength(rowLength)
        , m_times(std::move(times))
    {
    }

    bool open() { return m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && m_file.size() == m_size; }

    // The variables of each column in the order of their headers (variables of one name share
    // a column).
    std::vector<std::vector<Variable>> columns;

    QVector<Measurement> samples(int column) const override
    {
        std::vector<Variable> const& variables = columns.at(size_t(column));
        QString const changed = tr("The file %1 has changed since it was read.").arg(QFileInfo(m_file).fileName());
        if (m_file.size() != m_size)
            throw DataException(changed);
        qint64 const rowCount = qint64(m_times.size());
        QVector<Measurement> values;
        reserveSeries(values, sampleCount(column));
        qint64 const blockRows = rowsPerBlock(rowCount, m_rowLength);
        QByteArray block(int(blockRows * m_rowLength), Qt::Uninitialized);
        seekTo(m_file, m_rowOffset);
        // Block by block and variable by variable, as the parse collected them.
        for (qint64 first = 0; first < rowCount;) {
            int const rows = int(std::min(blockRows, rowCount - first));
            readExactly(m_file, block.data(), qint64(rows) * m_rowLength, changed);
            for (Variable const& variable : variables) {
                for (int r = 0; r < rows; ++r) {
                    values.append(Measurement(m_times[size_t(first + r)],
                        valueAt(variable.type, variable.offset, m_rowLength, block.constData() + qint64(r) * m_rowLength)));
                }
            }
            first += rows;
        }
        return values;
    }

    int sampleCount(int column) const override
    {
        qint64 const count = qint64(m_times.size()) * qint64(columns.at(size_t(column)).size());
        return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    }

private:
    mutable QFile m_file;
    qint64 const m_size;
    qint64 const m_rowOffset;
    int const m_rowLength;
    std::vector<qint64> const m_times;
};

} // namespace

IRacingParser::IRacingParser(qint64 fileStoreThreshold)
    : m_fileStoreThreshold(fileStoreThreshold)
{
}

JyxReference<Store> IRacingParser::newScratchStore(bool inMemory) const
{
    return inMemory ? SqliteStore::getStore(true) : SqliteStore::getStore(false, importTemporaryFolder());
}

JyxReference<Store> IRacingParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>&,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
    char const* progressMember) const
{
    FileWithProgressReport file(fileName, progressReceiver, progressMember);
    if (!file.open(QIODevice::ReadOnly))
        throw DataException(tr("I'm sorry. I could not open that file."));
    sourceFiles.append(fileName);
    qint64 const size = file.size();

    // The header and the start block. Every value taken from them is checked against the
    // file's size before it is used to seek or to allocate.
    char head[HEADER_SIZE + START_BLOCK_SIZE];
    readExactly(file, head, sizeof head, tr("This file is too short to be an iRacing telemetry file."));
    qint32 const infoLength = int32At(head, 16);
    qint32 const infoOffset = int32At(head, 20);
    qint32 const variableCount = int32At(head, 24);
    qint32 const variableOffset = int32At(head, 28);
    qint32 const rowLength = int32At(head, 36);
    qint32 const rowOffset = int32At(head, 52);
    qint64 const startSeconds = qFromLittleEndian<qint64>(head + HEADER_SIZE);

    if (infoLength < 1 || infoOffset < 0 || infoOffset > size || infoLength - 1 > size - infoOffset)
        throw DataException(tr("The session information of this file lies outside the file."));
    if (variableCount <= 0)
        throw DataException(QStringLiteral("Cannot parse file without a time field."));
    if (variableOffset < 0 || variableOffset > size
        || qint64(variableCount) * VARIABLE_HEADER_SIZE > size - variableOffset)
        throw DataException(tr("The variable headers of this file lie outside the file."));
    if (rowOffset < 0 || rowOffset > size)
        throw DataException(tr("The data of this file lies outside the file."));

    QByteArray info(infoLength - 1, Qt::Uninitialized);
    seekTo(file, infoOffset);
    readExactly(file, info.data(), info.size(), tr("The file ends inside its session information."));
    QHash<QString, QString> const session = readSessionInfo(info);
    info.clear();

    // The variable headers.
    std::vector<IRacingField> fields(static_cast<size_t>(variableCount));
    int timeField = -1;
    seekTo(file, variableOffset);
    for (int i = 0; i < variableCount; ++i) {
        char header[VARIABLE_HEADER_SIZE];
        readExactly(file, header, sizeof header, tr("The file ends inside its variable headers."));
        IRacingField& field = fields[size_t(i)];
        field.type = int32At(header, 0);
        field.offset = int32At(header, 4);
        field.count = int32At(header, 8);
        field.name = textAt(header, NAME_OFFSET, NAME_SIZE);
        field.unitText = textAt(header, UNIT_OFFSET, UNIT_SIZE);
        field.id = IRacingChannels::getIdFromName(field.name);
        if (field.id == IRacingChannels::IRACING_SESSION_TIME)
            timeField = i;
        field.unit = IRacingChannels::getUnitFromString(field.unitText);
        if (field.count != 1)
            qWarning().noquote() << "There is an array field in this file. We don't handle those correctly.";
    }
    if (timeField < 0)
        throw DataException(QStringLiteral("Cannot parse file without a time field."));
    if (rowLength > MAX_ROW_LENGTH)
        throw DataException(QStringLiteral("Specified buffer size too large."));
    if (rowLength <= 0)
        throw DataException(tr("The rows of data in this file have no length."));
    // Every variable takes at least one byte of a row: more variables than bytes is no file of
    // the simulator, and would multiply the samples beyond the bytes present.
    if (variableCount > rowLength)
        throw DataException(tr("This file has more variables than its rows of data can hold."));
    for (IRacingField const& field : fields) {
        int width = 0;
        switch (field.type) {
        case 0:
        case 1:
            // A one-byte value outside the row reads 0.
            break;
        case 2:
        case 3:
        case 4:
            width = 4;
            break;
        case 5:
            width = 8;
            break;
        default:
            throw DataException(QStringLiteral("Unknown data type: %1").arg(field.type));
        }
        if (width > 0 && (field.offset < 0 || field.offset > rowLength - width))
            throw DataException(tr("The variable %1 lies outside the row of data.").arg(field.name));
    }
    qint64 const dataBytes = size - rowOffset;
    if (dataBytes % rowLength != 0)
        throw DataException(tr("The file ends inside a row of data."));
    qint64 const rowCount = dataBytes / rowLength;
    // Hashed beside the parse, on a thread of its own.
    BackgroundChecksum checksum(fileName);

    // The run.
    JyxReference<Store> const store = newScratchStore(size < m_fileStoreThreshold);
    ScratchStoreCloser closer(store);
    // The scratch store is filled in one transaction: each record written on its own would be
    // committed on its own, every commit writing its pages (and their journal) to the file.
    auto const [run, entry] = inStoreTransaction(store, "IRacingParser::parseFile", [&] {
        ChannelList userChannels;
        for (JyxReference<Channel> const& channel : channelMap)
            userChannels.append(channel);
        store->importChannels(userChannels);
        JyxReference<Run> const run = store->newRun();
        run->setParserType(getType());

        QDateTime start;
        if (startSeconds >= MIN_START_SECONDS && startSeconds <= MAX_START_SECONDS)
            start = QDateTime::fromSecsSinceEpoch(startSeconds, Qt::LocalTime);
        if (!start.isValid())
            start = QDateTime::currentDateTime();
        run->setStartTime(start);

        auto const trackName = session.find(QStringLiteral("TrackDisplayName"));
        if (trackName != session.end()) {
            setTrack(store, run, *trackName);
            auto const trackId = session.find(QStringLiteral("TrackID"));
            JyxReference<TrackLayout> const layout = run->getTrackLayout();
            if (trackId != session.end() && layout)
                layout->setThirdPartyId(*trackId);
        }
        auto const driver = session.find(QStringLiteral("UserName"));
        if (driver != session.end())
            setDriver(store, run, *driver);
        auto const vehicle = session.find(QStringLiteral("CarScreenName"));
        if (vehicle != session.end())
            setVehicle(store, run, *vehicle);
        auto const name = session.find(QStringLiteral("SessionName"));
        run->setName(name != session.end() ? *name : QFileInfo(fileName).fileName());
        auto const setupName = session.find(QStringLiteral("DriverSetupName"));
        auto const carPath = session.find(QStringLiteral("CarPath"));
        if (setupName != session.end() && carPath != session.end()) {
            QString const setup = findSetupFile(fileName, *carPath, *setupName);
            if (!setup.isEmpty())
                sourceFiles.append(setup);
        }

        // Where each variable's values go: the series of its channel or its unmapped source channel,
        // both collected here and stored once at the end.
        std::vector<JyxReference<Data>> series;
        std::vector<QVector<Measurement>> collected;
        std::vector<int> fieldsOfSeries;
        std::vector<int> filled;
        std::vector<std::vector<IRacingUnmappedColumns::Variable>> unmapped;
        QStringList unmappedNames;
        QHash<Channel*, int> seriesOfChannel;
        QHash<QString, int> unmappedOfName;
        std::vector<Unit const*> targetUnits(fields.size(), nullptr);
        for (size_t i = 0; i < fields.size(); ++i) {
            IRacingField& field = fields[i];
            if (field.id != IRacingChannels::IRACING_UNKNOWN)
                field.channel = store->getChannelByIRacingId(field.id);
            if (rowCount == 0)
                continue;
            if (field.channel) {
                auto it = seriesOfChannel.find(field.channel.data());
                if (it == seriesOfChannel.end()) {
                    JyxReference<Data> data = run->getData(field.channel, false);
                    if (!data)
                        data = run->newData(field.channel, false);
                    it = seriesOfChannel.insert(field.channel.data(), int(series.size()));
                    series.push_back(data);
                    fieldsOfSeries.push_back(0);
                }
                field.series = *it;
                ++fieldsOfSeries[size_t(field.series)];
                Unit const* const target = field.channel->getUnit();
                field.convert
                    = field.unit && target && field.unit != target && field.unit->unitType == target->unitType;
                targetUnits[i] = target;
            } else if (field.id != IRacingChannels::IRACING_NOT_IMPORTED
                && field.id != IRacingChannels::IRACING_SESSION_TIME) {
                auto it = unmappedOfName.find(field.name);
                if (it == unmappedOfName.end()) {
                    it = unmappedOfName.insert(field.name, int(unmapped.size()));
                    unmapped.emplace_back();
                    unmappedNames.append(field.name);
                }
                field.unmapped = *it;
                unmapped[size_t(*it)].push_back({field.type, field.offset});
            }
        }

        // Each series gets its full length at once, its memory mapped in before it is written; the
        // values are then written in place, not appended one by one.
        for (int const fieldCount : fieldsOfSeries) {
            qint64 const samples = rowCount * fieldCount;
            if (samples > std::numeric_limits<int>::max() / qint64(sizeof(Measurement)))
                throw DataException(tr("This file holds more samples than a series can take."));
            collected.emplace_back();
            reserveSeries(collected.back(), int(samples));
            collected.back().resize(int(samples));
            filled.push_back(0);
        }

        // The rows, read a block of them at a time into one buffer reused for every block; each
        // mapped variable's values of a block are then taken in one pass, so that every series
        // grows in long runs instead of one sample per row. The unmapped variables are read again
        // from the file when asked for: here only the times of the rows are kept for them.
        qint64 const blockRows = rowsPerBlock(rowCount, rowLength);
        QByteArray block(int(blockRows * rowLength), Qt::Uninitialized);
        std::vector<qint64> times;
        times.reserve(size_t(rowCount));
        IRacingField const& timeVariable = fields[size_t(timeField)];
        qint64 base = 0;
        seekTo(file, rowOffset);
        int const chunkRows = std::max(1, int(CHUNK_BYTES / rowLength));
        for (qint64 first = 0; first < rowCount;) {
            int const rows = int(std::min(blockRows, rowCount - first));
            readExactly(file, block.data(), qint64(rows) * rowLength, tr("The file ends inside a row of data."));
            char const* const bytes = block.constData();
            for (int r = 0; r < rows; ++r) {
                double const seconds
                    = valueAt(timeVariable.type, timeVariable.offset, rowLength, bytes + qint64(r) * rowLength);
                if (!std::isfinite(seconds) || std::fabs(seconds) > MAX_SESSION_SECONDS)
                    throw DataException(tr("The session time in this file is not a usable time."));
                qint64 const t = qint64(seconds * double(TD_ONE_SECOND));
                if (first == 0 && r == 0)
                    base = t;
                times.push_back(t - base);
            }
            // The variables are taken a few rows at a time, so that the rows stay in the processor's
            // cache while each variable is picked out of them.
            for (int chunk = 0; chunk < rows; chunk += chunkRows) {
                int const n = std::min(chunkRows, rows - chunk);
                char const* const chunkBytes = bytes + qint64(chunk) * rowLength;
                for (size_t i = 0; i < fields.size(); ++i) {
                    IRacingField const& field = fields[i];
                    if (field.series < 0)
                        continue;
                    int& count = filled[size_t(field.series)];
                    Unit const* const convertTo = field.convert ? targetUnits[i] : nullptr;
                    readColumn(field.type, field.offset, rowLength, chunkBytes, n, times.data() + first + chunk,
                        collected[size_t(field.series)].data() + count, [&field, convertTo](double value) {
                            return convertTo ? field.unit->convertTo(convertTo, value) : value;
                        });
                    count += n;
                }
            }
            first += rows;
        }
        block = QByteArray();

        for (size_t s = 0; s < series.size(); ++s) {
            QVector<Measurement> values = series[s]->getRawValues();
            if (values.isEmpty())
                values = std::move(collected[s]);
            else
                values += collected[s];
            collected[s] = QVector<Measurement>();
            series[s]->setRawValues(values);
        }
        for (IRacingField const& field : fields) {
            if (!field.channel)
                qWarning().noquote() << "Field with name:" << field.name << "with id:" << int(field.id)
                                     << "has no jyx channel";
        }

        JyxReference<Lap> const lap = run->newFirstLap();
        lap->appendSplitTime(run->getRunTime());
        lap->setLapType(Lap::OUT_LAP);

        // The store holds this one run: the file's checksum goes straight onto it. A setup file
        // found beside it is not part of the checksum.
        run->setSourceFileChecksum(checksum.result());

        ParserUnmappedData entry;
        entry.parserType = getType();
        if (!unmappedNames.isEmpty()) {
            auto source
                = std::make_shared<IRacingUnmappedColumns>(fileName, size, rowOffset, rowLength, std::move(times));
            if (!source->open())
                throw DataException(tr("I'm sorry. I could not open that file."));
            source->columns = std::move(unmapped);
            std::shared_ptr<ParserSampleSource const> const shared(std::move(source));
            for (int i = 0; i < unmappedNames.size(); ++i) {
                QString const& channelName = unmappedNames.at(i);
                entry.channels.insert(channelName, ParserSrcChannelInfo(channelName, QString(), shared, i));
            }
        }
        return std::make_pair(run, entry);
    });
    unmappedData.insert(run, entry);
    closer.release();
    return store;
}

QList<QPair<QString, QString>> IRacingParser::getFileTypes() const
{
    return {qMakePair(QStringLiteral(".ibt"), tr("iRacing data file"))};
}

bool IRacingParser::parsesExtension(QString const& extension) const
{
    return extension == QLatin1String(".ibt");
}

ParserType IRacingParser::getType() const
{
    return PARSER_TYPE_IRACING;
}

QMap<int, JyxReference<Channel>> IRacingParser::getChannelMap(ChannelSet const& channels) const
{
    QMap<int, JyxReference<Channel>> map;
    for (JyxReference<Channel> const& channel : channels) {
        int const id = channel->getIRacingChannelId();
        // 0 is what every channel without an iRacing id carries, not an id.
        if (id != -1 && id != 0)
            map.insert(id, channel);
    }
    return map;
}

QDir IRacingParser::getDefaultDir()
{
    QString const path = QStandardPaths::locate(
        QStandardPaths::DocumentsLocation, QStringLiteral("iRacing"), QStandardPaths::LocateDirectory);
    if (path.isEmpty())
        return QDir(QString());
    QDir dir(path);
    if (!dir.cd(QStringLiteral("telemetry")))
        return QDir(QString());
    return dir;
}

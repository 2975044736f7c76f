// GenericCSVParser's parse: the metadata, the header rows and one pass over the data rows into a
// new scratch store. What it is built from lies in internal/: the bounds of what a file may hold
// (CSVBounds), the reading of data rows (CSVRows), the columns the rows are kept in until stored
// and their writer (SampleColumns), the stretches a large file's rows are read in on threads of
// their own (CSVStretches), the writes to the scratch store (CSVScratchStore) and the unmapped
// columns read back from the file when asked for (CSVUnmappedColumns). The reading of lines and
// cells is in GenericCSVParserText.cpp.

#include "import/csv/GenericCSVParser.h"
#include "import/csv/internal/CSVBounds.h"
#include "import/csv/internal/CSVLaps.h"
#include "import/csv/internal/CSVRows.h"
#include "import/csv/internal/CSVScratchStore.h"
#include "import/csv/internal/CSVStretches.h"
#include "import/csv/internal/CSVUnmappedColumns.h"
#include "import/csv/internal/SampleColumns.h"

#include "import/framework/BackgroundChecksum.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ImportTexts.h"
#include "model/entities/Lap.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/AvailableMemory.h"
#include "model/platform/LargeBuffers.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"
#include "store/rows/SqliteRun.h"

#include <QDateTime>
#include <QHash>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Step between rows without a time column and without a sample rate: 0.1 s.
constexpr qint64 DEFAULT_STEP = 100000000LL;

// The share of the parse's progress that reading the rows fills; storing their series fills the
// rest (an hour of 60 channels at 100 Hz stores its series in half the time it reads its rows).
constexpr double ROWS_READ = 0.7;
// The share up to which working out the rows' times and laps fills it (60 million rows take a
// second); storing the series fills the rest.
constexpr double ROWS_TIMED = 0.75;
// The rows worked out between two looks at whether a report is due.
constexpr size_t TIMED_CHECK_ROWS = size_t(1) << 14;

qint64 toNanoseconds(double seconds)
{
    // Bounded by keyValue and the metadata checks: the product fits. Rounded to the nearest
    // nanosecond, so that decimal seconds such as 66.1 (66.09999999999999 as a double) give
    // the time they spell.
    return std::llround(seconds * double(TD_ONE_SECOND));
}

qint64 addTimes(qint64 a, qint64 b)
{
    qint64 sum;
    if (__builtin_add_overflow(a, b, &sum))
        GenericCSVParser::throwFormattingProblem();
    return sum;
}

qint64 steps(qint64 step, qint64 count)
{
    qint64 product;
    if (__builtin_mul_overflow(step, count, &product))
        GenericCSVParser::throwFormattingProblem();
    return product;
}

} // namespace

// The parser --------------------------------------------------------------------------------------------

GenericCSVParser::~GenericCSVParser() = default;

// Parser interface --------------------------------------------------------------------------------

QList<QPair<QString, QString>> GenericCSVParser::getFileTypes() const
{
    return {qMakePair(getFileExtension(), getFileTypeName())};
}

bool GenericCSVParser::parsesExtension(QString const& extension) const
{
    return extension == getFileExtension();
}

QString GenericCSVParser::getFileExtension() const
{
    return QStringLiteral(".csv");
}

bool GenericCSVParser::shouldResetChannels() const
{
    return true;
}

bool GenericCSVParser::shouldUseCalculatedLapTimeForNewLap() const
{
    return false;
}

QTextCodec* GenericCSVParser::getCodec() const
{
    return QTextCodec::codecForName("ISO-8859-1");
}

JyxReference<Store> GenericCSVParser::newScratchStore() const
{
    return SqliteStore::getStore(true);
}

JyxReference<Store> GenericCSVParser::newFileScratchStore() const
{
    return SqliteStore::getStore(false, importTemporaryFolder());
}

qint64 GenericCSVParser::fileStoreThreshold() const
{
    return FILE_STORE_THRESHOLD;
}

int GenericCSVParser::dataChunks(qint64 dataBytes) const
{
    if (dataBytes < CSVParse::PARALLEL_PARSE_BYTES)
        return 1;
    return qBound(1, QThread::idealThreadCount(), CSVParse::MAX_PARSE_CHUNKS);
}

void GenericCSVParser::convertValues(ParserChannel const& parserChannel, double* values, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = convertValue(parserChannel, values[i]);
}

void GenericCSVParser::finishRun(QString const&, Metadata const&, Run&, QMap<QString, QStringList>&) const
{
}

JyxReference<Store> GenericCSVParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
    char const* progressMember) const
{
    return parseFileWithLayouts(fileName, sourceFiles, channelMap, warnings, unmappedData,
        QList<JyxReference<TrackLayout>>(), progressReceiver, progressMember);
}

JyxReference<Store> GenericCSVParser::parseFileWithLayouts(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QList<JyxReference<TrackLayout>> const& layouts,
    QObject* progressReceiver, char const* progressMember) const
{
    std::optional<ProgressPart> part(std::in_place, 0.0, ROWS_READ);
    FileWithProgressReport file(fileName, progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        file.setProgressClock(std::move(clock));
    if (!file.open(QIODevice::ReadOnly))
        throw DataException(tr("I'm sorry. I could not open that file."));
    QTextCodec* const codec = getCodec();
    LineReader reader(&file, codec);
    sourceFiles.append(fileName);

    Metadata metadata;
    readMetadata(fileName, reader, metadata);
    checkFormat(metadata);
    fileRecognised();
    // Hashed beside the parse, on a thread of its own.
    BackgroundChecksum checksum(fileName);
    // The rows of a large file are read in stretches on threads of their own, whose lines are
    // counted from here on while the store is made and the header rows read.
    qint64 const metadataEnd = reader.pos();
    // The data rows end before a last line cut short; the column-name row comes first.
    qint64 const rowsEnd = CSVParse::wholeRowsEnd(fileName, metadataEnd, file.size());
    int const chunks = dataChunks(rowsEnd - metadataEnd);
    std::unique_ptr<CSVParse::StretchCount> counted;
    if (chunks > 1)
        counted = std::make_unique<CSVParse::StretchCount>(fileName, metadataEnd, rowsEnd, chunks);

    // A rate must give a step of time: finite and above zero.
    qint64 step = DEFAULT_STEP;
    if (!std::isnan(metadata.sampleRate)) {
        if (!std::isfinite(metadata.sampleRate))
            throwFormattingProblem();
        if (metadata.sampleRate <= 0.0)
            throw DataException(tr("The sample rate of this file is not above zero."));
        double const interval = double(TD_ONE_SECOND) / metadata.sampleRate;
        if (interval >= 9.0e18)
            throwFormattingProblem();
        step = qint64(interval);
    }
    // The laps the metadata list, checked before any row is read.
    CSVParse::ListedLaps const listed = CSVParse::listedLaps(metadata.lapTimes, metadata.lapEnds);

    bool const storeInMemory = file.size() < fileStoreThreshold();
    JyxReference<Store> const store = storeInMemory ? newScratchStore() : newFileScratchStore();
    CSVParse::StoreCloser closer(store);
    // Every write to the scratch store, the channels the header rows name first, commits once.
    CSVParse::ScratchTransaction transaction(store);
    ChannelList userChannels;
    for (JyxReference<Channel> const& channel : channelMap)
        userChannels.append(channel);
    store->importChannels(userChannels);

    ParserUnmappedData unmapped;
    unmapped.parserType = getType();

    QMap<int, ParserChannel> columns;
    QMap<int, QString> unmappedColumns;
    int keyColumn = -1;
    int timeColumn = -1;
    if (CSVParse::namesTooManyColumns(reader))
        CSVParse::throwTooManyColumns();
    readColumnHeaders(reader, columns, unmappedColumns, unmapped, keyColumn, timeColumn, store, metadata.sampleRate);
    if (keyColumn < 0)
        throw DataException(tr("This file needs a key column (either time or distance)."));
    qint64 const firstDataRow = reader.pos();

    // Column slots: the channel (deduplicated) and the unmapped header of every column.
    struct ChannelSlot
    {
        JyxReference<Channel> channel;
        // The column whose values the channel takes, when it takes those of one column only:
        // they are read as numbers and converted at once when a stretch of rows is read.
        ParserChannel const* onlyColumn = nullptr;
        int columns = 0;
        bool resets = false;
        bool hasBase = false;
        double base = 0.0;
    };
    struct ColumnSlot
    {
        ParserChannel const* parserChannel = nullptr;
        int channel = -1;
        // Whether each value is converted as it is read (a channel of several columns, the later
        // column's value winning).
        bool convertsEach = false;
    };
    std::vector<ChannelSlot> channelSlots;
    QStringList unmappedHeaders;
    // Each unmapped name's index in unmappedHeaders.
    QHash<QString, int> unmappedIndex;
    // Per unmapped name, its file columns in ascending order.
    std::vector<std::vector<int>> unmappedFileColumns;
    int columnCount = 0;
    if (!columns.isEmpty())
        columnCount = std::max(columnCount, columns.lastKey() + 1);
    if (!unmappedColumns.isEmpty())
        columnCount = std::max(columnCount, unmappedColumns.lastKey() + 1);
    std::vector<ColumnSlot> columnSlots(size_t(std::max(columnCount, 0)));
    bool const resetChannels = shouldResetChannels();
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (it.key() < 0 || !it.value().channel)
            continue;
        it.value().channelUnit = it.value().channel->getUnit();
        ColumnSlot& slot = columnSlots[size_t(it.key())];
        slot.parserChannel = &it.value();
        int index = -1;
        for (size_t i = 0; i < channelSlots.size(); ++i) {
            if (channelSlots[i].channel == it.value().channel)
                index = int(i);
        }
        if (index < 0) {
            ChannelSlot channelSlot;
            channelSlot.channel = it.value().channel;
            channelSlot.resets = resetChannels && channelSlot.channel->isResetEachLap();
            channelSlots.push_back(channelSlot);
            index = int(channelSlots.size()) - 1;
        }
        slot.channel = index;
        ChannelSlot& channelSlot = channelSlots[size_t(index)];
        channelSlot.onlyColumn = ++channelSlot.columns == 1 ? &it.value() : nullptr;
    }
    for (ColumnSlot& slot : columnSlots) {
        if (slot.channel >= 0)
            slot.convertsEach = !channelSlots[size_t(slot.channel)].onlyColumn;
    }
    for (auto it = unmappedColumns.constBegin(); it != unmappedColumns.constEnd(); ++it) {
        if (it.key() < 0)
            continue;
        ColumnSlot& slot = columnSlots[size_t(it.key())];
        if (slot.parserChannel)
            continue;
        auto const known = unmappedIndex.constFind(it.value());
        int index;
        if (known != unmappedIndex.constEnd()) {
            index = known.value();
        } else {
            index = unmappedHeaders.size();
            unmappedIndex.insert(it.value(), index);
            unmappedHeaders.append(it.value());
            unmappedFileColumns.emplace_back();
        }
        unmappedFileColumns[size_t(index)].push_back(it.key());
    }
    // The rows split only up to the last column the pass reads.
    int lastColumn = keyColumn;
    for (size_t i = 0; i < columnSlots.size(); ++i) {
        if (columnSlots[i].channel >= 0)
            lastColumn = std::max(lastColumn, int(i));
    }

    // One pass over the data rows keeps, for every row with a key cell: its key value, the
    // blank lines and keyless rows before it (each a step of synthetic time), whether the next
    // row has a key, its position in the file (for the unmapped columns, read from the file
    // when asked for) and the values of the mapped channels. Laps and row times follow from
    // the kept keys afterwards, so the file is read once. A large file is read in stretches on
    // threads of their own (dataChunks), which fill the same tables.
    size_t const channelCount = channelSlots.size();
    bool const keepRows = !unmappedHeaders.isEmpty();
    CSVParse::DataRows dataRows(channelCount);
    LargeArray<double>& keys = dataRows.keys;
    LargeArray<qint64>& gaps = dataRows.gaps;
    LargeArray<unsigned char>& nextHasKey = dataRows.nextHasKey;
    LargeArray<qint64>& rowOffsets = dataRows.offsets;
    CSVParse::SampleColumns& samples = dataRows.samples;
    // put(channel, value) for the row's values, the later of two columns of one channel winning.
    auto const readCells = [&](CSVParse::Row const& row, auto const& put) {
        size_t const cellCount = std::min(row.cells.size(), columnSlots.size());
        for (size_t i = 0; i < cellCount; ++i) {
            ColumnSlot const& slot = columnSlots[i];
            if (slot.channel < 0)
                continue;
            double number;
            if (CSVParse::readNumber(row.cells[i], number))
                put(size_t(slot.channel), slot.convertsEach ? convertValue(*slot.parserChannel, number) : number);
        }
    };
    // The values of the channels of one column each converted at once, a stretch of rows at a time.
    auto const convertRows = [&](size_t first, size_t count) {
        for (size_t i = 0; i < channelSlots.size(); ++i) {
            if (ParserChannel const* const only = channelSlots[i].onlyColumn) {
                samples.convert(i, first, first + count,
                    [this, only](double* values, size_t n) { convertValues(*only, values, n); });
            }
        }
    };
    bool read = false;
    if (chunks > 1) {
        CSVParse::RowPass pass;
        pass.fileName = fileName;
        pass.codec = codec;
        pass.begin = firstDataRow;
        pass.end = rowsEnd;
        pass.keyColumn = keyColumn;
        pass.lastColumn = lastColumn;
        pass.channels = channelCount;
        pass.keepOffsets = keepRows;
        pass.storeInMemory = storeInMemory;
        read = CSVParse::readRowsInStretches(pass, *counted, chunks, file, readCells, convertRows, dataRows);
        if (read) {
            // As the reader that reaches the end of the file reports it.
            file.seek(file.size());
        }
    }
    if (!read) {
        qint64 const dataBytes = file.size() - firstDataRow;
        CSVParse::SampleRowWriter writer(samples, true);
        CSVParse::Row row;
        int blanks = 0;
        qint64 pending = 0;
        bool previousHasKey = false;
        bool reserved = false;
        // A block read ahead takes a while to split into rows: the pass reports between reads too.
        unsigned rowsSinceCheck = 0;
        for (;;) {
            bool const present = CSVParse::readRow(reader, row, blanks, lastColumn, rowsEnd);
            pending += blanks;
            if (!present)
                break;
            if (++rowsSinceCheck == CSVParse::PROGRESS_CHECK_ROWS) {
                rowsSinceCheck = 0;
                file.reportProgressIfDue();
            }
            bool const hasKey = int(row.cells.size()) > keyColumn;
            if (previousHasKey)
                nextHasKey.back() = hasKey ? 1 : 0;
            previousHasKey = hasKey;
            if (!hasKey) {
                // A row without a key cell gives nothing, but its place still counts.
                ++pending;
                continue;
            }
            if (keys.size() >= size_t(MAX_SERIES_SAMPLES))
                CSVParse::throwTooManyRows();
            if (!CSVParse::valuesFitBytes(keys.size() + 1, channelCount, dataBytes))
                CSVParse::throwTooManyValues();
            if (!reserved) {
                // Room for the rows, from the size of the first, within what the bytes allow;
                // beyond it the columns grow as rows come.
                reserved = true;
                qint64 const rows = dataBytes / std::max(1, row.size + 1);
                size_t const room = std::min(size_t(std::min<qint64>(rows + rows / 8 + 16, MAX_SERIES_SAMPLES)),
                    CSVParse::rowsFittingBytes(channelCount, dataBytes));
                requireMemoryFor(CSVParse::parseBytes(room, channelCount, storeInMemory));
                samples.reserve(room);
                keys.reserve(room);
                gaps.reserve(room);
                nextHasKey.reserve(room);
                if (keepRows)
                    rowOffsets.reserve(room);
            }

            writer.beginRow();
            readCells(row, [&writer](size_t channel, double value) { writer.put(channel, value); });
            keys.push_back(CSVParse::keyValue(row, keyColumn));
            gaps.push_back(pending);
            pending = 0;
            nextHasKey.push_back(0);
            if (keepRows)
                rowOffsets.push_back(row.offset);
        }
        gaps.push_back(pending);
        writer.flush();
        samples.setRows(keys.size(), std::move(writer.counts()), std::move(writer.firstRows()));
        convertRows(0, keys.size());
    }
    // The rows' times and the laps fill their share of the progress, a report due every so many
    // rows, each able to cancel.
    part.emplace(ROWS_READ, ROWS_TIMED);
    ProgressReport timing(progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        timing.setClock(std::move(clock));
    // The key column's last value before every fall and at the end, and whether it ever falls.
    QList<double> lastKeys;
    bool falls = false;
    for (size_t row = 1; row < keys.size(); ++row) {
        if (keys[row] < keys[row - 1]) {
            lastKeys.append(keys[row - 1]);
            falls = true;
        }
    }
    if (!keys.empty())
        lastKeys.append(keys.back());

    // Lap durations from the key column when the metadata give none; whether the time column
    // runs on through the session, so that the listed lap ends cut its laps.
    bool const timeKeyed = timeColumn >= 0 && keyColumn == timeColumn;
    bool const keyedDurations = metadata.lapTimes.isEmpty() && metadata.lapEnds.isEmpty() && timeColumn >= 0;
    if (keyedDurations)
        metadata.lapTimes = lastKeys;
    QList<qint64> const lapTimes = keyedDurations ? CSVParse::keyedLapDurations(lastKeys) : listed.durations;
    bool const continuous = timeKeyed && !metadata.lapEnds.isEmpty() && !falls;

    JyxReference<Run> const run = store->newRun();
    JyxReference<Lap> const firstLap = run->newFirstLap();
    firstLap->setLapType(Lap::OUT_LAP);
    firstLap->setHidden(true);
    firstLap->setIsFullLap(false);
    if (!lapTimes.isEmpty())
        firstLap->appendSplitTime(lapTimes.first());

    setDriver(store, run, metadata.driver);
    setVehicle(store, run, metadata.vehicle);
    setTrack(store, run, metadata.track);
    if (metadata.date.isValid() || metadata.time.isValid()) {
        QDateTime start = QDateTime::currentDateTime();
        if (metadata.date.isValid())
            start.setDate(metadata.date);
        if (metadata.time.isValid())
            start.setTime(metadata.time);
        run->setStartTime(start);
    }
    if (!metadata.comment.isEmpty())
        run->setNotes(metadata.comment);

    // The run's laps, worked out here and made together afterwards, as many as the run holds.
    int const lapLimit = dynamic_cast<SqliteRun*>(run.data()) ? SqliteRun::MAX_LAPS : std::numeric_limits<int>::max();
    CSVParse::RowLaps laps(lapTimes, lapLimit);
    size_t const rowCount = keys.size();
    if (continuous && rowCount > 0) {
        // A time column that runs on: every listed end that a step between two rows passes closes
        // a lap, several ends within one step each theirs, ends before the first row too; an end
        // at or past the last row closes none (the data end there). The rows keep their times.
        qint64 const lastRow = toNanoseconds(keys[rowCount - 1]);
        for (qint64 const end : listed.ends) {
            if (end >= lastRow)
                break;
            laps.close();
        }
    }

    // The rows in order: their times and, unless the time column runs on, the laps they close: a
    // row whose key falls in the next row closes a lap.
    bool const useOwnTime = shouldUseCalculatedLapTimeForNewLap();
    // The time of every row kept.
    LargeArray<qint64> rowTimes;
    rowTimes.reserve(rowCount);
    // The channels whose values count from zero at every lap, made continuous over the run.
    std::vector<size_t> resetting;
    for (size_t i = 0; i < channelCount; ++i) {
        if (channelSlots[i].resets && !continuous)
            resetting.push_back(i);
    }
    qint64 lapOffset = 0;
    qint64 pendingOffset = 0;
    qint64 syntheticTime = 0;
    for (size_t row = 0; row < rowCount; ++row) {
        if ((row & (TIMED_CHECK_ROWS - 1)) == TIMED_CHECK_ROWS - 1)
            timing.reportIfDue(int(qint64(row) * 65536 / qint64(rowCount)));
        syntheticTime = addTimes(syntheticTime, steps(step, gaps[row]));
        double const t = keys[row];
        bool const closesLap = !continuous && nextHasKey[row] && keys[row + 1] < t;

        qint64 const ownTime = timeColumn < 0 ? syntheticTime : toNanoseconds(t);
        qint64 rowTime = ownTime;
        if (!closesLap) {
            syntheticTime = addTimes(syntheticTime, step);
        } else {
            qint64 const closedTime = laps.close();
            // A lap without a listed duration still moves the next lap's rows on by the time its
            // rows took, so samples never run backwards.
            pendingOffset = addTimes(pendingOffset, closedTime > 0 ? closedTime : ownTime);
            if (useOwnTime)
                rowTime = toNanoseconds(t);
            else if (closedTime >= 0)
                rowTime = closedTime;
            syntheticTime = 0;
        }
        rowTime = addTimes(rowTime, lapOffset);
        // The last lap runs on to the last row: no row may lie past a session's time.
        if (rowTime > TD_MAX_SESSION_TIME)
            CSVParse::throwRowsTooLong();
        rowTimes.push_back(rowTime);

        for (size_t const i : resetting) {
            double& value = samples.column(i)[row];
            if (!CSVParse::SampleColumns::has(value))
                continue;
            ChannelSlot& slot = channelSlots[i];
            if (slot.hasBase)
                value += slot.base;
            if (closesLap) {
                slot.base = value;
                slot.hasBase = true;
            }
        }

        if (closesLap)
            lapOffset = pendingOffset;
    }
    // Blank lines and keyless rows after the last row still count.
    syntheticTime = addTimes(syntheticTime, steps(step, gaps.back()));

    // The channels in the order of their first samples: their series are made in that order.
    std::vector<std::pair<size_t, size_t>> firstSamples;
    for (size_t i = 0; i < channelCount; ++i) {
        if (samples.count(i) > 0)
            firstSamples.emplace_back(samples.firstRow(i), i);
    }
    std::sort(firstSamples.begin(), firstSamples.end());

    // Every series is stored with one write. Samples in time order go in as they are; a series
    // whose times run back somewhere is added sample by sample, which places each as the store
    // places added samples. A new series of an SQLite store with strictly rising times is encoded
    // straight into a buffer and bound as it lies (the row the store itself writes): the next
    // series is encoded on a thread of its own while the store writes one (the first while the
    // laps are made), into the other of two buffers reused for every channel. Each channel's
    // values are handed back once its series is stored, so that the samples are not held twice.
    // The latest end of a series gives the run's time.
    auto const encodable = [&](size_t k) {
        return SqliteData::MEASUREMENTS_HEADER_BYTES
            + qint64(samples.count(firstSamples[k].second)) * qint64(sizeof(Measurement))
            <= std::numeric_limits<int>::max();
    };
    std::array<CSVParse::EncodedSeries, 2> encoded;
    // Set by a cancel: the encoding under way stops (its series is never stored).
    std::atomic<bool> stopEncoding{false};
    // Declared after what the encoding reads and writes, so that leaving waits for it first.
    std::future<void> encoding;
    auto const encodeAhead = [&](size_t k) {
        encoding = std::future<void>();
        if (k < firstSamples.size() && encodable(k)) {
            CSVParse::makeRoom(encoded[k % 2], int(samples.count(firstSamples[k].second)));
            encoding = std::async(std::launch::async, [&, k] {
                CSVParse::encodeSeries(encoded[k % 2], samples.column(firstSamples[k].second), rowTimes,
                    firstSamples[k].first, rowCount, int(samples.count(firstSamples[k].second)), &stopEncoding);
            });
        }
    };
    encodeAhead(0);

    if (laps.count() > 1) {
        // A new lap has no split times: its time is made its one split time as the lap is made,
        // without reading the lap back first (as appending does, after which every change of the
        // run reaches every lap read so far); the run then forgets the lap starts it may have
        // worked out.
        LapList const made = run->newLapsWithSplitTimes(laps.laterSplitTimes());
        if (made.size() != laps.count() - 1)
            throw StoreException(QStringLiteral("Unable to create the laps of the run"));
        run->clearLapStartTimeCache();
    }
    keys = LargeArray<double>();
    gaps = LargeArray<qint64>();
    nextHasKey = LargeArray<unsigned char>();

    // The series fill the rest of the progress, each its share of the samples; a long one is
    // written by the database on a thread of its own while the progress is reported.
    part.emplace(ROWS_TIMED, 1.0);
    ProgressReport storing(progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        storing.setClock(std::move(clock));
    qint64 samplesToStore = 0;
    for (auto const& first : firstSamples)
        samplesToStore += qint64(samples.count(first.second));
    qint64 samplesStored = 0;
    auto const storedShare = [&] { return int(samplesStored * 65536 / std::max<qint64>(1, samplesToStore)); };
    qint64 latestEnd = 0;
    auto const stopEncodingAhead = [&stopEncoding] { stopEncoding = true; };
    for (size_t k = 0; k < firstSamples.size(); ++k) {
        storing.reportIfDue(storedShare());
        bool const isEncoded = encoding.valid();
        if (isEncoded) {
            // A long series takes a while to encode (the first one above all, begun as the laps
            // were made): the wait reports.
            waitReporting(encoding, storing, storedShare(), stopEncodingAhead);
            encoding.get();
        }
        samplesStored += qint64(samples.count(firstSamples[k].second));
        encodeAhead(k + 1);
        CSVParse::EncodedSeries& series = encoded[k % 2];
        size_t const index = firstSamples[k].second;
        size_t const firstRow = firstSamples[k].first;
        ChannelSlot const& slot = channelSlots[index];
        double const* const column = samples.column(index);
        int const count = int(samples.count(index));
        // The run is new and its channels are distinct: every series is a new one.
        JyxReference<Data> const data = run->newData(slot.channel, false);
        auto* const sqliteData = dynamic_cast<SqliteData*>(data.data());
        if (sqliteData && isEncoded && series.rising) {
            SqliteData::WriteRunner runner;
            if (series.bytes.size() > SqliteData::LONG_WRITE_BYTES) {
                // A cancel stops the write and the encoding of the next series.
                runner = [&](std::function<void()> const& write, std::function<void()> const& stop) {
                    runReporting(write, storing, storedShare(), [&] {
                        stop();
                        stopEncodingAhead();
                    });
                };
            }
            sqliteData->setEncodedValues(series.bytes, count, nullptr, QDateTime::currentDateTime(), runner);
            latestEnd = std::max(latestEnd, series.last);
            continue;
        }
        QVector<Measurement> values;
        values.reserve(count);
        for (size_t r = firstRow; r < rowCount; ++r) {
            if (CSVParse::SampleColumns::has(column[r]))
                values.append(Measurement(rowTimes[r], column[r]));
        }
        auto const backwards = [](Measurement const& a, Measurement const& b) { return b.time < a.time; };
        if (std::adjacent_find(values.cbegin(), values.cend(), backwards) == values.cend()) {
            data->setRawValues(values);
        } else {
            data->beginAddingMeasurements();
            for (Measurement const& sample : qAsConst(values))
                data->addMeasurement(sample);
            data->finishAddingMeasurements();
        }
        latestEnd = std::max(latestEnd, data->getEnd());
    }
    encoding = std::future<void>();
    encoded = std::array<CSVParse::EncodedSeries, 2>();
    samples = CSVParse::SampleColumns(0);

    JyxReference<Lap> const lastLap = run->getLastLap();
    lastLap->setLapType(Lap::IN_LAP);
    lastLap->setHidden(true);
    lastLap->setIsFullLap(false);
    if (lastLap->getLapTime() == 0) {
        // The last lap runs to the end of the data.
        qint64 const start = run->getLapStartInRun(lastLap);
        qint64 const runTime = CSVParse::runTimeOfSeries(latestEnd);
        qint64 const time = start == TD_INVALID ? runTime : runTime - start;
        if (time > 0)
            lastLap->appendSplitTime(time);
    }

    if (keepRows) {
        auto source = std::make_shared<CSVParse::CSVUnmappedColumns>(fileName, file.size(),
            file.fileTime(QFileDevice::FileModificationTime), codec, std::move(rowOffsets), std::move(rowTimes),
            std::move(unmappedFileColumns));
        if (!source->open())
            throw DataException(tr("I'm sorry. I could not open that file."));
        std::shared_ptr<ParserSampleSource const> const shared(std::move(source));
        for (int i = 0; i < unmappedHeaders.size(); ++i) {
            QString const& header = unmappedHeaders.at(i);
            auto it = unmapped.channels.find(header);
            QString const description = it == unmapped.channels.end() ? QString() : it->description;
            unmapped.channels.insert(header, ParserSrcChannelInfo(header, description, shared, i));
        }
    }

    // The store holds this one run: the file's checksum goes straight onto it (the hash of a long
    // file may still be under way).
    storing.reportIfDue(65536);
    QString sourceChecksum;
    runReporting([&] { sourceChecksum = checksum.result(); }, storing, 65536);
    run->setSourceFileChecksum(sourceChecksum);
    // The rows are stored: the parse's range is full.
    storing.report(65536);
    unmappedData.insert(run, unmapped);
    if (rowsEnd < file.size() && rowsEnd >= firstDataRow)
        warnings[fileName].append(tr("This file ends in the middle of its last row, which was left out."));
    if (listed.endsLeftOut > 0) {
        warnings[fileName].append(tr("Left out %1 of the %2 lap markers of this file: each lies before the start of "
                                     "the session or before a marker listed earlier.")
                                      .arg(listed.endsLeftOut)
                                      .arg(metadata.lapEnds.size()));
    }
    if (laps.opened() > laps.count()) {
        warnings[fileName].append(tr("This file has %1 laps, more than a session holds: laps %2 to %1 were joined "
                                     "into one.")
                                      .arg(laps.opened())
                                      .arg(laps.count()));
    }
    finishRun(fileName, metadata, *run, warnings);
    doPostProcessing(store, layouts);
    transaction.commit();
    closer.release();
    return store;
}

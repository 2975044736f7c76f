#include "import/csv/GenericCSVParser.h"
#include "import/csv/CSVCells.h"
#include "import/framework/BackgroundChecksum.h"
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

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Data rows between two checks whether a progress report is due.
constexpr unsigned PROGRESS_CHECK_ROWS = 256;

// What a file may hold is bounded by its bytes. Every row holds a value of every mapped channel,
// present or not (eight bytes each as read, sixteen as stored series), and its own key, gap,
// position and time; a real export writes every value with at least one character and its comma,
// and every row with at least its key and its line end. So the data rows must bring two bytes
// for each value they hold, the row counting as two values beside its channels': a file of many
// short or missing cells cannot fill gigabytes. Any file may hold MIN_VALUES values, which no
// small file can make much of. A channel holds no more rows than a series of the store holds
// (Parser::MAX_SERIES_SAMPLES).
constexpr size_t BYTES_PER_VALUE = 2;
constexpr size_t ROW_VALUES = 2;
constexpr size_t MIN_VALUES = size_t(1) << 20;

// The values that `dataBytes` bytes of data rows may hold.
size_t valuesAllowed(qint64 dataBytes)
{
    return std::max(size_t(std::max<qint64>(0, dataBytes)) / BYTES_PER_VALUE, MIN_VALUES);
}

// Whether `rows` rows of `channels` mapped channels fit in `dataBytes` bytes of data rows.
bool valuesFitBytes(size_t rows, size_t channels, qint64 dataBytes)
{
    size_t values;
    if (__builtin_mul_overflow(rows, channels + ROW_VALUES, &values))
        return false;
    return values <= valuesAllowed(dataBytes);
}

// The most rows of `channels` mapped channels that `dataBytes` bytes of data rows may hold.
size_t rowsFittingBytes(size_t channels, qint64 dataBytes)
{
    return valuesAllowed(dataBytes) / (channels + ROW_VALUES);
}

// What the parse holds for `rows` rows of `channels` mapped channels at its peak: per row its
// key, gap, next-row flag, position and time (41 bytes) and a value of every channel (8 bytes
// each), and the series of two channels encoded at once (16 bytes a sample each). An hour of 53
// mapped channels at 100 Hz: 176 MiB, where the parse was measured at 192 MiB.
qint64 parseBytes(size_t rows, size_t channels)
{
    qint64 const perRow = 41 + 8 * qint64(channels) + 16 * qint64(std::min<size_t>(channels, 2));
    qint64 bytes;
    if (__builtin_mul_overflow(
            qint64(std::min<size_t>(rows, size_t(std::numeric_limits<qint64>::max()))), perRow, &bytes))
        return std::numeric_limits<qint64>::max();
    return bytes;
}

[[noreturn]] void throwTooManyValues()
{
    throw DataException(tr("I'm sorry. The rows of this file are too short for the values of its channels: every "
                           "value takes at least two characters."),
        0);
}

[[noreturn]] void throwTooManyRows()
{
    throw DataException(
        tr("I'm sorry. This file has more than 62,499,999 rows, more than a series of a channel holds."), 0);
}

// The most columns a file may name. A logger exports hundreds of channels at most (its own
// sensors, an engine controller's, the GPS and computed channels): four thousand leave a wide
// margin, while every column beyond the channel tables' is offered for manual mapping one by one.
constexpr int MAX_COLUMNS = 4096;

[[noreturn]] void throwTooManyColumns()
{
    throw DataException(tr("I'm sorry. This file has more than 4,096 columns, more than a logger exports."), 0);
}

// Whether the column-name row at the reader's position names more than MAX_COLUMNS columns, the
// blank cells that may pad its end aside; the reader is put back where it was. The row is split
// up to MAX_COLUMNS cells; only a longer one is split whole, for its padding.
bool namesTooManyColumns(GenericCSVParser::LineReader& reader)
{
    qint64 const start = reader.pos();
    char const* line = nullptr;
    int length = 0;
    bool tooMany = false;
    if (reader.readLine(line, length)) {
        CSVCells cells;
        cells.split(line, length, MAX_COLUMNS);
        if (cells.size() > size_t(MAX_COLUMNS)) {
            cells.split(line, length);
            size_t named = cells.size();
            while (named > size_t(MAX_COLUMNS) && CSVCells::trimmed(cells[named - 1]).isEmpty())
                --named;
            tooMany = named > size_t(MAX_COLUMNS);
        }
    }
    reader.seek(start);
    return tooMany;
}

// Step between rows without a time column and without a sample rate: 0.1 s.
constexpr qint64 DEFAULT_STEP = 100000000LL;

// GenericCSVParser::parseNumber, a plain decimal without blanks around it read in line.
inline bool readNumber(CSVCell cell, double& value)
{
    if (cell.begin < cell.end && static_cast<unsigned char>(*cell.begin) > ' '
        && static_cast<unsigned char>(cell.end[-1]) > ' ' && CSVCells::readPlainDecimal(cell.begin, cell.end, value))
        return true;
    return GenericCSVParser::parseNumber(cell.begin, cell.end, value);
}

// One data row and its cells.
struct Row
{
    // The line's bytes, as the reader lends them: valid until its next read.
    char const* data = nullptr;
    int size = 0;
    // The position in the file of the line's first byte.
    qint64 offset = 0;
    CSVCells cells;
    bool present = false;

    // Splits the cells up to the index `last`.
    void split(int last = std::numeric_limits<int>::max()) { cells.split(data, size, last); }
};

// Reads lines that start before `end` until one that is not blank; counts the blank lines
// passed over.
bool readRow(GenericCSVParser::LineReader& reader, Row& row, int& blanks, int last = std::numeric_limits<int>::max(),
    qint64 end = std::numeric_limits<qint64>::max())
{
    blanks = 0;
    for (;;) {
        row.offset = reader.pos();
        if (row.offset >= end || !reader.readLine(row.data, row.size))
            break;
        row.split(last);
        if (!row.cells.blank()) {
            row.present = true;
            return true;
        }
        ++blanks;
    }
    row.present = false;
    return false;
}

// The key value of a row: a number that fits a time in nanoseconds, else the formatting error.
double keyValue(Row const& row, int keyColumn)
{
    double value = 0.0;
    if (!readNumber(row.cells[size_t(keyColumn)], value) || !std::isfinite(value)
        || std::fabs(value) * double(TD_ONE_SECOND) >= 9.0e18)
        GenericCSVParser::throwFormattingProblem();
    return value;
}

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

// A seconds value of the metadata as nanoseconds; the formatting error when it does not fit.
qint64 listedTime(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) * double(TD_ONE_SECOND) >= 9.0e18)
        GenericCSVParser::throwFormattingProblem();
    return toNanoseconds(seconds);
}

[[noreturn]] void throwFileChanged(QString const& fileName)
{
    throw DataException(tr("The file %1 has changed since it was read.").arg(QFileInfo(fileName).fileName()));
}

// The unmapped columns of a parsed file, read from the file again when one is asked for: a wide
// export's hundred-odd unmapped columns would otherwise be held in memory, sample by sample,
// while only a few are ever mapped. The parse keeps the position and the time of every row that
// gave samples; a column read later gets the samples the parse would have collected, in the
// same order. The file stays open with the source.
class CSVUnmappedColumns : public ParserSampleSource
{
public:
    CSVUnmappedColumns(QString const& fileName, qint64 size, QDateTime modified, QTextCodec* codec,
        LargeArray<qint64> offsets, LargeArray<qint64> times, std::vector<std::vector<int>> columns)
        : m_file(fileName)
        , m_size(size)
        , m_modified(std::move(modified))
        , m_codec(codec)
        , m_offsets(std::move(offsets))
        , m_times(std::move(times))
        , m_columns(std::move(columns))
        , m_counts(m_columns.size(), -1)
    {
    }

    // Opens the file; false when it cannot be opened. The parse's own checks of the file follow
    // at every read.
    bool open() { return m_file.open(QIODevice::ReadOnly); }

    QVector<Measurement> samples(int column) const override
    {
        QVector<Measurement> values;
        int const known = m_counts.at(size_t(column));
        reserveLargeBuffer(values, known >= 0 ? known : int(m_offsets.size()));
        read(column, [&values](qint64 time, double value) { values.append(Measurement(time, value)); });
        m_counts[size_t(column)] = values.size();
        return values;
    }

    int sampleCount(int column) const override
    {
        int& count = m_counts[size_t(column)];
        if (count < 0) {
            int counted = 0;
            read(column, [&counted](qint64, double) { ++counted; });
            count = counted;
        }
        return count;
    }

private:
    [[noreturn]] void throwChanged() const { throwFileChanged(m_file.fileName()); }

    // Calls take(time, value) for every sample of the column, in row order; the later of two
    // file columns of one name wins within a row.
    template <typename Take> void read(int column, Take const& take) const
    {
        std::vector<int> const& fileColumns = m_columns.at(size_t(column));
        if (m_offsets.empty() || fileColumns.empty())
            return;
        if (m_file.size() != m_size || m_file.fileTime(QFileDevice::FileModificationTime) != m_modified)
            throwChanged();
        GenericCSVParser::LineReader reader(&m_file, m_codec);
        reader.seek(m_offsets.front());
        int const last = fileColumns.back();
        Row row;
        for (size_t i = 0; i < m_offsets.size(); ++i) {
            // Lines the parse passed over (blank, or without a key) lie between two rows.
            qint64 position;
            for (;;) {
                position = reader.pos();
                if (position >= m_offsets[i])
                    break;
                if (!reader.readLine(row.data, row.size))
                    throwChanged();
            }
            if (position != m_offsets[i] || !reader.readLine(row.data, row.size))
                throwChanged();
            row.split(last);
            bool has = false;
            double value = 0.0;
            for (int const fileColumn : fileColumns) {
                double number;
                if (size_t(fileColumn) < row.cells.size() && readNumber(row.cells[size_t(fileColumn)], number)) {
                    value = number;
                    has = true;
                }
            }
            if (has)
                take(m_times[i], value);
        }
    }

    mutable QFile m_file;
    qint64 const m_size;
    QDateTime const m_modified;
    QTextCodec* const m_codec;
    // Per row that gave samples: its position in the file and its time.
    LargeArray<qint64> const m_offsets;
    LargeArray<qint64> const m_times;
    // Per unmapped name: its file columns in ascending order.
    std::vector<std::vector<int>> const m_columns;
    // Sample counts found so far (-1: not yet).
    mutable std::vector<int> m_counts;
};

// The values of the mapped channels, row by row, each channel in a column of its own within one
// block: the room for the rows is taken once, in a LargeBlock, which the next import reuses. A
// row that gives a channel no value holds NO_SAMPLE in its column. The rows come in tiles of
// rows (SampleRowWriter).
class SampleColumns
{
public:
    explicit SampleColumns(size_t channels)
        : m_channels(channels)
        , m_counts(channels, 0)
        , m_firstRows(channels, 0)
    {
    }

    static bool has(double value) { return bitsOf(value) != NO_SAMPLE; }
    // The mark of a missing value.
    static double noSample()
    {
        double value;
        std::memcpy(&value, &NO_SAMPLE, sizeof value);
        return value;
    }
    // A number as a column holds it: never as the mark of a missing value (that NaN is kept as
    // another).
    static double stored(double value) { return has(value) ? value : std::numeric_limits<double>::quiet_NaN(); }

    size_t channels() const { return m_channels; }
    // Room for `rows` rows in every column.
    void reserve(size_t rows)
    {
        if (rows > m_room)
            relayout(rows);
    }
    // `rows` rows of `tile` (a row's values one after the other, channel by channel) after the
    // last row, the room growing as needed.
    void appendTile(double const* tile, size_t rows)
    {
        if (m_rows + rows > m_room)
            relayout(std::max(m_rows + rows, std::max<size_t>(16, m_room * 2)));
        writeTile(m_rows, tile, rows);
        m_rows += rows;
    }
    // The tile's rows at `first` and on, within the room taken, leaving the count of rows as it
    // is: writers of distinct rows may write at once.
    void writeTile(size_t first, double const* tile, size_t rows)
    {
        for (size_t c = 0; c < m_channels; ++c) {
            double* const column = block() + c * m_room + first;
            for (size_t r = 0; r < rows; ++r)
                column[r] = tile[r * m_channels + c];
        }
    }
    void moveRows(size_t from, size_t to, size_t count)
    {
        for (size_t c = 0; c < m_channels; ++c)
            std::memmove(block() + c * m_room + to, block() + c * m_room + from, count * sizeof(double));
    }
    // `rows` rows written: the channels' counts of values and the first row of each.
    void setRows(size_t rows, std::vector<size_t> counts, std::vector<size_t> firstRows)
    {
        m_rows = rows;
        m_counts = std::move(counts);
        m_firstRows = std::move(firstRows);
    }
    double* column(size_t channel) { return block() + channel * m_room; }
    // Calls convert(values, count) on every stretch of the rows from `begin` to `end` that give
    // the channel values, to change them in place. Writers of distinct rows may convert at once.
    template <typename Convert> void convert(size_t channel, size_t begin, size_t end, Convert const& convert)
    {
        double* const values = column(channel);
        size_t row = begin;
        while (row < end) {
            if (!has(values[row])) {
                ++row;
                continue;
            }
            size_t const start = row;
            while (row < end && has(values[row]))
                ++row;
            convert(values + start, row - start);
            for (size_t r = start; r < row; ++r) {
                if (!has(values[r]))
                    values[r] = std::numeric_limits<double>::quiet_NaN();
            }
        }
    }
    // The rows that give the channel a value, and the first of them.
    size_t count(size_t channel) const { return m_counts[channel]; }
    size_t firstRow(size_t channel) const { return m_firstRows[channel]; }

private:
    // A signalling NaN with a payload of its own: what no reading of a number or arithmetic gives.
    static constexpr std::uint64_t NO_SAMPLE = 0x7ff4d1a0c0ffee01ULL;

    static std::uint64_t bitsOf(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    double* block() const { return static_cast<double*>(m_block.data()); }
    void relayout(size_t room)
    {
        size_t bytes;
        if (__builtin_mul_overflow(m_channels * sizeof(double), room, &bytes))
            throw std::bad_alloc();
        requireMemoryFor(qint64(std::min<size_t>(bytes, size_t(std::numeric_limits<qint64>::max()))));
        LargeBlock block(bytes);
        auto* const values = static_cast<double*>(block.data());
        for (size_t c = 0; c < m_channels && m_rows > 0; ++c)
            std::memcpy(values + c * room, this->block() + c * m_room, m_rows * sizeof(double));
        m_block = std::move(block);
        m_room = room;
    }

    size_t m_channels;
    size_t m_room = 0;
    size_t m_rows = 0;
    LargeBlock m_block;
    std::vector<size_t> m_counts;
    std::vector<size_t> m_firstRows;
};

// Writes rows of values into SampleColumns through a tile of rows kept row by row: the values of
// the row being read lie together, and each column takes the tile's rows in one stretch, instead
// of every row writing to one place per channel, each far from the others. Counts the rows that
// give each channel a value, and the first of them (from the writer's first row on).
class SampleRowWriter
{
public:
    static constexpr size_t TILE_ROWS = 256;

    // Rows after the columns' last (`appends`), or from `first` on within the room taken.
    SampleRowWriter(SampleColumns& columns, bool appends, size_t first = 0)
        : m_columns(columns)
        , m_channels(columns.channels())
        , m_appends(appends)
        , m_first(first)
        , m_tile(TILE_ROWS * m_channels)
        , m_counts(m_channels, 0)
        , m_firstRows(m_channels, 0)
    {
    }

    // A new row, without values yet.
    void beginRow()
    {
        if (m_inTile == TILE_ROWS)
            flush();
        std::fill_n(m_tile.data() + m_inTile * m_channels, m_channels, SampleColumns::noSample());
        ++m_inTile;
    }
    // The current row's value of the channel.
    void put(size_t channel, double value)
    {
        double& cell = m_tile[(m_inTile - 1) * m_channels + channel];
        if (!SampleColumns::has(cell) && m_counts[channel]++ == 0)
            m_firstRows[channel] = m_written + m_inTile - 1;
        cell = SampleColumns::stored(value);
    }
    // Writes the rows the tile holds.
    void flush()
    {
        if (m_appends)
            m_columns.appendTile(m_tile.data(), m_inTile);
        else
            m_columns.writeTile(m_first + m_written, m_tile.data(), m_inTile);
        m_written += m_inTile;
        m_inTile = 0;
    }
    std::vector<size_t>& counts() { return m_counts; }
    std::vector<size_t>& firstRows() { return m_firstRows; }

private:
    SampleColumns& m_columns;
    size_t const m_channels;
    bool const m_appends;
    size_t const m_first;
    std::vector<double> m_tile;
    size_t m_inTile = 0;
    size_t m_written = 0;
    std::vector<size_t> m_counts;
    std::vector<size_t> m_firstRows;
};

// The run's time as Run::getRunTime gives it for a run of plain series, from the latest end of a
// series (its largest x in seconds, back in nanoseconds), without reading the series back.
qint64 runTimeOfSeries(qint64 latestEnd)
{
    double const nanoseconds = double(latestEnd) / double(TD_ONE_SECOND) * double(TD_ONE_SECOND);
    if (!(nanoseconds < double(TD_INVALID)))
        return TD_INVALID - 1;
    return static_cast<qint64>(nanoseconds);
}

// Holds the building of the run as one transaction of the scratch store: its many small writes
// (channels, laps, split times, series) commit once, instead of each writing its pages of the
// file (64 KB each in a scratch file) on its own. Rolled back unless committed.
class ScratchTransaction
{
public:
    explicit ScratchTransaction(JyxReference<Store> store)
        : m_store(std::move(store))
        , m_id(QDateTime::currentMSecsSinceEpoch())
    {
        m_store->beginTransaction(QString::fromLatin1(NAME), m_id);
    }
    ~ScratchTransaction()
    {
        if (m_store) {
            try {
                m_store->rollback(QString::fromLatin1(NAME), m_id);
            } catch (Exception const&) {
                // The parse's own exception is the one the caller needs.
            }
        }
    }
    void commit()
    {
        m_store->commit(QString::fromLatin1(NAME), m_id);
        m_store = JyxReference<Store>();
    }

private:
    static constexpr char const* NAME = "parseTextExport";
    JyxReference<Store> m_store;
    long long m_id;
};

// Closes the scratch store unless the parse hands it over.
class StoreCloser
{
public:
    explicit StoreCloser(JyxReference<Store> store)
        : m_store(std::move(store))
    {
    }
    ~StoreCloser()
    {
        if (m_store) {
            try {
                m_store->close();
            } catch (Exception const&) {
                // The parse's own exception is the one the caller needs.
            }
        }
    }
    void release() { m_store = JyxReference<Store>(); }

private:
    JyxReference<Store> m_store;
};

// The tables the pass over the data rows fills, one entry per row with a key cell.
struct DataRows
{
    explicit DataRows(size_t channels)
        : samples(channels)
    {
    }

    LargeArray<double> keys;
    // The blank lines and keyless rows before each row, and (one more) after the last.
    LargeArray<qint64> gaps;
    // Whether the next line that is not blank has a key cell.
    LargeArray<unsigned char> nextHasKey;
    // Each row's position in the file, when kept.
    LargeArray<qint64> offsets;
    SampleColumns samples;
};

// The data rows of a large file are read in stretches of whole lines, each on a thread of its
// own, straight into the tables at the stretch's place; what must go in row order (row times,
// laps) follows over the joined tables. Every line feed ends a line, inside quotes too, so a
// stretch can begin after any line feed and reads the very lines a reader from the start reads.

// Data rows of fewer bytes are read on the calling thread only.
constexpr qint64 PARALLEL_PARSE_BYTES = qint64(4) << 20;
// The most stretches a file is read in.
constexpr int MAX_PARSE_CHUNKS = 8;
// Bytes read at a time when looking for line feeds: a block that stays in the processor's cache
// and takes little fresh memory.
constexpr qint64 SCAN_BLOCK = 1 << 16;

// One stretch of the data rows: whole lines from `begin` up to `end`.
struct Chunk
{
    qint64 begin = 0;
    qint64 end = 0;
    // Its lines: at least its rows, which are written from `firstRow` on. Where every line is a
    // row, the stretches' rows lie packed as they are read.
    size_t lines = 0;
    size_t firstRow = 0;
    size_t rows = 0;
    // Blank lines and keyless rows after its last row (all its lines when it has no row).
    qint64 pendingAtEnd = 0;
    // Whether its first line that is not blank has a key cell (-1: every line is blank), and
    // whether its last one is a row.
    int firstLineHasKey = -1;
    bool endsWithRow = false;
    // Per channel: the rows that give it a value, and the first of them (within the stretch).
    std::vector<size_t> counts;
    std::vector<size_t> firstRows;
    // Bytes read so far, for the progress.
    std::atomic<qint64> read{0};
    // What ended its reading, if anything.
    std::exception_ptr error;
};

[[noreturn]] void throwUnreadable()
{
    throw DataException(tr("I'm sorry. I could not open that file."));
}

void openAt(QFile& file, qint64 position)
{
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position))
        throwUnreadable();
}

// The starts of up to `count` stretches of about equal size of [begin, size), each the start
// of a line: fewer where lines are long.
std::vector<qint64> stretchStarts(QString const& fileName, qint64 begin, qint64 size, int count)
{
    QFile input(fileName);
    openAt(input, begin);
    std::vector<qint64> starts{begin};
    QByteArray buffer(int(SCAN_BLOCK), Qt::Uninitialized);
    for (int i = 1; i < count; ++i) {
        // The line feed at or after the byte before the even split.
        qint64 position = std::max(starts.back(), begin + (size - begin) / count * i - 1);
        if (!input.seek(position))
            throwUnreadable();
        qint64 const from = position;
        qint64 next = -1;
        // A line longer than any read ends the splitting: its stretch refuses it.
        while (next < 0 && position - from <= GenericCSVParser::MAX_LINE_LENGTH) {
            qint64 const read = input.read(buffer.data(), SCAN_BLOCK);
            if (read <= 0)
                break;
            if (auto const* feed = static_cast<char const*>(std::memchr(buffer.constData(), '\n', size_t(read))))
                next = position + (feed - buffer.constData()) + 1;
            position += read;
        }
        if (next < 0 || next >= size)
            break;
        starts.push_back(next);
    }
    return starts;
}

// The rows of a file that ends in the middle of its last line: that line is left out where the
// file ends without a line end after it and the line has fewer cells than the column-name row
// at `namesRow` and than the last line before it that is not blank. A number cut there would be
// a wrong value, and the cells it lacks give no values. A last line without a line end that has
// its cells (many writers leave the final line end out) is read. Returns the position at which
// the rows end: the start of a line so left out, else `size`.
qint64 wholeRowsEnd(QString const& fileName, qint64 namesRow, qint64 size)
{
    if (size <= namesRow)
        return size;
    QFile input(fileName);
    if (!input.open(QIODevice::ReadOnly))
        throwUnreadable();
    auto const readAt = [&input](qint64 position, qint64 count) {
        if (!input.seek(position))
            throwUnreadable();
        return input.read(count);
    };
    if (readAt(size - 1, 1) == "\n")
        return size;
    CSVCells cells;
    // The cells of a line that is not blank; 0 for a blank one.
    auto const cellsOf = [&cells](char const* line, int length) {
        if (length > 0 && line[length - 1] == '\r')
            --length;
        cells.split(line, length);
        return cells.blank() ? size_t(0) : cells.size();
    };
    auto const namesCells = [&] {
        if (!input.seek(namesRow))
            throwUnreadable();
        GenericCSVParser::LineReader names(&input, nullptr);
        char const* line = nullptr;
        int length = 0;
        return names.readLine(line, length) ? cellsOf(line, length) : size_t(0);
    };
    // The tail of the file, read back from the end in growing stretches up to the column-name
    // row and to twice the longest line the reader takes (a longer one it refuses anyway).
    qint64 const span = size - namesRow;
    qint64 const most = std::min(span, 2 * (GenericCSVParser::MAX_LINE_LENGTH + 1));
    for (qint64 window = std::min(span, qint64(1) << 16);; window = std::min(window * 2, most)) {
        QByteArray const tail = readAt(size - window, window);
        int const feed = tail.lastIndexOf('\n');
        if (feed >= 0) {
            qint64 const lastStart = size - window + feed + 1;
            size_t const lastCells = cellsOf(tail.constData() + feed + 1, tail.size() - feed - 1);
            if (lastCells == 0 || lastCells >= namesCells())
                return size;
            // The lines before it, back to the first whole one the stretch holds (the line at
            // its start may begin before it; at the column-name row it is that row).
            int lineEnd = feed;
            while (lineEnd > 0) {
                int const at = tail.lastIndexOf('\n', lineEnd - 1);
                if (at < 0)
                    break;
                size_t const count = cellsOf(tail.constData() + at + 1, lineEnd - at - 1);
                if (count > 0)
                    return lastCells < count ? lastStart : size;
                lineEnd = at;
            }
            // No such line after the column-name row, or none within reach: the row decides.
            if (window == span || window == most)
                return lastStart;
        } else if (window == most) {
            return size;
        }
    }
}

// The lines in the chunk: its line feeds, and one more when its last byte is none (the last line
// of a file without a final line feed, or a chunk that could not be read to its end).
size_t countLines(QString const& fileName, Chunk const& chunk, std::atomic<bool> const& stop)
{
    QFile input(fileName);
    openAt(input, chunk.begin);
    QByteArray buffer(int(SCAN_BLOCK), Qt::Uninitialized);
    size_t lines = 0;
    char last = '\n';
    for (qint64 left = chunk.end - chunk.begin; left > 0 && !stop.load(std::memory_order_relaxed);) {
        qint64 const read = input.read(buffer.data(), std::min(left, SCAN_BLOCK));
        if (read <= 0) {
            last = 0;
            break;
        }
        char const* p = buffer.constData();
        char const* const end = p + read;
        while ((p = static_cast<char const*>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
        last = end[-1];
        left -= read;
    }
    return last == '\n' ? lines : lines + 1;
}

// Calls work(chunk) for every chunk, each on a thread of its own, keeping what a chunk throws in
// the chunk. Meanwhile the calling thread reports the progress when due (the file position
// reached: position()); when a report throws (the user cancelled), `stop` is set, the threads
// are waited for and the exception leaves.
template <typename Position, typename Work>
void runOnThreads(std::vector<Chunk>& chunks, std::atomic<bool>& stop, Parser::FileWithProgressReport& file,
    Position const& position, Work const& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
    std::vector<std::thread> threads;
    threads.reserve(chunks.size());
    try {
        for (Chunk& chunk : chunks) {
            threads.emplace_back([&, chunk = &chunk] {
                try {
                    work(*chunk);
                } catch (...) {
                    chunk->error = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++done;
                finished.notify_one();
            });
        }
        std::unique_lock<std::mutex> lock(mutex);
        while (done < chunks.size()) {
            finished.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            file.reportProgressIfDue(position());
            lock.lock();
        }
    } catch (...) {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
}

// The lines of the stretches of a file from `begin` on, counted on threads of their own while the
// parse goes on (the store made, the header rows read): the data rows begin there or a little
// later, and the first stretch then loses the lines before them. A count left unused is stopped
// and waited for when it goes.
class StretchCount
{
public:
    StretchCount(QString const& fileName, qint64 begin, qint64 size, int count)
        : m_fileName(fileName)
        , m_begin(begin)
        , m_size(size)
        , m_starts(stretchStarts(fileName, begin, size, count))
        , m_lines(m_starts.size(), 0)
        , m_errors(m_starts.size())
    {
        if (m_starts.size() < 2)
            return;
        m_threads.reserve(m_starts.size());
        try {
            for (size_t i = 0; i < m_starts.size(); ++i) {
                m_threads.emplace_back([this, i] {
                    try {
                        Chunk chunk;
                        chunk.begin = m_starts[i];
                        chunk.end = end(i);
                        m_lines[i] = countLines(m_fileName, chunk, m_stop);
                    } catch (...) {
                        m_errors[i] = std::current_exception();
                    }
                });
            }
        } catch (...) {
            stop();
            throw;
        }
    }
    ~StretchCount() { stop(); }
    StretchCount(StretchCount const&) = delete;
    StretchCount& operator=(StretchCount const&) = delete;

    // The stretches of the rows from `rowsBegin` on, with their lines: false, with `chunks` left
    // as it is, when the count is of no use for them (the file did not split, or the rows begin
    // past the first stretch). Waits for the count and throws what it met.
    bool take(qint64 rowsBegin, std::vector<Chunk>& chunks)
    {
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
        for (std::exception_ptr const& error : m_errors) {
            if (error)
                std::rethrow_exception(error);
        }
        if (m_starts.size() < 2 || rowsBegin < m_begin || rowsBegin >= m_starts[1])
            return false;
        // The lines before the rows: whole lines, ended by their line feeds.
        Chunk head;
        head.begin = m_begin;
        head.end = rowsBegin;
        size_t const before = countLines(m_fileName, head, m_stop);
        if (before > m_lines[0])
            throwFileChanged(m_fileName);
        chunks = std::vector<Chunk>(m_starts.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            chunks[i].begin = i == 0 ? rowsBegin : m_starts[i];
            chunks[i].end = end(i);
            chunks[i].lines = i == 0 ? m_lines[i] - before : m_lines[i];
        }
        return true;
    }

private:
    qint64 end(size_t i) const { return i + 1 < m_starts.size() ? m_starts[i + 1] : m_size; }
    void stop()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    QString const m_fileName;
    qint64 const m_begin;
    qint64 const m_size;
    std::vector<qint64> const m_starts;
    std::vector<size_t> m_lines;
    std::vector<std::exception_ptr> m_errors;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// What the pass over the data rows reads: the rows from `begin` to `end`, split up to
// `lastColumn`.
struct RowPass
{
    QString fileName;
    QTextCodec* codec = nullptr;
    qint64 begin = 0;
    qint64 end = 0;
    int keyColumn = -1;
    int lastColumn = -1;
    size_t channels = 0;
    bool keepOffsets = false;
};

// Reads the data rows into `rows` as a reader from pass.begin to pass.end does, in
// the stretches `counted` gives (else in `count` stretches counted here), on threads of their
// own; readCells(row, put) gives put(channel, value) the row's values of the mapped channels,
// and convertRows(first, count) converts the values of rows read, on the thread that read them.
// False, with nothing read, when the file does not split or its lines would take more room than
// the rows of the file can fill (many blank lines): the caller then reads the rows itself. The first exception of a stretch, in file order, leaves as
// the reader from the start would meet it.
template <typename ReadCells, typename ConvertRows>
bool readRowsInStretches(RowPass const& pass, StretchCount& counted, int count, Parser::FileWithProgressReport& file,
    ReadCells const& readCells, ConvertRows const& convertRows, DataRows& rows)
{
    qint64 const size = pass.end;
    std::vector<Chunk> chunks;
    std::atomic<bool> stop{false};
    if (!counted.take(pass.begin, chunks)) {
        std::vector<qint64> const starts = stretchStarts(pass.fileName, pass.begin, size, count);
        if (starts.size() < 2)
            return false;
        chunks = std::vector<Chunk>(starts.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            chunks[i].begin = starts[i];
            chunks[i].end = i + 1 < starts.size() ? starts[i + 1] : size;
        }
        runOnThreads(
            chunks, stop, file, [&pass] { return pass.begin; },
            [&](Chunk& chunk) { chunk.lines = countLines(pass.fileName, chunk, stop); });
    }
    size_t lines = 0;
    for (Chunk& chunk : chunks) {
        if (chunk.error)
            std::rethrow_exception(chunk.error);
        chunk.firstRow = lines;
        lines += chunk.lines;
    }
    // More lines than the bytes allow may still be fewer rows (blank or keyless lines): the
    // reading row by row counts them exactly.
    if (lines > size_t(Parser::MAX_SERIES_SAMPLES) || !valuesFitBytes(lines, pass.channels, size - pass.begin))
        return false;
    requireMemoryFor(parseBytes(lines, pass.channels));

    rows.keys.resize(lines);
    rows.gaps.resize(lines + 1);
    rows.nextHasKey.resize(lines);
    if (pass.keepOffsets)
        rows.offsets.resize(lines);
    rows.samples.reserve(lines);
    auto const position = [&] {
        qint64 reached = pass.begin;
        for (Chunk const& chunk : chunks)
            reached += chunk.read.load(std::memory_order_relaxed);
        return reached;
    };
    runOnThreads(chunks, stop, file, position, [&](Chunk& chunk) {
        SampleRowWriter samples(rows.samples, false, chunk.firstRow);
        QFile input(pass.fileName);
        openAt(input, chunk.begin);
        GenericCSVParser::LineReader reader(&input, pass.codec);
        Row row;
        int blanks = 0;
        qint64 pending = 0;
        bool previousHasKey = false;
        size_t count = 0;
        unsigned rowsSinceCheck = 0;
        for (;;) {
            bool const present = readRow(reader, row, blanks, pass.lastColumn, chunk.end);
            pending += blanks;
            if (!present)
                break;
            if (++rowsSinceCheck == PROGRESS_CHECK_ROWS) {
                rowsSinceCheck = 0;
                if (stop.load(std::memory_order_relaxed))
                    return;
                chunk.read.store(row.offset - chunk.begin, std::memory_order_relaxed);
            }
            bool const hasKey = int(row.cells.size()) > pass.keyColumn;
            if (chunk.firstLineHasKey < 0)
                chunk.firstLineHasKey = hasKey ? 1 : 0;
            if (previousHasKey)
                rows.nextHasKey[chunk.firstRow + count - 1] = hasKey ? 1 : 0;
            previousHasKey = hasKey;
            if (!hasKey) {
                ++pending;
                continue;
            }
            // More rows than the counted lines: the file changed since it was counted.
            if (count == chunk.lines)
                throwFileChanged(pass.fileName);
            size_t const index = chunk.firstRow + count;
            samples.beginRow();
            readCells(row, [&samples](size_t channel, double value) { samples.put(channel, value); });
            rows.keys[index] = keyValue(row, pass.keyColumn);
            rows.gaps[index] = pending;
            pending = 0;
            rows.nextHasKey[index] = 0;
            if (pass.keepOffsets)
                rows.offsets[index] = row.offset;
            ++count;
        }
        samples.flush();
        convertRows(chunk.firstRow, count);
        chunk.counts = std::move(samples.counts());
        chunk.firstRows = std::move(samples.firstRows());
        chunk.rows = count;
        chunk.pendingAtEnd = pending;
        chunk.endsWithRow = previousHasKey;
        chunk.read.store(chunk.end - chunk.begin, std::memory_order_relaxed);
    });
    for (Chunk const& chunk : chunks) {
        if (chunk.error)
            std::rethrow_exception(chunk.error);
    }

    // The stretches joined: the rows packed together, in file order.
    size_t packed = 0;
    qint64 pending = 0;
    std::vector<size_t> counts(pass.channels, 0);
    std::vector<size_t> firstRows(pass.channels, 0);
    for (size_t c = 0; c < chunks.size(); ++c) {
        Chunk const& chunk = chunks[c];
        if (chunk.rows == 0) {
            pending += chunk.pendingAtEnd;
            continue;
        }
        if (chunk.endsWithRow) {
            // The line after its last row lies in a later stretch.
            for (size_t next = c + 1; next < chunks.size(); ++next) {
                if (chunks[next].firstLineHasKey >= 0) {
                    rows.nextHasKey[chunk.firstRow + chunk.rows - 1] = chunks[next].firstLineHasKey ? 1 : 0;
                    break;
                }
            }
        }
        rows.gaps[chunk.firstRow] += pending;
        pending = chunk.pendingAtEnd;
        if (chunk.firstRow != packed) {
            auto const move = [&](auto& table) {
                std::memmove(table.data() + packed, table.data() + chunk.firstRow, chunk.rows * sizeof(table[0]));
            };
            move(rows.keys);
            move(rows.gaps);
            move(rows.nextHasKey);
            if (pass.keepOffsets)
                move(rows.offsets);
            rows.samples.moveRows(chunk.firstRow, packed, chunk.rows);
        }
        for (size_t i = 0; i < pass.channels; ++i) {
            if (chunk.counts[i] == 0)
                continue;
            if (counts[i] == 0)
                firstRows[i] = packed + chunk.firstRows[i];
            counts[i] += chunk.counts[i];
        }
        packed += chunk.rows;
    }
    rows.gaps[packed] = pending;
    rows.keys.resize(packed);
    rows.gaps.resize(packed + 1);
    rows.nextHasKey.resize(packed);
    if (pass.keepOffsets)
        rows.offsets.resize(packed);
    rows.samples.setRows(packed, std::move(counts), std::move(firstRows));
    return true;
}

// One series as an SQLite store keeps it: the header, then (time, value) of every row that gives
// the channel a value, and whether the times rise strictly, the last time.
struct EncodedSeries
{
    QByteArray bytes;
    bool rising = true;
    qint64 last = std::numeric_limits<qint64>::min();
};

// Room in `series` for `count` values, its buffer growing as needed and otherwise reused. Taken
// on the parsing thread, so that the memory goes back with the rest of its heap.
void makeRoom(EncodedSeries& series, int count)
{
    int const bytes = SqliteData::MEASUREMENTS_HEADER_BYTES + count * int(sizeof(Measurement));
    if (series.bytes.capacity() < bytes) {
        series.bytes = QByteArray();
        series.bytes.reserve(bytes);
        adviseHugePages(series.bytes.constData(), size_t(bytes));
    }
}

// Encodes the `count` values of `column` from `firstRow` on, each with its row's time, into
// `series`, which has room for them (makeRoom).
void encodeSeries(EncodedSeries& series, double const* column, LargeArray<qint64> const& rowTimes, size_t firstRow,
    size_t rowCount, int count)
{
    int const header = SqliteData::MEASUREMENTS_HEADER_BYTES;
    int const bytes = header + count * int(sizeof(Measurement));
    series.bytes.resize(bytes);
    char* out = series.bytes.data() + header;
    char const* const end = series.bytes.constData() + bytes;
    bool rising = true;
    qint64 previous = std::numeric_limits<qint64>::min();
    for (size_t r = firstRow; r < rowCount && out < end; ++r) {
        if (!SampleColumns::has(column[r]))
            continue;
        Measurement const sample(rowTimes[r], column[r]);
        rising = rising && sample.time > previous;
        previous = sample.time;
        std::memcpy(out, &sample, sizeof sample);
        out += sizeof sample;
    }
    series.rising = rising;
    series.last = previous;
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
    if (dataBytes < PARALLEL_PARSE_BYTES)
        return 1;
    return qBound(1, QThread::idealThreadCount(), MAX_PARSE_CHUNKS);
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
    qint64 const rowsEnd = wholeRowsEnd(fileName, metadataEnd, file.size());
    int const chunks = dataChunks(rowsEnd - metadataEnd);
    std::unique_ptr<StretchCount> counted;
    if (chunks > 1)
        counted = std::make_unique<StretchCount>(fileName, metadataEnd, rowsEnd, chunks);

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
    for (double const seconds : metadata.lapTimes)
        listedTime(seconds);

    JyxReference<Store> const store = file.size() < fileStoreThreshold() ? newScratchStore() : newFileScratchStore();
    StoreCloser closer(store);
    // Every write to the scratch store, the channels the header rows name first, commits once.
    ScratchTransaction transaction(store);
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
    if (namesTooManyColumns(reader))
        throwTooManyColumns();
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
    DataRows dataRows(channelCount);
    LargeArray<double>& keys = dataRows.keys;
    LargeArray<qint64>& gaps = dataRows.gaps;
    LargeArray<unsigned char>& nextHasKey = dataRows.nextHasKey;
    LargeArray<qint64>& rowOffsets = dataRows.offsets;
    SampleColumns& samples = dataRows.samples;
    // put(channel, value) for the row's values, the later of two columns of one channel winning.
    auto const readCells = [&](Row const& row, auto const& put) {
        size_t const cellCount = std::min(row.cells.size(), columnSlots.size());
        for (size_t i = 0; i < cellCount; ++i) {
            ColumnSlot const& slot = columnSlots[i];
            if (slot.channel < 0)
                continue;
            double number;
            if (readNumber(row.cells[i], number))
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
        RowPass pass;
        pass.fileName = fileName;
        pass.codec = codec;
        pass.begin = firstDataRow;
        pass.end = rowsEnd;
        pass.keyColumn = keyColumn;
        pass.lastColumn = lastColumn;
        pass.channels = channelCount;
        pass.keepOffsets = keepRows;
        read = readRowsInStretches(pass, *counted, chunks, file, readCells, convertRows, dataRows);
        if (read) {
            // As the reader that reaches the end of the file reports it.
            file.seek(file.size());
        }
    }
    if (!read) {
        qint64 const dataBytes = file.size() - firstDataRow;
        SampleRowWriter writer(samples, true);
        Row row;
        int blanks = 0;
        qint64 pending = 0;
        bool previousHasKey = false;
        bool reserved = false;
        // A block read ahead takes a while to split into rows: the pass reports between reads too.
        unsigned rowsSinceCheck = 0;
        for (;;) {
            bool const present = readRow(reader, row, blanks, lastColumn, rowsEnd);
            pending += blanks;
            if (!present)
                break;
            if (++rowsSinceCheck == PROGRESS_CHECK_ROWS) {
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
                throwTooManyRows();
            if (!valuesFitBytes(keys.size() + 1, channelCount, dataBytes))
                throwTooManyValues();
            if (!reserved) {
                // Room for the rows, from the size of the first, within what the bytes allow;
                // beyond it the columns grow as rows come.
                reserved = true;
                qint64 const rows = dataBytes / std::max(1, row.size + 1);
                size_t const room = std::min(size_t(std::min<qint64>(rows + rows / 8 + 16, MAX_SERIES_SAMPLES)),
                    rowsFittingBytes(channelCount, dataBytes));
                requireMemoryFor(parseBytes(room, channelCount));
                samples.reserve(room);
                keys.reserve(room);
                gaps.reserve(room);
                nextHasKey.reserve(room);
                if (keepRows)
                    rowOffsets.reserve(room);
            }

            writer.beginRow();
            readCells(row, [&writer](size_t channel, double value) { writer.put(channel, value); });
            keys.push_back(keyValue(row, keyColumn));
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
    // restarts at every lap when the metadata list the run times of the lap ends.
    bool const timeKeyed = timeColumn >= 0 && keyColumn == timeColumn;
    if (metadata.lapTimes.isEmpty() && timeColumn >= 0)
        metadata.lapTimes = lastKeys;
    bool const continuous = timeKeyed && !metadata.lapEnds.isEmpty() && !falls;
    QList<qint64> lapTimes;
    for (double const seconds : metadata.lapTimes)
        lapTimes.append(listedTime(seconds));
    QList<qint64> lapEnds;
    if (continuous) {
        for (double const seconds : metadata.lapEnds)
            lapEnds.append(listedTime(seconds));
    }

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

    // The rows in order: their laps and times. A row whose key falls in the next row closes a
    // lap (with a continuous time column: a row before a listed lap end whose next row is past
    // it).
    bool const useOwnTime = shouldUseCalculatedLapTimeForNewLap();
    size_t const rowCount = keys.size();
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
    // The run's laps, worked out here and made together afterwards: one lap made, and one lap
    // time set, per closing row would each have the run look over all its laps again. Laps as
    // the run makes them: up to its limit, then its last lap again. Per lap its time (the sum
    // of the listed durations appended to it) and whether it was given one.
    int const lapLimit = dynamic_cast<SqliteRun*>(run.data()) ? SqliteRun::MAX_LAPS : std::numeric_limits<int>::max();
    std::vector<qint64> lapTimeSums(1, lapTimes.isEmpty() ? 0 : lapTimes.first());
    std::vector<unsigned char> lapTimed(1, lapTimes.isEmpty() ? 0 : 1);
    int lapCount = 1;
    for (size_t row = 0; row < rowCount; ++row) {
        syntheticTime = addTimes(syntheticTime, steps(step, gaps[row]));
        double const t = keys[row];
        bool closesLap = false;
        bool cut = false;
        if (nextHasKey[row]) {
            double const nextT = keys[row + 1];
            int const lapIndex = lapCount - 1;
            if (continuous) {
                cut = lapIndex < lapEnds.size() && toNanoseconds(t) <= lapEnds.at(lapIndex)
                    && toNanoseconds(nextT) > lapEnds.at(lapIndex);
                closesLap = cut;
            } else {
                closesLap = nextT < t;
            }
        }

        qint64 rowTime;
        qint64 const ownTime = timeColumn < 0 ? syntheticTime : toNanoseconds(t);
        if (!closesLap) {
            rowTime = ownTime;
            syntheticTime = addTimes(syntheticTime, step);
        } else {
            int const n = lapCount;
            qint64 const endingTime = lapTimeSums.back();
            // The run's last lap again when it holds all the laps it can.
            if (lapCount < lapLimit) {
                ++lapCount;
                lapTimeSums.push_back(0);
                lapTimed.push_back(0);
            }
            if (n < lapTimes.size()) {
                // As appending a split time adds it to the lap's last one.
                lapTimeSums.back() = qint64(quint64(lapTimeSums.back()) + quint64(lapTimes.at(n)));
                lapTimed.back() = 1;
            }
            if (cut) {
                // A continuous time column: every row keeps its own run time.
                rowTime = ownTime;
            } else {
                // A lap without a listed duration still moves the next lap's rows on by the
                // time its rows took, so samples never run backwards.
                pendingOffset = addTimes(pendingOffset, endingTime > 0 ? endingTime : ownTime);
                if (useOwnTime)
                    rowTime = toNanoseconds(t);
                else if (n - 1 >= 0 && n - 1 < lapTimes.size())
                    rowTime = lapTimes.at(n - 1);
                else
                    rowTime = ownTime;
            }
            syntheticTime = 0;
        }
        rowTime = addTimes(rowTime, lapOffset);
        rowTimes.push_back(rowTime);

        for (size_t const i : resetting) {
            double& value = samples.column(i)[row];
            if (!SampleColumns::has(value))
                continue;
            ChannelSlot& slot = channelSlots[i];
            if (slot.hasBase)
                value += slot.base;
            if (closesLap) {
                slot.base = value;
                slot.hasBase = true;
            }
        }

        if (closesLap && !cut)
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
    std::array<EncodedSeries, 2> encoded;
    // Declared after what the encoding reads and writes, so that leaving waits for it first.
    std::future<void> encoding;
    auto const encodeAhead = [&](size_t k) {
        encoding = std::future<void>();
        if (k < firstSamples.size() && encodable(k)) {
            makeRoom(encoded[k % 2], int(samples.count(firstSamples[k].second)));
            encoding = std::async(std::launch::async, [&, k] {
                encodeSeries(encoded[k % 2], samples.column(firstSamples[k].second), rowTimes, firstSamples[k].first,
                    rowCount, int(samples.count(firstSamples[k].second)));
            });
        }
    };
    encodeAhead(0);

    if (lapCount > 1) {
        // A new lap has no split times: its time is made its one split time as the lap is made,
        // without reading the lap back first (as appending does, after which every change of the
        // run reaches every lap read so far); the run then forgets the lap starts it may have
        // worked out.
        QList<QList<qint64>> splitTimes;
        splitTimes.reserve(lapCount - 1);
        for (int i = 1; i < lapCount; ++i)
            splitTimes.append(lapTimed[size_t(i)] ? QList<qint64>{lapTimeSums[size_t(i)]} : QList<qint64>());
        LapList const laps = run->newLapsWithSplitTimes(splitTimes);
        if (laps.size() != lapCount - 1)
            throw StoreException(QStringLiteral("Unable to create the laps of the run"));
        run->clearLapStartTimeCache();
    }
    keys = LargeArray<double>();
    gaps = LargeArray<qint64>();
    nextHasKey = LargeArray<unsigned char>();

    qint64 latestEnd = 0;
    for (size_t k = 0; k < firstSamples.size(); ++k) {
        // A long series takes a while to store: a report before each (the file is read to its
        // end, so each is made).
        file.reportProgress();
        bool const isEncoded = encoding.valid();
        if (isEncoded)
            encoding.get();
        encodeAhead(k + 1);
        EncodedSeries& series = encoded[k % 2];
        size_t const index = firstSamples[k].second;
        size_t const firstRow = firstSamples[k].first;
        ChannelSlot const& slot = channelSlots[index];
        double const* const column = samples.column(index);
        int const count = int(samples.count(index));
        // The run is new and its channels are distinct: every series is a new one.
        JyxReference<Data> const data = run->newData(slot.channel, false);
        auto* const sqliteData = dynamic_cast<SqliteData*>(data.data());
        if (sqliteData && isEncoded && series.rising) {
            sqliteData->setEncodedValues(series.bytes, count, nullptr, QDateTime::currentDateTime());
            latestEnd = std::max(latestEnd, series.last);
            continue;
        }
        QVector<Measurement> values;
        values.reserve(count);
        for (size_t r = firstRow; r < rowCount; ++r) {
            if (SampleColumns::has(column[r]))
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
    encoded = std::array<EncodedSeries, 2>();
    samples = SampleColumns(0);

    JyxReference<Lap> const lastLap = run->getLastLap();
    lastLap->setLapType(Lap::IN_LAP);
    lastLap->setHidden(true);
    lastLap->setIsFullLap(false);
    if (lastLap->getLapTime() == 0) {
        // The last lap runs to the end of the data.
        qint64 const start = run->getLapStartInRun(lastLap);
        qint64 const runTime = runTimeOfSeries(latestEnd);
        qint64 const time = start == TD_INVALID ? runTime : runTime - start;
        if (time > 0)
            lastLap->appendSplitTime(time);
    }

    if (keepRows) {
        auto source = std::make_shared<CSVUnmappedColumns>(fileName, file.size(),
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

    // The store holds this one run: the file's checksum goes straight onto it.
    run->setSourceFileChecksum(checksum.result());
    unmappedData.insert(run, unmapped);
    if (rowsEnd < file.size() && rowsEnd >= firstDataRow)
        warnings[fileName].append(tr("This file ends in the middle of its last row, which was left out."));
    finishRun(fileName, metadata, *run, warnings);
    doPostProcessing(store, layouts);
    transaction.commit();
    closer.release();
    return store;
}

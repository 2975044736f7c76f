#pragma once
// Where GenericCSVParser's parse keeps the rows it reads until their series are stored: the
// values of the mapped channels in columns (SampleColumns), written a tile of rows at a time
// (SampleRowWriter), and beside them each row's key, gap and position (DataRows).

#include "model/platform/LargeBuffers.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace CSVParse {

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
    void writeTile(size_t first, double const* tile, size_t rows);
    void moveRows(size_t from, size_t to, size_t count);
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
    void relayout(size_t room);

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
    void flush();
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

} // namespace CSVParse

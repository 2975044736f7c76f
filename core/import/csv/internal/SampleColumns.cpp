/*
 * Keeps each channel's values in a column of m_room places within one block, so row r of channel c
 * lies at c * m_room + r. Tiles arrive row by row and are transposed into the columns.
 */
#include "import/csv/internal/SampleColumns.h"

#include "model/platform/AvailableMemory.h"

#include <new>
#include <utility>

namespace CSVParse {

void SampleColumns::writeTile(size_t first, double const* tile, size_t rows)
{
    for (size_t c = 0; c < m_channels; ++c) {
        double* const column = block() + c * m_room + first;
        for (size_t r = 0; r < rows; ++r)
            column[r] = tile[r * m_channels + c];
    }
}

void SampleColumns::moveRows(size_t from, size_t to, size_t count)
{
    // The old and new places may overlap, which memmove allows.
    for (size_t c = 0; c < m_channels; ++c)
        std::memmove(block() + c * m_room + to, block() + c * m_room + from, count * sizeof(double));
}

void SampleColumns::relayout(size_t room)
{
    size_t bytes;
    if (__builtin_mul_overflow(m_channels * sizeof(double), room, &bytes))
        throw std::bad_alloc();
    requireMemoryFor(qint64(std::min<size_t>(bytes, size_t(std::numeric_limits<qint64>::max()))));
    LargeBlock block(bytes);
    auto* const values = static_cast<double*>(block.data());
    // Only rows counted in m_rows move to the new block; those from writeTile() count only after
    // setRows().
    for (size_t c = 0; c < m_channels && m_rows > 0; ++c)
        std::memcpy(values + c * room, this->block() + c * m_room, m_rows * sizeof(double));
    m_block = std::move(block);
    m_room = room;
}

void SampleRowWriter::flush()
{
    if (m_appends)
        m_columns.appendTile(m_tile.data(), m_inTile);
    else
        m_columns.writeTile(m_first + m_written, m_tile.data(), m_inTile);
    // With m_first 1000, a full tile of 256 rows puts the next at 1256.
    m_written += m_inTile;
    m_inTile = 0;
}

} // namespace CSVParse

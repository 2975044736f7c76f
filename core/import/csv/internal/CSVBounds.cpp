/*
 * Puts the limits of a text export into numbers and refusals. parseBytes estimates the peak memory
 * from the row and channel counts alone, without touching the file, while namesTooManyColumns
 * looks ahead at one row through the caller's reader. The throw functions only raise their
 * refusal; the caller decides when one is due.
 */
#include "import/csv/internal/CSVBounds.h"
#include "import/csv/CSVCells.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <algorithm>
#include <limits>

namespace CSVParse {

qint64 parseBytes(size_t rows, size_t channels, bool storeInMemory)
{
    // The cap on the channels keeps the sums per row small, so only the product with the rows can
    // overflow.
    qint64 const count = qint64(std::min<size_t>(channels, size_t(MAX_COLUMNS)));
    qint64 const values = 11 * count;
    qint64 const reading = 41 + values;
    qint64 const storing = 17 + values + 16 * std::min<qint64>(count, 2) + 16;
    qint64 const preparing = 17 + values + 16 * std::min<qint64>(count, 4) + (count >= 2 ? 96 : 0);
    // Three channels stored in a file need 74 bytes a row for reading, 98 for storing and 194 for
    // preparing, so 1,000 rows give 194,000 bytes; a store in memory adds 54 a row.
    qint64 const perRow = std::max({reading, storing, preparing}) + (storeInMemory ? 18 * count : 0);
    qint64 bytes;
    // An overflowing product becomes the largest qint64, which still compares as too much against
    // a memory limit.
    if (__builtin_mul_overflow(
            qint64(std::min<size_t>(rows, size_t(std::numeric_limits<qint64>::max()))), perRow, &bytes))
        return std::numeric_limits<qint64>::max();
    return bytes;
}

void throwTooManyValues()
{
    throw DataException(tr("I'm sorry. The rows of this file are too short for the values of its channels: every "
                           "value takes at least two characters."),
        0);
}

void throwTooManyRows()
{
    throw DataException(
        tr("I'm sorry. This file has more than 62,499,999 rows, more than a series of a channel holds."), 0);
}

void throwTooManyColumns()
{
    // The number is plain text here and has to change together with MAX_COLUMNS.
    throw DataException(tr("I'm sorry. This file has more than 4,096 columns, more than a logger exports."), 0);
}

bool namesTooManyColumns(GenericCSVParser::LineReader& reader)
{
    qint64 const start = reader.pos();
    char const* line = nullptr;
    int length = 0;
    bool tooMany = false;
    if (reader.readLine(line, length)) {
        CSVCells cells;
        // The bound is the index of the last cell split, so a 4,097th cell still shows.
        cells.split(line, length, MAX_COLUMNS);
        if (cells.size() > size_t(MAX_COLUMNS)) {
            cells.split(line, length);
            size_t named = cells.size();
            // Of 4,100 cells whose last four are blank 4,096 count as named, which is allowed; a
            // blank cell between names still counts.
            while (named > size_t(MAX_COLUMNS) && CSVCells::trimmed(cells[named - 1]).isEmpty())
                --named;
            tooMany = named > size_t(MAX_COLUMNS);
        }
    }
    reader.seek(start);
    return tooMany;
}

} // namespace CSVParse

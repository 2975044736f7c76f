#pragma once
// What a text export may hold, bounded by its bytes: the values its data rows bring, the rows a
// channel holds, the columns it names, and the memory the parse takes for its rows. Part of
// GenericCSVParser's parse.
//
// Every row holds a value of every mapped channel, present or not (eight bytes each as read,
// sixteen as stored series), and its own key, gap, position and time; a real export writes every
// value with at least one character and its comma, and every row with at least its key and its
// line end. So the data rows must bring two bytes for each value they hold, the row counting as
// two values beside its channels': a file of many short or missing cells cannot fill gigabytes.
// Any file may hold MIN_VALUES values, which no small file can make much of. A channel holds no
// more rows than a series of the store holds (Parser::MAX_SERIES_SAMPLES).

#include "import/csv/GenericCSVParser.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>

namespace CSVParse {

constexpr size_t BYTES_PER_VALUE = 2;
constexpr size_t ROW_VALUES = 2;
constexpr size_t MIN_VALUES = size_t(1) << 20;

// The most columns a file may name. A logger exports hundreds of channels at most (its own
// sensors, an engine controller's, the GPS and computed channels): four thousand leave a wide
// margin, while every column beyond the channel tables' is offered for manual mapping one by one.
constexpr int MAX_COLUMNS = 4096;

// The values that `dataBytes` bytes of data rows may hold.
inline size_t valuesAllowed(qint64 dataBytes)
{
    return std::max(size_t(std::max<qint64>(0, dataBytes)) / BYTES_PER_VALUE, MIN_VALUES);
}

// Whether `rows` rows of `channels` mapped channels fit in `dataBytes` bytes of data rows.
inline bool valuesFitBytes(size_t rows, size_t channels, qint64 dataBytes)
{
    size_t values;
    if (__builtin_mul_overflow(rows, channels + ROW_VALUES, &values))
        return false;
    return values <= valuesAllowed(dataBytes);
}

// The most rows of `channels` mapped channels that `dataBytes` bytes of data rows may hold.
inline size_t rowsFittingBytes(size_t channels, qint64 dataBytes)
{
    return valuesAllowed(dataBytes) / (channels + ROW_VALUES);
}

// What the import holds for `rows` rows of `channels` mapped channels at its peak, the larger of
// three moments, each with a value of every channel (8 bytes, with the room taken ahead and the
// allocator's slack 11):
// - reading: per row its key, gap, next-row flag, position and time (41 bytes);
// - storing: the time, position and flag (17), two series encoded at once and the database's row
//   of one being written (16 bytes a sample each);
// - the preparation of the run (ImportDriver): the time and position (17), the series it reads
//   whole, the coordinates and speeds among the channels (16 a sample), and beside two coordinates
//   the search for stray fixes (96 a row);
// and the stored series, 18 bytes a sample, when the scratch store lies in memory. Measured
// through the import driver (bench/import_memory): an hour of 51 mapped channels at 100 Hz,
// stored in a file, peaks at 234 MiB (this gives 253 MiB); one channel of 60 million rows at
// 3,215 MiB (3,433 MiB).
qint64 parseBytes(size_t rows, size_t channels, bool storeInMemory);

[[noreturn]] void throwTooManyValues();
[[noreturn]] void throwTooManyRows();
[[noreturn]] void throwTooManyColumns();

// Whether the column-name row at the reader's position names more than MAX_COLUMNS columns, the
// blank cells that may pad its end aside; the reader is put back where it was. The row is split
// up to MAX_COLUMNS cells; only a longer one is split whole, for its padding.
bool namesTooManyColumns(GenericCSVParser::LineReader& reader);

} // namespace CSVParse

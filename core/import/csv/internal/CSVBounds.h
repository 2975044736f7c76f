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

// What the parse holds for `rows` rows of `channels` mapped channels at its peak: per row its
// key, gap, next-row flag, position and time (41 bytes) and a value of every channel (8 bytes
// each), and the series of two channels encoded at once (16 bytes a sample each). An hour of 53
// mapped channels at 100 Hz: 176 MiB, where the parse was measured at 192 MiB.
qint64 parseBytes(size_t rows, size_t channels);

[[noreturn]] void throwTooManyValues();
[[noreturn]] void throwTooManyRows();
[[noreturn]] void throwTooManyColumns();

// Whether the column-name row at the reader's position names more than MAX_COLUMNS columns, the
// blank cells that may pad its end aside; the reader is put back where it was. The row is split
// up to MAX_COLUMNS cells; only a longer one is split whole, for its padding.
bool namesTooManyColumns(GenericCSVParser::LineReader& reader);

} // namespace CSVParse

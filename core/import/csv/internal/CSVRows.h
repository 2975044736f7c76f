#pragma once
// The data rows of a text export as GenericCSVParser's parse reads them: a row's cells split from
// the line's bytes as the reader lends them, blank lines passed over, numbers and the key value
// read in place; and where the rows end when the file ends in the middle of its last line.

#include "import/csv/CSVCells.h"
#include "import/csv/GenericCSVParser.h"
#include "model/foundation/TimeConstants.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace CSVParse {

// Data rows between two checks whether a progress report is due.
constexpr unsigned PROGRESS_CHECK_ROWS = 256;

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
inline bool readRow(GenericCSVParser::LineReader& reader, Row& row, int& blanks,
    int last = std::numeric_limits<int>::max(), qint64 end = std::numeric_limits<qint64>::max())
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
inline double keyValue(Row const& row, int keyColumn)
{
    double value = 0.0;
    if (!readNumber(row.cells[size_t(keyColumn)], value) || !std::isfinite(value)
        || std::fabs(value) * double(TD_ONE_SECOND) >= 9.0e18)
        GenericCSVParser::throwFormattingProblem();
    return value;
}

// The rows of a file that ends in the middle of its last line: that line is left out where the
// file ends without a line end after it and the line has fewer cells than the column-name row
// at `namesRow` and than the last line before it that is not blank. A number cut there would be
// a wrong value, and the cells it lacks give no values. A last line without a line end that has
// its cells (many writers leave the final line end out) is read. Returns the position at which
// the rows end: the start of a line so left out, else `size`.
qint64 wholeRowsEnd(QString const& fileName, qint64 namesRow, qint64 size);

// The file could not be opened or read again.
[[noreturn]] void throwUnreadable();
// The file is no longer what the parse read.
[[noreturn]] void throwFileChanged(QString const& fileName);

} // namespace CSVParse

#pragma once
// Inflating a gzip-compressed import file into a plain copy.
//
// The copy is written in blocks of at most 16 MiB, so memory does not grow with the size of the
// file; several gzip members one after another inflate as one stream. The output is bounded: a
// file that inflates to more than the limit is refused before more than the limit is written,
// so a tiny "gzip bomb" cannot fill the disk. The gzip header's own file name is never used.
//
// A budget may also bound each file by its own size: logger and lap-timer files compress a few
// times, never like a run of zeros. Measured with gzip -6 and -9 on 100 Hz files of 60 logger
// channels (engine, speeds, accelerations with their noise, temperatures, pressures): DRK sample
// arrays 2.1 to 4.3 times, the same data as AiM CSV text 4.2 to 6.3 times; with every channel
// held for 10 samples (values a bus sends at 10 Hz) and half of them constant, 26 times (DRK) and
// 30 times (CSV); a CSV export written at 1 kHz from such 100 Hz data, 41 times. So a file may
// inflate to LOGGER_FILE_RATIO (64) times its compressed size, and any file to SMALL_FILE_BYTES
// (1 MiB), whose records alone may be mostly zeros; a crafted file of zeros inflates about
// 1000 times.

#include <QString>
#include <QtGlobal>

namespace GzipInflater {

constexpr qint64 BLOCK_SIZE = qint64(16) * 1024 * 1024;

// The bytes that several inflations together (one import: its file and its companions) may
// write, and what they wrote so far.
struct Budget
{
    qint64 limit = 0;
    qint64 used = 0;
    // When above 0, each file inflated on the budget may also inflate to no more than `ratio`
    // times its own size, or SMALL_FILE_BYTES when that is more.
    qint64 ratio = 0;
};

// The most a logger or lap-timer file inflates to, against its compressed size.
constexpr qint64 LOGGER_FILE_RATIO = 64;
// What any file may inflate to, whatever its ratio.
constexpr qint64 SMALL_FILE_BYTES = qint64(1) << 20;

// What one file of `compressedBytes` may inflate to on the budget: what is left of its limit,
// and no more than its ratio allows.
qint64 allowanceFor(Budget const& budget, qint64 compressedBytes);

// Inflates `source` into the file `target` (created or truncated) and adds the bytes written to
// the budget. Throws DataException (code 0): "Could not open '%1'." when the source cannot be
// opened; "Could not read compressed file at '%1'. %2" when the stream is damaged, truncated,
// would take the budget past its limit or would inflate past its ratio ("It inflates to more
// than 64 times its size, which no logger file does."); "Could not write uncompressed file at
// '%1'. %2" when the copy cannot be written. What was written of the copy stays for the caller
// to remove (and counts as used).
void inflateFile(QString const& source, QString const& target, Budget& budget);
// The same with a budget of its own.
void inflateFile(QString const& source, QString const& target, qint64 limit);

} // namespace GzipInflater

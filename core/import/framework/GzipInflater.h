#pragma once
// Inflating a gzip-compressed import file into a plain copy.
//
// The copy is written in blocks of at most 16 MiB, so memory does not grow with the size of the
// file; several gzip members one after another inflate as one stream. The output is bounded: a
// file that inflates to more than the limit is refused before more than the limit is written,
// so a tiny "gzip bomb" cannot fill the disk. The gzip header's own file name is never used.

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
};

// Inflates `source` into the file `target` (created or truncated) and adds the bytes written to
// the budget. Throws DataException (code 0): "Could not open '%1'." when the source cannot be
// opened, "Could not read compressed file at '%1'. %2" when the stream is damaged, truncated or
// would take the budget past its limit, "Could not write uncompressed file at '%1'. %2" when the
// copy cannot be written. What was written of the copy stays for the caller to remove (and
// counts as used).
void inflateFile(QString const& source, QString const& target, Budget& budget);
// The same with a budget of its own.
void inflateFile(QString const& source, QString const& target, qint64 limit);

} // namespace GzipInflater

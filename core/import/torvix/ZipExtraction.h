#pragma once
// Unpacking a ZIP archive from outside into a folder, safely: entry by entry and only when a
// parser opens the entry's file, counting the bytes as they are written against the import's
// inflation budget, so an archive that claims small sizes and inflates to much more ("zip bomb")
// is stopped at the limit. An entry unpacks to no more than LOGGER_FILE_RATIO times its compressed
// size, which must lie within the archive's bytes, and the entries together to no more than that
// ratio of the archive's size (entries that share their data cannot multiply it). The archive is
// opened once for all its entries and stays open while the scope holds any of them, so every
// entry comes from the archive that was walked, whatever happens to its file meanwhile.
//
// The archive's folders are never made: every file entry is laid out flat in the folder under the
// last component of its name (so an export zipped together with the folder it sat in reads as the
// export itself), and folder entries make nothing. An archive whose directory claims, or that
// holds, more than MAX_ENTRIES entries is refused before anything is made. A name that is absolute
// or climbs with ".." is skipped, and every entry (a symbolic link too) becomes a plain file, so
// nothing is ever written or linked outside the folder.

#include "import/framework/Parser.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ZipExtraction {

// A lap timer's export holds a metadata file and a data file per lap (at most 255 laps a run),
// twice that with the notes an archiver may add beside each file. Room is left below 1,000 for
// what an import makes beside the entries' files: the parser's folder for them, and the folder and
// the inflated copy of a gzipped archive.
constexpr int MAX_ENTRIES = 990;

// Which file entries to lay out, by file name (the last component of the entry's name).
using Filter = std::function<bool(QString const& fileName)>;
// Told while an entry is unpacked, at every block, with the share of the entry's compressed data
// read so far (0 to 1). It may throw to stop the unpacking (a cancel): the exception leaves the
// open that unpacks the entry, and the file keeps what was written of it.
using Progress = std::function<void(double share)>;

// Lays the archive's file entries that the filter wants (all without one) out in `folder` (which
// exists): each is deferred to `scope` (Parser::CompanionScope) with an empty placeholder,
// unpacked when a FileWithProgressReport first opens it. A damaged entry (bad data, wrong
// checksum, compressed data claimed past the archive's end) or one that would take the budget or
// the ratios above past their limits is removed when it is opened, so the open fails; such an
// entry is stopped at its first byte past a limit. Returns the files in the order of the archive
// (a file name met twice is listed once and holds the later entry); an archive that cannot be read
// gives an empty list. Throws DataException (code 0) when the archive has more than MAX_ENTRIES
// entries.
QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope,
    Filter const& wanted = Filter(), Progress const& progress = Progress());

} // namespace ZipExtraction

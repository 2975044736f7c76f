#pragma once
// Unpacking a ZIP archive from outside into a folder, safely: entry by entry and only when a
// parser opens the entry's file, counting the bytes as they are written against the import's
// budget (GzipInflater.h: every layer of an import charged against the bytes of the file chosen),
// so an archive that claims small sizes and inflates to much more ("zip bomb") is stopped at the
// budget's limit, and an entry at the most its reader takes. An entry's compressed size must lie
// within the archive's bytes. The archive is opened once for all its entries and stays open while
// the scope holds any of them, so every entry comes from the archive that was walked, whatever
// happens to its file meanwhile.
//
// The archive's folders are never made: the file entries a reader wants are laid out flat in the
// folder under the last component of their names (so an export zipped together with the folder it
// sat in reads as the export itself), and folder entries make nothing. Laid out flat, the wanted
// entries must be one set of files: an archive whose wanted entries lie in more than one folder,
// or two of which have one name (letter case aside), is refused before anything is made, and so is
// one whose directory holds, or whose end record claims, more than MAX_ENTRIES entries, or whose
// directory holds another count of entries than its end record claims. A name that is absolute or
// climbs with ".." is skipped, and every entry (a symbolic link too) becomes a plain file, so
// nothing is ever written or linked outside the folder.

#include "import/framework/Parser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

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
// checksum, compressed data claimed past the archive's end) is removed when it is opened, so the
// open fails. One that would take the budget past its limit, or unpack to more than
// `maxEntryBytes`, is stopped at its first byte past the bound and removed, and the open throws
// GzipInflater::LimitException with the bound's message. Returns the files in the order of the
// archive; an archive that cannot be read gives an empty list. Throws DataException (code 0) when
// the archive is refused as above.
QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope,
    Filter const& wanted = Filter(), Progress const& progress = Progress(),
    qint64 maxEntryBytes = std::numeric_limits<qint64>::max());

} // namespace ZipExtraction

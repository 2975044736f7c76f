#pragma once
// Unpacking a ZIP archive from outside into a folder, safely: entry by entry, counting the bytes as
// they are written, so an archive that claims small sizes and inflates to much more ("zip bomb")
// is stopped at the limit, and an archive of more than MAX_ENTRIES entries is refused. Entry
// names are kept as relative paths below the folder: a name that is absolute or climbs out with
// ".." is skipped, and every entry (a symbolic link too) becomes a plain file or folder, so
// nothing is ever written or linked outside the folder.

#include <QString>
#include <QStringList>

namespace ZipExtraction {

constexpr int MAX_ENTRIES = 10000;

// Extracts the archive into `folder` (which exists) and returns the files written, in the order
// of the archive (a name met twice is listed once). An archive that cannot be read, or an entry
// that fails (damaged data, wrong checksum, a path that cannot be made) gives an empty list, as
// if nothing was extracted. Throws DataException (code 0) when the archive has more than
// MAX_ENTRIES entries or unpacks to more than `limit` bytes; what was written stays in the folder
// for the caller to remove.
QStringList extractArchive(QString const& archive, QString const& folder, qint64 limit);

} // namespace ZipExtraction

#pragma once
// Unpacking a ZIP archive from outside into a folder, safely: entry by entry and only when a
// parser opens the entry's file, counting the bytes as they are written against the import's
// inflation budget, so an archive that claims small sizes and inflates to much more ("zip bomb")
// is stopped at the limit; an archive of more than MAX_ENTRIES entries is refused. Entry names are
// kept as relative paths below the folder: a name that is absolute or climbs out with ".." is
// skipped, and every entry (a symbolic link too) becomes a plain file or folder, so nothing is ever
// written or linked outside the folder.

#include "import/framework/Parser.h"

#include <QString>
#include <QStringList>

namespace ZipExtraction {

constexpr int MAX_ENTRIES = 10000;

// Lays the archive's entries out in `folder` (which exists): its folders are made, and each file
// entry is deferred to `scope` (Parser::CompanionScope) with an empty placeholder, unpacked when a
// FileWithProgressReport first opens it. A damaged entry (bad data, wrong checksum) or one that
// would take the budget past its limit is removed when it is opened, so the open fails. Returns the
// files in the order of the archive (a name met twice is listed once and holds the later entry);
// an archive that cannot be read, or a folder that cannot be made, gives an empty list. Throws
// DataException (code 0) when the archive has more than MAX_ENTRIES entries.
QStringList deferArchive(QString const& archive, QString const& folder, Parser::CompanionScope& scope);

} // namespace ZipExtraction

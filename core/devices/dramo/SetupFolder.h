#pragma once
// Writing into the "Setup" folder of a logger volume. The volume is outside input: a link in it
// (the folder itself, or one of its files) could lead a write anywhere the user may write. The
// setup files and the box files are therefore written only into a folder that is no link and
// lies inside the volume, and a link where a file is to be written is removed, never followed.

#include <QByteArray>
#include <QString>

namespace DramoSetup {

// True when the folder exists as a folder of its own (not a link) directly inside its parent
// folder, the volume.
bool isFolderInPlace(QString const& folder);

// Replaces the file whole with the bytes: a link at its place is removed first (the link, not
// what it points at), and the old content stays unless every byte of the new one was written.
// False with the reason in `error` when it cannot be written.
bool replaceSetupFile(QString const& path, QByteArray const& bytes, QString* error);

} // namespace DramoSetup

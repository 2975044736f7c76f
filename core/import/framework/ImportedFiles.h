#pragma once
// Where the import keeps a run's source files: the folder "ImportedFiles" of the data folder,
// with one sub-folder per source-file checksum. The checksum is stored with the run and can come
// from a package file, so only a plain name of 1 to 128 characters out of [0-9A-Za-z_-] is ever
// turned into a folder; any other text (with "/", "..", blanks, or empty) names none.

#include <QString>

// True for a checksum that may name a folder.
bool isValidSourceFileChecksum(QString const& checksum);
// The absolute path of "ImportedFiles" in the data folder (which need not exist).
QString importedFilesFolder();
// The absolute path of "Temp" in the data folder, where an import puts its temporary files
// (inflated copies, unpacked entries) in folders of their own; the program empties it at every
// start, so what an import that was killed left there goes at the next start. Made when missing,
// and in place of a link (model/platform/ScratchFolder.h); when it cannot be made, the system's
// temporary folder.
QString importTemporaryFolder();
// The absolute path of the sub-folder of that checksum (which need not exist); a null string
// for a checksum that may name no folder.
QString sourceFileFolder(QString const& checksum);

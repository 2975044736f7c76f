#pragma once
// The source files of a run (the logger files it was imported from): where they are kept, the
// ZIP archive "Copy To ..." writes of them, and showing a written file in the file manager.

#include <QFileInfoList>
#include <QString>
#include <QStringList>

#include <functional>

namespace SourceFilesArchive {

// The plain files of the run's source-file folder in the folder's own order; empty when the
// checksum names no folder or the folder is missing or holds no file.
QFileInfoList sourceFiles(QString const& checksum);

// Writes the files as one ZIP archive: one stored (uncompressed) entry per file, in the given
// order, named by the file name alone in UTF-8, mode 0644, ZIP64 only when the sizes need it.
// A file that cannot be read is left out. The target is replaced only when the whole archive
// was written (through a save file); false when it could not be.
bool writeZip(QFileInfoList const& files, QString const& target);

// Shows the file in the desktop's file manager (D-Bus org.freedesktop.FileManager1.ShowItems),
// else opens its folder through the desktop services. Never starts a process of its own.
void reveal(QString const& path);
// Replaces reveal (tests record instead of showing); an empty function restores it.
void setRevealer(std::function<void(QString const&)> revealer);

} // namespace SourceFilesArchive

#pragma once
// The folder archive: a run's folder of imported source files packed into one file for the
// cloud, and unpacked again after a download.
//
// Layout (QDataStream, big-endian, stream version 17 = Qt 5.6): int32 magic 0xC3D46FD5, int32 version 1,
// then one record per file until the end of the file: the path relative to the folder as a
// QString ("/name", "/sub/name", ...) and the file's content compressed by qCompress as a
// QByteArray. Folders have no records of their own; empty folders are not kept.
//
// Nothing here throws; failures are reported by the result. An archive comes from outside: every
// path must stay inside the target folder, every record must decompress to the size it
// announces, and the whole to no more than the caller's limit.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QString>

// Packs the folder into the archive file (created or truncated). False when the folder is
// missing, the archive cannot be written or a file cannot be read, or when the folder holds an
// entry that is not a plain file (a pipe, a socket, a device, a link to nothing); records written
// before it stay in the archive.
bool compressFolder(QDir const& folder, QFile& archive);
// Writes the records of the folder's subfolders (first, recursively) and files, with paths
// beginning with the prefix. False when the folder is missing or an entry cannot be read.
bool compress(QDir const& folder, QString const& prefix, QDataStream& stream);
// Whether an archive may make subfolders of the target folder.
enum class ArchiveSubfolders { Allowed, Refused };
// A run's source files are a handful of logger files: an archive may make at most this many files
// and folders together (each record counts as a file)...
constexpr int MAX_ARCHIVE_ENTRIES = 64;
// ...and name none of them with more characters than this (a name on disk takes at most 255 bytes).
constexpr int MAX_ARCHIVE_NAME_LENGTH = 255;

// Unpacks an archive into the folder, creating it and the subfolders the paths name. Each record
// is inflated once, block by block, straight into its file; the files, and the subfolders made
// for them, may take at most `limit` bytes together: a file costs its size and a folder as much
// as the least file (a block on disk), so that neither empty files nor the folders of long paths
// come without end. False, with the reason logged and nothing left behind (not the folder either,
// nor any above it, when this call made them), for a missing or unreadable archive, a wrong magic
// or version, a truncated or damaged record, a path that is absolute beyond the leading slash,
// contains "." or ".." components, a name longer than MAX_ARCHIVE_NAME_LENGTH, or would leave the
// folder, a path with a subfolder when subfolders are refused, more than MAX_ARCHIVE_ENTRIES
// records and folders, files and folders beyond the limit, or a file that cannot be written. The files take their names only when the whole archive has been
// unpacked. Runs on any thread; it takes the time the archive's records take.
bool decompressFolder(
    QFile& archive, QDir const& folder, qint64 limit, ArchiveSubfolders subfolders = ArchiveSubfolders::Allowed);

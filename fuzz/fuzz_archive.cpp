// The folder archive's unpacking, into an empty folder inside a private one: whatever the archive
// says, nothing may appear outside the target folder.
#include "FuzzSupport.h"

#include "model/export/FolderArchive.h"

#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QString const archivePath = fuzz::writeScratchFile(QStringLiteral("input.archive"), fuzz::bytes(data, size));
    // The folders stay from one input to the next; only what an archive unpacked is removed.
    static QDir const outer(fuzz::scratchFolder() + QStringLiteral("/unpack"));
    static QDir const target = [] {
        QDir().mkpath(outer.filePath(QStringLiteral("target")));
        return QDir(outer.filePath(QStringLiteral("target")));
    }();
    static QString const root = QFileInfo(target.path()).canonicalFilePath() + QLatin1Char('/');
    QDir::Filters const everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

    // A budget of its own keeps an input that inflates far from filling the disk.
    QFile archive(archivePath);
    fuzz::expectCleanFailure([&] { decompressFolder(archive, target, qint64(64) * 1024 * 1024); });

    // Everything below the target folder is a plain file or folder whose real path lies inside it.
    bool unpacked = false;
    QDirIterator it(target.path(), everything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFileInfo const info(it.next());
        unpacked = true;
        if (info.isSymLink() || !info.canonicalFilePath().startsWith(root))
            fuzz::unexpected(qPrintable(info.filePath()), "a path outside the target folder");
    }
    if (unpacked && (!QDir(target.path()).removeRecursively() || !QDir().mkpath(target.path())))
        fuzz::unexpected(qPrintable(target.path()), "the unpacked files could not be removed");
    // Nothing may appear beside the target folder, nor beside the archive (e.g. "../../name").
    QStringList const beside = outer.entryList(everything);
    if (beside != QStringList{QStringLiteral("target")})
        fuzz::unexpected(qPrintable(beside.join(QLatin1Char(' '))), "something written beside the target folder");
    QStringList const scratch = QDir(fuzz::scratchFolder()).entryList(everything);
    if (scratch != QStringList{QStringLiteral("input.archive"), QStringLiteral("unpack")})
        fuzz::unexpected(qPrintable(scratch.join(QLatin1Char(' '))), "a file written outside the target folder");
    return 0;
}

// The folder archive's unpacking, into a fresh folder inside a private one: whatever the archive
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
    QDir const outer(fuzz::scratchFolder() + QStringLiteral("/unpack"));
    QDir(outer.path()).removeRecursively();
    QDir().mkpath(outer.filePath(QStringLiteral("target")));
    QDir const target(outer.filePath(QStringLiteral("target")));

    QFile archive(archivePath);
    fuzz::expectCleanFailure([&] { decompressFolder(archive, target); });

    // Only the target folder may exist beside nothing; everything below it is a plain file or
    // folder whose real path lies inside it.
    QStringList const beside = outer.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (beside != QStringList{QStringLiteral("target")})
        fuzz::unexpected(qPrintable(beside.join(QLatin1Char(' '))), "something written beside the target folder");
    QString const root = QFileInfo(target.path()).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(target.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFileInfo const info(it.next());
        if (info.isSymLink() || !info.canonicalFilePath().startsWith(root))
            fuzz::unexpected(qPrintable(info.filePath()), "a path outside the target folder");
    }
    QDir(outer.path()).removeRecursively();
    // Nothing may have left the scratch folder either (e.g. "../../name").
    QStringList const scratch = QDir(fuzz::scratchFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (QString const& name : scratch) {
        if (name != QStringLiteral("input.archive"))
            fuzz::unexpected(qPrintable(name), "a file written outside the target folder");
    }
    return 0;
}

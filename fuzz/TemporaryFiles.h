#pragma once
// For the readers that unpack or convert into a temporary folder: the system's is redirected into
// the process's scratch folder, and after each input nothing may be left there, nor in the data
// folder's "Temp", nor beside the input file.

#include "FuzzSupport.h"

#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace fuzz {

inline QString temporaryFolder()
{
    return scratchFolder() + QStringLiteral("/tmp");
}

// Once, from LLVMFuzzerInitialize: the temporary folder, and an unpacking limit that keeps an
// input quick.
inline void redirectTemporaryFiles()
{
    QDir().mkpath(temporaryFolder());
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder()));
    QSettings().setValue(ImportDriver::INFLATE_LIMIT_KEY, 16 * 1024 * 1024);
}

// After each input: the temporary folder and the data folder's "Temp" (where an import unpacks) are
// empty, and only the input lies beside the temporary folder.
inline void expectNothingLeft(QString const& inputName)
{
    QDir::Filters const everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList const left = QDir(temporaryFolder()).entryList(everything);
    if (!left.isEmpty())
        unexpected(qPrintable(left.join(QLatin1Char(' '))), "a temporary file left behind");
    QStringList const unpacked = QDir(importTemporaryFolder()).entryList(everything);
    if (!unpacked.isEmpty())
        unexpected(qPrintable(unpacked.join(QLatin1Char(' '))), "an unpacked file left behind");
    QStringList const beside = QDir(scratchFolder()).entryList(everything);
    if (beside != QStringList{inputName, QStringLiteral("tmp")})
        unexpected(qPrintable(beside.join(QLatin1Char(' '))), "a file written outside the temporary folder");
}

} // namespace fuzz

// The zipped CSV export of a Torvix lap timer (".zip"): unpacking within the limits, the CSV
// files, and nothing written outside the temporary folder or left in it.
#include "FileFuzz.h"
#include "TemporaryFiles.h"

#include "import/torvix/TorvixCSVParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    fuzz::redirectTemporaryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static fuzz::InMemoryScratch<TorvixCSVParser> const parser;
    QString const path = fuzz::writeScratchFile(QStringLiteral("input.zip"), fuzz::bytes(data, size));
    fuzz::parseWith(parser, path);
    fuzz::expectNothingLeft(QStringLiteral("input.zip"));
    return 0;
}

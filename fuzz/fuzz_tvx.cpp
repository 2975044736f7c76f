// The Tvx file of the lap timer's PC software (".tvx"): the patterns that find its two byte
// ranges, the container written from them, and the container reader on it.
#include "FileFuzz.h"
#include "TemporaryFiles.h"

#include "import/torvix/TvxParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    fuzz::redirectTemporaryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static fuzz::InMemoryScratch<TvxParser> const parser;
    QString const path = fuzz::writeScratchFile(QStringLiteral("input.tvx"), fuzz::bytes(data, size));
    fuzz::parseWith(parser, path);
    fuzz::expectNothingLeft(QStringLiteral("input.tvx"));
    return 0;
}

// The Torvix download container (".jyxtvx"): the whole reader, and the driver name read from the
// run header alone.
#include "FileFuzz.h"

#include "import/torvix/TorvixParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static fuzz::InMemoryScratch<TorvixParser> const parser;
    QString const path = fuzz::writeScratchFile(QStringLiteral("input.jyxtvx"), fuzz::bytes(data, size));
    fuzz::parseWith(parser, path);
    fuzz::expectCleanFailure([&] { TorvixParser::readDriverNameFromFile(path); });
    return 0;
}

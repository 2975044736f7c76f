// The track file (".otrack"), read from memory into a store as the track import does. The store is
// the process's shared in-memory one (the reader adds a file's tracks all or nothing inside a
// transaction): a new store per input would spend nearly all the time creating its schema.
#include "FuzzSupport.h"

#include "import/package/JyxParser.h"
#include "model/foundation/JyxDataStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise(true);
    fuzz::sharedMemoryStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QByteArray const bytes = fuzz::bytes(data, size);
    fuzz::expectCleanFailure([&] {
        JyxDataStream stream(bytes);
        JyxParser::parseOTrackFile(stream, fuzz::sharedMemoryStore(), QStringLiteral("DE"));
    });
    return 0;
}

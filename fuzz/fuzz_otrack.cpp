// The track file (".otrack"), read from memory into a new scratch store as the track import does.
#include "FuzzSupport.h"

#include "import/package/JyxParser.h"
#include "model/foundation/JyxDataStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QByteArray const bytes = fuzz::bytes(data, size);
    fuzz::expectCleanFailure([&] {
        JyxDataStream stream(bytes);
        fuzz::closeStore(JyxParser::parseOTrackFile(stream, JyxReference<Store>(), QStringLiteral("DE")));
    });
    return 0;
}

// The iRacing telemetry file (".ibt").
#include "FileFuzz.h"

#include "import/iracing/IRacingParser.h"

namespace {
// Parses the input with an IRacingParser whose scratch stores are new MemoryStore objects,
// whatever the flag says.
class InMemoryIRacing : public IRacingParser
{
protected:
    JyxReference<Store> newScratchStore(bool) const override { return JyxReference<Store>(new MemoryStore); }
};
} // namespace

PELLWICK_FILE_FUZZER(InMemoryIRacing(), "input.ibt")

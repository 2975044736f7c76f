// The lap record of the session package, read into a lap of a new run.
#include "RecordFuzz.h"

#include "model/entities/Lap.h"

PELLWICK_RECORD_FUZZER([](JyxReference<Store> const& store) {
    return JyxReference<JyxExportableObject>(store->newRun()->newLap());
})

// The run record of the session package.
#include "RecordFuzz.h"

PELLWICK_RECORD_FUZZER([](JyxReference<Store> const& store) {
    return JyxReference<JyxExportableObject>(store->newRun());
})

// The AiM CSV export.
#include "FileFuzz.h"

#include "import/csv/AIMCSVParser.h"

PELLWICK_FILE_FUZZER(fuzz::InMemoryScratch<AIMCSVParser>(), "input.csv")

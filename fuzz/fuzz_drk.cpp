// The AiM DRK file, without a GPK companion.
#include "FileFuzz.h"

#include "import/aim/AIMDRKParser.h"

PELLWICK_FILE_FUZZER(fuzz::InMemoryScratch<AIMDRKParser>(), "input.drk")

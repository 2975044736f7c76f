// The whole session package (".jyx").
#include "FileFuzz.h"

#include "import/package/JyxParser.h"

PELLWICK_FILE_FUZZER(fuzz::InMemoryScratch<JyxParser>(), "input.jyx")

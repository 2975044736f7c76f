/*
 * Generates both libFuzzer entry points from one expression, so a codec's fuzz program needs
 * little more than a single macro use.
 */
#pragma once
// A blob codec fed the input as a BLOB column value (a QVariant holding the bytes).

#include "FuzzSupport.h"

#include "store/codecs/SqliteBlobCodecs.h"

// The body is pasted into a lambda that captures by reference, so it can name the local variable
// blob. Use the macro once per program, since a second use would define the same functions again.
// A DataException from the body ends the input normally.
#define PELLWICK_BLOB_FUZZER(body)                                                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                      \
    {                                                                                                       \
        fuzz::initialise();                                                                                 \
        return 0;                                                                                           \
    }                                                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)                                 \
    {                                                                                                       \
        QVariant const blob(fuzz::bytes(data, size));                                                       \
        fuzz::expectCleanFailure([&] { body; });                                                            \
        return 0;                                                                                           \
    }

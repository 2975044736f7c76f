#pragma once
// Whole-file readers: the input is written to a file of the process's scratch folder and the
// parser reads it as the import window's driver would hand it over; the scratch store it
// returns is closed again. The parsers build their runs in an in-memory model store
// (InMemoryScratch) instead of a new SQLite database per input: creating the store's schema
// would cost more than the parse itself, and the reading code is the same.

#include "FuzzSupport.h"

#include "import/framework/Parser.h"
#include "model/storage/MemoryStore.h"

namespace fuzz {

template <class Base> class InMemoryScratch : public Base
{
protected:
    JyxReference<Store> newScratchStore() const override { return JyxReference<Store>(new MemoryStore); }
};

inline void parseWith(Parser const& parser, QString const& path)
{
    expectCleanFailure([&] {
        QList<QString> sourceFiles;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store =
            parser.parseFile(path, sourceFiles, {}, warnings, unmapped, nullptr, nullptr);
        closeStore(store);
    });
}

} // namespace fuzz

#define PELLWICK_FILE_FUZZER(parser, fileName)                                                              \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                      \
    {                                                                                                       \
        fuzz::initialise();                                                                                 \
        return 0;                                                                                           \
    }                                                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)                                 \
    {                                                                                                       \
        static QString const path = fuzz::writeScratchFile(QStringLiteral(fileName), QByteArray());        \
        fuzz::writeScratchFile(QStringLiteral(fileName), fuzz::bytes(data, size));                          \
        fuzz::parseWith(parser, path);                                                                      \
        return 0;                                                                                           \
    }

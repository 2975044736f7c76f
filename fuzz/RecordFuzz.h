#pragma once
// The package records: an object made in a shared in-memory store reads one record through the
// package stream, as the package reader does after the record's id. The first input byte picks
// the package version (1 to 39), the rest is the record. The package holds a channel under id 1
// and a run under id 1, so records that refer to those resolve.

#include "FuzzSupport.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/storage/Store.h"

#include <functional>

namespace fuzz {

inline void readRecord(uint8_t const* data, size_t size,
    std::function<JyxReference<JyxExportableObject>(JyxReference<Store> const&)> const& make)
{
    if (size < 1)
        return;
    int const version = 1 + data[0] % 39;
    QByteArray const record = bytes(data + 1, size - 1);
    JyxReference<Store> const store = sharedMemoryStore();
    // The channel and run the package refers to are made once per store, not per input: each
    // new row costs an INSERT, and only the record under test needs a fresh one.
    static Store const* packageStore = nullptr;
    static JyxReference<Channel> packageChannel;
    static JyxReference<Run> packageRun;
    if (packageStore != store.data()) {
        packageChannel = store->newChannel();
        packageRun = store->newRun();
        packageStore = store.data();
    }
    expectCleanFailure([&] {
        ExportablePackage package;
        package.addExportable(1, JyxReference<JyxExportableObject>(packageChannel), ExportablePackage::CHANNEL);
        package.addExportable(1, JyxReference<JyxExportableObject>(packageRun), ExportablePackage::RUN);
        JyxReference<JyxExportableObject> const object = make(store);
        JyxDataStream stream(record);
        object->readFromStream(stream, package, version);
    });
}

} // namespace fuzz

#define PELLWICK_RECORD_FUZZER(make)                                                                        \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                      \
    {                                                                                                       \
        fuzz::initialise(true);                                                                                 \
        fuzz::sharedMemoryStore();                                                                          \
        return 0;                                                                                           \
    }                                                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)                                 \
    {                                                                                                       \
        fuzz::readRecord(data, size, make);                                                                 \
        return 0;                                                                                           \
    }

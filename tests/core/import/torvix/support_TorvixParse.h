#pragma once
// The Torvix readers' tests: the readers building their runs in an in-memory store, and what a
// parse gave (support_Parsed.h).

#include "support_Parsed.h"

#include "model/storage/MemoryStore.h"

namespace pellwick::test::torvix {

// A reader whose scratch store is a memory store.
template <class Reader> class InMemory : public Reader
{
protected:
    JyxReference<Store> newScratchStore() const override { return JyxReference<Store>(new MemoryStore); }
};

using pellwick::test::Parsed;

} // namespace pellwick::test::torvix

#pragma once
// Closes a scratch store when it goes out of scope, unless release() hands the store on: a parse
// or import that fails leaves no store open. An error while closing is swallowed, since the
// failure that is already on its way is the one the caller needs.

#include "model/foundation/Exception.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <utility>

class ScratchStoreCloser
{
public:
    explicit ScratchStoreCloser(JyxReference<Store> store)
        : m_store(std::move(store))
    {
    }
    ~ScratchStoreCloser()
    {
        if (!m_store)
            return;
        try {
            m_store->close();
        } catch (Exception const&) {
        }
    }
    ScratchStoreCloser(ScratchStoreCloser const&) = delete;
    ScratchStoreCloser& operator=(ScratchStoreCloser const&) = delete;
    void release() { m_store = JyxReference<Store>(); }

private:
    JyxReference<Store> m_store;
};

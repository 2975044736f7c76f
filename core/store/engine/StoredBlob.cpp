/*
 * Reads byte ranges of one stored value through SQLite functions looked up once at run time. The
 * constructor enters the store's write gate before opening the blob, and the destructor closes the
 * blob before leaving the gate. After a failed open, size() gives 0 and read() false.
 */
#include "store/engine/StoredBlob.h"

#include "store/engine/SqliteStore.h"
#include "store/engine/StoreWriteGate.h"

#include <QSqlDriver>

namespace {

// SQLite's incremental blob I/O of the library the driver uses (loaded with it); every pointer
// null when the library lacks one of them.
struct BlobFunctions
{
    using Open = int (*)(void*, char const*, char const*, char const*, qint64, int, void**);
    using Bytes = int (*)(void*);
    using Read = int (*)(void*, void*, int, int);
    using Close = int (*)(void*);

    Open open = nullptr;
    Bytes bytes = nullptr;
    Read read = nullptr;
    Close close = nullptr;

    static BlobFunctions const& get()
    {
        static BlobFunctions const functions = [] {
            BlobFunctions f;
            f.open = reinterpret_cast<Open>(SqliteStore::sqliteFunction("sqlite3_blob_open"));
            f.bytes = reinterpret_cast<Bytes>(SqliteStore::sqliteFunction("sqlite3_blob_bytes"));
            f.read = reinterpret_cast<Read>(SqliteStore::sqliteFunction("sqlite3_blob_read"));
            f.close = reinterpret_cast<Close>(SqliteStore::sqliteFunction("sqlite3_blob_close"));
            if (!f.open || !f.bytes || !f.read || !f.close)
                f = BlobFunctions();
            return f;
        }();
        return functions;
    }
};

} // namespace

StoredBlob::StoredBlob(SqliteStore const& store, char const* table, char const* column, qint64 rowId)
{
    BlobFunctions const& functions = BlobFunctions::get();
    QSqlDriver const* const driver = store.getConnection().driver();
    void* const handle = driver && driver->isOpen() ? SqliteStore::sqliteHandle(store.getConnection()) : nullptr;
    if (!functions.open || !handle)
        return;
    // Set only when the gate is about to be entered: the destructor then leaves it even if the
    // open below fails, and skips it after the early return above.
    m_driver = driver;
    StoreWriteGate::beforeStatement(m_driver);
    void* blob = nullptr;
    // Flags 0: read only.
    if (functions.open(handle, "main", table, column, rowId, 0, &blob) == 0)
        m_blob = blob;
    else if (blob)
        functions.close(blob);
}

StoredBlob::~StoredBlob()
{
    // The blob goes first: while open it keeps a read transaction, and the gate is not given back
    // during one.
    if (m_blob)
        BlobFunctions::get().close(m_blob);
    if (m_driver)
        StoreWriteGate::afterStatement(m_driver);
}

int StoredBlob::size() const
{
    return m_blob ? BlobFunctions::get().bytes(m_blob) : 0;
}

bool StoredBlob::read(int offset, void* out, int length) const
{
    // Subtracting avoids the overflow offset + length could have. With size 10 and offset 8,
    // length 2 passes and 3 is refused; at offset 12 the difference is -2, so even length 0 is
    // refused.
    if (!m_blob || offset < 0 || length < 0 || length > size() - offset)
        return false;
    return BlobFunctions::get().read(m_blob, out, length, offset) == 0;
}

#pragma once
// StoredBlob: one blob (or text) value of a stored row, opened to read pieces of it through
// SQLite's incremental blob I/O. Only the pages that hold the bytes read are fetched: the value
// is never loaded whole, where an SQL expression over it (substr, a comparison) loads all of it
// first, hundreds of MB for a long series whose header and last sample alone are wanted.
//
// It reads on the store's own connection, so it sees that connection's uncommitted writes, and
// takes part in the store's write gate as a statement does (StoreWriteGate.h) from its opening
// to its end. It must be gone before the row is written again: SQLite fails the reads of a value
// that changed under it. Store's thread only; short-lived (a local).

#include <QtGlobal>

class QSqlDriver;
class SqliteStore;

class StoredBlob
{
public:
    // Opens the column's value in the table's row of that rowid. Not open when the SQLite library
    // lacks incremental blob I/O, the store's connection is closed, the row is missing or the
    // value is no blob or text (NULL, a number).
    StoredBlob(SqliteStore const& store, char const* table, char const* column, qint64 rowId);
    ~StoredBlob();
    StoredBlob(StoredBlob const&) = delete;
    StoredBlob& operator=(StoredBlob const&) = delete;

    bool isOpen() const { return m_blob != nullptr; }
    // The value's length in bytes; 0 when not open.
    int size() const;
    // Reads `length` bytes from `offset` into `out`; false when not open, when they do not lie
    // within the value, or when the read fails.
    bool read(int offset, void* out, int length) const;

private:
    QSqlDriver const* m_driver = nullptr;
    void* m_blob = nullptr;
};

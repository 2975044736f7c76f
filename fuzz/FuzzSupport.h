#pragma once
// Shared by every fuzz program: a Qt application object in private HOME and XDG folders, silent
// Qt messages (readers log what they reject; that is no fault), the logger channel tables, a
// scratch file per process and the rule that a reader may fail only with a DataException.
//
// A fuzz program defines LLVMFuzzerTestOneInput and calls fuzz::initialise() from
// LLVMFuzzerInitialize. The same sources also build a replay program (ReplayMain.cpp) that the
// ordinary tests run on the regression inputs under tests/data/fuzz/<target>/.

#include "model/foundation/Exception.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace fuzz {

// Once per process: the application object, private folders, silent messages, channel tables.
// Programs whose inputs open SQLite stores pass true: the first SQLite store of a process
// checks its schema against one built by the whole upgrade chain, which takes seconds, and is
// then made here, outside the time limit of any input. The others skip it.
void initialise(bool sqliteStores = false);

// The bytes as a QByteArray (a copy: the fuzzer's buffer is read-only and may be unaligned).
inline QByteArray bytes(uint8_t const* data, size_t size)
{
    return QByteArray(reinterpret_cast<char const*>(data), int(size));
}

// A file of the process's private temporary folder with the given name, holding the bytes.
// Returns its path.
QString writeScratchFile(QString const& name, QByteArray const& contents);
// The process's private temporary folder.
QString scratchFolder();

// An in-memory SQLite store shared by the inputs of one process, inside one transaction, and
// replaced by a fresh one
// every `uses` calls, so rows made by earlier inputs do not pile up.
JyxReference<Store> sharedMemoryStore(int uses = 2000);

// Closes a store a reader handed back (a store and its rows keep each other alive until then).
void closeStore(JyxReference<Store> const& store);

// Stops the process with the exception's description: a reader let something other than a
// DataException escape.
[[noreturn]] void unexpected(char const* what, char const* type);

// Runs the reader; a DataException (or one of its family) is the clear error a damaged input is
// allowed to give, anything else escaping is a fault.
template <class F> void expectCleanFailure(F&& f)
{
    try {
        f();
    } catch (DataException const&) {
    } catch (Exception const& e) {
        unexpected(qPrintable(e.getMessage()), typeid(e).name());
    } catch (std::exception const& e) {
        unexpected(e.what(), typeid(e).name());
    }
}

} // namespace fuzz

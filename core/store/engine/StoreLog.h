#pragma once
// A user's store file and its write-ahead log: the log is copied into the file on a thread of
// the store's own (store/engine/internal/StoreCheckpointer.h). A writer of many large rows waits
// for the copy now and then, so that the log does not grow for ever behind it.


#include <QSqlDatabase>

#include <functional>

class QObject;

namespace StoreLog {

// Calls `then` from the event loop of the store's thread (the thread of `context`), once every
// change made so far through `connection` has been copied from the log into the file; for a
// store without a log, on the next turn of the loop. Never, when `context` is gone first or the
// store closes first.
void whenCopied(QSqlDatabase const& connection, QObject* context, std::function<void()> then);

} // namespace StoreLog

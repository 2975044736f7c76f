// Store operations the SQLite store does not carry out yet: each throws a StoreException naming
// itself instead of giving a made-up answer. Their declarations are in
// SqliteStorePendingOperations.inc; the real implementations replace both. (None at present.)

#include "model/foundation/NotAvailable.h"
#include "store/engine/SqliteStore.h"

// Savepoint transactions of SqliteStore.
//
// The savepoint name is written into SQL text, so the transaction name must be a code constant
// such as "SqliteStore::importRun": never text that came from a user, a file or the cloud. A
// name outside the allowed characters is a programming error: it fails an assertion in debug
// builds and is refused with the operation's StoreException (no SQL is run) in release builds.

#include "store/engine/SqliteStore.h"

#include "model/foundation/Exception.h"

namespace {
// Refuses a name that is not a code constant; the message is the operation's error text.
void requireValidName(QString const& name, char const* errorText)
{
    if (SqliteStore::isValidTransactionName(name))
        return;
    Q_ASSERT_X(false, "SqliteStore savepoint", "transaction names must be code constants");
    throw StoreException(QString::fromLatin1(errorText).arg(name), QString());
}
} // namespace

bool SqliteStore::isValidTransactionName(QString const& name)
{
    if (name.isEmpty())
        return false;
    for (QChar const c : name) {
        ushort const u = c.unicode();
        bool const allowed
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':';
        if (!allowed)
            return false;
    }
    return true;
}

QString SqliteStore::makeSavepointName(QString const& name, long long id)
{
    return QStringLiteral("%1/%2").arg(name).arg(id);
}

void SqliteStore::beginTransaction(QString const& name, long long id)
{
    static char const* const ERROR_TEXT = "Could not begin transaction with name '%1'.";
    requireValidName(name, ERROR_TEXT);
    exec(QStringLiteral("SAVEPOINT '%1'").arg(makeSavepointName(name, id)), QString::fromLatin1(ERROR_TEXT).arg(name));
}

void SqliteStore::commit(QString const& name, long long id)
{
    static char const* const ERROR_TEXT = "Could not commit transaction with name '%1'.";
    requireValidName(name, ERROR_TEXT);
    exec(QStringLiteral("RELEASE SAVEPOINT '%1'").arg(makeSavepointName(name, id)),
        QString::fromLatin1(ERROR_TEXT).arg(name));
}

void SqliteStore::rollback(QString const& name, long long id)
{
    static char const* const ERROR_TEXT = "Could not rollback transaction with name '%1'.";
    requireValidName(name, ERROR_TEXT);
    QString const savepoint = makeSavepointName(name, id);
    QString const errorText = QString::fromLatin1(ERROR_TEXT).arg(name);
    ++m_rollbackCount;
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT '%1'").arg(savepoint), errorText);
    exec(QStringLiteral("RELEASE SAVEPOINT '%1'").arg(savepoint), errorText);
}

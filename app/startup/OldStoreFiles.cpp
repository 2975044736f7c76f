#include "startup/OldStoreFiles.h"

#include "cloud/sync/QjStore.h"
#include "model/platform/ProgramIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtGlobal>

namespace {

// The files SQLite keeps beside a database while it is in use or after a crash: a rollback
// journal, or a write-ahead log with its index. They belong to the database's name.
QStringList const& sidecarSuffixes()
{
    static QStringList const suffixes{
        QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

// Opens the file once with SQLite and closes it: a hot rollback journal is rolled back and a
// write-ahead log checkpointed, after which SQLite removes them. A file that is no database is
// left as it is.
void settle(QString const& path)
{
    QString const connection = QStringLiteral("pellwick-old-store-") + path;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            query.finish();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

// Renames a store file together with whatever SQLite left beside it. Leftovers of the new name
// belong to no file (none has that name) and would be applied to the moved store: they go first.
// False when the store file itself could not be renamed.
bool moveStore(QDir& folder, QString const& from, QString const& to)
{
    settle(folder.filePath(from));
    for (QString const& suffix : sidecarSuffixes())
        folder.remove(to + suffix);
    if (!folder.rename(from, to))
        return false;
    for (QString const& suffix : sidecarSuffixes()) {
        if (QFileInfo::exists(folder.filePath(from + suffix)))
            folder.rename(from + suffix, to + suffix);
    }
    return true;
}

} // namespace

QStringList const& oldStoreNames()
{
    static QStringList const names{
        QStringLiteral("E%1-store.jyxdb").arg(EDITION_NUMBER), QStringLiteral("store.jyxdb")};
    return names;
}

void renameSqliteStoreToQjStore()
{
    QDir folder = QDir::current();
    QString const guestName = QjStore::getStoreName(QString());
    if (QFileInfo::exists(folder.filePath(guestName)))
        return;
    bool taken = false;
    for (QString const& name : oldStoreNames()) {
        if (!QFileInfo(folder.filePath(name)).isFile())
            continue;
        qInfo().noquote() << "Found old store:" << name;
        if (!taken) {
            qInfo().noquote() << "Renaming old store to:" << guestName;
            // A fresh data folder has no old store: only one that is there and stays put is worth a word.
            if (!moveStore(folder, name, guestName))
                qWarning("Unable to create Qj store from old store.");
            taken = true;
        } else {
            qInfo().noquote() << "Adding '.old' to the end of old store";
            moveStore(folder, name, name + QStringLiteral(".old"));
        }
    }
}

/*
 * Reads and replaces one owner's tags in the table a TagTable names. SQLite binds only values, so
 * table and column names are put into the SQL text and must be valid identifiers.
 */
#include "store/rows/RowTags.h"

#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"

#include <QVariantList>

QSet<QString> readTags(SqliteStore& store, TagTable const& table, int ownerId)
{
    SqliteStore::Query query
        = store.execCachedWithId(QStringLiteral("SELECT tag FROM %1 WHERE %2 = ?").arg(table.table, table.ownerColumn),
            ownerId, table.readError.arg(ownerId));
    QSet<QString> tags;
    while (query.next())
        tags.insert(query.value(0).toString());
    query.finish();
    return tags;
}

void replaceTags(SqliteStore& store, TagTable const& table, int ownerId, QSet<QString> const& tags)
{
    QVariantList texts;
    QVariantList ids;
    // Both lists stay equally long because execBatch() pairs them by position: tags a and b of
    // owner 7 give the rows (7, a) and (7, b).
    for (QString const& tag : tags) {
        texts.append(tag);
        ids.append(ownerId);
    }
    inSavepoint(store, table.savepoint, [&] {
        store
            .execCachedWithId(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table.table, table.ownerColumn),
                ownerId, table.clearError.arg(ownerId))
            .finish();
        // Without tags the delete is the whole job, and no empty batch is run.
        if (tags.isEmpty())
            return;
        SqliteStore::Query insert = store.makeCachedQuery(
            QStringLiteral("INSERT INTO %1 (%2, tag) VALUES (:owner, :tag)").arg(table.table, table.ownerColumn));
        insert.bindValue(QStringLiteral(":owner"), ids);
        insert.bindValue(QStringLiteral(":tag"), texts);
        insert.setErrorText(table.setError.arg(ownerId));
        insert.execBatch();
        insert.finish();
    });
}

#pragma once
// The tags of a run or a lap: rows (owner id, tag) of one table, read as a set and replaced as a
// whole inside a savepoint.

#include <QSet>
#include <QString>

class SqliteStore;

struct TagTable
{
    QString table;       // e.g. "runTags"
    QString ownerColumn; // e.g. "runId"
    QString readError;   // failure texts, each with %1 for the owner's id
    QString clearError;
    QString setError;
    QString savepoint;   // name of the replacing savepoint
};

QSet<QString> readTags(SqliteStore& store, TagTable const& table, int ownerId);
// Deletes the owner's rows and inserts one per tag, all or nothing.
void replaceTags(SqliteStore& store, TagTable const& table, int ownerId, QSet<QString> const& tags);

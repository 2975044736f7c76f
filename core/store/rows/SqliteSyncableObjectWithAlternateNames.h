#pragma once
// SqliteStore::SyncableObjectWithAlternateNames: the base of the synchronised rows that are also
// known under other names (tracks, vehicles, drivers). The names live in the table named by the
// type name followed by "AlternateNames" (columns name, <type name>Id), in normalised form; a
// name belongs to at most one object of the type, so writing a name another object holds moves
// it here. Nothing is cached, and the writes send no change value (the schema's triggers reset
// the owner's dirty flag).

#include "store/rows/SqliteSyncableObject.h"
#include "model/entities/WithAlternateNames.h"

#include <QSet>
#include <QString>

class SqliteStore::SyncableObjectWithAlternateNames : public SqliteStore::SyncableObject,
                                                      public virtual WithAlternateNames
{
public:
    SyncableObjectWithAlternateNames(JyxReference<SqliteStore> const& store, int id);
    ~SyncableObjectWithAlternateNames() override;

    QSet<QString> getAlternateNames() const override;
    // Replaces every name of the object, all or nothing (one savepoint).
    void setAlternateNames(QSet<QString> const& names) override;
    void addAlternateName(QString const& name) override;
};

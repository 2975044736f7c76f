#pragma once
// SqliteDriver: a driver of the store's library, one object per row of the table drivers.
//
// The columns are loaded together on the first read and kept (DriverData); setters write one
// column each and stamp updatedOn, with the write-through rules of the other library rows.
// Change values are plain ints (Driver::Fields).
//
// The runs shared with the driver are read from the share tables on every call. GUI thread only.

#include "model/entities/Driver.h"
#include "model/storage/Store.h"
#include "store/rows/SqliteLibraryRow.h"

namespace SqliteRows {

struct DriverData
{
    bool removed = false;
    QString name;
    QString icon;
};

} // namespace SqliteRows

class SqliteDriver : public SqliteLibraryRow<SqliteDriver, SqliteRows::DriverData>, public virtual Driver
{
public:
    static Store::ObjectType const s_objectType = Store::DRIVER;

    using SqliteLibraryRow::SqliteLibraryRow;

    // Loads the row's values unless they are loaded; throws when the row does not exist.
    void ensureData() const;

    void setRemoved(bool removed) override;
    bool isRemoved() const override;
    QString getName() override;
    void setName(QString const& name) override;
    QString getIcon() override;
    void setIcon(QString const& icon) override;
    QList<JyxReference<Run>> getRunsSharedWith() override;

    // The package record: the row id first, which the package reader consumes itself;
    // readFromStream starts after it.
    void writeToStream(JyxDataStream& stream) override;
    bool readFromStream(QDataStream& stream, ExportablePackage& package, int version) override;

private:
    friend class SqliteLibraryRow;
    static constexpr SqliteRows::LibraryRowNames NAMES{"driver", "drivers"};
};

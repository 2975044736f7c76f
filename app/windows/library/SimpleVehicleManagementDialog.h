#pragma once
// SimpleVehicleManagementDialog: the kart, car or bike management dialog over a
// SimpleVehicleModel (see LibraryManagementDialog for what it shares with the driver dialog).
// Title and texts follow the user-interface mode. Another user's vehicle cannot be renamed in
// place; a row not applied yet disables the whole right side; after Apply the current row is not
// restored.

#include "windows/library/LibraryManagementDialog.h"

class SimpleVehicleModel;

class SimpleVehicleManagementDialog : public LibraryManagementDialog
{
    Q_OBJECT

public:
    SimpleVehicleManagementDialog(SimpleVehicleModel* model, JyxReference<Store> store, QWidget* parent);

public slots:
    void listSelectionChanged(QItemSelection const& selection) override;

protected:
    QString newObjectTitle() const override;
    QString newObjectLabel() const override;
};

#pragma once
// DriverManagementDialog: the "Driver Management" dialog over a DriverModel (see
// LibraryManagementDialog for what it shares with the vehicle dialog). New drivers get a random
// person or smiley icon; "Change Icon" opens the icon picker. Another user's driver keeps an
// editable name but its icon cannot be changed. After Apply the row at the same position is
// current again.

#include "windows/library/LibraryManagementDialog.h"

#include "model/entities/Driver.h"

class DriverModel;

class DriverManagementDialog : public LibraryManagementDialog
{
    Q_OBJECT

public:
    // A given driver is selected when it is listed (else the first row stays selected).
    DriverManagementDialog(DriverModel* model, JyxReference<Store> store, JyxReference<Driver> const& driver,
        bool showToolbar, QWidget* parent);

public slots:
    void listSelectionChanged(QItemSelection const& selection) override;
    void on_btnIcon_clicked();
    void disableRightSide() override;

protected:
    QString newObjectTitle() const override;
    QString newObjectLabel() const override;
    void fillNewRow(QModelIndex const& index) override;
    // The icon picker for the driver; false when the user cancels, else the chosen name.
    virtual bool askIcon(QString const& driverName, QString const& iconName, QString& chosen);

private:
    void showIcon(QString const& iconName);
};

/*
 * Adds the icon to what the base dialog does for a list of library objects. Selecting a row runs
 * listSelectionChanged, which refills the right side from the model's roles and decides what may
 * be changed. A click on the icon button runs the picker and writes the result back to the
 * selected row. An icon is stored under two roles, its name and the picture to draw, and each
 * place that changes it sets both.
 */
#include "windows/library/DriverManagementDialog.h"

#include "windows/library/DriverIconManagementDialog.h"
#include "windows/models/DriverModel.h"

#include "widgets/ListViews.h"
#include "widgets/WithChangesProxyModel.h"

#include "model/platform/Icons.h"

#include <QAction>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QToolButton>

DriverManagementDialog::DriverManagementDialog(DriverModel* model, JyxReference<Store> store,
    JyxReference<Driver> const& driver, bool showToolbar, QWidget* parent)
    : LibraryManagementDialog(model, store, DriverModel::DriverRole, true, showToolbar, parent)
{
    setObjectName(QStringLiteral("DriverManagementDialog"));
    setWindowTitle(tr("Driver Management"));
    setWindowIcon(QIcon(QStringLiteral(":/driver16.png")));
    restoreRowAfterApply = true;
    connect(ui->btnIcon, &QToolButton::clicked, this, &DriverManagementDialog::on_btnIcon_clicked);

    // Start state for an empty list, where no row is made current.
    disableRightSide();
    if (sorted->rowCount() > 0)
        makeCurrent(sorted->index(0, 0));
    setApplyEnabled(false);
    if (driver) {
        for (int row = 0; row < sorted->rowCount(); ++row) {
            QModelIndex const index = sorted->index(row, 0);
            // Compares the object pointers, so another object describing the same driver does not
            // match and the first row stays current.
            if (index.data(DriverModel::DriverRole).value<DriverRef>().data() == driver.data()) {
                makeCurrent(index);
                break;
            }
        }
    }
}

QString DriverManagementDialog::newObjectTitle() const
{
    return tr("New Driver");
}

QString DriverManagementDialog::newObjectLabel() const
{
    return tr("Name of the Driver:");
}

// The index must belong to the changes model, unlike the one in on_btnIcon_clicked, which belongs
// to the sorted model.
void DriverManagementDialog::fillNewRow(QModelIndex const& index)
{
    QString const icon = getRandomIconPath();
    changes->setData(index, icon, DriverModel::IconNameRole);
    changes->setData(index, getIconFromName(icon), Qt::DecorationRole);
}

// Also clears the picture, so the previous driver's icon does not linger on the button.
void DriverManagementDialog::disableRightSide()
{
    LibraryManagementDialog::disableRightSide();
    ui->btnIcon->setIcon(QIcon());
}

void DriverManagementDialog::showIcon(QString const& iconName)
{
    ui->btnIcon->setIconSize(QSize(32, 32));
    ui->btnIcon->setIcon(getIconFromName(iconName));
}

void DriverManagementDialog::listSelectionChanged(QItemSelection const& selection)
{
    QModelIndex const index = singleIndex(selection);
    if (!index.isValid()) {
        disableRightSide();
        return;
    }
    DriverRef const driver = index.data(DriverModel::DriverRole).value<DriverRef>();
    showIcon(index.data(DriverModel::IconNameRole).toString());
    // A row without a driver object, or a dialog without a store, has nothing to count and shows
    // zeros.
    if (driver && store)
        showUsage(store->getRunCount(driver), store->getLapCount(driver), store->getRuns(driver));
    else
        showUsage(0, 0, {});

    QString ownerId;
    bool const owned = isOwned(driver.data(), &ownerId);
    ui->btnIcon->setEnabled(owned);
    if (m_deleteAction)
        m_deleteAction->setEnabled(owned);
    showOwner(owned, ownerId);
    enableRightSide();
}

// Writes chosen only on acceptance. Being virtual, it lets a subclass supply an icon without
// opening the modal picker.
bool DriverManagementDialog::askIcon(QString const& driverName, QString const& iconName, QString& chosen)
{
    DriverIconManagementDialog picker(driverName, iconName, this);
    if (picker.exec() != QDialog::Accepted)
        return false;
    chosen = picker.selectedIcon();
    return true;
}

void DriverManagementDialog::on_btnIcon_clicked()
{
    QModelIndexList const selected = ui->listView->selectionModel()->selectedIndexes();
    if (selected.size() != 1) {
        disableRightSide();
        return;
    }
    // Must be persistent: the picker runs an event loop, and the first setData() below may make
    // the sorted model move the row. A plain index could then send the second setData() to a
    // different driver.
    QPersistentModelIndex const index = selected.first();
    QString chosen;
    if (!askIcon(index.data(Qt::DisplayRole).toString(), index.data(DriverModel::IconNameRole).toString(), chosen))
        return;
    sorted->setData(index, chosen, DriverModel::IconNameRole);
    sorted->setData(index, getIconFromName(chosen), Qt::DecorationRole);
    // The selection has not changed, so listSelectionChanged cannot be relied on to refresh the
    // button.
    showIcon(chosen);
}

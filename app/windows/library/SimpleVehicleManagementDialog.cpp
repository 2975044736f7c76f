/*
 * Fills the shared dialog for vehicles and words it for the current mode. The constructor ends by
 * making the first row current, which runs listSelectionChanged; from then on each selection
 * change decides what may be edited and what the right side shows.
 */
#include "windows/library/SimpleVehicleManagementDialog.h"

#include "windows/models/SimpleVehicleModel.h"

#include "settings/JyxSettings.h"
#include "widgets/ListViews.h"

#include <QAction>
#include <QSortFilterProxyModel>

SimpleVehicleManagementDialog::SimpleVehicleManagementDialog(
    SimpleVehicleModel* model, JyxReference<Store> store, QWidget* parent)
    : LibraryManagementDialog(model, store, SimpleVehicleModel::VehicleRole, false, true, parent)
{
    setObjectName(QStringLiteral("SimpleVehicleManagementDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/vehicle16.png")));
    // Starts disabled, so an empty list leaves it that way; making a row current below can enable
    // it again.
    disableRightSide();
    if (sorted->rowCount() > 0)
        makeCurrent(sorted->index(0, 0));
    setWindowTitle(
        tr("%1 Management", "e.g., Kart Management or Car Management").arg(JyxSettings::getModeVehicleString()));
    setApplyEnabled(false);
}

QString SimpleVehicleManagementDialog::newObjectTitle() const
{
    // The mode is read at each call, while the window title keeps the one read at construction.
    // Modes other than car and speedway get the kart texts.
    switch (JyxSettings::getMode()) {
    case Jyx::MODE_CAR:
        return tr("New car");
    case Jyx::MODE_SPEEDWAY:
        return tr("New bike");
    default:
        return tr("New kart");
    }
}

QString SimpleVehicleManagementDialog::newObjectLabel() const
{
    switch (JyxSettings::getMode()) {
    case Jyx::MODE_CAR:
        return tr("Name of the car:");
    case Jyx::MODE_SPEEDWAY:
        return tr("Name of the bike:");
    default:
        return tr("Name of the kart:");
    }
}

void SimpleVehicleManagementDialog::listSelectionChanged(QItemSelection const& selection)
{
    QModelIndex const index = singleIndex(selection);
    if (!index.isValid()) {
        disableRightSide();
        return;
    }
    // On a row not applied yet this is null, and isOwned receives that null.
    VehicleRef const vehicle = index.data(SimpleVehicleModel::VehicleRole).value<VehicleRef>();
    QString ownerId;
    // Has to precede showOwner, since it fills ownerId.
    bool const owned = isOwned(vehicle.data(), &ownerId);
    if (m_deleteAction)
        m_deleteAction->setEnabled(owned);
    // Only the user's own vehicles are renamed in place.
    ui->listView->setEditTriggers(owned
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
            : QAbstractItemView::NoEditTriggers);
    // Runs before the early return, so the owner of the previously selected vehicle does not stay
    // visible beside a row without a stored one.
    showOwner(owned, ownerId);
    if (!vehicle || !store) {
        disableRightSide();
        return;
    }
    // The store is used only past the null check above; the figures are set before the side is
    // enabled.
    showUsage(store->getRunCount(vehicle), store->getLapCount(vehicle), store->getRuns(vehicle));
    enableRightSide();
}

/*
 * Moves a setup between its vehicle and the working copy; with a null vehicle, loading changes
 * nothing and submitting still reports success.
 */
#include "windows/library/VehicleSetupModel.h"

VehicleSetupModel::VehicleSetupModel(JyxReference<Vehicle> const& vehicle, QString const& setupName, QObject* parent)
    : SetupModel(nullptr, parent)
    , vehicle(vehicle)
    , setupName(setupName)
{
    // Needs vehicle and setupName, which the initialiser list has already set.
    revert();
}

void VehicleSetupModel::revert()
{
    if (!vehicle)
        return;
    resetTo(setupName.isEmpty() ? vehicle->getCurrentSetup() : vehicle->getSetup(setupName));
}

bool VehicleSetupModel::submit()
{
    if (!vehicle)
        return true;
    if (setupName.isEmpty())
        vehicle->setCurrentSetup(working);
    else
        vehicle->addSetup(setupName, working);
    return true;
}

#pragma once
// VehicleSetupModel: a SetupModel bound to a vehicle's setup: one of its named setups, or its
// current setup when the name is empty. revert() reads the vehicle's setup, submit() stores the
// working copy on the vehicle.

#include "windows/library/SetupModel.h"

#include "model/entities/Vehicle.h"
#include "model/foundation/JyxReference.h"

class VehicleSetupModel : public SetupModel
{
    Q_OBJECT

public:
    VehicleSetupModel(JyxReference<Vehicle> const& vehicle, QString const& setupName, QObject* parent);

public slots:
    bool submit() override;
    void revert() override;

private:
    JyxReference<Vehicle> vehicle;
    QString setupName;
};

// The main window's entries into the library dialogs: channels, drivers (also from the lap
// panel, with the driver preselected) and vehicles. Each stops playback and runs its dialog
// modally over a list model of the window's store, both discarded afterwards.

#include "windows/main/MainDockingWindow.h"

#include "windows/library/ChannelManagement.h"
#include "windows/library/DriverManagementDialog.h"
#include "windows/library/SimpleVehicleManagementDialog.h"
#include "windows/models/ChannelModel.h"
#include "windows/models/DriverModel.h"
#include "windows/models/SimpleVehicleModel.h"

#include "state/GlobalState.h"

void MainDockingWindow::on_actionChannels_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    ChannelModel model(m_store, nullptr);
    ChannelManagement dialog(&model, this);
    dialog.exec();
}

void MainDockingWindow::on_actionDrivers_triggered()
{
    lapSelectionWidget_driverProperties(DriverRef());
}

void MainDockingWindow::lapSelectionWidget_driverProperties(DriverRef const& driver)
{
    GlobalState::instance()->setPlayMode(false);
    DriverModel model(m_store, nullptr);
    DriverManagementDialog dialog(&model, m_store, driver, true, this);
    dialog.exec();
}

void MainDockingWindow::on_actionVehicles_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    SimpleVehicleModel model(m_store, nullptr);
    SimpleVehicleManagementDialog dialog(&model, m_store, this);
    if (dialog.exec() == QDialog::Accepted)
        model.submit();
}

// The main window's reactions to the shared state and the language, the saved central view and
// session selection, show and close.

#include "windows/main/MainDockingWindow.h"

#include "setup/DevicesMenu.h"

#include "windows/main/JyxDockWidget.h"
#include "windows/main/MainWindowForm.h"

#include "windows/laps/LapInfoArea.h"
#include "windows/tables/CurrentValuesWidget.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"
#include "update/UpdateManager.h"

#include "model/platform/ProgramIdentity.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

void MainDockingWindow::refreshSettings()
{
    refreshVehicleText();
    GlobalState* state = GlobalState::instance();
    int const runs = state->getSelectedRunSet().size();
    int const laps = state->getUnsortedSelectedLaps().size();
    ui->actionEdit_Run->setEnabled(runs == 1);
    if (m_exportRunMenuAction)
        m_exportRunMenuAction->setEnabled(runs >= 1);
    ui->actionEdit_Lap_Color->setEnabled(laps == 1);
    if (m_exportLapMenuAction)
        m_exportLapMenuAction->setEnabled(laps >= 1);
}

void MainDockingWindow::handleUnitSchemeChanged(UnitScheme scheme)
{
    if (scheme != UNIT_SCHEME_METRIC && scheme != UNIT_SCHEME_IMPERIAL)
        return;
    if (!m_store)
        return;
    for (ChannelRef const& channel : m_store->getChannels()) {
        if (channel)
            channel->setDisplayUnit(Channel::getUnitBySchemeAndChannelType(scheme, channel->getType()));
    }
}

void MainDockingWindow::loadSavedSelection()
{
    int value = JyxUserSettings::getMainWindowSelection();
    // A value written by another version (or a damaged file) shows the graphs rather than an
    // empty centre.
    if (!MainWindowViews::isValidKind(value)
        || (value != MainWindowViews::GRAPHS && !m_views.isAvailable(MainWindowViews::Kind(value))))
        value = MainWindowViews::GRAPHS;

    // The graphs handler runs once: through the action when its check mark changes, else here.
    bool const graphs = value == MainWindowViews::GRAPHS;
    if (ui->actionGraph->isChecked() != graphs)
        ui->actionGraph->setChecked(graphs);
    else
        on_actionGraph_toggled(graphs);

    struct ViewAction
    {
        MainWindowViews::Kind kind;
        QAction* action;
    };
    for (ViewAction const& view : {ViewAction{MainWindowViews::SPLIT_TIMES, ui->actionSplit_Times},
                                   ViewAction{MainWindowViews::HISTOGRAMS, ui->actionHistogram},
                                   ViewAction{MainWindowViews::MIN_MAX, ui->actionMinMax},
                                   ViewAction{MainWindowViews::XY_PLOT, ui->actionXY_Plot}}) {
        bool const chosen = value == view.kind;
        if (chosen && view.action->isChecked()) {
            // Checked already: toggled would not fire, but the view is built again all the same.
            showView(view.kind);
        } else {
            view.action->setChecked(chosen);
        }
    }

    refreshSettings();
    updateFullScreenActionText();
    retranslateUi();
    QTimer::singleShot(0, this, &MainDockingWindow::restoreSessionSelection);
}

void MainDockingWindow::restoreSessionSelection()
{
    GlobalState::instance()->loadSessionSelection();
}

void MainDockingWindow::refreshVehicleText()
{
    switch (JyxSettings::getMode()) {
    case Jyx::MODE_CAR:
        ui->actionVehicles->setText(tr("C&ars"));
        ui->actionVehicles->setIconText(tr("Cars"));
        break;
    case Jyx::MODE_SPEEDWAY:
        ui->actionVehicles->setText(tr("B&ikes"));
        ui->actionVehicles->setIconText(tr("Bikes"));
        break;
    default:
        ui->actionVehicles->setText(tr("K&arts"));
        ui->actionVehicles->setIconText(tr("Karts"));
        break;
    }
    // The tool tip of an action this build does not have says so instead.
    if (ui->actionVehicles->isEnabled())
        ui->actionVehicles->setToolTip(ui->actionVehicles->iconText());
}

void MainDockingWindow::updateFullScreenActionText()
{
    ui->actionEnter_Full_Screen->setText(isFullScreen() ? tr("Exit Full Screen") : tr("Enter Full Screen"));
}

void MainDockingWindow::retranslateUi()
{
    ui->retranslateUi(this);
    if (m_lapInfoArea)
        m_lapInfoArea->retranslateUi();
    if (m_accountAction)
        m_accountAction->updateIconAndText();
    if (m_importMenu)
        m_importMenu->fill();
    if (m_importMenuAction)
        m_importMenuAction->setText(tr("Import"));
    if (m_exportRunMenu)
        m_exportRunMenu->retranslate();
    if (m_exportRunMenuAction)
        m_exportRunMenuAction->setText(tr("Export Session Data"));
    if (m_exportLapMenu)
        m_exportLapMenu->retranslate();
    if (m_exportLapMenuAction)
        m_exportLapMenuAction->setText(tr("Export Lap Data"));
    updateFullScreenActionText();
    // Shown only while a mounted volume holds a logger setup.
    if (m_devicesMenu)
        m_devicesMenu->updateDeviceList();
    else
        ui->menuDevices->menuAction()->setVisible(false);
    refreshVehicleText();

    struct DockText
    {
        JyxDockWidget* dock;
        QString text;
        QString iconText;
        QString toolTip;
        QString title;
    };
    DockText const docks[] = {
        {m_currentValuesDock, tr("C&urrent Values"), tr("Current Values"),
         tr("Show current values at the cursor position"), tr("Current Values")},
        {m_mapDock, tr("&Track Map"), tr("Track Map"), tr("Show track map and cursor position location"),
         tr("Track Map")},
        {m_videoDock, tr("&Video"), tr("Video"), tr("Show video at the cursor position"), tr("Video")},
        {m_lapSelectionDock, tr("&Lap Selection"), tr("Lap Selection"), tr("Show Lap Selection"),
         tr("Lap Selection")},
    };
    for (DockText const& entry : docks) {
        if (!entry.dock)
            continue;
        QAction* toggle = entry.dock->toggleViewAction();
        toggle->setText(entry.text);
        toggle->setIconText(entry.iconText);
        toggle->setToolTip(entry.toolTip);
        entry.dock->setWindowTitle(entry.title);
    }
    // The form's texts gave these back their own tool tips.
    markUnavailable();
}

void MainDockingWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

void MainDockingWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Shown only while a mounted volume holds a logger setup.
    if (m_devicesMenu)
        m_devicesMenu->updateDeviceList();
    else
        ui->menuDevices->menuAction()->setVisible(false);
    // Once the docks have their places, the lap panel gets the room its titles ask for. Without a
    // layout of the user's, the current values get the room for the columns of the laps shown at
    // the first show (the sample laps at a first start); from then on the docks on the right keep
    // the widths the user gave them, however many laps are chosen.
    QTimer::singleShot(0, this, [this] {
        if (m_lapSelectionWidget)
            widenDock(m_lapSelectionDock, m_lapSelectionWidget->wantedWidth(), width() / 4);
        if (m_firstLayout && m_currentValuesWidget && m_currentValuesDock && m_currentValuesDock->isVisible()) {
            m_firstLayout = false;
            widenDock(m_currentValuesDock, m_currentValuesWidget->widthForColumns(), width() / 2);
        }
    });
}

bool MainDockingWindow::askInstallUpdate()
{
    QMessageBox box(QMessageBox::Question, tr("Install update?"),
                    tr("I have downloaded an update to the %1 software. Would you like to install it now?")
                        .arg(PROGRAM_NAME),
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainDockingWindow::closeEvent(QCloseEvent* event)
{
    // Syncing stops with the window: the cloud requests in flight are cancelled.
    if (QuorvaneSyncManager* manager = JyxApplication::getSyncManager()) {
        if (JyxReference<QjStore> const store = manager->getSyncStore())
            store->stopSyncing();
        manager->deleteLater();
    }
    JyxSettings::setMainWindowGeometry(saveGeometry());
    JyxSettings::setMainWindowState(saveState(0));

    // The docks hide as the window closes; without these connections their keys stay.
    for (QAction* toggle : {currentValuesToggle(), trackMapToggle(), videoToggle()}) {
        if (toggle)
            toggle->disconnect(this);
    }

    if (m_updateManager && m_updateManager->hasPendingUpdate() && !askInstallUpdate())
        m_updateManager->forgetUpdate();

    event->accept();
}

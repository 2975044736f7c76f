// The main window's menu and toolbar handlers and the lap selection panel's requests.

#include "windows/main/MainDockingWindow.h"

#include "windows/main/GlobalSettingsWindow.h"
#include "windows/main/MainWindowForm.h"

#include "windows/browser/RunPropertiesWindow.h"
#include "windows/browser/RunSelectionDialog.h"
#include "windows/dialogs/AboutDialog.h"
#include "windows/tracks/TrackManagementWindow.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "model/platform/ProgramIdentity.h"

#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QDesktopServices>
#include <QMenu>
#include <QToolBar>
#include <QUrl>

#include <cstdlib>

namespace {

// The product's web site and the game store of the simulator pages.
QString const PRODUCT_WEBSITE = QStringLiteral("https://www.pellwick.example");
// Holds no trailing slash, so the paths appended to it begin with one.
QString const GAME_STORE = QStringLiteral("https://store.steampowered.com");

void openUrl(QString const& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace

namespace {

// The running cloud client's environment, kept for the next start.
void setQuorvaneEnvironment(Quorvane::Auth::Environment environment)
{
    Quorvane::Auth::instance().environment = environment;
    JyxSettings::setQuorvaneEnvironment(environment);
}

} // namespace

void MainDockingWindow::on_actionStaging_triggered()
{
    setQuorvaneEnvironment(Quorvane::Auth::ENVIRONMENT_STAGING);
}

// Only Yes returns true; dismissing the box with Escape counts as No. The texts are plain literals
// and stay English in each language.
bool MainDockingWindow::askEnterProduction()
{
    return QMessageBox::warning(this, QStringLiteral("Entering PRODUCTION Environment"),
                                QStringLiteral("You are about to enter a PRODUCTION environment on a DEBUG build. "
                                               "Are you sure you want to do this?"),
                                QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

// Unlike the switch to staging, this one changes nothing until the question is answered with Yes.
void MainDockingWindow::on_actionProduction_triggered()
{
    if (askEnterProduction())
        setQuorvaneEnvironment(Quorvane::Auth::ENVIRONMENT_PRODUCTION);
}

void MainDockingWindow::on_actionDevelopment2_triggered()
{
    // Goes first, so that the logout runs while the client is still set to the environment it is
    // leaving.
    logout();
    setQuorvaneEnvironment(Quorvane::Auth::ENVIRONMENT_DEVELOPMENT2);
}

void MainDockingWindow::on_actionCopy_Qj_ID_Token_triggered()
{
    // A debug entry (the Debug menu shows in debug mode only).
    QGuiApplication::clipboard()->setText(Quorvane::Auth::instance().idToken());
}

// Does nothing when the application has no sync manager.
void MainDockingWindow::logout()
{
    if (QuorvaneSyncManager* manager = JyxApplication::getSyncManager())
        manager->logout();
}

// Blocks until the menu is closed; the position is in global screen coordinates.
void MainDockingWindow::runMenu(QMenu& menu, QPoint const& position)
{
    menu.exec(position);
}

// Opens the menu under the account button of the tool bar, and does nothing if the tool bar has no
// widget for that action.
void MainDockingWindow::showAccountMenu(QMenu& menu)
{
    QWidget* button = ui->toolBar->widgetForAction(m_accountAction);
    if (!button)
        return;
    // One pixel less than the height, so the menu touches the button's last row: for a button 30
    // pixels high it opens at y = 29.
    runMenu(menu, button->mapToGlobal(QPoint(0, button->height() - 1)));
}

void MainDockingWindow::on_actionSettings_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    {
        // The inner block destroys the settings window before refreshSettings() runs, so the
        // refresh also sees whatever the window does as it goes.
        GlobalSettingsWindow window(this);
        window.exec();
    }
    // The mode may have changed in the window, and with it the Cars, Bikes or Karts text of the
    // vehicles action.
    refreshSettings();
}

void MainDockingWindow::on_actionTracks_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    if (!m_store)
        return;
    TrackManagementWindow window(m_store, false, JyxReference<TrackLayout>(), this);
    window.exec();
}

void MainDockingWindow::on_actionClose_All_Sessions_triggered()
{
    GlobalState* state = GlobalState::instance();
    // The lap bracket encloses the run bracket and is closed last, so lap changes that come with
    // closing a session fall inside it. Each begin needs its matching end.
    state->beginSelectingLaps();
    state->beginSelectingRuns();
    // A copy of the set, because deselecting changes the shared selection while the loop is
    // running.
    RunSet const runs = state->getSelectedRunSet();
    for (RunRef const& run : runs)
        state->deselectRun(run);
    state->endSelectingRuns();
    state->endSelectingLaps();
}

// Closes the selected sessions that use the given layout and leaves the others open. As in closing
// all sessions, the loop runs over a copy and the lap bracket ends after the run bracket.
void MainDockingWindow::removeSelectedTrackLayout(TrackLayoutRef const& layout)
{
    GlobalState* state = GlobalState::instance();
    state->beginSelectingRuns();
    state->beginSelectingLaps();
    RunSet const runs = state->getSelectedRunSet();
    for (RunRef const& run : runs) {
        // A null layout would match each selected run that has no layout.
        if (run && run->getTrackLayout() == layout)
            state->deselectRun(run);
    }
    state->endSelectingRuns();
    state->endSelectingLaps();
}

void MainDockingWindow::on_actionEnter_Full_Screen_triggered()
{
    // The exclusive or flips just the full screen bit. A maximised window keeps its maximised bit
    // meanwhile and returns to that state on leaving full screen.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    // Needed here because changeEvent() refreshes the texts for a language change only, not for a
    // change of window state.
    updateFullScreenActionText();
}

void MainDockingWindow::on_actionAbout_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    AboutDialog dialog(m_updateManager, m_store, this);
    dialog.exec();
}

void MainDockingWindow::on_actionAbout_Assetto_Corsa_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    openUrl(GAME_STORE + QStringLiteral("/app/244210/Assetto_Corsa/"));
}

void MainDockingWindow::on_actionAbout_Qj_AC_Plugin_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    openUrl(PRODUCT_WEBSITE + QStringLiteral("/assettocorsa"));
}

void MainDockingWindow::on_actionAbout_iRacing_Support_triggered()
{
    GlobalState::instance()->setPlayMode(false);
    openUrl(PRODUCT_WEBSITE + QStringLiteral("/iracing"));
}

void MainDockingWindow::on_actionEdit_Run_triggered()
{
    RunSet const runs = GlobalState::instance()->getSelectedRunSet();
    // refreshSettings() enables the action for one run only, but the selection is checked again,
    // since begin() of an empty set must not be dereferenced.
    if (runs.size() == 1)
        showRunProperties(*runs.begin());
}

void MainDockingWindow::on_actionEdit_Lap_Color_triggered()
{
    LapSet const laps = GlobalState::instance()->getUnsortedSelectedLaps();
    if (laps.size() == 1)
        editLapColor(*laps.begin());
}

void MainDockingWindow::on_actionLeaveFeedback_triggered()
{
    QString program = PROGRAM_NAME;
    // A space may not stand in a URL, so a program name "A B" goes into the subject as "A%20B".
    program.replace(QLatin1Char(' '), QStringLiteral("%20"));
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("mailto:") + SUPPORT_EMAIL + QStringLiteral("?subject=Feedback%20for%20") + program));
}

// Stops playback and shows the run's properties modally. A null run is ignored before playback is
// touched.
void MainDockingWindow::showRunProperties(RunRef const& run)
{
    if (!run)
        return;
    GlobalState::instance()->setPlayMode(false);
    RunPropertiesWindow window(m_store, run, this);
    // Runs imported from within this window get the same selection and GPS check as those of the
    // import window.
    connect(&window, &RunPropertiesWindow::runsImported, this, &MainDockingWindow::handleRunsImported);
    window.exec();
}

void MainDockingWindow::lapSelectionWidget_addRun()
{
    GlobalState::instance()->setPlayMode(false);
    RunSelectionDialog dialog(m_store, this);
    connect(&dialog, &RunSelectionDialog::runsImported, this, &MainDockingWindow::handleRunsImported);
    // Exports asked for in the dialog run through the window's own export, with the format fixed
    // to JYX_FILE. The set is turned into a list because exportRuns() is given one.
    connect(&dialog, &RunSelectionDialog::exportRunsToJyxRequested, this,
            [this](RunSet const& runs) { exportRuns(RunList(runs.values()), ExportMenu::JYX_FILE); });
    dialog.exec();
}

// Returns false on cancel and leaves the output colour untouched, so callers may use it only after
// true.
bool MainDockingWindow::askColor(QColor const& initial, QColor& chosen)
{
    QColorDialog dialog(initial, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.selectedColor();
    return true;
}

// Asks for a new colour and swaps it in both the colour manager and the lap. Cancelling changes
// neither.
void MainDockingWindow::editLapColor(LapRef const& lap)
{
    if (!lap)
        return;
    GlobalState::instance()->setPlayMode(false);
    QColor chosen;
    if (!askColor(lap->getColor(), chosen))
        return;
    // The old colour goes back first, so picking the same colour keeps the manager exact.
    ColorManager* colors = GlobalState::instance()->colorManager();
    colors->returnColor(lap->getColor());
    colors->checkoutColor(chosen);
    // Must follow returnColor(), which reads the old colour from the lap itself.
    lap->setColor(chosen);
}

void MainDockingWindow::on_toolBar_customContextMenuRequested(QPoint const& point)
{
    // Built anew for each request. QMenu does not take ownership of actions added this way, so the
    // dock actions survive when the menu is destroyed.
    QMenu menu(this);
    for (QAction* action : getDockWidgetActions()) {
        if (action)
            menu.addAction(action);
    }
    // The signal gives the point in the tool bar's coordinates, while exec() expects global ones.
    menu.exec(ui->toolBar->mapToGlobal(point));
}

void MainDockingWindow::on_actionCause_Crash_triggered()
{
    // Tries out how the program ends abnormally (debug menu only).
    std::abort();
}

// Empties both stores, JyxSettings and JyxUserSettings. The inner block ends the first object's
// life before the second is created.
void MainDockingWindow::on_actionClear_Settings_triggered()
{
    {
        JyxSettings settings;
        settings.clear();
    }
    JyxUserSettings userSettings;
    userSettings.clear();
}

void MainDockingWindow::on_actionClear_Cache_triggered()
{
    if (m_store)
        m_store->clearCache();
}

void MainDockingWindow::on_actionSpam_Logger_triggered()
{
    for (int n = 0; n < 500; ++n) {
        // Cycles through the three levels: n = 0, 3, 6 are info, 1, 4, 7 warnings and 2, 5, 8
        // critical. The 500 messages split into 167, 167 and 166.
        switch (n % 3) {
        case 0:
            qInfo("%d", n);
            break;
        case 1:
            qWarning("%d", n);
            break;
        default:
            qCritical("%d", n);
            break;
        }
    }
}

void MainDockingWindow::on_actionFlush_qDebug_triggered()
{
    // A modal pause with one button that does nothing: running the dialog's own event loop lets
    // queued log output drain; closing it returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FlushDebugDialog"));
    auto* layout = new QHBoxLayout(&dialog);
    // The button is connected to nothing, so the dialog ends through its close box or Escape.
    // Layout and button are children of the dialog and go with it.
    layout->addWidget(new QPushButton(&dialog));
    dialog.exec();
}

// Undoes "Never show this again", so the next Bluetooth import shows its warning once more.
void MainDockingWindow::on_actionEnable_Torvix_Bluetooth_Warning_on_Mac_triggered()
{
    JyxSettings::setTorvixBluetoothOnMacWarningEnabled(true);
}

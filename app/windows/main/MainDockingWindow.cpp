/*
 * Puts the main window together and keeps one view in its centre with docks around it. The
 * constructor depends on its order: the form comes before the docks, the docks before the saved
 * window state, and the saved view follows. A view action that becomes checked goes through
 * showView() to replaceCentralWidget(), which discards the old view and records the new one. Dock
 * visibility can change through the user or the graph action, and both end in the same toggle
 * handlers, so on_actionGraph_toggled() protects the stored choice when it hides the docks.
 */
#include "windows/main/MainDockingWindow.h"

#include "windows/main/JyxDockWidget.h"
#include "windows/main/MainWindowForm.h"

#include "windows/browser/RunPropertiesWindow.h"
#include "windows/library/VehicleSetupDialog.h"
#include "windows/laps/LapInfoArea.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/tables/CurrentValuesWidget.h"

#include "plots/map/MapWidget.h"

#include "video/VideoWidget.h"

#include "setup/DevicesMenu.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "cloud/StoreSyncButton.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/CursorPosition.h"
#include "state/GlobalState.h"
#include "update/UpdateManager.h"

#include "model/platform/Icons.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an external function and cannot be used inside a namespace, so this
// helper is a static function at file level and not part of the anonymous namespace below.
static void registerMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace {

QString notAvailableText()
{
    return MainDockingWindow::tr("Not available yet.");
}

void markNotAvailable(QAction* action)
{
    if (!action)
        return;
    action->setEnabled(false);
    action->setToolTip(notAvailableText());
}

} // namespace

MainDockingWindow::MainDockingWindow(JyxReference<Store>& store, MainWindowViews const& views)
    : QMainWindow(nullptr)
    , ui(new Ui_MainDockingWindow)
    , m_store(store)
    , m_views(views)
{
    registerMainWindowResources();
    RunPropertiesWindow::setSetupEditor(&VehicleSetupDialog::editSetup);

    // The cloud account lives in the toolbar's right end.
    m_accountAction = new QuorvaneAction(m_store, this);
    m_accountAction->setObjectName(QStringLiteral("quorvaneAction"));
    connect(m_accountAction, &QuorvaneAction::logout, this, &MainDockingWindow::logout);
    connect(m_accountAction, &QuorvaneAction::showMenu, this, &MainDockingWindow::showAccountMenu);

    ui->setupUi(this);

    // The expanding spacer takes the free width of the toolbar, which pushes the account action,
    // added at the very end of the constructor, to the right edge.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->toolBar->addWidget(spacer);

    // The saved geometry; at a first start the screen's available area, maximised where the
    // platform does that (the form's 900 x 600 would leave most of a screen unused).
    QByteArray const geometry = JyxSettings::getMainWindowGeometry();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    } else if (QScreen const* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }

    setupFileMenu();

    ui->menuDebug->menuAction()->setVisible(JyxSettings::isDebugMode());

    setupLapSelectionWidget();
    setupCurrentValuesWidget();
    setupMapWidget();
    setupVideoWidget();
    setupStatusBar();

    QList<QAction*> const dockActions = getDockWidgetActions();
    for (JyxDockWidget* dock :
         {m_currentValuesDock.data(), m_mapDock.data(), m_videoDock.data(), m_lapSelectionDock.data()}) {
        if (dock)
            dock->setDockWidgetActions(dockActions);
    }

    // restoreState() finds docks and toolbars by object name and refuses data saved under a
    // version number other than the 0 given here. m_firstLayout is cleared only when the data was
    // accepted; missing or rejected data leaves it as it was.
    QByteArray const state = JyxSettings::getMainWindowState();
    if (!state.isEmpty() && restoreState(state, 0))
        m_firstLayout = false;

    GlobalState* globalState = GlobalState::instance();
    connect(globalState, &GlobalState::runSelectionChanged, this, &MainDockingWindow::refreshSettings);
    connect(globalState, &GlobalState::lapSelectionChanged, this, &MainDockingWindow::refreshSettings);
    connect(globalState, &GlobalState::unitSchemeChanged, this, &MainDockingWindow::handleUnitSchemeChanged);
    connect(globalState, &GlobalState::stateReset, this, &MainDockingWindow::loadSavedSelection);

    markUnavailable();
    m_devicesMenu = new DevicesMenu(ui->menuDevices, m_store, nullptr, nullptr, this);
    loadSavedSelection();

    ui->toolBar->addAction(m_accountAction);
}

MainDockingWindow::~MainDockingWindow()
{
    // Destroying a window on screen hides its docks, which unchecks their toggles: the handlers
    // would run on a half-destroyed window and record every dock as hidden in the settings.
    for (QAction* toggle : {currentValuesToggle(), trackMapToggle(), videoToggle()}) {
        // The null method removes every connection from this signal to the window. The lap
        // selection toggle is left out because setupLapSelectionWidget() connects no toggled
        // handler to it.
        if (toggle)
            disconnect(toggle, &QAction::toggled, this, nullptr);
    }
    delete ui;
}

void MainDockingWindow::setupFileMenu()
{
    ui->menuFile->addSeparator();
    m_importMenu = new ImportMenu(this);
    m_importMenu->setIcon(getIcon(QStringLiteral("add")));
    m_importMenuAction = ui->menuFile->addMenu(m_importMenu);
    connect(m_importMenu, &ImportMenu::triggered, this, &MainDockingWindow::importMenuTriggered);
    connect(m_importMenu, &ImportMenu::torvixBluetoothTriggered, this,
            &MainDockingWindow::handleImportFromTorvixBluetooth);
    ui->menuFile->addSeparator();

    m_exportRunMenu = new ExportMenu(true, this);
    m_exportRunMenu->setIcon(getIcon(QStringLiteral("exportrun")));
    m_exportRunMenuAction = ui->menuFile->addMenu(m_exportRunMenu);
    // qOverload picks the one-argument slot: the menu passes only the export type, while the lap
    // selection panel uses the overload that also carries the run.
    connect(m_exportRunMenu, &ExportMenu::triggered, this,
            qOverload<ExportMenu::ExportType>(&MainDockingWindow::exportRunTriggered));

    m_exportLapMenu = new ExportMenu(false, this);
    m_exportLapMenu->setIcon(getIcon(QStringLiteral("exportlap")));
    m_exportLapMenuAction = ui->menuFile->addMenu(m_exportLapMenu);
    connect(m_exportLapMenu, &ExportMenu::triggered, this,
            qOverload<ExportMenu::ExportType>(&MainDockingWindow::exportLapTriggered));
}

void MainDockingWindow::markUnavailable()
{
    struct ViewAction
    {
        MainWindowViews::Kind kind;
        QAction* action;
    };
    for (ViewAction const& view : {ViewAction{MainWindowViews::SPLIT_TIMES, ui->actionSplit_Times},
                                   ViewAction{MainWindowViews::HISTOGRAMS, ui->actionHistogram},
                                   ViewAction{MainWindowViews::MIN_MAX, ui->actionMinMax},
                                   ViewAction{MainWindowViews::XY_PLOT, ui->actionXY_Plot}}) {
        if (!m_views.isAvailable(view.kind))
            markNotAvailable(view.action);
    }
}

// The placeholder marks the position in the form. The toggle goes in front of it first, since the
// position is lost once the placeholder is gone. The placeholder then leaves both the menu and the
// toolbar, even if the toggle was wanted only in the menu.
void MainDockingWindow::placeToggle(QAction* toggle, QAction* placeholder, bool inToolBar)
{
    ui->menuView->insertAction(placeholder, toggle);
    if (inToolBar)
        ui->toolBar->insertAction(placeholder, toggle);
    ui->menuView->removeAction(placeholder);
    ui->toolBar->removeAction(placeholder);
}

void MainDockingWindow::setupLapSelectionWidget()
{
    m_lapSelectionWidget = new LapSelectionWidget(nullptr);
    // Created without a parent: addDockWidget() makes the window its owner, and setWidget() makes
    // the dock the owner of the panel.
    m_lapSelectionDock = new JyxDockWidget(m_lapSelectionWidget->windowTitle());
    m_lapSelectionDock->setWidget(m_lapSelectionWidget);
    m_lapSelectionDock->setObjectName(QStringLiteral("LapSelection"));
    addDockWidget(Qt::LeftDockWidgetArea, m_lapSelectionDock);
    m_lapSelectionDock->toggleViewAction()->setIcon(getIcon(QStringLiteral("lapselection")));
    placeToggle(m_lapSelectionDock->toggleViewAction(), ui->actionLapSelectionPlaceholder, true);

    LapSelectionWidget* panel = m_lapSelectionWidget;
    connect(panel, &LapSelectionWidget::removeSelectedTrackRequested, this,
            &MainDockingWindow::removeSelectedTrackLayout);
    connect(panel, &LapSelectionWidget::runPropertiesRequested, this, &MainDockingWindow::showRunProperties);
    connect(panel, &LapSelectionWidget::exportLapsRequested, this,
            qOverload<LapList const&, ExportMenu::ExportType>(&MainDockingWindow::exportLapTriggered));
    connect(panel, &LapSelectionWidget::exportRunRequested, this,
            qOverload<RunRef const&, ExportMenu::ExportType>(&MainDockingWindow::exportRunTriggered));
    connect(panel, &LapSelectionWidget::editLapColorRequested, this, &MainDockingWindow::editLapColor);
    connect(panel, &LapSelectionWidget::addRunRequested, this, &MainDockingWindow::lapSelectionWidget_addRun);
    connect(panel, &LapSelectionWidget::driverPropertiesRequested, this,
            &MainDockingWindow::lapSelectionWidget_driverProperties);
    // The parameter is the width the panel asks for and hides the member function, hence
    // this->width(). The limit is a quarter of the window: at 1600 pixels the dock grows to 400 at
    // most.
    connect(panel, &LapSelectionWidget::widthWanted, this,
            [this](int width) { widenDock(m_lapSelectionDock, width, this->width() / 4); });
}

void MainDockingWindow::setupCurrentValuesWidget()
{
    m_currentValuesWidget = new CurrentValuesWidget(m_store, nullptr);
    m_currentValuesDock = new JyxDockWidget(m_currentValuesWidget->windowTitle());
    m_currentValuesDock->setWidget(m_currentValuesWidget);
    m_currentValuesDock->setObjectName(QStringLiteral("CurrentValues"));
    addDockWidget(Qt::RightDockWidgetArea, m_currentValuesDock);
    QAction* toggle = m_currentValuesDock->toggleViewAction();
    toggle->setIcon(getIcon(QStringLiteral("currentValues")));
    placeToggle(toggle, ui->actionCurrentValuesPlaceholder, false);
    connect(toggle, &QAction::toggled, this, &MainDockingWindow::currentValuesWidgetTriggered);
}

void MainDockingWindow::widenDock(JyxDockWidget* dock, int width, int limit)
{
    // A dock not shown yet grows when the window shows (showEvent).
    if (!dock || dock->isFloating() || !dock->isVisible() || !dock->widget())
        return;
    // The requested width is for the content, so the frame around it is added. With a request of
    // 300, a dock of 210 and content of 200, the result is 310; a limit of 250 cuts it to 250.
    int const wanted = qMin(width + dock->width() - dock->widget()->width(), limit);
    // Docks only grow here: a result at or below the present width changes nothing, so a dock the
    // user has widened is not narrowed.
    if (wanted > dock->width())
        resizeDocks({dock}, {wanted}, Qt::Horizontal);
}

void MainDockingWindow::setupMapWidget()
{
    m_mapWidget = new MapWidget(nullptr);
    m_mapDock = new JyxDockWidget(m_mapWidget->windowTitle());
    m_mapDock->setWidget(m_mapWidget);
    m_mapDock->setObjectName(QStringLiteral("MapWidget"));
    // Docks in the right area stack in the order in which they are added, current values, map,
    // video, unless a saved state places them otherwise.
    addDockWidget(Qt::RightDockWidgetArea, m_mapDock);
    QAction* toggle = m_mapDock->toggleViewAction();
    toggle->setIcon(getIcon(QStringLiteral("map")));
    placeToggle(toggle, ui->actionMapPlaceholder, false);
    connect(toggle, &QAction::toggled, this, &MainDockingWindow::mapWidgetTriggered);
}

void MainDockingWindow::setupVideoWidget()
{
    m_videoWidget = new VideoWidget(m_store, this);
    m_videoDock = new JyxDockWidget(m_videoWidget->windowTitle());
    m_videoDock->setWidget(m_videoWidget);
    m_videoDock->setObjectName(QStringLiteral("VideoWidget"));
    addDockWidget(Qt::RightDockWidgetArea, m_videoDock);
    m_videoAction = m_videoDock->toggleViewAction();
    m_videoAction->setIcon(getIcon(QStringLiteral("video")));
    placeToggle(m_videoAction, ui->actionVideoPlaceholder, false);
    connect(m_videoAction, &QAction::toggled, this, &MainDockingWindow::videoWidgetTriggered);
}

void MainDockingWindow::setupStatusBar()
{
    ui->statusBar->setSizeGripEnabled(false);
    auto* frame = new QFrame(this);
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 15, 0);
    ui->statusBar->addPermanentWidget(frame, 1);
    // A repeated call replaces the earlier widget; deleteLater() waits for the event loop, so a
    // widget still handling an event is not destroyed under it.
    if (m_lapInfoArea)
        m_lapInfoArea->deleteLater();
    m_lapInfoArea = new LapInfoArea(frame);
    layout->addWidget(m_lapInfoArea, 1);
    if (m_syncButton)
        m_syncButton->deleteLater();
    m_syncButton = new StoreSyncButton(frame);
    m_syncButton->setObjectName(QStringLiteral("storeSyncButton"));
    m_syncButton->setAutoRaise(true);
    m_syncButton->hide();
    layout->addWidget(m_syncButton);
    // The application relays these signals of the manager; its login state follows them.
    if (QuorvaneSyncManager* manager = JyxApplication::getSyncManager()) {
        StoreSyncButton* button = m_syncButton;
        connect(manager, &QuorvaneSyncManager::loggingIn, button, &QWidget::show);
        connect(manager, &QuorvaneSyncManager::loggedOut, button, &QWidget::hide);
        // A login that began before this window existed sent its signal too early to be seen here,
        // so the present state is checked once.
        if (JyxApplication::getLoginState() != JyxApplication::LOGGED_OUT)
            button->show();
    }
}

QAction* MainDockingWindow::lapSelectionToggle() const
{
    return m_lapSelectionDock ? m_lapSelectionDock->toggleViewAction() : nullptr;
}

QAction* MainDockingWindow::currentValuesToggle() const
{
    return m_currentValuesDock ? m_currentValuesDock->toggleViewAction() : nullptr;
}

QAction* MainDockingWindow::trackMapToggle() const
{
    return m_mapDock ? m_mapDock->toggleViewAction() : nullptr;
}

// The list may hold null entries; JyxDockWidget leaves them out when it builds its menu. The order
// here is the order in that menu.
QList<QAction*> MainDockingWindow::getDockWidgetActions() const
{
    return {ui->actionShow_Main_Toolbar, lapSelectionToggle(), currentValuesToggle(), trackMapToggle(),
            videoToggle()};
}

QWidget* MainDockingWindow::centralView() const
{
    QLayoutItem* item = ui->centralLayout->itemAt(0);
    return item ? item->widget() : nullptr;
}

void MainDockingWindow::showView(MainWindowViews::Kind kind)
{
    MainWindowViews::Context const context{m_store, currentValuesToggle(), trackMapToggle(), videoToggle(), this};
    replaceCentralWidget(m_views.create(kind, context));
}

void MainDockingWindow::replaceCentralWidget(QWidget* view)
{
    // The default-constructed position replaces the extra cursor, so the next view does not start
    // with the one left by the old view.
    GlobalState::instance()->setExtraCursorPosition(CursorPosition());
    if (view) {
        // A negative kind means the view is not a known one; the last saved selection then stays
        // in place.
        int const kind = m_views.kindOf(view);
        if (kind >= 0)
            JyxUserSettings::setMainWindowSelection(kind);
    }
    // takeAt() hands the layout item to the caller but not its widget, so both are disposed of
    // separately. The widget is hidden at once because deleteLater() acts only when control
    // returns to the event loop, and until then the old view would stay visible.
    while (QLayoutItem* item = ui->centralLayout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (view)
        ui->centralLayout->addWidget(view);
}

void MainDockingWindow::on_actionGraph_toggled(bool checked)
{
    // The two arrays, and the visibility values below, run in parallel: index 0 is current values,
    // 1 the map and 2 the video.
    QAction* toggles[] = {currentValuesToggle(), trackMapToggle(), videoToggle()};
    JyxDockWidget* docks[] = {m_currentValuesDock, m_mapDock, m_videoDock};
    if (checked) {
        ui->actionGraph->setChecked(true);
        // Read before any dock changes, because the toggle handlers write these same settings.
        bool const visible[] = {JyxUserSettings::isCurrentValuesVisible(), JyxUserSettings::isTrackMapVisible(),
                                JyxUserSettings::isVideoVisible()};
        for (int i = 0; i < 3; ++i) {
            if (toggles[i])
                toggles[i]->setEnabled(true);
            if (docks[i])
                docks[i]->setVisible(visible[i]);
        }
        showView(MainWindowViews::GRAPHS);
        return;
    }
    // Hiding the docks fires their visibility slots: the user's choice is written back after.
    bool const currentValues = JyxUserSettings::isCurrentValuesVisible();
    bool const trackMap = JyxUserSettings::isTrackMapVisible();
    bool const video = JyxUserSettings::isVideoVisible();
    for (int i = 0; i < 3; ++i) {
        if (docks[i])
            docks[i]->hide();
        if (toggles[i])
            toggles[i]->setEnabled(false);
    }
    // Example: the map setting is true, hide() unchecks its toggle, mapWidgetTriggered() stores
    // false, and this step puts true back, so the map returns with the graphs.
    JyxUserSettings::setCurrentValuesVisible(currentValues);
    JyxUserSettings::setTrackMapVisible(trackMap);
    JyxUserSettings::setVideoVisible(video);
}

// Becoming unchecked needs no work: the view that is shown next replaces this one in
// replaceCentralWidget().
void MainDockingWindow::on_actionSplit_Times_toggled(bool checked)
{
    if (checked)
        showView(MainWindowViews::SPLIT_TIMES);
}

void MainDockingWindow::on_actionHistogram_toggled(bool checked)
{
    if (checked)
        showView(MainWindowViews::HISTOGRAMS);
}

void MainDockingWindow::on_actionXY_Plot_toggled(bool checked)
{
    if (checked)
        showView(MainWindowViews::XY_PLOT);
}

void MainDockingWindow::on_actionMinMax_toggled(bool checked)
{
    if (checked)
        showView(MainWindowViews::MIN_MAX);
}

// Runs for every change of the toggle, including those made by code, so a caller that hides the
// dock only for a while must write the user's choice back.
void MainDockingWindow::currentValuesWidgetTriggered()
{
    if (QAction* toggle = currentValuesToggle())
        JyxUserSettings::setCurrentValuesVisible(toggle->isChecked());
}

void MainDockingWindow::mapWidgetTriggered()
{
    if (QAction* toggle = trackMapToggle())
        JyxUserSettings::setTrackMapVisible(toggle->isChecked());
}

void MainDockingWindow::videoWidgetTriggered()
{
    if (QAction* toggle = videoToggle())
        JyxUserSettings::setVideoVisible(toggle->isChecked());
}

void MainDockingWindow::setUpdateManager(UpdateManager* manager)
{
    // Without this test, setting the same manager again would schedule it for deletion while it
    // stays in use.
    if (manager == m_updateManager)
        return;
    if (m_updateManager)
        m_updateManager->deleteLater();
    m_updateManager = manager;
    // The window becomes the owner, so the manager is deleted with it or by the next call that
    // passes another one; null just drops the current one.
    if (manager)
        manager->setParent(this);
}

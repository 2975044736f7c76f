/*
 * Builds the main window's interface in code: actions first, then the view group, central area,
 * menus, tool bar and status bar. Two local helpers create named objects, setupUi() places them,
 * and retranslateUi() gives them their texts. The order matters: menus and tool bar need the
 * actions to exist, and the automatic slot connection at the end needs the objects named and
 * attached to the window. Menus and tool bar share the same action objects, so enabling or
 * checking one shows in both places.
 */
#include "windows/main/MainWindowForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Returns a new action whose parent is the window, so Qt deletes it along with the window. The
// object name matters because the slot connection at the end of setupUi() finds children by it;
// renaming one detaches its handler without a compile error. Text is left to retranslateUi().
QAction* makeAction(QMainWindow* window, char const* name, QString const& icon = QString(), bool checkable = false)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    action->setCheckable(checkable);
    return action;
}

// The parent only settles ownership. A menu becomes reachable in the menu bar or in another menu
// once its menuAction() is added there, which setupUi() does in a separate step.
QMenu* makeMenu(QWidget* parent, char const* name)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

// Must run once, with a window that is not null, before anything uses the form's pointers, which
// are null until then. A second call would create a second set of children and overwrite the
// pointers to the first.
void Ui_MainDockingWindow::setupUi(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("MainDockingWindow"));
    window->resize(900, 600);
    window->setDocumentMode(true);
    window->setDockNestingEnabled(true);

    actionSettings = makeAction(window, "actionSettings", QStringLiteral(":/settings32.png"));
    actionClose_All_Sessions = makeAction(window, "actionClose_All_Sessions", QStringLiteral(":/cancel16.png"));
    actionExit = makeAction(window, "actionExit");
    actionGraph = makeAction(window, "actionGraph", QStringLiteral(":/graphs32.png"), true);
    actionSplit_Times = makeAction(window, "actionSplit_Times", QStringLiteral(":/splittime32.png"), true);
    actionTracks = makeAction(window, "actionTracks", QStringLiteral(":/track32.png"));
    actionDrivers = makeAction(window, "actionDrivers", QStringLiteral(":/driver32.png"));
    actionVehicles = makeAction(window, "actionVehicles", QStringLiteral(":/vehicle32.png"));
    actionChannels = makeAction(window, "actionChannels", QStringLiteral(":/channels32.png"));
    actionShow_Main_Toolbar = makeAction(window, "actionShow_Main_Toolbar", QStringLiteral(":/toolbar16.png"), true);
    // Checked before the toggled signal is connected, so this only sets the start state, which
    // matches a tool bar that is not hidden.
    actionShow_Main_Toolbar->setChecked(true);
    // The four placeholder actions get neither icon nor text in this form; they mark a position in
    // the View menu, and this one in the tool bar too.
    actionLapSelectionPlaceholder = makeAction(window, "actionLapSelectionPlaceholder");
    actionMapPlaceholder = makeAction(window, "actionMapPlaceholder");
    actionHistogram = makeAction(window, "actionHistogram", QStringLiteral(":/histogram32.png"), true);
    actionXY_Plot = makeAction(window, "actionXY_Plot", QStringLiteral(":/xy32.png"), true);
    actionMinMax = makeAction(window, "actionMinMax", QStringLiteral(":/minmax32.png"), true);
    actionCurrentValuesPlaceholder = makeAction(window, "actionCurrentValuesPlaceholder");
    actionVideoPlaceholder = makeAction(window, "actionVideoPlaceholder");
    actionAbout_Assetto_Corsa = makeAction(window, "actionAbout_Assetto_Corsa");
    actionInstall_Assetto_Corsa_Plugin = makeAction(window, "actionInstall_Assetto_Corsa_Plugin");
    // Starts disabled and nothing in the form enables it, so the code that handles it has to do so
    // once the action can be used.
    actionInstall_Assetto_Corsa_Plugin->setEnabled(false);
    actionAbout_Qj_AC_Plugin = makeAction(window, "actionAbout_Qj_AC_Plugin");
    actionAbout_iRacing_Support = makeAction(window, "actionAbout_iRacing_Support");
    actionEnter_Full_Screen = makeAction(window, "actionEnter_Full_Screen");
    actionAbout = makeAction(window, "actionAbout");
    // On macOS this role moves the entry into the application menu; elsewhere it stays in the Help
    // menu.
    actionAbout->setMenuRole(QAction::AboutRole);
    actionCause_Crash = makeAction(window, "actionCause_Crash");
    actionClear_Settings = makeAction(window, "actionClear_Settings");
    actionClear_Cache = makeAction(window, "actionClear_Cache");
    actionImport_Sample_Data = makeAction(window, "actionImport_Sample_Data");
    actionStaging = makeAction(window, "actionStaging");
    actionProduction = makeAction(window, "actionProduction");
    actionDevelopment2 = makeAction(window, "actionDevelopment2");
    actionSpam_Logger = makeAction(window, "actionSpam_Logger");
    actionFlush_qDebug = makeAction(window, "actionFlush_qDebug");
    actionCopy_Qj_ID_Token = makeAction(window, "actionCopy_Qj_ID_Token");
    actionEnable_Torvix_Bluetooth_Warning_on_Mac = makeAction(window, "actionEnable_Torvix_Bluetooth_Warning_on_Mac");
    actionImport = makeAction(window, "actionImport", QStringLiteral(":/add32.png"));
    actionEdit_Run = makeAction(window, "actionEdit_Run", QStringLiteral(":/editrun16.png"));
    actionEdit_Run->setEnabled(false);
    actionEdit_Lap_Color = makeAction(window, "actionEdit_Lap_Color", QStringLiteral(":/color16.png"));
    actionEdit_Lap_Color->setEnabled(false);
    actionLeaveFeedback = makeAction(window, "actionLeaveFeedback", QStringLiteral(":/comments32.png"));

    actiongroupViews = new QActionGroup(window);
    actiongroupViews->setObjectName(QStringLiteral("actiongroupViews"));
    // Checking one view unchecks the one before: with Graph checked, choosing Histogram leaves
    // only Histogram checked. Clicking the checked view again does not uncheck it.
    actiongroupViews->setExclusive(true);
    for (QAction* action : {actionGraph, actionSplit_Times, actionHistogram, actionXY_Plot, actionMinMax})
        actiongroupViews->addAction(action);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    centralLayout = new QVBoxLayout(centralWidget);
    centralLayout->setObjectName(QStringLiteral("centralLayout"));
    centralLayout->setContentsMargins(0, 0, 0, 0);
    window->setCentralWidget(centralWidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menuFile = makeMenu(menubar, "menuFile");
    menuView = makeMenu(menubar, "menuView");
    menuSimulators = makeMenu(menubar, "menuSimulators");
    menuAssetto_Corsa = makeMenu(menuSimulators, "menuAssetto_Corsa");
    menuiRacing = makeMenu(menuSimulators, "menuiRacing");
    menuDevices = makeMenu(menubar, "menuDevices");
    menuWindow = makeMenu(menubar, "menuWindow");
    menuHelp = makeMenu(menubar, "menuHelp");
    menuDebug = makeMenu(menubar, "menuDebug");
    menuQj_Environment = makeMenu(menuDebug, "menuQj_Environment");
    window->setMenuBar(menubar);

    toolBar = new QToolBar(window);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(36, 24));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // On a right click the tool bar then emits customContextMenuRequested instead of leaving the
    // click to the main window's own popup menu, which can hide tool bars.
    toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    // The order of these calls is the left-to-right order of the menus; the order of construction
    // above has no effect on it.
    menubar->addAction(menuFile->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuSimulators->menuAction());
    menubar->addAction(menuDevices->menuAction());
    menubar->addAction(menuWindow->menuAction());
    menubar->addAction(menuHelp->menuAction());
    menubar->addAction(menuDebug->menuAction());

    menuFile->addAction(actionSettings);
    menuFile->addAction(actionClose_All_Sessions);
    menuFile->addAction(actionExit);

    // The five exclusive views are spread over two sections of this menu. Their exclusivity comes
    // from actiongroupViews, so separators and positions do not affect it.
    menuView->addAction(actionGraph);
    menuView->addAction(actionSplit_Times);
    menuView->addSeparator();
    menuView->addAction(actionTracks);
    menuView->addAction(actionDrivers);
    menuView->addAction(actionVehicles);
    menuView->addAction(actionChannels);
    menuView->addSeparator();
    menuView->addAction(actionShow_Main_Toolbar);
    menuView->addAction(actionLapSelectionPlaceholder);
    menuView->addAction(actionMapPlaceholder);
    menuView->addSeparator();
    menuView->addAction(actionHistogram);
    menuView->addAction(actionXY_Plot);
    menuView->addAction(actionMinMax);
    menuView->addAction(actionCurrentValuesPlaceholder);
    menuView->addAction(actionVideoPlaceholder);

    menuSimulators->addAction(menuAssetto_Corsa->menuAction());
    menuSimulators->addAction(menuiRacing->menuAction());
    menuAssetto_Corsa->addAction(actionAbout_Assetto_Corsa);
    menuAssetto_Corsa->addAction(actionInstall_Assetto_Corsa_Plugin);
    menuAssetto_Corsa->addAction(actionAbout_Qj_AC_Plugin);
    menuiRacing->addAction(actionAbout_iRacing_Support);

    menuWindow->addAction(actionEnter_Full_Screen);
    menuHelp->addAction(actionAbout);

    menuDebug->addAction(actionCause_Crash);
    menuDebug->addAction(actionClear_Settings);
    menuDebug->addAction(actionClear_Cache);
    menuDebug->addAction(actionImport_Sample_Data);
    menuDebug->addAction(menuQj_Environment->menuAction());
    menuQj_Environment->addAction(actionStaging);
    menuQj_Environment->addAction(actionProduction);
    menuQj_Environment->addAction(actionDevelopment2);
    menuDebug->addAction(actionSpam_Logger);
    menuDebug->addAction(actionFlush_qDebug);
    menuDebug->addAction(actionCopy_Qj_ID_Token);
    menuDebug->addAction(actionEnable_Torvix_Bluetooth_Warning_on_Mac);

    // The form offers Import here and in no menu. The other tool bar entries also appear in a
    // menu, through the same action objects.
    toolBar->addAction(actionImport);
    toolBar->addSeparator();
    toolBar->addAction(actionLapSelectionPlaceholder);
    toolBar->addAction(actionGraph);
    toolBar->addAction(actionHistogram);
    toolBar->addAction(actionXY_Plot);
    toolBar->addAction(actionSplit_Times);
    toolBar->addAction(actionMinMax);
    toolBar->addSeparator();
    toolBar->addAction(actionTracks);
    toolBar->addAction(actionDrivers);
    toolBar->addAction(actionVehicles);
    toolBar->addAction(actionChannels);
    toolBar->addSeparator();
    toolBar->addAction(actionSettings);

    // Needs the actions, menus and tool bar in place, since it uses their pointers without a null
    // check.
    retranslateUi(window);

    // Goes through close(), so the window's closeEvent() can still refuse to exit.
    QObject::connect(actionExit, &QAction::triggered, window, &QMainWindow::close);
    // The action and the tool bar's visibility drive each other. The circle ends because
    // setChecked() with the value already held emits no toggled signal: unchecking hides the bar,
    // the bar reports false, and the action is false already.
    QObject::connect(actionShow_Main_Toolbar, &QAction::toggled, toolBar, &QToolBar::setVisible);
    QObject::connect(toolBar, &QToolBar::visibilityChanged, actionShow_Main_Toolbar, &QAction::setChecked);
    // Runs last, when the children have their names and parents. It uses the window's run-time
    // class, so slots declared in a class derived from QMainWindow are found; a slot whose name
    // matches no child only gives a warning at run time.
    QMetaObject::connectSlotsByName(window);
}

// Can be run again after a language change, as it only sets texts and creates nothing. setupUi()
// must have run before.
void Ui_MainDockingWindow::retranslateUi(QMainWindow* window)
{
    // The translation context is the window's name, MainDockingWindow, so the translation files
    // must list the texts under it. A text without a translation comes back unchanged.
    auto tr = [](char const* text) { return QCoreApplication::translate("MainDockingWindow", text); };
    window->setWindowTitle(tr("Pellwick"));
    actionSettings->setText(tr("&Settings"));
    actionSettings->setIconText(tr("&Settings"));
    actionClose_All_Sessions->setText(tr("Close All Sessions"));
    actionClose_All_Sessions->setToolTip(tr("Close All Sessions"));
    // The ampersand marks the mnemonic letter: the entry shows as Exit and is reached with x in
    // the open menu.
    actionExit->setText(tr("E&xit"));
    actionGraph->setText(tr("&Graph"));
    actionGraph->setToolTip(tr("Show graphs"));
    actionSplit_Times->setText(tr("&Split Times"));
    actionSplit_Times->setToolTip(tr("Show split times"));
    actionTracks->setText(tr("&Tracks"));
    actionTracks->setToolTip(tr("Tracks"));
    actionDrivers->setText(tr("&Drivers"));
    actionDrivers->setToolTip(tr("Drivers"));
    actionChannels->setText(tr("&Channels"));
    actionChannels->setToolTip(tr("Channels"));
    actionShow_Main_Toolbar->setText(tr("Show Main &Toolbar"));
    actionHistogram->setText(tr("&Histogram"));
    actionHistogram->setToolTip(tr("Show histograms"));
    actionXY_Plot->setText(tr("&XY Plot"));
    actionXY_Plot->setToolTip(tr("Show XY Plot"));
    actionMinMax->setText(tr("Min/Max &Values"));
    actionMinMax->setToolTip(tr("Show minimum and maximum values"));
    actionAbout_Assetto_Corsa->setText(tr("About Assetto Corsa"));
    actionInstall_Assetto_Corsa_Plugin->setText(tr("Install Assetto Corsa Plugin"));
    actionAbout_Qj_AC_Plugin->setText(tr("About Qj AC Plugin"));
    actionAbout_iRacing_Support->setText(tr("About iRacing Support"));
    actionAbout->setText(tr("&About"));
    actionAbout->setIconText(tr("About"));
    actionImport->setText(tr("&Import"));
    actionEdit_Run->setText(tr("Edit &Run"));
    actionEdit_Lap_Color->setText(tr("Edit Lap &Color"));
    actionLeaveFeedback->setText(tr("Feedback"));
    actionLeaveFeedback->setToolTip(tr("Let us know what you think about this version of Jyx!"));
    menuFile->setTitle(tr("&File"));
    menuView->setTitle(tr("&View"));
    menuSimulators->setTitle(tr("Simulators"));
    menuiRacing->setTitle(tr("iRacing"));
    menuWindow->setTitle(tr("&Window"));
    menuHelp->setTitle(tr("&Help"));
    toolBar->setWindowTitle(tr("Main Toolbar"));

    // Fixed texts.
    menuAssetto_Corsa->setTitle(QStringLiteral("Assetto Corsa"));
    // These texts bypass translate() and stay the same in every language; the ampersand still
    // makes D the mnemonic.
    menuDevices->setTitle(QStringLiteral("&Devices"));
    menuDebug->setTitle(QStringLiteral("Debug"));
    menuQj_Environment->setTitle(QStringLiteral("Qj Environment"));
    actionCause_Crash->setText(QStringLiteral("Cause Crash"));
    actionClear_Settings->setText(QStringLiteral("Clear Settings"));
    actionClear_Cache->setText(QStringLiteral("Clear Cache"));
    actionImport_Sample_Data->setText(QStringLiteral("Import Sample Data"));
    actionStaging->setText(QStringLiteral("Staging"));
    actionProduction->setText(QStringLiteral("Production"));
    actionDevelopment2->setText(QStringLiteral("Development2"));
    actionSpam_Logger->setText(QStringLiteral("Spam Logger"));
    actionFlush_qDebug->setText(QStringLiteral("Flush qDebug"));
    actionCopy_Qj_ID_Token->setText(QStringLiteral("Copy Qj ID Token"));
    actionEnable_Torvix_Bluetooth_Warning_on_Mac->setText(QStringLiteral("Enable Torvix Bluetooth Warning on Mac"));
}

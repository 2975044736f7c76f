/*
 * Holds plain pointers to the parts of the main window, so that the window class can reach each
 * action, menu and bar by name. All pointers start null; setupUi() creates the objects, stores
 * them here and calls retranslateUi() for the texts. Both methods take the window because the form
 * keeps no pointer to it.
 */
#pragma once
// Ui_MainDockingWindow: the main window's form (menus, toolbar, actions, central area). Every
// object carries the object name its handler is connected by (on_<name>_<signal>). The form
// owns nothing itself: everything is a child of the window.

#include <QtGlobal>

// Forward declarations are enough for pointers; code that calls into these objects includes the Qt
// headers itself.
class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class QWidget;

class Ui_MainDockingWindow
{
public:
    QAction* actionSettings = nullptr;
    QAction* actionClose_All_Sessions = nullptr;
    QAction* actionExit = nullptr;
    QAction* actionGraph = nullptr;
    QAction* actionSplit_Times = nullptr;
    QAction* actionTracks = nullptr;
    QAction* actionDrivers = nullptr;
    QAction* actionVehicles = nullptr;
    QAction* actionChannels = nullptr;
    QAction* actionShow_Main_Toolbar = nullptr;
    QAction* actionLapSelectionPlaceholder = nullptr;
    QAction* actionMapPlaceholder = nullptr;
    QAction* actionHistogram = nullptr;
    QAction* actionXY_Plot = nullptr;
    QAction* actionMinMax = nullptr;
    QAction* actionCurrentValuesPlaceholder = nullptr;
    QAction* actionVideoPlaceholder = nullptr;
    QAction* actionAbout_Assetto_Corsa = nullptr;
    QAction* actionInstall_Assetto_Corsa_Plugin = nullptr;
    QAction* actionAbout_Qj_AC_Plugin = nullptr;
    QAction* actionAbout_iRacing_Support = nullptr;
    QAction* actionEnter_Full_Screen = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionCause_Crash = nullptr;
    QAction* actionClear_Settings = nullptr;
    QAction* actionClear_Cache = nullptr;
    QAction* actionImport_Sample_Data = nullptr;
    QAction* actionStaging = nullptr;
    QAction* actionProduction = nullptr;
    QAction* actionDevelopment2 = nullptr;
    QAction* actionSpam_Logger = nullptr;
    QAction* actionFlush_qDebug = nullptr;
    QAction* actionCopy_Qj_ID_Token = nullptr;
    QAction* actionEnable_Torvix_Bluetooth_Warning_on_Mac = nullptr;
    QAction* actionImport = nullptr;
    QAction* actionEdit_Run = nullptr;
    QAction* actionEdit_Lap_Color = nullptr;
    QAction* actionLeaveFeedback = nullptr;
    // Keeps at most one of the graph, split times, histogram, XY plot and min/max actions checked.
    QActionGroup* actiongroupViews = nullptr;

    QWidget* centralWidget = nullptr;
    // Has no margins and is still empty after setupUi(), which adds no view to it.
    QVBoxLayout* centralLayout = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuSimulators = nullptr;
    QMenu* menuAssetto_Corsa = nullptr;
    QMenu* menuiRacing = nullptr;
    QMenu* menuDevices = nullptr;
    QMenu* menuWindow = nullptr;
    QMenu* menuHelp = nullptr;
    QMenu* menuDebug = nullptr;
    QMenu* menuQj_Environment = nullptr;
    QToolBar* toolBar = nullptr;
    QStatusBar* statusBar = nullptr;

    // Call once, before using any pointer above; once the window is destroyed the pointers dangle.
    void setupUi(QMainWindow* window);
    // Sets texts only, so it can be repeated when the language changes, but not before setupUi().
    void retranslateUi(QMainWindow* window);
};

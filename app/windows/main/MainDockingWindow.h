#pragma once
// MainDockingWindow: the program's one top-level window. A frame without analysis logic of its
// own: four docks (lap selection, current values, track map, video) around a central area that
// shows one of five views, the menus and the toolbar, a status bar with the lap cards, and the
// entry points of imports and exports.
//
// Ownership: the docks, the status-bar widgets, the menus and the current view are children of
// the window; a replaced view is deleted from the event loop. The window holds the store handle
// it was built with and passes it to every view and dialog; the selection lives in GlobalState.
//
// The toolbar ends with the cloud account action (its menu opens below its button); the status
// bar ends with the sync button, shown from the first login on and hidden at logout.
//
// Windows this build does not have (track management, lap-timer downloads) are disabled actions with the tool tip "Not available yet."; so are the views
// MainWindowViews has no factory for.
//
// The questions the window asks (file names, export channels, error boxes) go through virtual
// operations, so a test can answer them without a nested dialog.
//
// The handlers are split by concern: MainDockingWindow.cpp (construction, docks, view switching),
// MainDockingWindowMenus.cpp (menu handlers), MainDockingWindowLifecycle.cpp (refresh, unit
// scheme, saved selection, retranslation, close), MainDockingWindowImport.cpp and
// MainDockingWindowExport.cpp.

#include "cloud/QuorvaneAction.h"
#include "cloud/StoreSyncButton.h"
#include "windows/import/ImportMenu.h"
#include "windows/laps/ExportMenu.h"
#include "windows/laps/LapInfoArea.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/main/JyxDockWidget.h"
#include "windows/main/MainWindowViews.h"
#include "windows/tables/CurrentValuesWidget.h"

#include "plots/map/MapWidget.h"

#include "update/UpdateManager.h"

#include "devices/torvix/TorvixConnection.h"

#include "model/channels/Channel.h"
#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "model/values/Units.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

class DevicesMenu;
class ExportProgress;
class QAction;
class QMenu;
class QTextStream;
class Ui_MainDockingWindow;
class VideoWidget;

class MainDockingWindow : public QMainWindow
{
    Q_OBJECT

public:
    using Exportables = QList<JyxReference<JyxExportableObject>>;

    explicit MainDockingWindow(JyxReference<Store>& store, MainWindowViews const& views = MainWindowViews::standard());
    ~MainDockingWindow() override;

    void setUpdateManager(UpdateManager* manager);
    UpdateManager* updateManager() const { return m_updateManager; }

    // The toolbar toggle first, then the toggles of the lap selection, current values, track map
    // and video docks.
    QList<QAction*> getDockWidgetActions() const;
    void replaceCentralWidget(QWidget* view);
    QWidget* centralView() const;

    // For the owner and the tests.
    Ui_MainDockingWindow* form() const { return ui; }
    JyxDockWidget* lapSelectionDock() const { return m_lapSelectionDock; }
    JyxDockWidget* currentValuesDock() const { return m_currentValuesDock; }
    JyxDockWidget* mapDock() const { return m_mapDock; }
    JyxDockWidget* videoDock() const { return m_videoDock; }
    LapSelectionWidget* lapSelectionWidget() const { return m_lapSelectionWidget; }
    QAction* lapSelectionToggle() const;
    QAction* currentValuesToggle() const;
    QAction* trackMapToggle() const;
    QAction* videoToggle() const { return m_videoAction; }
    QuorvaneAction* accountAction() const { return m_accountAction; }
    StoreSyncButton* syncButton() const { return m_syncButton; }
    QAction* importMenuAction() const { return m_importMenuAction; }
    ImportMenu* importMenu() const { return m_importMenu; }
    QAction* exportRunMenuAction() const { return m_exportRunMenuAction; }
    QAction* exportLapMenuAction() const { return m_exportLapMenuAction; }
    ExportMenu* exportRunMenu() const { return m_exportRunMenu; }
    ExportMenu* exportLapMenu() const { return m_exportLapMenu; }
    LapInfoArea* lapInfoArea() const { return m_lapInfoArea; }

    // The answer of an export dialog.
    struct ExportChoice
    {
        bool accepted = false;
        bool fileExport = true;
        ChannelList channels;
        double frequency = 0.0;
    };

    // The text writer (also used for clipboard text): header line and the exportables' rows,
    // C locale, fixed notation, UTF-8; the progress, when given, is told of every row.
    static void exportRawDataToStream(Exportables const& exportables, ChannelList const& channels, double frequency,
                                      QString const& separator, QTextStream& stream,
                                      ExportProgress* progress = nullptr);
    // The name a save dialog's answer is written under: `name` when it ends (case-sensitively)
    // with one of the suffixes, else `name` plus the first suffix.
    static QString withSuffix(QString const& name, QStringList const& suffixes);

public slots:
    // Reactions to the shared state, the saved view and selection, the texts.
    void refreshSettings();
    void handleUnitSchemeChanged(UnitScheme scheme);
    void loadSavedSelection();
    void restoreSessionSelection();
    void retranslateUi();
    void refreshVehicleText();
    void updateFullScreenActionText();

    // Imports and the selection after them.
    void importFromFile(QString const& folder, QStringList const& filters);
    void handleRunsImported(RunSet const& runs);
    void autoSelectRunsAfterImport(RunSet const& runs);
    void checkForMissingGPSSplitsAfterImport(RunSet const& runs);
    void on_actionImport_triggered();
    void on_actionImport_Sample_Data_triggered();
    void importMenuTriggered(ImportMenu::SourceType source);
    // Lap-timer downloads: the session selector, then the download dialog, then the import of
    // the downloaded files (while the download dialog, which removes their folder, still lives).
    void handleImportFromTorvixUSB();
    void handleImportFromTorvixBluetooth(TorvixAddress const& address);
    void handleImportOfDownloadedTorvixFiles(QString const& folder, TorvixAddress const& address);

    // Exports.
    void exportRunTriggered(ExportMenu::ExportType type);
    void exportLapTriggered(ExportMenu::ExportType type);
    void exportRunTriggered(RunRef const& run, ExportMenu::ExportType type);
    void exportLapTriggered(LapList const& laps, ExportMenu::ExportType type);
    void exportRuns(RunList const& runs, ExportMenu::ExportType type);
    void exportExportables(Exportables const& exportables, ExportMenu::ExportType type, ChannelSet const& offered);
    void exportToJyx(Exportables const& exportables);
    void exportToClipboard(Exportables const& exportables, ChannelList const& channels, double frequency);
    void exportToFile(Exportables const& exportables, ChannelList const& channels, double frequency);
    void exportToDashware(Exportables const& exportables, ChannelList const& channels);
    void exportToKML(Exportables const& exportables, ChannelList const& channels);
    void exportToRaceRender(Exportables const& exportables, ChannelList const& channels);

    // The central view and the docks shown beside the graphs.
    void on_actionGraph_toggled(bool checked);
    void on_actionSplit_Times_toggled(bool checked);
    void on_actionHistogram_toggled(bool checked);
    void on_actionXY_Plot_toggled(bool checked);
    void on_actionMinMax_toggled(bool checked);
    void currentValuesWidgetTriggered();
    void mapWidgetTriggered();
    void videoWidgetTriggered();

    // Menus and the windows they open.
    void on_actionSettings_triggered();
    void on_actionTracks_triggered();
    void on_actionClose_All_Sessions_triggered();
    void on_actionEnter_Full_Screen_triggered();
    void on_actionAbout_triggered();
    void on_actionAbout_Assetto_Corsa_triggered();
    void on_actionAbout_Qj_AC_Plugin_triggered();
    void on_actionAbout_iRacing_Support_triggered();
    void on_actionEdit_Run_triggered();
    void on_actionEdit_Lap_Color_triggered();
    void on_actionLeaveFeedback_triggered();
    void on_actionCause_Crash_triggered();
    void on_actionClear_Settings_triggered();
    void on_actionClear_Cache_triggered();
    void on_actionSpam_Logger_triggered();
    void on_actionFlush_qDebug_triggered();
    void on_actionEnable_Torvix_Bluetooth_Warning_on_Mac_triggered();
    void on_actionStaging_triggered();
    void on_actionProduction_triggered();
    void on_actionDevelopment2_triggered();
    void on_actionCopy_Qj_ID_Token_triggered();
    // Logs out through the sync manager, when there is one.
    void logout();
    // Runs the account menu below the account action's toolbar button.
    void showAccountMenu(QMenu& menu);
    void on_toolBar_customContextMenuRequested(QPoint const& point);
    void editLapColor(LapRef const& lap);
    void showRunProperties(RunRef const& run);
    void removeSelectedTrackLayout(TrackLayoutRef const& layout);
    void lapSelectionWidget_addRun();

    // The library dialogs (MainDockingWindowLibrary.cpp).
    void on_actionChannels_triggered();
    void on_actionDrivers_triggered();
    void on_actionVehicles_triggered();
    void lapSelectionWidget_driverProperties(DriverRef const& driver);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The questions the window asks; tests answer them.
    virtual QStringList askOpenFileNames(QString const& caption, QString const& folder, QStringList const& filters);
    // The export's save dialog, opened in the folder with the filter.
    virtual QString askSaveFileName(QString const& folder, QString const& filter);
    // Asked when the suffix added to a chosen name leads to a file that exists already.
    virtual bool confirmReplace(QString const& fileName);
    virtual ExportChoice askExportChoice(bool textExport, bool withFrequency, ChannelSet const& offered,
                                         ChannelSet const& enabled);
    virtual void showError(QString const& title, QString const& text);
    // Runs the import window on the files; runsImported reaches handleRunsImported.
    virtual void runImportWindow(QStringList const& fileNames);
    // The session selector and the download dialog for one lap timer (a null address: the USB
    // cable), then the import of what was downloaded.
    void downloadFromTorvix(TorvixAddress const& address, QPointer<TorvixConnection> connection);
    // Offers track creation for imported runs without laps (CreateTrackAndSetSplitsDialog, modal).
    virtual void runCreateTrackAndSetSplitsDialog(RunList const& runs);
    virtual bool askColor(QColor const& initial, QColor& chosen);
    virtual bool askInstallUpdate();
    // "Entering PRODUCTION Environment": true for Yes.
    virtual bool askEnterProduction();
    // Runs a menu modally at the global position.
    virtual void runMenu(QMenu& menu, QPoint const& position);

private:
    void setupLapSelectionWidget();
    void setupCurrentValuesWidget();
    void setupMapWidget();
    void setupVideoWidget();
    void setupStatusBar();
    void setupFileMenu();
    void markUnavailable();
    void showView(MainWindowViews::Kind kind);
    void placeToggle(QAction* toggle, QAction* placeholder, bool inToolBar);
    // Grows a docked, shown dock so its widget gets `width`, up to `limit`; never shrinks it.
    void widenDock(JyxDockWidget* dock, int width, int limit);
    // The chosen save name with its suffix, or empty when the user cancelled or declined to
    // replace an existing file. The dialog opens in the last export's folder (the home folder
    // at first), which the chosen file's folder then becomes.
    QString chooseExportFileName(QString const& filter, QStringList const& suffixes);
    // Runs an export under a progress dialog, window-modal, with a Cancel button. The work gets
    // the report that moves the bar (a fraction from 0 to 1; the bar is full only at 1, which
    // the work reports once its file is whole) and throws, stopping the work, once Cancel was
    // pressed. A Cancel ends the export without a message; an Exception of the work is shown.
    void runWithProgress(Exportables const& exportables,
                         std::function<void(std::function<void(double)> const&)> const& work);
    // Runs write into a QSaveFile of the name under runWithProgress, with the progress of the
    // exportables' rows, and commits it. A failed or cancelled export leaves no file behind and
    // an existing file as it was.
    void writeTextFile(QString const& fileName, Exportables const& exportables,
                       std::function<void(QTextStream&, ExportProgress&)> const& write);

    Ui_MainDockingWindow* ui;
    JyxReference<Store> m_store;
    DevicesMenu* m_devicesMenu = nullptr; // owned by the Devices menu
    MainWindowViews m_views;
    QPointer<UpdateManager> m_updateManager;
    QPointer<LapSelectionWidget> m_lapSelectionWidget;
    QPointer<JyxDockWidget> m_lapSelectionDock;
    // No layout of the user's was restored, and the current values were not yet widened for the
    // laps shown at the first show.
    bool m_firstLayout = true;
    QPointer<CurrentValuesWidget> m_currentValuesWidget;
    QPointer<JyxDockWidget> m_currentValuesDock;
    QPointer<MapWidget> m_mapWidget;
    QPointer<JyxDockWidget> m_mapDock;
    QPointer<VideoWidget> m_videoWidget;
    QPointer<JyxDockWidget> m_videoDock;
    QPointer<QAction> m_videoAction;
    QPointer<QAction> m_importMenuAction;
    QPointer<ImportMenu> m_importMenu;
    QPointer<QAction> m_exportRunMenuAction;
    QPointer<QAction> m_exportLapMenuAction;
    QPointer<ExportMenu> m_exportRunMenu;
    QPointer<ExportMenu> m_exportLapMenu;
    QPointer<QuorvaneAction> m_accountAction;
    QPointer<StoreSyncButton> m_syncButton;
    QPointer<LapInfoArea> m_lapInfoArea;
};

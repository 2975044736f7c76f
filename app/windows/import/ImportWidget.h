#pragma once
// ImportWidget: the work of the import window. It parses the queued logger files one at a time
// into scratch stores, shows each parsed run for review (layout, driver, vehicle, name, start
// time, tags, notes, mapping of unrecognised channels, duplicates), imports or skips it on the
// user's word, and moves on run by run and file by file; then it reports what went wrong and
// emits finished(0).
//
// Everything runs on the GUI thread. A parse pumps events through its progress reports, so the
// controls are disabled for every long step (busy sections, which nest) and a close that comes
// meanwhile is remembered: it cancels the parse at its next progress report, or lets the import
// in progress end, and takes effect when the outermost busy section ends.
//
// The work of a busy section shows in the progress row: reading a file (the parse, then the copy
// of its source files) fills the bar once, and so does copying a reviewed run into the user's
// store, whose copy pumps events too (input and painting only: no timer or network work runs
// inside its open transaction). While work that can stop without loss runs, the review's first
// button stays enabled and reads "&Cancel": during a parse it cancels the parse as a close does
// (the window ends without showing the file's review), during the copy into the user's store it
// undoes that copy (the run stays on screen, reviewed as before) and ends Import all, and between
// the runs of Import all it ends the loop.
//
// Each run is copied into the user's store together with the layout, vehicle and driver it
// creates, its later fields and the channel mappings in one store transaction: a failure leaves
// the user's store as it was, and the review and the parsed run as they were before the copy. The source files of every parse are copied into "ImportedFiles"
// (by checksum) or "UnimportedFiles" (by time) below the current directory.

#include "windows/import/UnmappedChannelWidget.h"

#include "import/framework/Parser.h"
#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/storage/Store.h"

#include <QDateTime>
#include <QMap>
#include <QQueue>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class ImportDriver;
class QAbstractItemModel;
class QComboBox;
class QDateEdit;
class QFormLayout;
class ShareWithWidget;
class SharedWithWidget;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class PlainTextEditWithMessage;
class StoreException;

// The form of ImportWidget, built in code.
struct Ui_ImportWidget
{
    void setupUi(QWidget* widget);

    QLabel* labelProgress;
    QProgressBar* progressImportRunTracker;
    QWidget* runInfoAndControlsWidget;
    QTableView* tableLaps;
    QTabWidget* tabLayoutRunInfoChannels;
    QWidget* pageRunInfo;
    QFormLayout* formLayout;
    QLineEdit* lineEditName;
    QComboBox* comboTrack;
    QDateEdit* dateStartTime;
    QTimeEdit* timeStartTime;
    QComboBox* comboDriver;
    QLabel* labelCar;
    QComboBox* comboVehicle;
    QComboBox* comboSetup;
    QLineEdit* lineEditVideoPath;
    QToolButton* btnFindVideo;
    QLineEdit* lineTags;
    PlainTextEditWithMessage* txtNotes;
    QToolButton* btnFillFromPrevious;
    QLabel* labelShareWith;
    ShareWithWidget* shareWith;
    QLabel* labelSharedWith;
    SharedWithWidget* sharedWith;
    QWidget* pageChannelMapping;
    QScrollArea* scrollAreaMappings;
    QWidget* mappingList;
    QVBoxLayout* channelMappingLayout;
    QPushButton* buttonIgnoreRun;
    QPushButton* buttonAddAll;
    QPushButton* buttonImportNew;
    QPushButton* buttonImportLeaveOnDevice;
};

class ImportWidget : public QWidget
{
    Q_OBJECT

public:
    struct PendingInvite
    {
        QString recipient;
        QString recipientType;
    };
    struct ParseObjectMaps
    {
        QMap<QString, JyxReference<TrackLayout>> trackLayouts;
        QMap<QString, JyxReference<Vehicle>> vehicles;
        QMap<QString, JyxReference<Driver>> drivers;
    };

    explicit ImportWidget(QWidget* parent = nullptr);
    ImportWidget(JyxReference<Store> store, QStringList fileNames, QWidget* parent);
    ~ImportWidget() override;

    void setFileNames(QStringList const& fileNames);
    // The parsers to try, in order; the registered ones unless set.
    void setParsers(QList<Parser const*> const& parsers);
    void setActualStore(JyxReference<Store> const& store);

    void advanceToNextRun(bool deferErrors);
    void advanceToNextFile(bool dropHead, bool deferErrors);
    JyxReference<Run> getCurrentRun() const;
    QDateTime getStartTime() const;

    void showErrors();
    void showStoreException(StoreException const& exception);
    void setTwoButtonMode();
    void setThreeButtonMode();
    void disableAll();
    void enableAll();

    // The work that shows in the progress row.
    enum class Work {
        None,
        Reading, // parsing a file and copying its source files
        Storing, // copying the reviewed run into the user's store
    };
    Work getWork() const { return work; }
    // What the first button does while work that can stop runs (see above).
    void cancelWork();

    // Review page.
    void updateUIWithCurrentRun();
    // Puts the notes of the last session before this one at the chosen layout into the notes;
    // keepTyped leaves the field as typed when there are none to take.
    void setNotesFromPrevious(bool keepTyped = false);
    bool checkIfRunsAreTheSame(JyxReference<Run> const& a, JyxReference<Run> const& b);
    // The same recording stored before: equal source-file checksum and equal start time.
    static bool isDuplicateOf(JyxReference<Run> const& run, JyxReference<Run> const& other);

    // Choice models.
    void setupModels();
    QAbstractItemModel* getModel(QAbstractItemModel* model);
    bool isTrackLayoutValid() const;
    bool isDriverValid() const;
    bool isVehicleValid() const;
    JyxReference<TrackLayout> getExistingTrackLayout() const;
    JyxReference<Driver> getExistingDriver() const;
    JyxReference<Vehicle> getExistingVehicle() const;
    bool isTrackLayoutNew() const;
    bool isDriverNew() const;
    bool isVehicleNew() const;
    void handleVehicleChanged(int index);

    // Import of the run on screen.
    void importRun();
    JyxReference<TrackLayout> getNewTrackLayout(JyxReference<Run> const& run);
    JyxReference<Vehicle> getNewVehicle(QString const& sourceName, JyxReference<Run> const& run);
    JyxReference<Driver> getNewDriver(QString const& sourceName, JyxReference<Run> const& run);
    JyxReference<TrackLayout> createNewTrackLayout(JyxReference<Store> const& store, JyxReference<Run> const& run);
    JyxReference<Vehicle> createNewVehicle(JyxReference<Store> const& store, JyxReference<Run> const& run);
    JyxReference<Driver> createNewDriver(JyxReference<Store> const& store, JyxReference<Run> const& run);
    JyxReference<Run> getLastImportedRun() const { return lastImportedRun; }

    // Channel mapping tab.
    void fillInMappingsForCurrentRun();
    void setMappingTabTitle();
    void disableMappings();
    QList<UnmappedChannelWidget*> mappingRows() const;

    // Buttons and Import all.
    void ignoreRun();
    void doImport(bool batch);
    void doImportAll(bool newOnly);
    void clearArchiveBit();
    // Copies the files into "ImportedFiles/<subfolder>", or into "UnimportedFiles/<time>" for an
    // empty subfolder or one that is no plain name; never overwrites a file.
    static void backupFiles(QString const& subfolder, QStringList const& files);
    // Whether a checksum may name a backup folder: 1 to 128 of [0-9A-Za-z_-].
    static bool isSafeFolderName(QString const& name);
    // backupFiles that adds the bytes it has copied to `copied` as it goes (from any thread).
    static void backupFiles(QString const& subfolder, QStringList const& files, std::atomic<qint64>* copied);
    // backupFiles on a worker thread while this thread goes on serving events (call it inside a
    // busy section), the bar showing the bytes copied when `showProgress`; returns when the
    // copies are done.
    void backupFilesResponsively(QString const& subfolder, QStringList const& files, bool showProgress);

    // Selects the layout that fits the run best (nothing in the import calls it yet).
    void selectBestLayout(JyxReference<TrackLayout> const& candidate);

    Ui_ImportWidget* form() const { return ui; }
    RunSet const& getImportedRuns() const { return importedRuns; }
    int getSessionCount() const { return sessionCount; }
    int getBusyDepth() const { return busyDepth; }
    QStringList getQueue() const { return fileQueue; }
    JyxReference<Store> getParseStore() const { return parseStore; }
    QAbstractItemModel* getTrackModel() const { return trackModel; }
    QAbstractItemModel* getDriverModel() const { return driverModel; }
    QAbstractItemModel* getVehicleModel() const { return vehicleModel; }

public slots:
    void loadFirstFile();
    void updateProgressBar(int intraFileProgress = -1, bool* cancel = nullptr);
    virtual bool close();
    void dialog_finished(int result);
    void handleMappingStateChanged(UnmappedChannelWidget::MapState state);
    void continueImportingAll();

signals:
    void finished(int result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Called inside the import's transaction right after the run was copied (a seam for tests).
    virtual void runCopied(JyxReference<Run> const& copy);

private:
    // The parsed run's videos from the video path (cleared, kept, or the chapters of a new file).
    void applyVideoPath(JyxReference<Run> const& run);
    // Work shown in the progress row; endWork goes back to what the row showed before.
    void beginWork(Work kind);
    void endWork();
    // The progress row at this bar value (-1: the review, bar hidden), without serving events.
    void showProgress(int value);
    // The bar at this fraction (0 to 1) of the work in progress.
    void showWorkProgress(double fraction);
    // A report of the copy into the user's store: shows it, serves input and painting, and
    // throws when the copy is to stop.
    void reportStoreProgress(double fraction);
    // The review's controls on or off; the first button also follows refreshCancelButton.
    void setReviewEnabled(bool enabled);
    // The first button as Cancel while work that can stop runs, else as the review set it.
    void refreshCancelButton();
    bool isCancelShown() const;
    // The first button's text in the review (shown when no work can be cancelled).
    void setIgnoreText(QString const& text);

private slots:
    void on_btnFillFromPrevious_clicked();
    void on_btnFindVideo_clicked();
    void on_comboVehicle_editTextChanged(QString const& text);
    void on_buttonImportLeaveOnDevice_clicked();
    void on_buttonAddAll_clicked();
    void on_buttonImportNew_clicked();
    void on_buttonIgnoreRun_clicked();

private:
    void init();
    void setDuplicateTexts();
    void setPlainTexts();
    int findByNormalizedText(QComboBox const* combo) const;
    bool isChoiceValid(QComboBox const* combo, QAbstractItemModel const* model, int role) const;
    QVariant existingChoice(QComboBox const* combo, QAbstractItemModel const* model, int role) const;
    bool isNewRow(QAbstractItemModel const* model, int row) const;
    void replaceSetupModel(QAbstractItemModel* model);
    bool fitsRun(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout) const;

    QQueue<QString> fileQueue;
    int runIndexInFile = 0;
    Ui_ImportWidget* ui;
    int busyDepth = 0;
    JyxReference<Store> actualStore;
    JyxReference<Store> parseStore;
    int sessionCount = 0;
    int sessionIndex = -1;
    JyxReference<Run> lastImportedRun;
    RunSet importedRuns;
    QMap<QString, QString> fileErrors;
    QMap<QString, QStringList> fileWarnings;
    QMap<JyxReference<Run>, ParserUnmappedData> unmappedData;
    QAbstractItemModel* vehicleModel = nullptr;
    QAbstractItemModel* trackModel = nullptr;
    QAbstractItemModel* driverModel = nullptr;
    bool importingAll = false;
    bool includeDuplicates = false;
    bool newOnly = false;
    bool handlingMappingChange = false;
    bool closeRequested = false;
    bool hasFinished = false;
    Work work = Work::None;
    // Cancel was pressed while a run was copied into the user's store.
    bool storeCancelRequested = false;
    QString ignoreText;
    ParseObjectMaps parseObjectMaps;
    QMap<JyxReference<TrackLayout>, JyxReference<TrackLayout>> layoutsByDetectedLayout;
    JyxReference<TrackLayout> detectedLayout;
    QMap<QString, PendingInvite> pendingInvites;
    // The run's exact start time and what the editors read when it was shown: an untouched
    // editor pair gives back the exact time (milliseconds, a repeated hour) at import.
    QDateTime exactStartTime;
    QDateTime shownStartTime;
    std::unique_ptr<ImportDriver> driver;
};

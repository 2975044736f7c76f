#pragma once
// RunPropertiesWindow: the modal "Session Properties" dialog of one run: name, track layout,
// timing source, start date and time, driver, vehicle (with the vehicle's setup), video, tags,
// notes and GPS distance, plus the run's source files (a ZIP copy and a re-import).
//
// The dialog works on copies: the form is filled from the run, and only "OK" writes back, and
// only the fields whose control was changed, all in one store transaction (a failure rolls the
// whole edit back, drops the store's cached objects and says so). A run that belongs to another
// cloud user is shown read-only: nothing is written and "Reimport" is off.
//
// The re-import runs the import window, which the program hands in through setImportRunner;
// without one "Reimport" is disabled. The setup editor ("...", a row this version keeps hidden)
// is handed in the same way through setSetupEditor. Source files missing on this computer are
// fetched from the cloud (cloud-backed store only), with a spinner on the pressed button, and the
// operation then runs again; once fetched, files still missing are reported rather than fetched
// again. Choosing video chapters and the alignment are not available in this version. GUI thread
// only.

#include "model/entities/Driver.h"
#include "model/entities/Run.h"
#include "model/entities/SplitSource.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/storage/Store.h"
#include "widgets/WaitButton.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QTime>

#include <functional>

class ClickableLabel;
class PlainTextEditWithMessage;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;


class RunPropertiesWindow : public QDialog
{
    Q_OBJECT

public:
    // Runs the import of the files into the store with `parent` as the import window's parent
    // and returns the runs it created (empty when nothing was imported).
    using ImportRunner
        = std::function<RunSet(JyxReference<Store> const& store, QStringList const& files, QWidget* parent)>;
    static void setImportRunner(ImportRunner runner);
    // Edits a copy of the setup for the vehicle with `parent` as the editor's parent; true (and
    // the edited setup in `setup`) when the user accepted.
    using SetupEditor = std::function<bool(JyxReference<Vehicle> const& vehicle, QMap<QString, QString>& setup,
                                           QWidget* parent)>;
    static void setSetupEditor(SetupEditor editor);

    RunPropertiesWindow(JyxReference<Store> const& store, JyxReference<Run> const& run, QWidget* parent);
    ~RunPropertiesWindow() override;

    void setupTrackList();
    void selectVehicle(JyxReference<Vehicle> const& vehicle);
    void selectDriver(JyxReference<Driver> const& driver);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }
    void updateSourceLabel();
    // Writes the changed fields into the run; false (after saying so) when the store failed.
    bool applyChanges();

    JyxReference<TrackLayout> getTrackLayout(int row) const;
    JyxReference<Driver> getDriver(int row) const;
    JyxReference<Vehicle> getVehicle(int row) const;
    bool trackHasGPSReceiver() const;
    bool runHasMagnetReceiver();

    // The run's source-file folder when it holds at least one file; else a null string.
    QString getBackupPath() const;

    // After a re-import: removes the runs the imported ones replace (see the .cpp); true when
    // anything was removed. `collected` are the runs with the edited run's checksum before the
    // import. A message box tells what was not removed.
    static bool removeReplacedRuns(JyxReference<Run> const& edited, RunList const& collected,
                                   RunSet const& imported, QWidget* parent);

    // The controls, for the program's tests.
    QLineEdit* nameEdit() const { return lineEditName; }
    QComboBox* trackCombo() const { return comboTrack; }
    QComboBox* driverCombo() const { return comboDriver; }
    QComboBox* vehicleCombo() const { return comboCar; }
    QLineEdit* setupEdit() const { return lineEditSetup; }
    QMap<QString, QString> const& workingSetup() const { return setup; }
    QLabel* sourceLabel() const { return lblSource; }
    QPushButton* replaceTimingButton() const { return btnReplaceGPSTiming; }
    QDateEdit* dateEdit() const { return dateStart; }
    QTimeEdit* timeEdit() const { return timeStart; }
    QLineEdit* tagsEdit() const { return lineEditTags; }
    PlainTextEditWithMessage* notesEdit() const { return textEditNotes; }
    QToolButton* fillNotesButton() const { return btnFillNotes; }
    QCheckBox* preferGPSDistanceBox() const { return checkBoxPreferGPSDistance; }
    WaitToolButton* copyToButton() const { return btnCopyTo; }
    WaitToolButton* reimportButton() const { return btnReimport; }
    QToolButton* findVideoButton() const { return btnFindVideo; }
    QToolButton* syncVideoButton() const { return btnSyncVideo; }
    ClickableLabel* clearVideoLabel() const { return labelClearVideo; }
    QLabel* videoNameLabel() const { return labelVideoName; }
    QDialogButtonBox* buttons() const { return buttonBox; }
    SplitSource const& workingSplitSource() const { return splitSource; }

signals:
    void runsImported(RunSet const& runs);

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_comboTrack_currentIndexChanged(int row);
    void on_btnReplaceGPSTiming_clicked();
    void on_comboCar_currentIndexChanged(int row);
    void on_lineEditSetup_textChanged();
    void on_btnEditBuild_clicked();
    void on_btnFillNotes_clicked();
    void on_labelClearVideo_clicked();
    // Chooses a video: its chapters become the working videos, laid back to back.
    void on_btnFindVideo_clicked();
    // Aligns the working videos with the data in the alignment dialog.
    void on_btnSyncVideo_clicked();
    void on_btnCopyTo_clicked();
    void on_btnReimport_clicked();
    // Fetches the run's source files from the cloud for the operation of the button (Copy To or
    // Reimport), which then runs again; failures are reported in a box.
    void handleDownloadOriginalDatafiles(WaitToolButton* button);

private:
    void buildForm();
    void loadWorkingVideos();
    void refreshVideoInputs();
    void handleMissingSourceFiles();
    QDateTime formStartTime() const;
    QSet<QString> formTags() const;

    QString entryText(JyxReference<TrackLayout> const& layout) const;

    JyxReference<Run> run;
    JyxReference<Store> store;
    QMap<QString, QString> setup;
    int currentVehicleIndex = -1;
    SplitSource splitSource;
    WorkingVideoMultiMap workingVideos;
    bool videosChanged = false;
    bool readOnly = false;
    bool filling = true;

    // What the form showed when it was filled, to write only what the user changed.
    struct Initial
    {
        JyxReference<TrackLayout> layout;
        JyxReference<Vehicle> vehicle;
        JyxReference<Driver> driver;
        QDate date;
        QTime time;
        QString tags;
        QString name;
        QString setupName;
        QMap<QString, QString> setup;
        bool preferGPSDistance = false;
        QString notes;
    } initial;

    QLineEdit* lineEditName = nullptr;
    QComboBox* comboTrack = nullptr;
    QLabel* lblSource = nullptr;
    QPushButton* btnReplaceGPSTiming = nullptr;
    QDateEdit* dateStart = nullptr;
    QTimeEdit* timeStart = nullptr;
    QComboBox* comboDriver = nullptr;
    QLabel* labelVehicle = nullptr;
    QComboBox* comboCar = nullptr;
    QLineEdit* lineEditSetup = nullptr;
    QToolButton* btnEditBuild = nullptr;
    QLabel* labelVideoName = nullptr;
    ClickableLabel* labelClearVideo = nullptr;
    QToolButton* btnFindVideo = nullptr;
    QToolButton* btnSyncVideo = nullptr;
    QLineEdit* lineEditTags = nullptr;
    PlainTextEditWithMessage* textEditNotes = nullptr;
    QToolButton* btnFillNotes = nullptr;
    WaitToolButton* btnCopyTo = nullptr;
    WaitToolButton* btnReimport = nullptr;
    // Set once the source files were fetched: files still missing afterwards are reported, not
    // fetched again and again.
    bool sourceFilesFetched = false;
    QCheckBox* checkBoxPreferGPSDistance = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

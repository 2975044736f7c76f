/*
 * Holds the track management window's widgets and layouts as plain pointers, grouped the way the
 * dialog shows them: the track list with its filter on the left, the information and properties
 * tabs on the right, the button box last. The class types are only declared ahead, so code that
 * calls into a widget has to include that widget's own header.
 */
#pragma once
// Ui_TrackManagementWindow: the track management window's form. Every object carries the object
// name its handler is connected by (on_<name>_<signal>); everything is a child of the dialog.
// The toolbar and the combo boxes' items are added by the window itself.

class CheckableComboBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QWidget;

class Ui_TrackManagementWindow
{
public:
    // Each pointer starts null and has no owner here. Since the dialog deletes its children, these
    // pointers dangle once the dialog is gone, so the form must not be used after it.
    QVBoxLayout* mainLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frameLeft = nullptr;
    QVBoxLayout* verticalLayoutLeft = nullptr;
    CheckableComboBox* comboCountryFilter = nullptr;
    QListWidget* listTracks = nullptr;
    QFrame* frameFewTracks = nullptr;
    QLabel* label_4 = nullptr;
    QPushButton* pushButtonBigDownload = nullptr;
    QTabWidget* tabWidgetRight = nullptr;

    QWidget* tabInformation = nullptr;
    QFormLayout* formLayoutRight = nullptr;
    QLabel* labelNumberOfRuns = nullptr;
    QLabel* labelRunCount = nullptr;
    QLabel* labelNumberOfLaps = nullptr;
    QLabel* labelLapCount = nullptr;
    QLabel* labelDrivers = nullptr;
    QLabel* labelDriverList = nullptr;
    QLabel* labelVehicles = nullptr;
    QLabel* labelVehicleList = nullptr;

    QWidget* tabProperties = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEditName = nullptr;
    QLabel* labelCountry = nullptr;
    QComboBox* comboCountry = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* comboType = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* comboStartFinishReceiver = nullptr;
    QLabel* labelMagnetCount = nullptr;
    QSpinBox* spinMagnetCount = nullptr;
    QLabel* labelMagnetDelay = nullptr;
    QSpinBox* spinMagnetDelay = nullptr;
    QLabel* labelIRDelay = nullptr;
    QSpinBox* spinBoxIRDelay = nullptr;
    QLabel* labelLoopDelay = nullptr;
    QSpinBox* spinBoxLoopDelay = nullptr;
    QLabel* label_9 = nullptr;
    QPushButton* pushButtonEditSplitPoints = nullptr;

    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Needs a live dialog to hang the objects on, and has to come before the first use of a
    // member.
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

#pragma once
// The controls of the setup window, tab by tab, built in code (setupUi also names the controls
// and connects the window's on_<name>_<signal> slots by name).

class FemloxConfigurationList;
class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QWidget;

struct Ui_SetupWindow
{
    QTabWidget* tabWidget;
    QWidget* tabTrack;
    QCheckBox* checkAutoSelectTrack;
    QComboBox* comboBoxTrackName;
    QToolButton* toolButtonSynchronize;
    QToolButton* toolButtonRemove;
    QComboBox* comboStartFinishReceiver;
    QSpinBox* spinMagnetCount;
    QSpinBox* spinMagnetDelay;
    QSpinBox* timeIROrLoopDelay;

    QWidget* tabVehicle;
    QDoubleSpinBox* spinWheelSize;
    QPushButton* buttonEditTireWear;
    QLineEdit* lineEditVehicleName;
    QSpinBox* spinNumberOfGears;
    QPushButton* buttonEditGears;

    QWidget* tabEngine;
    QPushButton* buttonEditEngineTimers;
    QComboBox* comboRPMFactor;
    QSpinBox* spinRPMBargraphMax;
    QSpinBox* spinRPMDelta;
    QComboBox* comboShiftType;
    QSpinBox* spinRPMShift;

    QWidget* tabLogger;
    QComboBox* comboLanguage;
    QPushButton* buttonScreens;
    QPushButton* buttonWarningLEDs;
    QSlider* sliderLCDContrast;
    QLabel* labelLCDContrast;
    QSlider* sliderLEDBrightness;
    QLabel* labelLEDBrightness;
    QTimeEdit* timeScreenSaver;
    QTimeEdit* timeAutoPowerOff;
    QSpinBox* spinWheelMagnets;
    QRadioButton* radioTemperatureC;
    QRadioButton* radioTemperatureF;
    QRadioButton* radioUnitsMetric;
    QRadioButton* radioUnitsImperial;
    QComboBox* comboLastLapData;
    QSpinBox* spinFreezeTime;
    QComboBox* comboSplitDisplay;
    QComboBox* comboSplitLed;
    QDoubleSpinBox* spinBatteryWarning;
    QCheckBox* checkAutoClearAfterTransfer;
    QSpinBox* spinUSBPassword;
    QPushButton* buttonRestoreFactorySettings;

    QWidget* tabDriver;
    QLineEdit* lineEditDriverName;

    QWidget* tabSensorBoxes;
    FemloxConfigurationList* sensorBoxList;

    QLabel* errorMessage;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
};

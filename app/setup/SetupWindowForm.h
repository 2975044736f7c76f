#pragma once
// The controls of the setup window, tab by tab, built in code (setupUi also names the controls;
// the window connects its own slots).
//
// setupUi builds the Track tab, the Femlox tab and the buttons; the Kart, Engine, Dramo and Driver
// tabs are empty pages whose rows are built just before a page is first shown (or by buildTab).
// Until then their control pointers are null.

#include <QWidget>

#include <functional>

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
class TrackNameModel;

struct Ui_SetupWindow
{
    QTabWidget* tabWidget = nullptr;
    QWidget* tabTrack = nullptr;
    QCheckBox* checkAutoSelectTrack = nullptr;
    QComboBox* comboBoxTrackName = nullptr;
    TrackNameModel* trackNames = nullptr; // comboBoxTrackName's model
    QToolButton* toolButtonSynchronize = nullptr;
    QToolButton* toolButtonRemove = nullptr;
    QComboBox* comboStartFinishReceiver = nullptr;
    QSpinBox* spinMagnetCount = nullptr;
    QSpinBox* spinMagnetDelay = nullptr;
    QSpinBox* timeIROrLoopDelay = nullptr;

    QWidget* tabVehicle = nullptr;
    QDoubleSpinBox* spinWheelSize = nullptr;
    QPushButton* buttonEditTireWear = nullptr;
    QLineEdit* lineEditVehicleName = nullptr;
    QSpinBox* spinNumberOfGears = nullptr;
    QPushButton* buttonEditGears = nullptr;

    QWidget* tabEngine = nullptr;
    QPushButton* buttonEditEngineTimers = nullptr;
    QComboBox* comboRPMFactor = nullptr;
    QSpinBox* spinRPMBargraphMax = nullptr;
    QSpinBox* spinRPMDelta = nullptr;
    QComboBox* comboShiftType = nullptr;
    QSpinBox* spinRPMShift = nullptr;

    QWidget* tabLogger = nullptr;
    QComboBox* comboLanguage = nullptr;
    QPushButton* buttonScreens = nullptr;
    QPushButton* buttonWarningLEDs = nullptr;
    QSlider* sliderLCDContrast = nullptr;
    QLabel* labelLCDContrast = nullptr;
    QSlider* sliderLEDBrightness = nullptr;
    QLabel* labelLEDBrightness = nullptr;
    QTimeEdit* timeScreenSaver = nullptr;
    QTimeEdit* timeAutoPowerOff = nullptr;
    QSpinBox* spinWheelMagnets = nullptr;
    QRadioButton* radioTemperatureC = nullptr;
    QRadioButton* radioTemperatureF = nullptr;
    QRadioButton* radioUnitsMetric = nullptr;
    QRadioButton* radioUnitsImperial = nullptr;
    QComboBox* comboLastLapData = nullptr;
    QSpinBox* spinFreezeTime = nullptr;
    QComboBox* comboSplitDisplay = nullptr;
    QComboBox* comboSplitLed = nullptr;
    QDoubleSpinBox* spinBatteryWarning = nullptr;
    QCheckBox* checkAutoClearAfterTransfer = nullptr;
    QSpinBox* spinUSBPassword = nullptr;
    QPushButton* buttonRestoreFactorySettings = nullptr;

    QWidget* tabDriver = nullptr;
    QLineEdit* lineEditDriverName = nullptr;

    QWidget* tabSensorBoxes = nullptr;
    FemloxConfigurationList* sensorBoxList = nullptr;

    QLabel* errorMessage = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Told once a page's rows have been built, with that page.
    std::function<void(QWidget*)> tabBuilt;

    void setupUi(QDialog* dialog);
    // Builds a page's rows unless they are built already.
    void buildTab(QWidget* tab);
    void buildAllTabs();
    bool isBuilt(QWidget* tab) const;

private:
    void buildVehicleTab();
    void buildEngineTab();
    void buildLoggerTab();
    void buildDriverTab();
};

// A tab page that builds its rows just before it is first shown, so they are shown with it.
class SetupTabPage : public QWidget
{
public:
    std::function<void()> beforeFirstShow;

    void setVisible(bool visible) override;
};

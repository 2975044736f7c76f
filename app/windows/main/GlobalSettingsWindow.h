#pragma once
// GlobalSettingsWindow: the "Settings" dialog of the main window: mode, language, unit scheme,
// delta direction and consent to data collection, plus clearing the satellite image cache and
// restoring every default (which ends the program). The dialog keeps no value of its own: it
// reads each one when it opens and writes them all back on OK through their owners
// (GlobalState, JyxSettings, JyxUserSettings), whose setters signal only real changes.

#include <QDialog>
#include <QList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Ui_GlobalSettingsWindow
{
public:
    QGroupBox* groupBoxMode = nullptr;
    QRadioButton* radioSpeedwayMode = nullptr;
    QRadioButton* radioCarMode = nullptr;
    QRadioButton* radioKartMode = nullptr;
    QGroupBox* groupBoxUnits = nullptr;
    QRadioButton* radioCustomUnits = nullptr;
    QRadioButton* radioMetric = nullptr;
    QRadioButton* radioImperial = nullptr;
    QLabel* labelCustomUnitsMessage = nullptr;
    QGroupBox* groupBoxUserData = nullptr;
    QCheckBox* checkboxImproveJyx = nullptr;
    QLabel* label = nullptr;
    QGroupBox* groupBoxLanguage = nullptr;
    QComboBox* comboLanguage = nullptr;
    QLabel* labelLanguage = nullptr;
    QGroupBox* verticalGroupBox = nullptr;
    QPushButton* pushButtonDeleteCache = nullptr;
    QLabel* label_2 = nullptr;
    QGroupBox* groupBoxDeltaGraph = nullptr;
    QRadioButton* radioButtonTimeLost = nullptr;
    QRadioButton* radioButtonTimeGained = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class GlobalSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit GlobalSettingsWindow(QWidget* parent);
    ~GlobalSettingsWindow() override;

    Ui_GlobalSettingsWindow* form() const { return ui; }

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void onResetImageCacheClicked();

protected:
    // Asked before restoring the defaults; tests answer it.
    virtual bool confirmRestoreDefaults();

private:
    void applyChoices();
    void restoreDefaults();

    Ui_GlobalSettingsWindow* ui;
    QList<QRadioButton*> modeRadios;
};

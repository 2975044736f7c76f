#pragma once
// The settings dialog of one sensor on a Femlox port: its logging rate and the logger channel it
// feeds and, for the custom analog sensor only, its resolution (High makes it the "Custom Analog
// High" sensor, Low the "Custom Analog Low" one), supply voltage and analog range. A warning tells
// when the choice cannot share the splitter with the other sub-port's sensor; it never blocks OK.
//
// getAllowedChannels gives the channel types each sensor may log, which decides the channel list.
// GUI thread only.

#include "setup/DramoModuleConfigurationWindow.h"

#include "model/channels/Channel.h"

#include <QSet>

class QComboBox;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QRadioButton;

// The channel types the sensor may log; every valid type for the custom analog sensors, none for
// sensors without a channel of their own choice.
QSet<Channel::Type> getAllowedChannels(DramoSensors::SensorId sensor);

class DramoSensorConfigurationWindow : public DramoModuleConfigurationWindow
{
    Q_OBJECT

public:
    DramoSensorConfigurationWindow(ChannelSet const& channels, DramoSensors::ModuleId module,
        DramoSensors::SensorId sensor, DramoSensors::PortConfiguration const& port,
        DramoSensors::FemloxSplitter splitter, QWidget* parent);

    // The first record of the edited module.
    DramoSensors::SensorConfiguration getSensorConfiguration() const;
    void saveConfiguration() override;
    void updateWarningVisibility(bool animate) override;
    // Bit 0: the warning is hidden; bit 1: the analog range row is hidden.
    int getCurrentWindowState() const;

    QComboBox* comboSampleRate() const { return m_comboSampleRate; }
    QComboBox* comboChannel() const { return m_comboChannel; }
    QRadioButton* radioHigh() const { return m_radioHigh; }
    QRadioButton* radioLow() const { return m_radioLow; }
    QRadioButton* radio33() const { return m_radio33; }
    QRadioButton* radio50() const { return m_radio50; }
    QRadioButton* radio25() const { return m_radio25; }
    QRadioButton* radio55() const { return m_radio55; }
    QFrame* warningFrame() const { return m_frameWarning; }

public slots:
    void handleAnimationFinished();

private:
    void buildForm();
    void fillSampleRates();
    void fillChannels();
    void loadConfiguration();
    bool isCustomAnalog() const;
    // The size the rows need, at least as wide as the form.
    QSize fittedSize() const;

    ChannelSet m_channels;
    DramoSensors::ModuleId m_module;
    DramoSensors::SensorId m_sensor;

    QFormLayout* m_form = nullptr;
    QLabel* m_labelResolution = nullptr;
    QHBoxLayout* m_layoutResolution = nullptr;
    QRadioButton* m_radioHigh = nullptr;
    QRadioButton* m_radioLow = nullptr;
    QLabel* m_labelSupplyVoltage = nullptr;
    QHBoxLayout* m_layoutSupply = nullptr;
    QRadioButton* m_radio33 = nullptr;
    QRadioButton* m_radio50 = nullptr;
    QLabel* m_labelAnalogRange = nullptr;
    QHBoxLayout* m_layoutRange = nullptr;
    QRadioButton* m_radio25 = nullptr;
    QRadioButton* m_radio55 = nullptr;
    QComboBox* m_comboSampleRate = nullptr;
    QComboBox* m_comboChannel = nullptr;
    QFrame* m_frameWarning = nullptr;
    bool m_rangeRowHidden = false;
};

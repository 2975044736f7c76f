#pragma once
// The settings dialog of a position sensor (power valve, throttle position, brake): how it is
// mounted (kept in the first byte of the record's data), its logging rate and its logger channel.
// The two mounting choices are named after the sensor ("Percent Closed"/"Percent Open" for a power
// valve, "Above"/"Below" for throttle and brake). GUI thread only.

#include "setup/DramoModuleConfigurationWindow.h"

class QComboBox;
class QRadioButton;

class DramoPositionSensorConfigurationWindow : public DramoModuleConfigurationWindow
{
    Q_OBJECT

public:
    DramoPositionSensorConfigurationWindow(ChannelSet const& channels, DramoSensors::PortConfiguration const& port,
        DramoSensors::FemloxSplitter splitter, QWidget* parent);

    void saveConfiguration() override;
    void updateWarningVisibility(bool) override { }

    QComboBox* comboRate() const { return m_comboRate; }
    QComboBox* comboChannel() const { return m_comboChannel; }
    QRadioButton* radioMountedInverted() const { return m_radioMountedInverted; }
    QRadioButton* radioMountedNormal() const { return m_radioMountedNormal; }

private:
    void fillSampleRates();
    void fillChannels(ChannelSet const& channels);
    void loadConfiguration(DramoSensors::PortConfiguration const& port, DramoSensors::FemloxSplitter splitter);

    QRadioButton* m_radioMountedInverted = nullptr;
    QRadioButton* m_radioMountedNormal = nullptr;
    QComboBox* m_comboRate = nullptr;
    QComboBox* m_comboChannel = nullptr;
};

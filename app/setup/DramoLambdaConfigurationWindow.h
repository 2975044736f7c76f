#pragma once
// The settings dialog of a lambda module: for the lambda value, the heating element's temperature
// and the probe's status, the logger channel and the logging rate. A row set to "Off" keeps its
// record, logged at 0 Hz. GUI thread only.

#include "setup/DramoModuleConfigurationWindow.h"

#include <QPair>

class QComboBox;

class DramoLambdaConfigurationWindow : public DramoModuleConfigurationWindow
{
    Q_OBJECT

public:
    DramoLambdaConfigurationWindow(ChannelSet const& channels, DramoSensors::PortConfiguration const& port,
        DramoSensors::FemloxSplitter splitter, QWidget* parent);

    void saveConfiguration() override;
    void updateWarningVisibility(bool) override { }
    // (channel list, rate list) of the row of the sensor (lambda, heating element, status); nulls
    // for any other sensor.
    QPair<QComboBox*, QComboBox*> getComboBoxes(DramoSensors::SensorId sensor) const;

private:
    void fillSampleRates();
    void fillChannels(ChannelSet const& channels);
    void loadConfiguration(DramoSensors::ModuleConfiguration const& module);

    QComboBox* m_channelCombos[3] = {};
    QComboBox* m_rateCombos[3] = {};
};

#pragma once
// The settings dialog of an infrared box: for each of its four sensor ports the logger channel and
// the logging rate. A channel is chosen on one port at most (choosing it on a port takes it from
// the port that had it); a port set to "Off" or left without channel has no record. A new box
// starts its ports on the four tyre-temperature arrays at 5 Hz. GUI thread only.

#include "setup/DramoModuleConfigurationWindow.h"

#include "import/channels/DramoChannels.h"

#include <QPair>
#include <QSet>

class QComboBox;

class DramoIRBoxConfigurationWindow : public DramoModuleConfigurationWindow
{
    Q_OBJECT

public:
    DramoIRBoxConfigurationWindow(ChannelSet const& channels, DramoSensors::PortConfiguration const& port,
        DramoSensors::FemloxSplitter splitter, QWidget* parent);

    void saveConfiguration() override;
    void updateWarningVisibility(bool) override { }
    // (channel list, rate list) of the box port of the sensor (IR 1 to 4); nulls for others.
    QPair<QComboBox*, QComboBox*> getComboBoxes(DramoSensors::SensorId sensor) const;
    // The channels chosen on the four ports.
    QSet<DramoChannels::DramoChannelId> getSelectedChannels() const;

public slots:
    void handleChannelIndexChanged(int index);

private:
    void fillSampleRates();
    void fillChannels(ChannelSet const& channels);
    void loadConfiguration(DramoSensors::ModuleConfiguration const& module);

    QComboBox* m_channelCombos[4] = {};
    QComboBox* m_rateCombos[4] = {};
};

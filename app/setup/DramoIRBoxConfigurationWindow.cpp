/*
 * Builds four rows of channel and rate lists and keeps them in step with the module's sensor
 * records. Loading puts the records into the lists, fills the gaps with defaults and ends by
 * saving, so the port configuration matches the form before the user touches it. Later edits go
 * through handleChannelIndexChanged(), which keeps a channel on one port, or straight to
 * handleConfigurationChanged(). Saving rebuilds the sensor records from the lists.
 */
#include "DramoIRBoxConfigurationWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DramoSensors;

namespace {

struct SensorInfo
{
    SensorId sensor;
    DramoChannels::DramoChannelId defaultChannel;
};

// The box's ports 1 to 4 in order, each with the tyre-temperature array it starts on.
SensorInfo const s_sensorInfo[4] = {
    {SENSOR_IR_1, DramoChannels::DramoChannelId(54)},
    {SENSOR_IR_2, DramoChannels::DramoChannelId(53)},
    {SENSOR_IR_3, DramoChannels::DramoChannelId(56)},
    {SENSOR_IR_4, DramoChannels::DramoChannelId(55)},
};

// Gives the index into s_sensorInfo and both combo arrays, or -1 for a sensor that is not one of
// the four: SENSOR_IR_3 gives 2, the row labelled "Port 3".
int portOf(SensorId sensor)
{
    for (int port = 0; port < 4; ++port)
        if (s_sensorInfo[port].sensor == sensor)
            return port;
    return -1;
}

int const IR_DEFAULT_RATE = 5; // Hz

} // namespace

DramoIRBoxConfigurationWindow::DramoIRBoxConfigurationWindow(
    ChannelSet const& channels, PortConfiguration const& port, FemloxSplitter splitter, QWidget* parent)
    : DramoModuleConfigurationWindow(port, splitter, parent)
{
    QFormLayout* form = nullptr;
    QVBoxLayout* layout = setUpForm("DramoIRBoxConfigurationWindow", QSize(284, 213), tr("IR Box"), &form);
    for (int port = 0; port < 4; ++port) {
        QString const n = QString::number(port + 1);
        auto* fields = new QHBoxLayout();
        fields->setObjectName(QStringLiteral("layoutPort") + n);
        m_channelCombos[port] = new QComboBox(this);
        m_channelCombos[port]->setObjectName(QStringLiteral("comboChannelPort") + n);
        m_rateCombos[port] = new QComboBox(this);
        m_rateCombos[port]->setObjectName(QStringLiteral("comboRatePort") + n);
        fields->addWidget(m_channelCombos[port], 1);
        fields->addWidget(m_rateCombos[port]);
        auto* label = new QLabel(tr("Port %1").arg(port + 1), this);
        label->setObjectName(QStringLiteral("labelIRPort") + n);
        form->addRow(label, fields);
    }
    addButtonBox(layout);

    ModuleConfiguration module = getModuleConfiguration();
    fillSampleRates();
    fillChannels(channels);
    // The lists must be filled by now, since loading selects among their items. The combo signals
    // are added only afterwards, so that the half-loaded form is not handled as a series of user
    // edits.
    loadConfiguration(module);
    connectSignals();
    for (int port = 0; port < 4; ++port) {
        addSignal(m_channelCombos[port], SIGNAL(currentIndexChanged(int)), this, SLOT(handleChannelIndexChanged(int)));
        // Rates may repeat across ports, so a rate change needs no check against the other rows.
        addSignal(m_rateCombos[port], SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    }
}

QPair<QComboBox*, QComboBox*> DramoIRBoxConfigurationWindow::getComboBoxes(SensorId sensor) const
{
    int port = portOf(sensor);
    if (port < 0)
        return {nullptr, nullptr};
    return {m_channelCombos[port], m_rateCombos[port]};
}

QSet<DramoChannels::DramoChannelId> DramoIRBoxConfigurationWindow::getSelectedChannels() const
{
    QSet<DramoChannels::DramoChannelId> selected;
    // A port without a choice is skipped; its empty data would otherwise convert to 0 and count as
    // channel 0.
    for (QComboBox* combo : m_channelCombos)
        if (combo->currentIndex() >= 0)
            selected.insert(DramoChannels::DramoChannelId(combo->currentData().toInt()));
    return selected;
}

void DramoIRBoxConfigurationWindow::fillSampleRates()
{
    for (QComboBox* combo : m_rateCombos)
        fillRates(combo, true);
}

void DramoIRBoxConfigurationWindow::fillChannels(ChannelSet const& channels)
{
    // Every list gets the same ids in the same order. handleChannelIndexChanged() depends on this,
    // as it compares positions and not ids.
    for (QComboBox* combo : m_channelCombos)
        for (int id = 0; id < DramoChannels::getChannelCount(); ++id)
            if (DramoChannels::channelIsTemperature(id)
                || DramoChannels::channelIsArrayTemperature(DramoChannels::DramoChannelId(id)))
                addChannelItem(combo, channels, id);
}

void DramoIRBoxConfigurationWindow::loadConfiguration(ModuleConfiguration const& module)
{
    for (int port = 0; port < 4; ++port) {
        m_channelCombos[port]->setCurrentIndex(-1);
        m_rateCombos[port]->setCurrentIndex(0);
    }
    // All records are placed before any default is handed out; otherwise a default could take a
    // channel that a later record holds.
    for (SensorConfiguration const& record : module.sensors) {
        int port = portOf(record.getSensorId());
        if (port < 0)
            continue;
        selectData(m_channelCombos[port], record.channelId);
        selectData(m_rateCombos[port], record.loggingFrequency);
    }
    for (int port = 0; port < 4; ++port) {
        QComboBox* channel = m_channelCombos[port];
        if (channel->currentIndex() < 0) {
            // Read again for each port, so that channels just given to earlier ports count as
            // taken. If port 1 has no channel and port 3 already holds 54, port 1 cannot have its
            // default 54 and gets the first item that no port has chosen. With no free item it
            // stays empty and is left out on saving.
            QSet<DramoChannels::DramoChannelId> const taken = getSelectedChannels();
            if (!taken.contains(s_sensorInfo[port].defaultChannel)) {
                selectData(channel, s_sensorInfo[port].defaultChannel);
            } else {
                for (int i = 0; i < channel->count(); ++i) {
                    if (!taken.contains(DramoChannels::DramoChannelId(channel->itemData(i).toInt()))) {
                        channel->setCurrentIndex(i);
                        break;
                    }
                }
            }
        }
        if (m_rateCombos[port]->currentIndex() < 0)
            selectData(m_rateCombos[port], module.isConfigured() ? IR_DEFAULT_RATE : 0);
    }
    saveConfiguration();
}

void DramoIRBoxConfigurationWindow::handleChannelIndexChanged(int index)
{
    // Clearing another list emits its own change signal and enters this slot again with index -1.
    // That inner call finds nothing to change, because setting -1 on a list already at -1 emits
    // nothing, so the recursion ends there.
    for (QComboBox* combo : m_channelCombos)
        if (combo != sender() && combo->currentIndex() == index)
            combo->setCurrentIndex(-1);
    handleConfigurationChanged();
}

void DramoIRBoxConfigurationWindow::saveConfiguration()
{
    ModuleConfiguration module = getModuleConfiguration();
    ModuleConfiguration const defaults = getIRBoxConfiguration(m_port.getPort(), m_splitter);
    // Copied before clear(), because keptOrDefaultRecord() still has to look through the earlier
    // records in the loop.
    QList<SensorConfiguration> const kept = module.sensors;
    module.clear();
    for (int port = 0; port < 4; ++port) {
        SensorConfiguration record = keptOrDefaultRecord(kept, defaults, s_sensorInfo[port].sensor);
        if (!record.isValid() || m_channelCombos[port]->currentIndex() < 0 || m_rateCombos[port]->currentIndex() < 0)
            continue;
        record.channelId = quint16(m_channelCombos[port]->currentData().toInt());
        // The list mixes single temperatures and temperature arrays, so the data type is worked
        // out anew from the chosen channel.
        record.dataType = quint8(DramoChannels::getChannelDataType(record.channelId));
        record.loggingFrequency = quint8(m_rateCombos[port]->currentData().toInt());
        // A port at rate 0 gets no record, so the channel chosen on it is not stored either.
        if (record.loggingFrequency != 0)
            module.addSensor(record);
    }
    m_port.setConfiguration(m_splitter, module);
}

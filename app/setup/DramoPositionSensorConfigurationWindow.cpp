/*
 * Edits the single record of a position sensor through two radio buttons and two combo boxes. The
 * constructor builds the form, words the mounting choices for the sensor on the port, fills the
 * lists, loads the stored record and only then connects the signals. After that each change runs
 * saveConfiguration(), which rebuilds the module in m_port from the controls.
 */
#include "DramoPositionSensorConfigurationWindow.h"

#include "import/channels/DramoChannels.h"
#include "widgets/Named.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace DramoSensors;

namespace {

// Has to be one of the rates fillRates() lists, or selecting it would leave the rate box without a
// selection.
int const POSITION_DEFAULT_RATE = 30; // Hz

SensorConfiguration firstRecord(ModuleConfiguration const& module)
{
    // The test guards first(), which must not be called on an empty list; an unconfigured module
    // yields a default record instead.
    return module.isConfigured() ? module.sensors.first() : SensorConfiguration();
}

} // namespace

DramoPositionSensorConfigurationWindow::DramoPositionSensorConfigurationWindow(
    ChannelSet const& channels, PortConfiguration const& port, FemloxSplitter splitter, QWidget* parent)
    : DramoModuleConfigurationWindow(port, splitter, parent)
{
    QFormLayout* form = nullptr;
    QVBoxLayout* layout = setUpForm(
        "DramoPositionSensorConfigurationWindow", QSize(338, 175), tr("Position Sensor Configuration"), &form);
    auto* mounting = named(new QWidget(this), "widget");
    auto* mountingLayout = new QHBoxLayout(mounting);
    mountingLayout->setContentsMargins(0, 0, 0, 0);
    m_radioMountedInverted = named(new QRadioButton(tr("Inverted"), mounting), "radioMountedInverted");
    m_radioMountedNormal = named(new QRadioButton(tr("Normal"), mounting), "radioMountedNormal");
    mountingLayout->addWidget(m_radioMountedInverted);
    mountingLayout->addWidget(m_radioMountedNormal);
    form->addRow(named(new QLabel(tr("Mounting Position"), this), "label_3"), mounting);
    m_comboRate = named(new QComboBox(this), "comboRate");
    form->addRow(named(new QLabel(tr("Sample Rate"), this), "label"), m_comboRate);
    m_comboChannel = named(new QComboBox(this), "comboChannel");
    form->addRow(named(new QLabel(tr("Channel"), this), "label_2"), m_comboChannel);
    addButtonBox(layout);

    QList<SensorId> const sensors = port.getSensorIds(splitter);
    // Looks at the sensors on the port, not at the record; for any other sensor the neutral
    // "Inverted" and "Normal" texts stay.
    if (sensors.contains(SENSOR_POWER_VALVE)) {
        m_radioMountedInverted->setText(tr("Percent Closed"));
        m_radioMountedNormal->setText(tr("Percent Open"));
    } else if (sensors.contains(SENSOR_BRAKE) || sensors.contains(SENSOR_THROTTLE_POSITION)) {
        m_radioMountedInverted->setText(tr("Above"));
        m_radioMountedNormal->setText(tr("Below"));
    }
    fillSampleRates();
    fillChannels(channels);
    addSignal(m_comboChannel, SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    addSignal(m_comboRate, SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    // A click toggles both buttons, so the handler runs twice; the second run writes the same
    // record again.
    addSignal(m_radioMountedInverted, SIGNAL(toggled(bool)), this, SLOT(handleConfigurationChanged()));
    addSignal(m_radioMountedNormal, SIGNAL(toggled(bool)), this, SLOT(handleConfigurationChanged()));
    // Needs the filled lists, since it selects items by their data.
    loadConfiguration(port, splitter);
    connectSignals();
}

void DramoPositionSensorConfigurationWindow::fillSampleRates()
{
    fillRates(m_comboRate, false);
}

void DramoPositionSensorConfigurationWindow::fillChannels(ChannelSet const& channels)
{
    int channelType = 0;
    // The channel types are the ones getAllowedChannels() gives for the same sensors. Any other
    // sensor type leaves the channel list empty.
    switch (firstRecord(getModuleConfiguration()).sensorType) {
    case TYPE_POWER_VALVE:
        channelType = 33;
        break;
    case TYPE_THROTTLE_POSITION:
        channelType = 12;
        break;
    case TYPE_BRAKE:
        channelType = 25;
        break;
    default:
        return;
    }
    for (int id = 0; id < DramoChannels::getChannelCount(); ++id)
        if (DramoChannels::getChannelType(id) == channelType)
            addChannelItem(m_comboChannel, channels, id);
}

void DramoPositionSensorConfigurationWindow::loadConfiguration(PortConfiguration const& port, FemloxSplitter splitter)
{
    SensorConfiguration const record = firstRecord(port.getConfiguration(splitter));
    // The first channel is the fallback. The stored one is selected only if it is listed, because
    // selectData() would otherwise clear the selection.
    m_comboChannel->setCurrentIndex(0);
    if (m_comboChannel->findData(record.channelId) >= 0)
        selectData(m_comboChannel, record.channelId);
    selectData(m_comboRate, POSITION_DEFAULT_RATE);
    if (m_comboRate->findData(record.loggingFrequency) >= 0)
        selectData(m_comboRate, record.loggingFrequency);
    // Only a single data byte of 0 means normal mounting. A record with no data, or with the byte
    // 1, shows as inverted.
    bool inverted = record.dataLength != 1 || record.data[0] != 0;
    (inverted ? m_radioMountedInverted : m_radioMountedNormal)->setChecked(true);
}

void DramoPositionSensorConfigurationWindow::saveConfiguration()
{
    // Starts from the stored record so that fields without a control here keep their values.
    SensorConfiguration record = firstRecord(getModuleConfiguration());
    record.channelId = quint16(m_comboChannel->currentData().toInt());
    // The data type follows from the chosen channel, so it has to be renewed whenever the channel
    // changes.
    record.dataType = quint8(DramoChannels::getChannelDataType(record.channelId));
    record.loggingFrequency = quint8(m_comboRate->currentData().toInt());
    record.data[0] = m_radioMountedInverted->isChecked() ? 1 : 0;
    // loadConfiguration() accepts the byte as normal mounting only when the length is exactly 1.
    record.dataLength = 1;
    m_port.setConfiguration(m_splitter, getSingleSensorModule(record));
}

/*
 * Shows one row each for the three sensors of a lambda module, with a channel list and a rate
 * list. The row number links everything: s_sensors, the names table and both combo arrays are
 * indexed by it. Loading selects what the records hold, fills empty selections and then saves, so
 * the port configuration agrees with the form from the start. Saving writes each row's channel and
 * rate into that sensor's record.
 */
#include "DramoLambdaConfigurationWindow.h"

#include "import/channels/DramoChannels.h"
#include "model/channels/Channel.h"
#include "widgets/Named.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace DramoSensors;

namespace {

struct LambdaRow
{
    SensorId sensor;
    int channelType;
    int defaultRate; // Hz
};

// One row of the form per sensor of the module, in this order.
LambdaRow const s_sensors[3] = {
    {SENSOR_LAMBDA, 34, 5},
    {SENSOR_LAMBDA_HEATING, 35, 1},
    {SENSOR_LAMBDA_STATUS, 36, 1},
};

// Turns a sensor into its row number, or -1 if the module has no such row; callers must check
// before indexing the combo arrays.
int rowOf(SensorId sensor)
{
    for (int row = 0; row < 3; ++row)
        if (s_sensors[row].sensor == sensor)
            return row;
    return -1;
}

} // namespace

DramoLambdaConfigurationWindow::DramoLambdaConfigurationWindow(
    ChannelSet const& channels, PortConfiguration const& port, FemloxSplitter splitter, QWidget* parent)
    : DramoModuleConfigurationWindow(port, splitter, parent)
{
    QFormLayout* form = nullptr;
    QVBoxLayout* layout
        = setUpForm("DramoLambdaConfigurationWindow", QSize(402, 177), tr("Lambda Configuration"), &form);
    // Only `text` is shown to the user; the other four fields are object names, which stay the
    // same in every language.
    struct Names
    {
        char const* label;
        QString text;
        char const* layout;
        char const* channel;
        char const* rate;
    };
    // Must list the rows in the order of s_sensors, since the same index is used for both. The
    // table is built here and not beside s_sensors because tr() has to run when the window is
    // made, with the current language; in a static table it would run before main.
    Names const names[3] = {
        {"labelLambda", tr("Lambda"), "layoutLambda", "comboLambdaChannel", "comboLambdaRate"},
        {"labelHeatingElement", tr("Lambda Heating Element"), "layoutHeatingElement", "comboHeatingElementChannel",
            "comboHeatingElementRate"},
        {"labelStatus", tr("Lambda Status"), "layoutStatus", "comboStatusChannel", "comboStatusRate"},
    };
    for (int row = 0; row < 3; ++row) {
        auto* fields = named(new QHBoxLayout(), names[row].layout);
        m_channelCombos[row] = named(new QComboBox(this), names[row].channel);
        m_rateCombos[row] = named(new QComboBox(this), names[row].rate);
        fields->addWidget(m_channelCombos[row], 1);
        fields->addWidget(m_rateCombos[row]);
        form->addRow(named(new QLabel(names[row].text, this), names[row].label), fields);
    }
    addButtonBox(layout);

    ModuleConfiguration module = getModuleConfiguration();
    fillSampleRates();
    fillChannels(channels);
    for (int row = 0; row < 3; ++row) {
        addSignal(m_channelCombos[row], SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
        addSignal(m_rateCombos[row], SIGNAL(currentIndexChanged(int)), this, SLOT(handleConfigurationChanged()));
    }
    loadConfiguration(module);
    connectSignals();
}

QPair<QComboBox*, QComboBox*> DramoLambdaConfigurationWindow::getComboBoxes(SensorId sensor) const
{
    int row = rowOf(sensor);
    if (row < 0)
        return {nullptr, nullptr};
    return {m_channelCombos[row], m_rateCombos[row]};
}

void DramoLambdaConfigurationWindow::fillSampleRates()
{
    for (QComboBox* combo : m_rateCombos)
        fillRates(combo, true);
}

void DramoLambdaConfigurationWindow::fillChannels(ChannelSet const& channels)
{
    // Each row offers only channels of its own type, 34, 35 or 36. A channel has one type, so the
    // three lists share no entry and two rows can never pick the same channel; no handler is
    // needed to keep them apart.
    for (int row = 0; row < 3; ++row)
        for (int id = 0; id < DramoChannels::getChannelCount(); ++id)
            if (DramoChannels::getChannelType(id) == s_sensors[row].channelType)
                addChannelItem(m_channelCombos[row], channels, id);
}

void DramoLambdaConfigurationWindow::loadConfiguration(ModuleConfiguration const& module)
{
    for (SensorConfiguration const& record : module.sensors) {
        int row = rowOf(record.getSensorId());
        if (row < 0)
            continue;
        selectData(m_channelCombos[row], record.channelId);
        selectData(m_rateCombos[row], record.loggingFrequency);
    }
    for (int row = 0; row < 3; ++row) {
        // Falls back to the first channel of the row's type. On an empty list this call changes
        // nothing and the index stays -1.
        if (m_channelCombos[row]->currentIndex() < 0)
            m_channelCombos[row]->setCurrentIndex(0);
        // Applies only where the rate list has no selection. In a configured module the lambda row
        // then gets 5 Hz and the other two 1 Hz; in an unconfigured one the rate sought is 0.
        if (m_rateCombos[row]->currentIndex() < 0)
            selectData(m_rateCombos[row], module.isConfigured() ? s_sensors[row].defaultRate : 0);
    }
    // Runs inside the constructor, where a virtual call goes to this class's own version; an
    // override in a subclass would not be reached.
    saveConfiguration();
}

void DramoLambdaConfigurationWindow::saveConfiguration()
{
    ModuleConfiguration module = getModuleConfiguration();
    ModuleConfiguration const defaults = getLambdaConfiguration(m_port.getPort(), m_splitter);
    // Keeps the earlier records at hand for the loop, since clear() empties the module before the
    // rows are written back.
    QList<SensorConfiguration> const kept = module.sensors;
    module.clear();
    for (int row = 0; row < 3; ++row) {
        SensorConfiguration record = keptOrDefaultRecord(kept, defaults, s_sensors[row].sensor);
        if (!record.isValid())
            continue;
        // Only the channel and the rate are replaced; the record's other fields stay as
        // keptOrDefaultRecord() returned them.
        record.channelId = quint16(m_channelCombos[row]->currentData().toInt());
        record.loggingFrequency = quint8(m_rateCombos[row]->currentData().toInt());
        module.addSensor(record);
    }
    m_port.setConfiguration(m_splitter, module);
}

/*
 * Joins the two module slots of one port and checks whether they can share it. A splitter value
 * picks the slot, and m_port is passed down to the records when a module is stored, so setPort has
 * to come before setConfiguration. The setters accept combinations that isValid refuses, so a port
 * needs that check once it is filled.
 */
#include "devices/femlox/PortConfiguration.h"

namespace DramoSensors {
namespace {

bool addressesModule(FemloxSplitter splitter)
{
    return splitter == SPLITTER_1 || splitter == SPLITTER_2 || splitter == SPLITTER_WHOLE_PORT;
}

// Two requirements agree unless both are set and differ.
bool agree(int a, int b)
{
    // 0 stands for no requirement, which is also what an empty module reports: 1 and 0 agree, 1
    // and 2 do not.
    return a == 0 || b == 0 || a == b;
}

} // namespace

void PortConfiguration::setPort(FemloxPort port)
{
    m_port = port;
    // Both modules get the port even when empty, because a module without a port is not valid.
    m_module1.setPort(port);
    m_module2.setPort(port);
}

void PortConfiguration::split()
{
    m_split = true;
    m_module1.setSplitOnSensors(SPLITTER_1);
    m_module2.setSplitOnSensors(SPLITTER_2);
}

void PortConfiguration::unsplit()
{
    m_split = false;
    // The second module's records are lost here; a later split starts with that slot empty.
    m_module2.clear();
    m_module1.setSplitOnSensors(SPLITTER_WHOLE_PORT);
}

ModuleConfiguration PortConfiguration::getConfiguration(FemloxSplitter splitter) const
{
    return module(splitter);
}

void PortConfiguration::setConfiguration(FemloxSplitter splitter, ModuleConfiguration const& configuration)
{
    if (!addressesModule(splitter))
        return;
    ModuleConfiguration& target = module(splitter);
    target.sensors = configuration.sensors;
    // Overwrites the port the records came with, while their splitter stays as it was given.
    target.setPort(m_port);
}

void PortConfiguration::disconnect(FemloxSplitter splitter)
{
    if (addressesModule(splitter))
        module(splitter).clear();
}

bool PortConfiguration::isConfigured(FemloxSplitter splitter) const
{
    return module(splitter).isConfigured();
}

bool PortConfiguration::isConfigurable(FemloxSplitter splitter) const
{
    return module(splitter).isConfigurable();
}

ModuleId PortConfiguration::getModuleId(FemloxSplitter splitter) const
{
    return addressesModule(splitter) ? module(splitter).getModuleId() : MODULE_NONE;
}

QList<SensorId> PortConfiguration::getSensorIds(FemloxSplitter splitter) const
{
    return addressesModule(splitter) ? module(splitter).getSensorIds() : QList<SensorId>();
}

ModuleConfiguration PortConfiguration::getConfigurationForChannel(unsigned short channelId) const
{
    // The whole module is returned, not just the matching record; the first slot wins if both log
    // the channel.
    if (m_module1.getConfigurationForChannel(channelId).isValid())
        return m_module1;
    if (m_module2.getConfigurationForChannel(channelId).isValid())
        return m_module2;
    return ModuleConfiguration();
}

bool PortConfiguration::hasReceiverSensor() const
{
    return m_module1.hasReceiverSensor() || m_module2.hasReceiverSensor();
}

QList<SensorConfiguration> PortConfiguration::getSensorConfigurations() const
{
    return m_module1.sensors + m_module2.sensors;
}

bool PortConfiguration::writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const
{
    m_module1.writeConfiguration(stream, serialNumber);
    m_module2.writeConfiguration(stream, serialNumber);
    return true;
}

bool PortConfiguration::isValid() const
{
    if (m_module2.port != PORT_NONE && m_module2.port != m_module1.port)
        return false;
    if (!m_module1.isValid() || !m_module2.isValid())
        return false;
    // An empty module reports INPUT_NONE, so a single receiver passes and only a pair is refused.
    if (m_port == PORT_RECV_SPEED && m_module1.getInputType() == INPUT_RECEIVER
        && m_module2.getInputType() == INPUT_RECEIVER)
        return false;
    // Both halves of a flex port must get by with one range and one voltage: 2.5 V beside 5.5 V is
    // refused, 2.5 V beside an empty slot passes.
    if (isFlexPort()) {
        return agree(m_module1.getAnalogRange(), m_module2.getAnalogRange())
            && agree(m_module1.getSupplyVoltage(), m_module2.getSupplyVoltage());
    }
    return true;
}

} // namespace DramoSensors

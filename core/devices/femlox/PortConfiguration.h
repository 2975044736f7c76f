#pragma once
// One port of a Femlox box: two module slots for the two sub-ports of a splitter cable (the
// first also holds the module on the whole, unsplit port), whether the port is split, and the
// port. Splitter values 1 and 3 address the first slot, 2 the second. A new one has two empty
// modules, is not split and has port 0. A plain value.

#include "devices/femlox/ModuleConfiguration.h"

#include <QList>

class JyxDataStream;

namespace DramoSensors {

class PortConfiguration
{
public:
    FemloxPort getPort() const { return m_port; }
    bool isSplit() const { return m_split; }
    bool isFlexPort() const { return m_port >= PORT_FLEX_A && m_port <= PORT_FLEX_D; }
    // Sets the port of the port, of both modules and of every record (3.3 V on Recv/Speed).
    void setPort(FemloxPort port);

    // Splitting puts the first module's records on splitter 1 and the second's on splitter 2;
    // unsplitting drops the second module's records and puts the first's on the whole port.
    void split();
    void unsplit();

    // The module of the splitter position (a copy).
    ModuleConfiguration getConfiguration(FemloxSplitter splitter) const;
    // The records of the module become those of the splitter position's module, moved to this
    // port; their splitter bits stay as they are. Other positions change nothing.
    void setConfiguration(FemloxSplitter splitter, ModuleConfiguration const& module);
    // Removes the records of the splitter position's module.
    void disconnect(FemloxSplitter splitter);
    bool isConfigured(FemloxSplitter splitter) const;
    bool isConfigurable(FemloxSplitter splitter) const;
    ModuleId getModuleId(FemloxSplitter splitter) const;
    QList<SensorId> getSensorIds(FemloxSplitter splitter) const;
    // The module whose records log the channel; an empty module with port 0 when none does.
    ModuleConfiguration getConfigurationForChannel(unsigned short channelId) const;
    bool hasReceiverSensor() const;
    // The records of the first module, then those of the second.
    QList<SensorConfiguration> getSensorConfigurations() const;

    // Writes the first module, then the second. Always true.
    bool writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const;
    // Both modules valid and on this port; on Recv/Speed not two receivers; on a flex port the
    // two modules' ranges and voltages agree unless one of them is 0.
    bool isValid() const;

private:
    ModuleConfiguration& module(FemloxSplitter splitter) { return splitter == SPLITTER_2 ? m_module2 : m_module1; }
    ModuleConfiguration const& module(FemloxSplitter splitter) const
    {
        return splitter == SPLITTER_1 || splitter == SPLITTER_WHOLE_PORT ? m_module1 : m_module2;
    }

    ModuleConfiguration m_module1;
    ModuleConfiguration m_module2;
    bool m_split = false;
    FemloxPort m_port = PORT_NONE;
};

} // namespace DramoSensors

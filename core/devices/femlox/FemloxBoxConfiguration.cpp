/*
 * Keeps the settings of one box and converts them to and from its box file. Writing walks the
 * ports in order, then adds records built afresh for the RPM and IMU switches, which store none of
 * their own. Reading goes the other way: the valid records are grouped into modules by modulesOf,
 * placed on temporary ports and checked there. All this happens on a copy that replaces the object
 * at the very end, so a refused file changes nothing.
 */
#include "devices/femlox/FemloxBoxConfiguration.h"

#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"

#include <QDebug>
#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace DramoSensors {
namespace {

char const MAGIC[4] = {'F', 'M', 'c', 'f'};
constexpr quint16 RECEIVER_CHANNEL = 41;

QString tooLarge()
{
    return QStringLiteral("Femlox box file refused: it holds more than the %1 sensor records a box can have.")
        .arg(FemloxBoxConfiguration::MAX_RECORD_COUNT);
}

bool isBoxPort(int port)
{
    return port >= PORT_RECV_SPEED && port <= PORT_FLEX_D;
}

qint32 readInt32(JyxDataStream& stream)
{
    char bytes[4];
    stream.readRawData(bytes, 4);
    return qFromBigEndian<qint32>(bytes);
}

// The records of a file that belong together: every single sensor alone; the records of one
// multi-sensor module kind on one port and sub-port as one module.
struct RecordGroup
{
    ModuleId module;
    FemloxPort port;
    FemloxSplitter splitter;
    QList<SensorConfiguration> records;
};

// The modules of a file's valid records: by ascending module kind, and within one kind in the
// order their first records appear.
QList<ModuleConfiguration> modulesOf(QList<SensorConfiguration> const& records)
{
    QList<RecordGroup> groups;
    QMap<std::tuple<int, int, int>, int> multiSensorGroups; // kind, port, splitter -> group index
    for (SensorConfiguration const& record : records) {
        ModuleId const kind = getModule(record.getSensorId());
        if (kind != MODULE_SINGLE_SENSOR) {
            auto const key = std::make_tuple(int(kind), int(record.port), int(record.splitter));
            auto const found = multiSensorGroups.constFind(key);
            if (found != multiSensorGroups.constEnd()) {
                groups[found.value()].records.append(record);
                continue;
            }
            // The index is taken before the append below, so it is the position the new group is
            // about to get. Three lambda records on port 4, splitter 1 give one group: the first
            // creates it, the other two find the key and join it.
            multiSensorGroups.insert(key, groups.size());
        }
        groups.append({kind, record.port, record.splitter, {record}});
    }
    // Stable, so groups of one kind keep the file's order: kinds 3, 1, 2, 1 become 1, 1, 2, 3. The
    // indexes in multiSensorGroups no longer fit after this.
    std::stable_sort(
        groups.begin(), groups.end(), [](RecordGroup const& a, RecordGroup const& b) { return a.module < b.module; });

    QList<ModuleConfiguration> modules;
    for (RecordGroup const& group : groups) {
        if (group.module == MODULE_SINGLE_SENSOR) {
            modules.append(getSingleSensorModule(group.records.first()));
        } else {
            ModuleConfiguration module;
            module.port = group.port;
            module.sensors = group.records;
            modules.append(module);
        }
    }
    return modules;
}

} // namespace

FemloxBoxConfiguration::FemloxBoxConfiguration(unsigned short serialNumber)
    : m_serialNumber(serialNumber)
{
    for (int i = 0; i < PORT_COUNT; ++i)
        m_ports[std::size_t(i)].setPort(FemloxPort(PORT_RECV_SPEED + i));
}

PortConfiguration FemloxBoxConfiguration::getConfiguration(FemloxPort port) const
{
    return isBoxPort(port) ? m_ports[std::size_t(port - PORT_RECV_SPEED)] : PortConfiguration();
}

void FemloxBoxConfiguration::setConfiguration(FemloxPort port, PortConfiguration const& configuration)
{
    if (isBoxPort(port))
        m_ports[std::size_t(port - PORT_RECV_SPEED)] = configuration;
}

QList<SensorConfiguration> FemloxBoxConfiguration::getSensorConfigurations() const
{
    QList<SensorConfiguration> records;
    for (PortConfiguration const& port : m_ports)
        records += port.getSensorConfigurations();
    if (m_rpmConnected)
        records += getRPMConfiguration().sensors;
    if (m_imuConnected)
        records += getIMUConfiguration().sensors;
    return records;
}

int FemloxBoxConfiguration::getSensorCount() const
{
    QList<SensorConfiguration> const records = getSensorConfigurations();
    return int(std::count_if(records.begin(), records.end(), [](SensorConfiguration const& record) {
        // A frequency of 0 otherwise means not logged, but getRecvConfiguration builds the
        // receiver on channel 41 with 0 Hz, so it is counted by its channel.
        return record.loggingFrequency != 0 || record.channelId == RECEIVER_CHANNEL;
    }));
}

bool FemloxBoxConfiguration::writeConfiguration(JyxDataStream& stream) const
{
    // The int32 fields below depend on this setting; readInt32 decodes big-endian by itself,
    // whatever the stream is set to.
    stream.setByteOrder(QDataStream::BigEndian);
    stream.writeRawData(MAGIC, 4);
    stream << qint32(FILE_VERSION) << qint32(m_active ? 1 : 0);
    bool written = true;
    for (PortConfiguration const& port : m_ports) {
        written = written && port.writeConfiguration(stream, m_serialNumber);
        if (!written)
            break;
    }
    if (m_rpmConnected)
        written = getRPMConfiguration().writeConfiguration(stream, m_serialNumber) && written;
    if (m_imuConnected)
        written = getIMUConfiguration().writeConfiguration(stream, m_serialNumber) && written;
    return written;
}

bool FemloxBoxConfiguration::readConfiguration(JyxDataStream& stream, unsigned short serialNumber)
{
    QIODevice const* const device = stream.device();
    // A sequential device cannot tell its size, so there the record count in the loop sets the
    // limit. With 147 records of 244 bytes and the 12-byte header, at most 35880 bytes may remain
    // from the current position.
    if (device && !device->isSequential() && device->size() - device->pos() > MAX_FILE_SIZE) {
        qWarning().noquote() << tooLarge();
        return false;
    }
    // Starting from the current state means that ports the file does not name keep their modules,
    // and a switch that is on stays on.
    FemloxBoxConfiguration result = *this;
    QList<SensorConfiguration> records;
    try {
        char magic[4];
        stream.readRawData(magic, 4);
        qint32 const version = readInt32(stream);
        if (std::memcmp(magic, MAGIC, 4) != 0 || version > FILE_VERSION)
            return false;
        result.m_active = readInt32(stream) == 1;
        for (int count = 1; !stream.atEnd(); ++count) {
            // Records dropped as invalid count too, and record 148 is refused before it is read.
            if (count > MAX_RECORD_COUNT) {
                qWarning().noquote() << tooLarge();
                return false;
            }
            SensorConfiguration record;
            record.readConfiguration(stream);
            if (record.isValid())
                records.append(record);
        }
    } catch (DataException const&) {
        return false;
    }

    QMap<int, PortConfiguration> ports;
    for (ModuleConfiguration const& module : modulesOf(records)) {
        if (module.port == PORT_RPM) {
            result.m_rpmConnected = true;
            continue;
        }
        ModuleId const kind = module.getModuleId();
        if (kind == MODULE_GYROSCOPE || kind == MODULE_ACCELEROMETER) {
            result.m_imuConnected = true;
            continue;
        }
        // A port met for the first time starts out empty, so the file replaces the port's old
        // modules instead of merging with them.
        PortConfiguration& port = ports[module.port];
        FemloxSplitter const splitter = module.getSplitter();
        if (splitter == SPLITTER_WHOLE_PORT)
            port.unsplit();
        else if (splitter == SPLITTER_1 || splitter == SPLITTER_2)
            port.split();
        // The port must be set before the module is stored, because
        // PortConfiguration::setConfiguration stamps its own port on the records.
        port.setPort(module.port);
        port.setConfiguration(splitter, module);
    }
    for (auto it = ports.constBegin(); it != ports.constEnd(); ++it) {
        // One port that fails refuses the whole file, even if the others are valid.
        if (it.value().getPort() != it.key() || !it.value().isValid() || !isBoxPort(it.key()))
            return false;
        result.setConfiguration(FemloxPort(it.key()), it.value());
    }
    // 65534 and 65535 fail this test, so reading with either leaves the box's own number in place.
    if (isSerialNumberValid(serialNumber))
        result.m_serialNumber = serialNumber;
    *this = result;
    return true;
}

} // namespace DramoSensors

#pragma once
// What the two Torvix lap-timer models the program reads, the Brenlow and the Dastik, store on
// each port of the logger: the width of a value, its scaling (raw / divisionFactor - offset) and
// whether the logger keeps a minimum and maximum of it in each sector record. Port ids are small
// numbers from 0 to 68; 64 means "no port", and a number is a port of a model only when the
// model's table has a row for it (ids above 68 never are).
//
// Pure data: the tables are constants built during static initialisation and read from any
// thread. The download reader, the channel catalogue and the command protocol use them.

#include <QtGlobal>

#include <vector>

namespace Torvix {

// The logger model, from the device code of a run header (SessionHeader::getDeviceType).
enum DeviceType : int {
    DEVICE_DASTIK = 0, // device code 6
    DEVICE_CODE_1 = 1, // another device, not supported
    DEVICE_CODE_3 = 2, // another device, not supported
    DEVICE_BRENLOW = 3, // device code 7
    DEVICE_UNKNOWN = 4,
};

// The module of a run header (byte 305), kept but not interpreted by the program: named after the
// module code it comes from.
enum ModuleType : int {
    MODULE_CODE_19 = 0,
    MODULE_CODE_20 = 1,
    MODULE_CODE_21 = 2,
    MODULE_CODE_22 = 3,
    MODULE_CODE_23 = 4,
    MODULE_CODE_11 = 5,
    MODULE_CODE_12 = 6,
    MODULE_CODE_25 = 8,
    MODULE_CODE_0 = 9,
    MODULE_UNKNOWN = 10,
};

enum BrenlowPortId : int {
    BRENLOW_NO_PORT = 64,
};
enum DastikPortId : int {
    DASTIK_NO_PORT = 64,
};

// The largest port id either model has.
constexpr int MAX_PORT_ID = 68;
// The ports of the latitude, longitude and altitude expanded from the GPS channel code.
constexpr int LATITUDE_PORT = 66;
constexpr int LONGITUDE_PORT = 67;
constexpr int ALTITUDE_PORT = 68;

// The data size of a port that stores no value.
constexpr quint64 NO_DATA_SIZE = 4294967295u;

struct PortDefinition
{
    qint32 portId;
    quint64 dataSize; // bytes per value: 1, 2, 4 or 10; NO_DATA_SIZE when none is stored
    double divisionFactor; // NaN for some ports
    double offset; // NaN for some ports
    bool hasMinMax;
};

// The rows of each model, in port order: 54 Brenlow ports, 37 Dastik ports.
extern std::vector<PortDefinition> const BRENLOW_PORTS;
extern std::vector<PortDefinition> const DASTIK_PORTS;

// The value itself when it is a port id of the model, else 64.
BrenlowPortId getBrenlowPortId(unsigned char value);
DastikPortId getDastikPortId(unsigned char value);

// The row's answers for a port of the model (isDastik selects the Dastik table); for 64 and
// anything that is no port of the model: false, NaN, NaN and NO_DATA_SIZE.
bool hasMinMax(unsigned char port, bool isDastik);
double getDivisionFactor(unsigned char port, bool isDastik);
double getOffset(unsigned char port, bool isDastik);
quint64 getDataSize(unsigned char port, bool isDastik);

} // namespace Torvix

// The table row of the id, or null (always for ids above 68).
Torvix::PortDefinition const* getBrenlowPortDefinition(Torvix::BrenlowPortId id);
Torvix::PortDefinition const* getDastikPortDefinition(Torvix::DastikPortId id);

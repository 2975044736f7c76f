/*
 * Turns one compact list of port groups into two sorted tables, one per logger model, and answers
 * lookups from them. buildPorts runs twice during static initialisation, picking the model's
 * factor and leaving out the Brenlow-only group for the Dastik. Lookups go through findPort, which
 * returns a pointer into a table or null. The functions inside the namespace turn null into a "no
 * port" answer, while the two definition getters at the end pass it on.
 */
#include "devices/torvix/TorvixPorts.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace Torvix {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// One line of the port list: ports that share their definition.
struct PortGroup
{
    std::initializer_list<int> ports;
    quint64 dataSize;
    double brenlowFactor;
    double dastikFactor;
    double offset;
    bool hasMinMax;
    bool brenlowOnly;
};

// Expands each group into one row per port. Port 17 gets factor 10 for the Brenlow and 1000 for
// the Dastik; with port 6's factor 100 and offset 10, a raw 2500 means 2500 / 100 - 10 = 15.
std::vector<PortDefinition> buildPorts(bool isDastik)
{
    PortGroup const groups[] = {
        {{0}, NO_DATA_SIZE, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, false, false},
        {{1, 23}, 2, 1, 1, 0, true, false},
        {{2, 3, 4, 5, 9, 11, 13, 14, 27, 28}, 2, 10, 10, 0, true, false},
        {{6, 7, 8, 25, 29, 30, 31}, 2, 100, 100, 10, true, false},
        {{10, 12, 15, 16, 19, 20, 24}, 2, 1000, 1000, 0, true, false},
        {{17, 18, 21}, 2, 10, 1000, 0, true, false},
        {{22}, 2, 100, 1000, 0, true, false},
        {{26}, 2, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, false, false},
        {{35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 48, 49, 50, 51, 52}, 2, 1, 1, 0, true, true},
        {{62}, NO_DATA_SIZE, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, false, false},
        {{63}, 10, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, false, false},
        {{LATITUDE_PORT, LONGITUDE_PORT}, 4, 1000000, 1000000, 0, false, false},
        {{ALTITUDE_PORT}, 2, 10, 10, 0, false, false},
    };
    std::vector<PortDefinition> rows;
    for (PortGroup const& group : groups) {
        if (isDastik && group.brenlowOnly)
            continue;
        for (int port : group.ports) {
            rows.push_back(PortDefinition{port, group.dataSize, isDastik ? group.dastikFactor : group.brenlowFactor,
                group.offset, group.hasMinMax});
        }
    }
    std::sort(rows.begin(), rows.end(),
        [](PortDefinition const& a, PortDefinition const& b) { return a.portId < b.portId; });
    return rows;
}

// Gaps inside the range, such as 47 or 64, pass the first check and end as null after the scan.
PortDefinition const* findPort(std::vector<PortDefinition> const& table, int port)
{
    if (port < 0 || port > MAX_PORT_ID)
        return nullptr;
    for (PortDefinition const& row : table) {
        if (row.portId == port)
            return &row;
    }
    return nullptr;
}

PortDefinition const* findPort(unsigned char port, bool isDastik)
{
    return findPort(isDastik ? DASTIK_PORTS : BRENLOW_PORTS, port);
}

} // namespace

// Initialisers of static objects in other source files must not use these tables, as the order
// between source files is not fixed.
std::vector<PortDefinition> const BRENLOW_PORTS = buildPorts(false);
std::vector<PortDefinition> const DASTIK_PORTS = buildPorts(true);

BrenlowPortId getBrenlowPortId(unsigned char value)
{
    return findPort(BRENLOW_PORTS, value) ? BrenlowPortId(value) : BRENLOW_NO_PORT;
}

DastikPortId getDastikPortId(unsigned char value)
{
    return findPort(DASTIK_PORTS, value) ? DastikPortId(value) : DASTIK_NO_PORT;
}

bool hasMinMax(unsigned char port, bool isDastik)
{
    PortDefinition const* row = findPort(port, isDastik);
    return row && row->hasMinMax;
}

// NaN has two sources: no row, or a row without scaling such as port 26.
double getDivisionFactor(unsigned char port, bool isDastik)
{
    PortDefinition const* row = findPort(port, isDastik);
    return row ? row->divisionFactor : NOT_A_NUMBER;
}

double getOffset(unsigned char port, bool isDastik)
{
    PortDefinition const* row = findPort(port, isDastik);
    return row ? row->offset : NOT_A_NUMBER;
}

quint64 getDataSize(unsigned char port, bool isDastik)
{
    PortDefinition const* row = findPort(port, isDastik);
    return row ? row->dataSize : NO_DATA_SIZE;
}

} // namespace Torvix

Torvix::PortDefinition const* getBrenlowPortDefinition(Torvix::BrenlowPortId id)
{
    return Torvix::findPort(Torvix::BRENLOW_PORTS, int(id));
}

Torvix::PortDefinition const* getDastikPortDefinition(Torvix::DastikPortId id)
{
    return Torvix::findPort(Torvix::DASTIK_PORTS, int(id));
}

// The port tables of the two Torvix models: sizes, scaling and min/max by port, and what every
// lookup answers for a number that is no port of the model.

#include "devices/torvix/TorvixPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// The ids must rise strictly from row to row, which rules out duplicates and a wrong order with
// one comparison.
TEST(TorvixPorts, TablesHaveTheirRowsOnceInPortOrder)
{
    for (auto const* table : {&Torvix::BRENLOW_PORTS, &Torvix::DASTIK_PORTS}) {
        std::set<int> seen;
        // Below the lowest id, so that a first row for port 0 passes.
        int previous = -1;
        for (Torvix::PortDefinition const& row : *table) {
            EXPECT_GT(row.portId, previous);
            previous = row.portId;
            seen.insert(row.portId);
            EXPECT_LE(row.portId, Torvix::MAX_PORT_ID);
            // 64 lies within the range of ids but is not a port of either model, so the check
            // against the largest id would not catch it.
            EXPECT_NE(row.portId, 64);
        }
    }
    // The models differ by 17 rows, which are the ports that only the Brenlow has.
    EXPECT_EQ(Torvix::BRENLOW_PORTS.size(), 54u);
    EXPECT_EQ(Torvix::DASTIK_PORTS.size(), 37u);
}

// Every id 0 to 68 of both models against the port list of the logger's documentation, row by row:
// which ids are ports, and each port's size, factor, offset and min/max flag.
TEST(TorvixPorts, EveryPortHasItsDocumentedSizeAndScaling)
{
    // One row stands for all the ports that share the same values. Each model has its own factor
    // because ports 17, 18, 21 and 22 are scaled differently.
    struct Row
    {
        std::vector<int> ports;
        quint64 size;
        double brenlowFactor; // NaN: none
        double dastikFactor;
        double offset;
        bool minMax;
        bool brenlowOnly;
    };
    double const none = std::nan("");
    quint64 const noSize = Torvix::NO_DATA_SIZE;
    std::vector<int> brenlowOnly;
    // 35 to 52 without 47 makes 17 ports, just the difference between 54 and 37.
    for (int port = 35; port <= 52; ++port) {
        if (port != 47)
            brenlowOnly.push_back(port);
    }
    std::vector<Row> const rows{
        {{0}, noSize, none, none, none, false, false},
        {{1, 23}, 2, 1, 1, 0, true, false},
        {{2, 3, 4, 5, 9, 11, 13, 14, 27, 28}, 2, 10, 10, 0, true, false},
        {{6, 7, 8, 25, 29, 30, 31}, 2, 100, 100, 10, true, false},
        {{10, 12, 15, 16, 19, 20, 24}, 2, 1000, 1000, 0, true, false},
        {{17, 18, 21}, 2, 10, 1000, 0, true, false},
        {{22}, 2, 100, 1000, 0, true, false},
        {{26}, 2, none, none, none, false, false},
        {brenlowOnly, 2, 1, 1, 0, true, true},
        {{62}, noSize, none, none, none, false, false},
        {{63}, 10, none, none, none, false, false},
        {{66, 67}, 4, 1000000, 1000000, 0, false, false},
        {{68}, 2, 10, 10, 0, false, false},
    };
    // NaN is not equal to itself, so a plain comparison would fail exactly where both sides say
    // that there is no value.
    auto sameOrBothNaN = [](double actual, double expected) {
        return std::isnan(expected) ? std::isnan(actual) : actual == expected;
    };
    std::set<int> brenlowPorts;
    std::set<int> dastikPorts;
    for (Row const& row : rows) {
        for (int port : row.ports) {
            for (bool isDastik : {false, true}) {
                // The port then stays out of the Dastik's set, and the loop at the end requires
                // that this model has no definition for it.
                if (isDastik && row.brenlowOnly)
                    continue;
                SCOPED_TRACE(testing::Message() << "port " << port << (isDastik ? " Dastik" : " Brenlow"));
                (isDastik ? dastikPorts : brenlowPorts).insert(port);
                unsigned char const id = static_cast<unsigned char>(port);
                EXPECT_EQ(Torvix::getDataSize(id, isDastik), row.size);
                EXPECT_TRUE(sameOrBothNaN(
                    Torvix::getDivisionFactor(id, isDastik), isDastik ? row.dastikFactor : row.brenlowFactor));
                EXPECT_TRUE(sameOrBothNaN(Torvix::getOffset(id, isDastik), row.offset));
                EXPECT_EQ(Torvix::hasMinMax(id, isDastik), row.minMax);
            }
        }
    }
    // The rows above are counted as well, so a port forgotten in them is noticed here and not
    // silently left unchecked.
    EXPECT_EQ(brenlowPorts.size(), 54u);
    EXPECT_EQ(dastikPorts.size(), 37u);
    // Goes through the gaps too: ids such as 32 to 34, 47 or 53 to 61 are in neither set and must
    // have no definition.
    for (int port = 0; port <= 68; ++port) {
        EXPECT_EQ(getBrenlowPortDefinition(Torvix::BrenlowPortId(port)) != nullptr, brenlowPorts.count(port) == 1)
            << port;
        EXPECT_EQ(getDastikPortDefinition(Torvix::DastikPortId(port)) != nullptr, dastikPorts.count(port) == 1)
            << port;
    }
}

TEST(TorvixPorts, NoPortAnswersNothing)
{
    for (bool isDastik : {false, true}) {
        // 64 is the gap near the top, 69 the first id past the last port and 200 far outside. The
        // others are unused ids between real ports.
        for (unsigned char port : {64, 69, 200, 32, 47, 53, 61, 65}) {
            SCOPED_TRACE(testing::Message() << "port " << int(port) << (isDastik ? " Dastik" : " Brenlow"));
            EXPECT_FALSE(Torvix::hasMinMax(port, isDastik));
            EXPECT_TRUE(std::isnan(Torvix::getDivisionFactor(port, isDastik)));
            EXPECT_TRUE(std::isnan(Torvix::getOffset(port, isDastik)));
            EXPECT_EQ(Torvix::getDataSize(port, isDastik), Torvix::NO_DATA_SIZE);
        }
    }
    // The marker is the largest 32-bit number, held in a 64-bit size. Ports 0 and 62 answer it too
    // although they exist, so only the definition pointer tells whether an id is a port.
    EXPECT_EQ(Torvix::NO_DATA_SIZE, 4294967295u);
    EXPECT_EQ(getBrenlowPortDefinition(Torvix::BrenlowPortId(64)), nullptr);
    EXPECT_EQ(getBrenlowPortDefinition(Torvix::BrenlowPortId(69)), nullptr);
    EXPECT_EQ(getDastikPortDefinition(Torvix::DastikPortId(200)), nullptr);
    // A number that is no port becomes the model's own no-port value instead of being cast to an
    // id that has no row.
    EXPECT_EQ(Torvix::getBrenlowPortId(200), Torvix::BRENLOW_NO_PORT);
    EXPECT_EQ(Torvix::getDastikPortId(69), Torvix::DASTIK_NO_PORT);
}

TEST(TorvixPorts, ModelsDifferOnSomePorts)
{
    // Port 40 exists on the Brenlow only.
    Torvix::PortDefinition const* port40 = getBrenlowPortDefinition(Torvix::BrenlowPortId(40));
    // Ends the test on null, as the next lines read through the pointer.
    ASSERT_NE(port40, nullptr);
    EXPECT_EQ(port40->dataSize, 2u);
    EXPECT_EQ(port40->divisionFactor, 1.0);
    EXPECT_EQ(port40->offset, 0.0);
    EXPECT_TRUE(port40->hasMinMax);
    EXPECT_EQ(getDastikPortDefinition(Torvix::DastikPortId(40)), nullptr);
    EXPECT_EQ(Torvix::getDastikPortId(40), Torvix::DASTIK_NO_PORT);
    // On the model that has the port, the conversion gives the same number back.
    EXPECT_EQ(Torvix::getBrenlowPortId(40), Torvix::BrenlowPortId(40));

    struct FactorCase
    {
        unsigned char port;
        double brenlow;
        double dastik;
    };
    // The first four differ between the models. 12 and 6 are there as controls, with the same
    // factor on both.
    for (FactorCase const& c : {FactorCase{17, 10, 1000}, FactorCase{18, 10, 1000}, FactorCase{21, 10, 1000},
             FactorCase{22, 100, 1000}, FactorCase{12, 1000, 1000}, FactorCase{6, 100, 100}}) {
        EXPECT_EQ(Torvix::getDivisionFactor(c.port, false), c.brenlow) << int(c.port);
        EXPECT_EQ(Torvix::getDivisionFactor(c.port, true), c.dastik) << int(c.port);
    }
}

TEST(TorvixPorts, SpecialPorts)
{
    struct Case
    {
        unsigned char port;
        quint64 size;
        double factor; // NaN: none
        double offset;
        bool minMax;
    };
    double const none = std::nan("");
    // A size does not imply a scaling: 26 and 63 have bytes but neither factor nor offset. 7 is
    // the case with an offset other than 0, and 1 is an ordinary port.
    for (Case const& c : {Case{0, Torvix::NO_DATA_SIZE, none, none, false}, Case{26, 2, none, none, false},
             Case{62, Torvix::NO_DATA_SIZE, none, none, false}, Case{63, 10, none, none, false},
             Case{66, 4, 1000000, 0, false}, Case{67, 4, 1000000, 0, false}, Case{68, 2, 10, 0, false},
             Case{7, 2, 100, 10, true}, Case{1, 2, 1, 0, true}}) {
        for (bool isDastik : {false, true}) {
            SCOPED_TRACE(testing::Message() << "port " << int(c.port) << (isDastik ? " Dastik" : " Brenlow"));
            EXPECT_EQ(Torvix::getDataSize(c.port, isDastik), c.size);
            EXPECT_EQ(Torvix::hasMinMax(c.port, isDastik), c.minMax);
            // A missing factor goes together with a missing offset. NaN has to be asked for, since
            // comparing it for equality would fail.
            if (std::isnan(c.factor)) {
                EXPECT_TRUE(std::isnan(Torvix::getDivisionFactor(c.port, isDastik)));
                EXPECT_TRUE(std::isnan(Torvix::getOffset(c.port, isDastik)));
            } else {
                EXPECT_EQ(Torvix::getDivisionFactor(c.port, isDastik), c.factor);
                EXPECT_EQ(Torvix::getOffset(c.port, isDastik), c.offset);
            }
        }
    }
}

} // namespace

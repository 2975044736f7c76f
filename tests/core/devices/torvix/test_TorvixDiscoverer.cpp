// Discovery of lap timers: which serial ports are cables, the one-report-per-device filter of
// Bluetooth services, and a computer without BlueZ or without an adapter.

#include "devices/torvix/TorvixDiscoverer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QSignalSpy>

namespace {

TEST(TorvixDiscoverer, CablesByDescriptionOrFtdiIds)
{
    struct Case
    {
        // The description is compared exactly, capitals included, and is enough by itself whatever
        // the ids are.
        QString description;
        bool ids;
        quint16 vendor, product;
        bool cable;
    };
    // The pair 0403:6001 is enough without a description. With the same vendor, product 6015 is
    // refused, so both ids have to match.
    for (Case const& c : {Case{"TORVIX USB CABLE", true, 0x1234, 0x5678, true},
                          Case{"TORVIX USB CABLE", false, 0, 0, true},
                          Case{"FT232R USB UART", true, 0x0403, 0x6001, true}, Case{"", true, 0x0403, 0x6001, true},
                          Case{"FT232R USB UART", true, 0x0403, 0x6015, false},
                          Case{"torvix usb cable", false, 0, 0, false}}) {
        // The flag goes in twice, once for the vendor id being present and once for the product
        // id.
        EXPECT_EQ(TorvixUSBDiscoverer::isTorvixCable(c.description, c.ids, c.vendor, c.ids, c.product), c.cable)
            << c.description.toStdString() << ' ' << c.vendor << ':' << c.product;
    }
}

TEST(TorvixDiscoverer, UsbDiscoveryIsSynchronous)
{
    // The port list is injected, so the result does not depend on the ports of this computer.
    TorvixUSBDiscoverer discoverer([] { return QList<QSerialPortInfo>{QSerialPortInfo(QStringLiteral("ttyNOPE1"))}; });
    QSignalSpy started(&discoverer, &TorvixDiscoverer::discoveryStarted);
    QSignalSpy found(&discoverer, &TorvixDiscoverer::usbServiceDiscovered);
    QSignalSpy complete(&discoverer, &TorvixDiscoverer::discoveryComplete);
    // The whole pass runs inside this call, which is why the spies are connected before it.
    EXPECT_TRUE(discoverer.beginDiscovery());
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(found.size(), 0); // a port without description or ids
    ASSERT_EQ(complete.size(), 1);
    // True says that the pass ran to its end, not that a cable was found.
    EXPECT_TRUE(complete[0][0].toBool());
}

// Makes a service record as a Bluetooth scan would deliver it. A negative channel leaves the
// protocol list out, and the record then has no server channel.
QBluetoothServiceInfo service(quint64 address, int channel)
{
    QBluetoothServiceInfo info;
    info.setDevice(QBluetoothDeviceInfo(QBluetoothAddress(address), QStringLiteral("lap timer"), 0));
    if (channel >= 0) {
        // Qt looks for the channel in a list of lists, one for each protocol: first L2CAP, then
        // RFCOMM followed by its channel number.
        QBluetoothServiceInfo::Sequence protocols;
        QBluetoothServiceInfo::Sequence l2cap;
        l2cap << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::L2cap));
        QBluetoothServiceInfo::Sequence rfcomm;
        rfcomm << QVariant::fromValue(QBluetoothUuid(QBluetoothUuid::Rfcomm)) << QVariant::fromValue(quint8(channel));
        protocols << QVariant::fromValue(l2cap) << QVariant::fromValue(rfcomm);
        info.setAttribute(QBluetoothServiceInfo::ProtocolDescriptorList, protocols);
    }
    return info;
}

TEST(TorvixDiscoverer, OneReportPerDeviceUnlessAChannelFollows)
{
    pellwick::test::MessageCatcher const noBluez; // Qt asks for a Bluetooth stack this machine lacks
    quint64 const address = 0x001122334455;
    {
        // No discovery is begun here. The services are handed straight to the handler, so the
        // empty adapter list does not matter.
        TorvixBluetoothDiscoverer discoverer([] { return QList<QBluetoothHostInfo>(); });
        QSignalSpy found(&discoverer, &TorvixDiscoverer::bluetoothServiceDiscovered);
        discoverer.handleServiceDiscovered(service(address, -1));
        // The same device again, but now with a channel. It is reported a second time and takes
        // the place of its first entry.
        discoverer.handleServiceDiscovered(service(address, 3));
        discoverer.handleServiceDiscovered(service(0x0A0B0C0D0E0F, -1));
        // Three reports but two services: the first device was announced twice and is stored once,
        // still in its first place.
        EXPECT_EQ(found.size(), 3);
        ASSERT_EQ(discoverer.getDiscoveredServices().size(), 2);
        EXPECT_EQ(discoverer.getDiscoveredServices()[0].serverChannel(), 3);
        EXPECT_EQ(found[0][0].value<TorvixService>().getAddress().getDeviceName(), QStringLiteral("TORVIX-4455"));
    }
    {
        TorvixBluetoothDiscoverer discoverer([] { return QList<QBluetoothHostInfo>(); });
        QSignalSpy found(&discoverer, &TorvixDiscoverer::bluetoothServiceDiscovered);
        // Here the channel is known from the start, so neither the record without one nor the one
        // with channel 4 brings another report.
        discoverer.handleServiceDiscovered(service(address, 3));
        discoverer.handleServiceDiscovered(service(address, -1));
        discoverer.handleServiceDiscovered(service(address, 4));
        EXPECT_EQ(found.size(), 1);
        EXPECT_EQ(discoverer.getDiscoveredServices().size(), 1);
    }
}

// Without BlueZ the adapters are not even asked for (Qt would only warn on the terminal); with it
// but without an adapter, that is said. Either way the pass ends at once, unfinished.
TEST(TorvixDiscoverer, NoBluetoothServiceOrNoAdapterIsSaidAndIdleStop)
{
    using Problem = TorvixDiscoverer::BluetoothProblem;
    for (bool const serviceRuns : {false, true}) {
        SCOPED_TRACE(serviceRuns ? "no adapter" : "no BlueZ");
        // Counts how often the adapter list is asked for, to show which check comes first.
        int adapterLookUps = 0;
        TorvixBluetoothDiscoverer discoverer(
            [&adapterLookUps] {
                ++adapterLookUps;
                return QList<QBluetoothHostInfo>();
            },
            nullptr, [serviceRuns] { return serviceRuns; });
        // The signals come during beginDiscovery(), so all three spies have to be in place before
        // it.
        QSignalSpy complete(&discoverer, &TorvixDiscoverer::discoveryComplete);
        QSignalSpy started(&discoverer, &TorvixDiscoverer::discoveryStarted);
        QSignalSpy unavailable(&discoverer, &TorvixDiscoverer::bluetoothUnavailable);
        EXPECT_FALSE(discoverer.beginDiscovery());
        ASSERT_EQ(unavailable.size(), 1);
        EXPECT_EQ(unavailable[0][0].value<Problem>(), serviceRuns ? Problem::NoAdapter : Problem::NoBluetoothService);
        // The service is checked first. Without it the adapter list is left alone; with it the
        // list is asked for exactly once.
        EXPECT_EQ(adapterLookUps, serviceRuns ? 1 : 0);
        ASSERT_EQ(complete.size(), 1);
        EXPECT_FALSE(complete[0][0].toBool());
        // A pass that cannot begin announces its completion without having announced a start, so
        // listeners must not count on pairs of the two signals.
        EXPECT_EQ(started.size(), 0);
        // With no pass running there is nothing to stop: the answer is false, and completion is
        // not announced a second time.
        EXPECT_FALSE(discoverer.stopDiscovery());
        EXPECT_EQ(complete.size(), 1);
    }
    // An address that was not set has an empty name, not the usual prefix with zeros after it.
    EXPECT_EQ(TorvixAddress().getDeviceName(), QString());
}

} // namespace

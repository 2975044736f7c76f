/*
 * Keeps one process-wide set of makers that build discoverers and connections, and lets a caller
 * swap them. Lookups and installs reach the same function-local object, so an installed maker
 * serves the next call made through instance(). Objects made earlier are not affected.
 */
#include "windows/import/TorvixLinkFactory.h"

#include "devices/torvix/TorvixBluetoothConnection.h"
#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"

namespace {

TorvixLinkFactory& current()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static TorvixLinkFactory factory = TorvixLinkFactory::real();
    return factory;
}

} // namespace

TorvixLinkFactory TorvixLinkFactory::real()
{
    TorvixLinkFactory factory;
    factory.makeUSBDiscoverer = [] { return new TorvixUSBDiscoverer(); };
    factory.makeBluetoothDiscoverer = [] { return new TorvixBluetoothDiscoverer(); };
    factory.makeUSBConnection = [](QSerialPortInfo const& port, QObject* parent) -> TorvixConnection* {
        return port.isNull() ? nullptr : new TorvixUSBConnection(port, parent);
    };
    factory.makeBluetoothConnection = [](TorvixService const& service, QObject* parent) -> TorvixConnection* {
        return new TorvixBluetoothConnection(service, parent);
    };
    return factory;
}

TorvixLinkFactory const& TorvixLinkFactory::instance()
{
    return current();
}

void TorvixLinkFactory::install(TorvixLinkFactory const& factory)
{
    // Supplies the fallback for each empty maker, so target never holds an empty std::function,
    // whose call would throw.
    TorvixLinkFactory const real = TorvixLinkFactory::real();
    TorvixLinkFactory& target = current();
    target.makeUSBDiscoverer = factory.makeUSBDiscoverer ? factory.makeUSBDiscoverer : real.makeUSBDiscoverer;
    target.makeBluetoothDiscoverer =
        factory.makeBluetoothDiscoverer ? factory.makeBluetoothDiscoverer : real.makeBluetoothDiscoverer;
    target.makeUSBConnection = factory.makeUSBConnection ? factory.makeUSBConnection : real.makeUSBConnection;
    target.makeBluetoothConnection =
        factory.makeBluetoothConnection ? factory.makeBluetoothConnection : real.makeBluetoothConnection;
    // Copied as it stands: a default-made factory brings -1 back.
    target.authenticationDelayMs = factory.authenticationDelayMs;
}

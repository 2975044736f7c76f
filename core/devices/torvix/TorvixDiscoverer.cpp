/*
 * Looks for lap timers on serial ports and over Bluetooth and announces each find by signal. The
 * USB search is one synchronous pass over the port list. The Bluetooth search first checks for a
 * running service and an adapter, then starts an agent whose signals drive the rest.
 * disconnectDiscoverer() is the common clean-up for finishing, failing, stopping, restarting and
 * destruction.
 */
#include "devices/torvix/TorvixDiscoverer.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QBluetoothLocalDevice>
#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace {
void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}
} // namespace

QString const TorvixUSBDiscoverer::CABLE_DESCRIPTION = QStringLiteral("TORVIX USB CABLE");

TorvixDiscoverer::TorvixDiscoverer(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<QSerialPortInfo>("QSerialPortInfo");
    qRegisterMetaType<TorvixService>("TorvixService");
    qRegisterMetaType<TorvixDiscoverer::BluetoothProblem>("TorvixDiscoverer::BluetoothProblem");
}

TorvixUSBDiscoverer::TorvixUSBDiscoverer(PortLister ports, QObject* parent)
    : TorvixDiscoverer(parent)
    , m_ports(ports ? std::move(ports) : PortLister(&QSerialPortInfo::availablePorts))
{
}

bool TorvixUSBDiscoverer::isTorvixCable(QString const& description, bool hasVendorId, quint16 vendorId,
                                        bool hasProductId, quint16 productId)
{
    // The exact description is enough by itself; otherwise both identifiers must be present and
    // match. The presence flags keep a missing identifier from being compared as if it were a real
    // number.
    if (description == CABLE_DESCRIPTION)
        return true;
    return hasVendorId && hasProductId && vendorId == CABLE_VENDOR_ID && productId == CABLE_PRODUCT_ID;
}

bool TorvixUSBDiscoverer::isTorvixCable(QSerialPortInfo const& port)
{
    return isTorvixCable(port.description(), port.hasVendorIdentifier(), port.vendorIdentifier(),
                         port.hasProductIdentifier(), port.productIdentifier());
}

// Every signal is emitted before this returns, so listeners must be connected beforehand. Finding
// no cable still counts as a completed discovery and returns true.
bool TorvixUSBDiscoverer::beginDiscovery()
{
    log(QStringLiteral("Beginning USB discovery"));
    emit discoveryStarted();
    for (QSerialPortInfo const& port : m_ports()) {
        if (!isTorvixCable(port))
            continue;
        TorvixConnectionLogger::logUSBServiceFound(port);
        emit usbServiceDiscovered(port);
    }
    log(QStringLiteral("USB discovery complete"));
    emit discoveryComplete(true);
    return true;
}

bool TorvixUSBDiscoverer::stopDiscovery()
{
    // Nothing to stop: beginDiscovery() has already completed when it returns.
    log(QStringLiteral("Stopping USB discovery"));
    return true;
}

void TorvixUSBDiscoverer::disconnectDiscoverer()
{
    log(QStringLiteral("Disconnecting USB discoverer"));
}

TorvixBluetoothDiscoverer::TorvixBluetoothDiscoverer(AdapterLister adapters, QObject* parent, ServiceProbe serviceRuns)
    : TorvixDiscoverer(parent)
    , m_adapters(adapters ? std::move(adapters) : AdapterLister(&QBluetoothLocalDevice::allDevices))
    , m_serviceRuns(serviceRuns ? std::move(serviceRuns) : ServiceProbe(&TorvixBluetoothDiscoverer::bluetoothServiceRuns))
{
}

bool TorvixBluetoothDiscoverer::bluetoothServiceRuns()
{
#ifdef Q_OS_LINUX
    // Asked before Qt's own look-up of the adapters, which only writes a warning to the terminal.
    QDBusConnection const bus = QDBusConnection::systemBus();
    // Without a system bus the service cannot be asked for, which counts as not running, as does
    // an invalid reply below.
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusReply<bool> const registered = bus.interface()->isServiceRegistered(QStringLiteral("org.bluez"));
    return registered.isValid() && registered.value();
#else
    return true;
#endif
}

TorvixBluetoothDiscoverer::~TorvixBluetoothDiscoverer()
{
    disconnectDiscoverer();
}

// Searches all devices, or only m_targetAddress when it is set. Without a service or an adapter,
// listeners get the reason through bluetoothUnavailable and then discoveryComplete(false).
bool TorvixBluetoothDiscoverer::beginDiscovery()
{
    if (m_targetAddress.isNull())
        log(QStringLiteral("Beginning global Bluetooth discovery"));
    else
        log(QStringLiteral("Beginning Bluetooth discovery for address %1").arg(m_targetAddress.toString()));
    m_adapterIndex = 0;
    if (!m_serviceRuns()) {
        log(QStringLiteral("The Bluetooth service (BlueZ) is not running, aborting discovery"));
        // Drops the adapters of an earlier search so that no stale list remains.
        m_localAdapters.clear();
        emit bluetoothUnavailable(BluetoothProblem::NoBluetoothService);
        emit discoveryComplete(false);
        return false;
    }
    m_localAdapters = m_adapters();
    if (m_localAdapters.isEmpty()) {
        log(QStringLiteral("No Bluetooth adapters found, aborting discovery"));
        emit bluetoothUnavailable(BluetoothProblem::NoAdapter);
        emit discoveryComplete(false);
        return false;
    }
    // Ends a search still under way, whose listeners get discoveryComplete(true) before the new
    // one starts. It also empties the found services and sets the adapter index back to 0.
    disconnectDiscoverer();
    createDiscoveryAgent(m_targetAddress);
    if (!m_agent)
        return false;
    log(QStringLiteral("Starting Bluetooth discovery agent"));
    m_agent->start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
    log(QStringLiteral("Bluetooth discovery agent started."));
    emit discoveryStarted();
    return true;
}

void TorvixBluetoothDiscoverer::createDiscoveryAgent(QBluetoothAddress const& address)
{
    log(QStringLiteral("Creating Bluetooth discovery agent"));
    if (m_adapterIndex >= m_localAdapters.size()) {
        log(QStringLiteral("Local adapter index is out of range, not creating Bluetooth discovery agent"));
        return;
    }
    // The agent has no parent; disconnectDiscoverer() releases it.
    m_agent = new QBluetoothServiceDiscoveryAgent(m_localAdapters.at(m_adapterIndex).address());
    if (!address.isNull())
        m_agent->setRemoteAddress(address);
    m_discoveredServices.clear();
    // The direct connection handles each service inside the agent's own emit, before the agent
    // goes on.
    connect(m_agent.data(), &QBluetoothServiceDiscoveryAgent::serviceDiscovered, this,
            &TorvixBluetoothDiscoverer::handleServiceDiscovered, Qt::DirectConnection);
    connect(m_agent.data(), &QBluetoothServiceDiscoveryAgent::finished, this,
            &TorvixBluetoothDiscoverer::handleDiscoveryFinished);
    connect(m_agent.data(), QOverload<QBluetoothServiceDiscoveryAgent::Error>::of(&QBluetoothServiceDiscoveryAgent::error),
            this, &TorvixBluetoothDiscoverer::handleDiscoveryError);
    log(QStringLiteral("Discovery agent created at address: %1").arg(TorvixAddress(address).getDeviceName()));
}

// Keeps one entry per device address, preferring one with a server channel. If a device is first
// seen with channel -1 and then with channel 1, the second replaces the first and is announced
// too, so listeners can get the same address twice. A later channel 3, or a second -1 after a
// first, is ignored.
void TorvixBluetoothDiscoverer::handleServiceDiscovered(QBluetoothServiceInfo const& service)
{
    TorvixConnectionLogger::logBluetoothServiceFound(service);
    QBluetoothAddress const address = service.device().address();
    // Runs backwards so that removeAt() does not shift entries still to be visited.
    for (int i = m_discoveredServices.size() - 1; i >= 0; --i) {
        QBluetoothServiceInfo const& entry = m_discoveredServices.at(i);
        if (entry.device().address() != address)
            continue;
        if (entry.serverChannel() >= 0 || service.serverChannel() < 0) {
            log(QStringLiteral("Service with duplicate address %1 found, ignoring.").arg(address.toString()));
            return;
        }
        log(QStringLiteral("Removing duplicate service with no channel"));
        m_discoveredServices.removeAt(i);
    }
    log(QStringLiteral("Bluetooth service added"));
    m_discoveredServices.append(service);
    emit bluetoothServiceDiscovered(TorvixService(service));
}

void TorvixBluetoothDiscoverer::handleDiscoveryFinished()
{
    log(QStringLiteral("Bluetooth discovery finished"));
    // Cleaning up before the signal lets a listener start a new search from it without meeting the
    // old agent.
    disconnectDiscoverer();
    emit discoveryComplete(true);
}

void TorvixBluetoothDiscoverer::handleDiscoveryError(QBluetoothServiceDiscoveryAgent::Error error)
{
    // The message must be read before the clean-up, which sets m_agent to null.
    log(QStringLiteral("Bluetooth discovery error: %1 with message: %2")
            .arg(int(error))
            .arg(m_agent ? m_agent->errorString() : QString()));
    disconnectDiscoverer();
}

// May be called at any time; without an agent it only resets the list and the index. An agent that
// was still searching is reported as complete, an idle one is not.
void TorvixBluetoothDiscoverer::disconnectDiscoverer()
{
    log(QStringLiteral("Disconnecting Bluetooth discovery agent"));
    bool wasActive = false;
    if (m_agent) {
        // Cut before stop(), so that a finished signal caused by stopping cannot re-enter this
        // clean-up through handleDiscoveryFinished().
        disconnect(m_agent.data(), &QBluetoothServiceDiscoveryAgent::finished, this,
                   &TorvixBluetoothDiscoverer::handleDiscoveryFinished);
        // Has to be read before stop(), which ends the activity.
        wasActive = m_agent->isActive();
        m_agent->stop();
        // Deleted later, not at once, because this can run inside a slot called by the agent
        // itself.
        m_agent->deleteLater();
        m_agent = nullptr;
    }
    m_discoveredServices.clear();
    m_adapterIndex = 0;
    if (wasActive)
        emit discoveryComplete(true);
    log(QStringLiteral("Bluetooth discovery agent disconnected"));
}

bool TorvixBluetoothDiscoverer::stopDiscovery()
{
    log(QStringLiteral("Stopping Bluetooth discoverer"));
    // Also the case after a search has finished or failed, since the clean-up has released the
    // agent; the result is then false.
    if (!m_agent) {
        log(QStringLiteral("Unable to stop Bluetooth discovery when discovery agent is null"));
        return false;
    }
    disconnectDiscoverer();
    log(QStringLiteral("Bluetooth discoverer stopped"));
    return true;
}

#pragma once
// Discovery of Torvix lap timers: USB cables among the serial ports, Bluetooth services through a
// service discovery on the first Bluetooth adapter. The port and adapter lists, and whether the
// system's Bluetooth service runs, come from functions that tests replace (the system's port list
// does not show pseudo-terminals).
//
// A Bluetooth pass that cannot start because the computer has no usable Bluetooth says why
// (bluetoothUnavailable) before it reports its end (discoveryComplete(false)).

#include "devices/bluetooth/TorvixService.h"

#include <QBluetoothAddress>
#include <QBluetoothHostInfo>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothServiceInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSerialPortInfo>

#include <functional>

class TorvixDiscoverer : public QObject
{
    Q_OBJECT

public:
    // Why Bluetooth cannot be used: the system's Bluetooth service (BlueZ on Linux) does not run,
    // or it knows no adapter.
    enum class BluetoothProblem { NoBluetoothService, NoAdapter };
    Q_ENUM(BluetoothProblem)

    explicit TorvixDiscoverer(QObject* parent = nullptr);

    void setTargetAddress(QBluetoothAddress const& address) { m_targetAddress = address; }
    QBluetoothAddress const& getTargetAddress() const { return m_targetAddress; }

    virtual bool stopDiscovery() = 0;

public slots:
    virtual bool beginDiscovery() = 0;

public:
    virtual void disconnectDiscoverer() = 0;

signals:
    void usbServiceDiscovered(QSerialPortInfo service);
    void bluetoothServiceDiscovered(TorvixService service);
    void discoveryStarted();
    void discoveryComplete(bool finished);
    void bluetoothUnavailable(TorvixDiscoverer::BluetoothProblem problem);

protected:
    QBluetoothAddress m_targetAddress;
};

class TorvixUSBDiscoverer : public TorvixDiscoverer
{
    Q_OBJECT

public:
    static QString const CABLE_DESCRIPTION; // "TORVIX USB CABLE"
    static constexpr quint16 CABLE_VENDOR_ID = 0x0403;
    static constexpr quint16 CABLE_PRODUCT_ID = 0x6001;
    using PortLister = std::function<QList<QSerialPortInfo>()>;

    // Ports from QSerialPortInfo::availablePorts unless another lister is given.
    explicit TorvixUSBDiscoverer(PortLister ports = PortLister(), QObject* parent = nullptr);

    static bool isTorvixCable(QString const& description, bool hasVendorId, quint16 vendorId, bool hasProductId,
                              quint16 productId);
    static bool isTorvixCable(QSerialPortInfo const& port);

    bool stopDiscovery() override;
    bool beginDiscovery() override;
    void disconnectDiscoverer() override;

private:
    PortLister m_ports;
};

class TorvixBluetoothDiscoverer : public TorvixDiscoverer
{
    Q_OBJECT

public:
    using AdapterLister = std::function<QList<QBluetoothHostInfo>()>;
    using ServiceProbe = std::function<bool()>;

    // Adapters from QBluetoothLocalDevice::allDevices unless another lister is given; whether the
    // Bluetooth service runs from bluetoothServiceRuns unless another probe is given.
    explicit TorvixBluetoothDiscoverer(AdapterLister adapters = AdapterLister(), QObject* parent = nullptr,
                                       ServiceProbe serviceRuns = ServiceProbe());

    // On Linux: BlueZ ("org.bluez") is on the system bus. Elsewhere always true.
    static bool bluetoothServiceRuns();
    ~TorvixBluetoothDiscoverer() override;

    bool stopDiscovery() override;
    bool beginDiscovery() override;
    void disconnectDiscoverer() override;

    // The filter every reported service goes through: one report per device, replaced once when
    // a service with an RFCOMM channel follows one without.
    void handleServiceDiscovered(QBluetoothServiceInfo const& service);
    QList<QBluetoothServiceInfo> const& getDiscoveredServices() const { return m_discoveredServices; }

private:
    void createDiscoveryAgent(QBluetoothAddress const& address);
    void handleDiscoveryFinished();
    void handleDiscoveryError(QBluetoothServiceDiscoveryAgent::Error error);

    AdapterLister m_adapters;
    ServiceProbe m_serviceRuns;
    QList<QBluetoothHostInfo> m_localAdapters;
    int m_adapterIndex = 0;
    QPointer<QBluetoothServiceDiscoveryAgent> m_agent;
    QList<QBluetoothServiceInfo> m_discoveredServices;
};

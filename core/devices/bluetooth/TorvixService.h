#pragma once
// TorvixService: a Bluetooth service of a Torvix lap timer as discovery reported it.

#include "devices/bluetooth/TorvixAddress.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothServiceInfo>
#include <QMetaType>

class TorvixService
{
public:
    TorvixService() = default;
    explicit TorvixService(QBluetoothServiceInfo const& info)
        : m_info(info)
    {
    }

    QBluetoothServiceInfo const& getServiceInfo() const { return m_info; }
    // The address of the device that offers the service.
    TorvixAddress getAddress() const { return TorvixAddress(m_info.device().address()); }

private:
    QBluetoothServiceInfo m_info;
};

Q_DECLARE_METATYPE(TorvixService)

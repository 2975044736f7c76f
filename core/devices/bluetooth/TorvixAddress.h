#pragma once
// TorvixAddress: the Bluetooth device address of a Torvix lap timer. A null address (the default)
// means that no Bluetooth lap timer is chosen: the USB cable is used. Settings keep the address
// as its unsigned 64-bit number.

#include <QBluetoothAddress>
#include <QMetaType>

class TorvixAddress
{
public:
    TorvixAddress() = default;
    explicit TorvixAddress(QBluetoothAddress const& address)
        : m_address(address)
    {
    }
    explicit TorvixAddress(quint64 address)
        : m_address(address)
    {
    }

    bool isNull() const { return m_address.isNull(); }
    quint64 toUInt64() const { return m_address.toUInt64(); }
    QBluetoothAddress const& getBluetoothAddress() const { return m_address; }

    bool operator==(TorvixAddress const& other) const { return m_address == other.m_address; }
    bool operator!=(TorvixAddress const& other) const { return !(*this == other); }

private:
    QBluetoothAddress m_address;
};

Q_DECLARE_METATYPE(TorvixAddress)

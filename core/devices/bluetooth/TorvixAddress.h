#pragma once
// TorvixAddress: the Bluetooth device address of a Torvix lap timer. A null address (the default)
// means that no Bluetooth lap timer is chosen: the USB cable is used. Settings keep the address
// as its unsigned 64-bit number.

#include <QBluetoothAddress>
#include <QMetaType>
#include <QString>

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

    // The name shown for the lap timer: "TORVIX-" and the last four hexadecimal digits of the
    // address (00:11:22:33:44:55 gives "TORVIX-4455"); empty for a null address.
    QString getDeviceName() const
    {
        if (isNull())
            return QString();
        return QStringLiteral("TORVIX-%1").arg(m_address.toString().remove(QLatin1Char(':')).right(4));
    }

    bool operator==(TorvixAddress const& other) const { return m_address == other.m_address; }
    bool operator!=(TorvixAddress const& other) const { return !(*this == other); }

private:
    QBluetoothAddress m_address;
};

Q_DECLARE_METATYPE(TorvixAddress)

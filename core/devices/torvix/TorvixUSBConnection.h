#pragma once
// TorvixUSBConnection: a lap timer on its USB serial cable (750000 baud, 8N1). The port is named
// by discovery's QSerialPortInfo, or directly by its name (a pseudo-terminal in tests, which the
// system's port list does not show).
//
// Reads wait for the port's readyRead in a local event loop (other queued calls, such as close()
// from another thread, are delivered meanwhile) instead of spinning on the event queue.
//
// A port that goes away (the cable pulled) is closed at once, so that a running read ends at its
// next check instead of waiting out every attempt.
//
// A port that this user may not read and write (on Linux the serial ports belong to the group
// "dialout") fails to open with isAccessRefused() true; a port refused for another reason (held
// by another program) does not count.

#include "devices/torvix/TorvixConnection.h"

#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>

class TorvixUSBConnection : public TorvixConnection
{
    Q_OBJECT

public:
    static constexpr qint32 BAUD_RATE = 750000;

    explicit TorvixUSBConnection(QSerialPortInfo const& port, QObject* parent = nullptr);
    explicit TorvixUSBConnection(QString const& portName, QObject* parent = nullptr);
    ~TorvixUSBConnection() override;

    void connect() override;
    int getError() const override;
    QString getErrorString() const override;
    QString getDeviceName() const override;
    bool isAccessRefused() const override { return m_accessRefused; }

protected:
    void internalClose() override;
    qint64 sendData(QByteArray const& data) override;
    QByteArray readData(int length, int timeoutMs) override;
    bool isConnectionOpen() const override;
    void discardPendingInput() override;

private:
    void watchPort();

    QPointer<QSerialPort> m_serialPort;
    QSerialPortInfo m_portInfo;
    bool m_named = false;
    bool m_accessRefused = false;
};

#pragma once
// A Bluetooth socket whose peer is the simulated lap timer: replies arrive in parts on the event
// loop of the socket's thread. What a connect() does is scripted: nothing (the tests drive the
// socket's states), the socket connecting, or a socket error.

#include "SimulatedTorvix.h"

#include "devices/torvix/TorvixSocket.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothServiceInfo>
#include <QTimer>

#include <functional>

namespace pellwick::test {

class SimulatedSocket : public TorvixSocket
{
public:
    enum OnConnect { Nothing, Connects, Fails };

    explicit SimulatedSocket(SimulatedTorvix& logger, OnConnect onConnect = Nothing)
        : m_logger(logger)
        , m_onConnect(onConnect)
    {
    }

    bool open = true;
    // A reply comes in parts of this size, each on its own turn of the event loop; between two
    // parts partDelayMs pass on the test's clock (through advance, when set).
    int partSize = 1 << 20;
    int partDelayMs = 0;
    std::function<void(qint64 ms)> advance;
    QList<qint64> sendTimes;
    std::function<qint64()> clock;
    // The send (from 0) on which the link breaks: a socket error instead of the frame.
    int failAtSend = -1;

    bool isOpen() const override { return open; }
    void connect(TorvixService const&) override
    {
        if (m_onConnect == Connects) {
            QTimer::singleShot(0, this, [this] {
                emit socketState(int(QBluetoothSocket::ConnectingState));
                emit socketState(int(QBluetoothSocket::ConnectedState));
            });
        } else if (m_onConnect == Fails) {
            QTimer::singleShot(0, this, [this] { emit socketError(int(QBluetoothSocket::HostNotFoundError)); });
        }
    }
    void close() override { open = false; }
    int getError() const override { return int(QBluetoothSocket::NoSocketError); }
    void discardReceived() override {}
    qint64 send(QByteArray const& data) override
    {
        if (clock)
            sendTimes.append(clock());
        if (m_sends++ == failAtSend) {
            emit socketError(int(QBluetoothSocket::RemoteHostClosedError));
            return -1;
        }
        QByteArray const reply = m_logger.receive(data);
        QList<QByteArray> parts;
        for (int at = 0; at < reply.size(); at += partSize)
            parts.append(reply.mid(at, partSize));
        deliver(parts, true);
        return data.size();
    }
    using TorvixSocket::socketError;
    using TorvixSocket::socketState;

private:
    void deliver(QList<QByteArray> parts, bool first)
    {
        if (parts.isEmpty())
            return;
        QTimer::singleShot(0, this, [this, parts, first]() mutable {
            if (!first && advance)
                advance(partDelayMs);
            appendReceived(parts.takeFirst());
            deliver(parts, false);
        });
    }

    SimulatedTorvix& m_logger;
    OnConnect m_onConnect;
    int m_sends = 0;
};

// The service of a lap timer at the address (its name: "TORVIX-" and the address's last four digits).
inline TorvixService serviceAt(quint64 address)
{
    QBluetoothServiceInfo info;
    info.setDevice(QBluetoothDeviceInfo(QBluetoothAddress(address), QStringLiteral("lap timer"), 0));
    return TorvixService(info);
}

} // namespace pellwick::test

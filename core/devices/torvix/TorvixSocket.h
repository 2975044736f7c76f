#pragma once
// TorvixSocket: an RFCOMM Bluetooth socket with blocking send and receive that run the calling
// thread's events while they wait. Every byte that arrives is appended to a receive buffer; a
// receive takes the whole buffer. Its operations are virtual so that tests can put a simulated
// lap timer behind the socket.

#include "devices/bluetooth/TorvixService.h"

#include <QBluetoothSocket>
#include <QByteArray>

#include <functional>

class QEventLoop;

class TorvixSocket : public QBluetoothSocket
{
    Q_OBJECT

public:
    using ErrorType = int; // QBluetoothSocket::SocketError values
    using SocketStateType = int; // QBluetoothSocket::SocketState values
    static constexpr int SEND_SLICE_MS = 3000;

    // Milliseconds on a steady clock, on which a receive's time-out is measured.
    using Clock = std::function<qint64()>;

    explicit TorvixSocket(QObject* parent = nullptr);
    // Empty: the system's steady clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    void close() override;
    virtual bool isOpen() const { return QBluetoothSocket::isOpen(); }
    virtual bool isValid() const { return true; }
    virtual void connect(TorvixService const& service);
    virtual qint64 send(QByteArray const& data);
    virtual QByteArray receive(int length, int timeoutMs);
    // Drops bytes that arrived after the last receive.
    virtual void discardReceived()
    {
        readAll();
        m_receiveBuffer.clear();
    }
    virtual int getError() const { return int(error()); }
    virtual QString getErrorString() const { return errorString(); }

signals:
    void socketError(TorvixSocket::ErrorType error);
    void socketState(TorvixSocket::SocketStateType state);

protected:
    // Adds arrived bytes to the receive buffer and wakes a waiting receive (the simulated socket
    // of tests calls it too).
    void appendReceived(QByteArray const& bytes);
    // Ends the current wait of a receive, which then looks at the buffer and the socket again.
    void wakeReceive();

private slots:
    void handleBluetoothSocketError(QBluetoothSocket::SocketError error);
    void handleBluetoothSocketStateChanged(QBluetoothSocket::SocketState state);
    void handleBluetoothSocketReadyRead();

private:
    qint64 now() const;

    Clock m_clock;
    QByteArray m_receiveBuffer;
    QEventLoop* m_waiting = nullptr;
};

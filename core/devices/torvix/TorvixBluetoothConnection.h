#pragma once
// TorvixBluetoothConnection: a lap timer over Bluetooth RFCOMM through a TorvixSocket. The
// connection state follows the socket's; a socket error closes the connection and ends in
// ConnectionError. Sends and receives are spaced at least 100 ms apart (from the end of one to
// the start of the next), as the logger's radio link needs, on the connection's clock; the
// socket's read time-outs run on that clock too. The clock and the pause are functions that tests
// replace.

#include "devices/bluetooth/TorvixAddress.h"
#include "devices/bluetooth/TorvixService.h"
#include "devices/torvix/TorvixConnection.h"
#include "devices/torvix/TorvixSocket.h"

#include <QPointer>

#include <functional>

class TorvixBluetoothConnection : public TorvixConnection
{
    Q_OBJECT

public:
    static constexpr qint64 PACING_MS = 100;
    using Pause = std::function<void(qint64 ms)>;

    // socket: the socket to use (taken over); a new TorvixSocket when null.
    explicit TorvixBluetoothConnection(TorvixService const& service, QObject* parent = nullptr,
                                       TorvixSocket* socket = nullptr, Clock clock = Clock(), Pause pause = Pause());
    ~TorvixBluetoothConnection() override;

    void connect() override;
    int getError() const override;
    QString getErrorString() const override;
    QString getDeviceName() const override;

protected:
    void internalClose() override;
    qint64 sendData(QByteArray const& data) override;
    QByteArray readData(int length, int timeoutMs) override;
    bool isConnectionOpen() const override;
    void discardPendingInput() override;

private slots:
    void handleSocketError(TorvixSocket::ErrorType error);
    void handleSocketStateChanged(TorvixSocket::SocketStateType state);

private:
    void pace();

    QPointer<TorvixSocket> m_socket;
    TorvixService m_service;
    TorvixAddress m_address;
    Pause m_pause;
    qint64 m_lastIoTime = 0;
    int m_lastError = -1;
    QString m_lastErrorString;
};

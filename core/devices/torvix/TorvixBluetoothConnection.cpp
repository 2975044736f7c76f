/*
 * Moves bytes between the connection and a Bluetooth socket and translates the socket's signals
 * into connection states. sendData and readData both go through pace() and then stamp
 * m_lastIoTime, so one timestamp spaces sends and receives alike. The socket is held by a QPointer
 * and tested before use, so a socket deleted early reads as null and gives an error value.
 */
#include "devices/torvix/TorvixBluetoothConnection.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QCoreApplication>
#include <QThread>

namespace {
void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}
} // namespace

TorvixBluetoothConnection::TorvixBluetoothConnection(TorvixService const& service, QObject* parent,
                                                     TorvixSocket* socket, Clock clock, Pause pause)
    : TorvixConnection(parent)
    , m_socket(socket ? socket : new TorvixSocket(this))
    , m_service(service)
    , m_address(service.getAddress())
    , m_pause(pause ? std::move(pause) : Pause([](qint64 ms) { QThread::msleep(ulong(ms)); }))
{
    m_socket->setParent(this);
    if (clock)
        setClock(std::move(clock));
    // The socket's time-outs run on the connection's clock.
    m_socket->setClock([this] { return now(); });
    // The clock must be set by now, or the stamp would come from another time base. Dating it 100
    // ms back lets the first exchange start without a pause.
    m_lastIoTime = now() - PACING_MS;
    if (m_address.isNull()) {
        log(QStringLiteral("Trying to construct Bluetooth connection with an invalid service"));
        return;
    }
    QObject::connect(m_socket.data(), &TorvixSocket::socketError, this, &TorvixBluetoothConnection::handleSocketError);
    QObject::connect(m_socket.data(), &TorvixSocket::socketState, this,
                     &TorvixBluetoothConnection::handleSocketStateChanged);
}

TorvixBluetoothConnection::~TorvixBluetoothConnection()
{
    // The transport has to be shut here, because internalClose() is pure virtual once only the
    // base part is left. Disconnecting first keeps the socket's closing signals out of the slots,
    // and closeSequence() is used because close() would also schedule a deletion.
    if (getState() != Closed) {
        if (m_socket)
            m_socket->disconnect(this);
        closeSequence();
    }
}

void TorvixBluetoothConnection::connect()
{
    log(QStringLiteral("Connecting to Bluetooth socket"));
    if (getState() == Closed) {
        log(QStringLiteral("Cannot connect, connection is already closed."));
        return;
    }
    if (m_socket)
        m_socket->connect(m_service);
}

int TorvixBluetoothConnection::getError() const
{
    return m_socket ? m_socket->getError() : -1;
}

QString TorvixBluetoothConnection::getErrorString() const
{
    return m_socket ? m_socket->getErrorString() : tr("Unknown error %1").arg(getError());
}

QString TorvixBluetoothConnection::getDeviceName() const
{
    return m_address.getDeviceName();
}

void TorvixBluetoothConnection::internalClose()
{
    log(QStringLiteral("Closing Bluetooth connection"));
    if (m_socket)
        m_socket->close();
}

// Waits out the rest of the gap: with the last exchange ended at 1000 and the clock at 1030, it
// pauses 70 ms; from 1100 on it does not pause.
void TorvixBluetoothConnection::pace()
{
    qint64 const since = now() - m_lastIoTime;
    if (since < PACING_MS)
        m_pause(PACING_MS - since);
}

qint64 TorvixBluetoothConnection::sendData(QByteArray const& data)
{
    if (!m_socket || !m_socket->isValid()) {
        log(QStringLiteral("Attempting to send data on invalid Bluetooth socket"));
        return -2;
    }
    pace();
    // This copy turns null if the socket is destroyed during send(), which is then reported as -2
    // without touching it.
    QPointer<TorvixSocket> const socket = m_socket;
    qint64 const sent = socket->send(data);
    m_lastIoTime = now();
    if (!socket)
        return -2;
    if (socket->getError() != int(QBluetoothSocket::NoSocketError)) {
        log(QStringLiteral("Error %1 while sending data: %2.").arg(socket->getError()).arg(socket->getErrorString()));
        close();
        return -3;
    }
    if (sent == -1) {
        log(QStringLiteral("Sending Bluetooth data failed with error code %1").arg(getError()));
        close();
        return -1;
    }
    // A short write is only logged; the connection stays open and the caller gets the real count.
    if (sent != data.size())
        log(QStringLiteral("Incorrect number of Bluetooth bytes sent. Expected: %1 Actual: %2").arg(data.size()).arg(sent));
    return sent;
}

QByteArray TorvixBluetoothConnection::readData(int length, int timeoutMs)
{
    if (!m_socket)
        return QByteArray();
    pace();
    // Tested again because the pause is a replaceable function that may have run other code.
    QByteArray const received = m_socket ? m_socket->receive(length, timeoutMs) : QByteArray();
    m_lastIoTime = now();
    return received;
}

bool TorvixBluetoothConnection::isConnectionOpen() const
{
    return m_socket && m_socket->isOpen();
}

void TorvixBluetoothConnection::discardPendingInput()
{
    if (m_socket && m_socket->isOpen())
        m_socket->discardReceived();
}

void TorvixBluetoothConnection::handleSocketStateChanged(TorvixSocket::SocketStateType state)
{
    switch (state) {
    case QBluetoothSocket::UnconnectedState:
        setState(Closed);
        break;
    case QBluetoothSocket::ConnectingState:
        setState(Connecting);
        break;
    case QBluetoothSocket::ConnectedState:
        setState(Connected);
        break;
    case QBluetoothSocket::ClosingState:
        setState(Closing);
        break;
    default: // service lookup, bound, listening
        break;
    }
}

void TorvixBluetoothConnection::handleSocketError(TorvixSocket::ErrorType error)
{
    m_lastError = error;
    m_lastErrorString = m_socket ? m_socket->getErrorString() : QString();
    // close() ends in Closed, so ConnectionError has to be set after it to be the final state. The
    // object is still valid here, since close() at most schedules the deletion.
    close();
    setState(ConnectionError);
}

/*
 * Turns the signals of a Bluetooth socket into blocking calls. Arriving bytes pass from readyRead
 * through appendReceived into one buffer, and the same step ends the local event loop in which
 * receive sleeps; receive then hands out the whole buffer. send sleeps in loops of its own until
 * the outgoing queue is empty or stands still for a slice. Other events run during both waits, so
 * a close can happen in the middle of either.
 */
#include "devices/torvix/TorvixSocket.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {
void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}
} // namespace

TorvixSocket::TorvixSocket(QObject* parent)
    : QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, parent)
{
    QObject::connect(this, QOverload<QBluetoothSocket::SocketError>::of(&QBluetoothSocket::error), this,
                     &TorvixSocket::handleBluetoothSocketError);
    QObject::connect(this, &QBluetoothSocket::stateChanged, this, &TorvixSocket::handleBluetoothSocketStateChanged);
    QObject::connect(this, &QIODevice::readyRead, this, &TorvixSocket::handleBluetoothSocketReadyRead);
}

void TorvixSocket::handleBluetoothSocketError(QBluetoothSocket::SocketError error)
{
    emit socketError(int(error));
}

void TorvixSocket::handleBluetoothSocketStateChanged(QBluetoothSocket::SocketState state)
{
    emit socketState(int(state));
}

void TorvixSocket::handleBluetoothSocketReadyRead()
{
    appendReceived(readAll());
}

void TorvixSocket::close()
{
    abort();
    QBluetoothSocket::close();
    // Without this a sleeping receive would notice the close only at the end of its slice.
    wakeReceive();
}

void TorvixSocket::appendReceived(QByteArray const& bytes)
{
    m_receiveBuffer.append(bytes);
    wakeReceive();
}

void TorvixSocket::wakeReceive()
{
    if (m_waiting)
        m_waiting->quit();
}

void TorvixSocket::connect(TorvixService const& service)
{
    connectToService(service.getServiceInfo(), QIODevice::ReadWrite);
}

// Returns how many bytes left the outgoing queue. With 300 queued, a wake-up that finds 172 left
// counts 128, and one that finds 0 left returns 300. Each pass starts a new slice, so
// SEND_SLICE_MS limits a standstill, not the whole send.
qint64 TorvixSocket::send(QByteArray const& data)
{
    write(data);
    qint64 sent = 0;
    for (;;) {
        qint64 const before = bytesToWrite();
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        slice.setTimerType(Qt::CoarseTimer);
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(this, &QIODevice::bytesWritten, &loop, &QEventLoop::quit);
        slice.start(SEND_SLICE_MS);
        loop.exec();
        qint64 const after = bytesToWrite();
        sent += before - after;
        if (after == 0)
            return sent;
        if (after == before) {
            log(QStringLiteral("Stalled while sending data"));
            return sent;
        }
    }
}

qint64 TorvixSocket::now() const
{
    if (m_clock)
        return m_clock();
    return qint64(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// length is a threshold, not a cap: with 14 bytes buffered, a call for 10 returns all 14, and
// after a time-out fewer may come back, so the caller must check the size.
QByteArray TorvixSocket::receive(int length, int timeoutMs)
{
    // Sleeps until bytes arrive or a short slice passes (the socket's state is looked at after
    // each), not spinning through zero-delay timers. The time-out counts from the last arrival.
    int constexpr SLICE_MS = 50;
    qint64 lastArrival = now();
    int seen = 0;
    while (isOpen() && m_receiveBuffer.size() < length) {
        if (m_receiveBuffer.size() != seen) {
            lastArrival = now();
            seen = m_receiveBuffer.size();
        }
        qint64 const left = timeoutMs - (now() - lastArrival);
        if (left <= 0)
            break;
        QEventLoop loop;
        // An event delivered by exec() may call receive again. The outer loop is put back
        // afterwards, so m_waiting does not keep pointing to a loop that has gone out of scope.
        QEventLoop* const outer = m_waiting;
        m_waiting = &loop;
        QTimer::singleShot(int(qMin<qint64>(left, SLICE_MS)), &loop, &QEventLoop::quit);
        loop.exec();
        m_waiting = outer;
    }
    if (!isOpen()) {
        log(QStringLiteral("Attempting receive on closed socket"));
        return QByteArray();
    }
    if (now() - lastArrival >= timeoutMs)
        log(QStringLiteral("Receive timed out. Reading the data that is available."));
    QByteArray const result = m_receiveBuffer;
    m_receiveBuffer.clear();
    if (result.isNull())
        log(QStringLiteral("Reading from socket returned null byte array."));
    return result;
}

/*
 * Carries a TorvixConnection over a serial port. The constructors choose the port and start
 * watching it, connect opens it and reports the outcome through setState from the event loop, and
 * the protected overrides move the bytes. They share m_serialPort, a guarded pointer that is
 * tested again after waits, because events delivered meanwhile may close or delete the port. A
 * lost port is closed by a queued call, whose aboutToClose signal wakes a sleeping read.
 */
#include "devices/torvix/TorvixUSBConnection.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}

// Whether this user's rights keep the port from being opened for reading and writing.
bool accessDenied(QString const& location)
{
    if (location.isEmpty())
        return false;
    // AT_EACCESS checks the effective user, as opening the port does. errno is read only after a
    // failure, and only EACCES counts: a device that does not exist gives another code and is no
    // refusal.
    return ::faccessat(AT_FDCWD, QFile::encodeName(location).constData(), R_OK | W_OK, AT_EACCESS) != 0
        && errno == EACCES;
}

bool hungUp(int descriptor)
{
    if (descriptor < 0)
        return false;
    pollfd line{descriptor, POLLIN, 0};
    // The zero time-out makes poll return at once. Waiting input also gives a positive result, so
    // the POLLHUP bit has to be tested; poll reports it without being asked for it.
    return ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP);
}
} // namespace

TorvixUSBConnection::TorvixUSBConnection(QSerialPortInfo const& port, QObject* parent)
    : TorvixConnection(parent)
    , m_serialPort(new QSerialPort(port, this))
    , m_portInfo(port)
{
    watchPort();
}

// m_portInfo stays null here, so m_named is what tells getDeviceName that a port was given.
TorvixUSBConnection::TorvixUSBConnection(QString const& portName, QObject* parent)
    : TorvixConnection(parent)
    , m_serialPort(new QSerialPort(portName, this))
    , m_named(!portName.isEmpty())
{
    watchPort();
}

void TorvixUSBConnection::watchPort()
{
    QObject::connect(m_serialPort.data(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A failed open raises this signal too, with the port not open; connect deals with that
        // case itself.
        if (!m_serialPort || !m_serialPort->isOpen())
            return;
        // A line hung up (the cable pulled) reads as the end of input, which the port reports as
        // a read error, again at every pass of the event loop: only the hang-up tells it apart.
        bool const hangUp = error == QSerialPort::ReadError && hungUp(m_serialPort->handle());
        if (error != QSerialPort::ResourceError && !hangUp)
            return;
        log(QStringLiteral("USB port lost: %1")
                .arg(hangUp ? QStringLiteral("the line hung up") : m_serialPort->errorString()));
        // Closed once the port's own handler has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The port may have been deleted between the queuing and this call. With this as
                // the context object, the call is dropped if the connection is destroyed first.
                if (m_serialPort)
                    m_serialPort->close();
            },
            Qt::QueuedConnection);
    });
}

TorvixUSBConnection::~TorvixUSBConnection()
{
    // Done here and not left to the base destructor, where virtual calls no longer reach this
    // class's overrides.
    if (getState() != Closed)
        closeSequence();
    if (m_serialPort)
        m_serialPort->deleteLater();
}

void TorvixUSBConnection::connect()
{
    log(QStringLiteral("Connecting to USB socket"));
    if (getState() == Closed) {
        log(QStringLiteral("Cannot connect, connection is already closed."));
        return;
    }
    bool const opened = m_serialPort && m_serialPort->open(QIODevice::ReadWrite);
    // QSerialPort gives PermissionError for a port held by another program as well, so the rights
    // are checked separately before m_accessRefused is set.
    if (!opened && m_serialPort && m_serialPort->error() == QSerialPort::PermissionError) {
        QString const name = m_serialPort->portName();
        // A bare name such as ttyUSB0 becomes /dev/ttyUSB0; one that begins with a slash is taken
        // as a path already.
        QString const location = !m_portInfo.isNull()          ? m_portInfo.systemLocation()
                                 : name.startsWith(QLatin1Char('/')) ? name
                                                                     : QStringLiteral("/dev/") + name;
        m_accessRefused = accessDenied(location);
        log(QStringLiteral("USB port %1 refused: %2").arg(location, m_serialPort->errorString()));
    }
    // The port is opened above, but the state changes only after connect has returned to the event
    // loop. The pointer is tested again because the port may be gone by then.
    QTimer::singleShot(0, this, [this, opened] {
        if (!opened || !m_serialPort) {
            setState(ConnectionError);
            return;
        }
        // The line is set up before Connected is announced, since whoever reacts to that state may
        // send at once.
        m_serialPort->setBaudRate(BAUD_RATE, QSerialPort::AllDirections);
        m_serialPort->setDataBits(QSerialPort::Data8);
        m_serialPort->setStopBits(QSerialPort::OneStop);
        m_serialPort->setParity(QSerialPort::NoParity);
        setState(Connected);
    });
}

int TorvixUSBConnection::getError() const
{
    // QSerialPort's own codes start at 0 for no error, so -1 can only mean that there is no port.
    return m_serialPort ? int(m_serialPort->error()) : -1;
}

QString TorvixUSBConnection::getErrorString() const
{
    return m_serialPort ? m_serialPort->errorString() : QString();
}

QString TorvixUSBConnection::getDeviceName() const
{
    return !m_portInfo.isNull() || m_named ? QStringLiteral("TORVIX-USB") : QString();
}

void TorvixUSBConnection::internalClose()
{
    if (m_serialPort)
        m_serialPort->close();
}

// Returns -2 for a closed port, otherwise the result of write: the bytes accepted, or -1 on an
// error. A short count is only logged, so the caller has to compare it.
qint64 TorvixUSBConnection::sendData(QByteArray const& data)
{
    if (!isConnectionOpen()) {
        log(QStringLiteral("Attempting to send data on closed USB port"));
        return -2;
    }
    qint64 const written = m_serialPort->write(data);
    // Hand the frame to the line now rather than on the next pass of the event loop.
    m_serialPort->flush();
    if (written != data.size())
        log(QStringLiteral("Incorrect number of USB bytes sent. Expected: %1 Actual: %2").arg(data.size()).arg(written));
    return written;
}

void TorvixUSBConnection::discardPendingInput()
{
    if (!isConnectionOpen())
        return;
    m_serialPort->clear(QSerialPort::Input);
    m_serialPort->readAll();
}

// The time limit covers the whole read and does not restart when bytes arrive: with 500 ms allowed
// and a first part after 300, the next sleep lasts at most 200. The result may be shorter or
// longer than length. A null array means that the port is gone or closed, an empty one that
// nothing came.
QByteArray TorvixUSBConnection::readData(int length, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    if (!m_serialPort) {
        log(QStringLiteral("Trying to read on a null port"));
        return QByteArray();
    }
    while (m_serialPort && m_serialPort->isOpen() && m_serialPort->bytesAvailable() < length
           && timer.elapsed() < timeoutMs) {
        // Sleep until bytes arrive, the port closes, or the time is up; queued calls are
        // delivered meanwhile.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // None of these signals decides the outcome: each ends the sleep, and the loop's condition
        // then looks at the port, the byte count and the time again.
        QObject::connect(m_serialPort.data(), &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(m_serialPort.data(), &QIODevice::aboutToClose, &loop, &QEventLoop::quit);
        QObject::connect(m_serialPort.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(this, &TorvixConnection::tryingToClose, &loop, &QEventLoop::quit);
        // The time can run out between the loop's check and this line; the lower bound of 1 keeps
        // the interval from being zero or negative.
        deadline.start(int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
        loop.exec();
    }
    if (!m_serialPort) {
        log(QStringLiteral("Trying to read on a null port"));
        return QByteArray();
    }
    if (!m_serialPort->isOpen()) {
        log(QStringLiteral("Trying to read on a closed connection"));
        return QByteArray();
    }
    if (timer.elapsed() >= timeoutMs)
        log(QStringLiteral("Timed out when reading data. Returning whatever can be read."));
    QByteArray result = m_serialPort->readAll();
    // An empty array that is not null keeps null reserved for a missing or closed port.
    if (result.isNull())
        result = QByteArray("");
    return result;
}

bool TorvixUSBConnection::isConnectionOpen() const
{
    return m_serialPort && m_serialPort->isOpen();
}

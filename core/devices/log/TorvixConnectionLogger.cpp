/*
 * Appends time-stamped lines to a log file that is open only while at least one user has enabled
 * it. The static calls go through the one shared instance to logWithTimestamp, which moves a full
 * file aside, formats the line and flushes it. Until enable has opened the file, lines are dropped
 * silently. File, stream and count are shared between threads under one recursive lock, which lets
 * the public operations call each other while holding it.
 */
#include "devices/log/TorvixConnectionLogger.h"

#include <QBluetoothDeviceInfo>
#include <QBluetoothServiceInfo>
#include <QBluetoothUuid>
#include <QDateTime>
#include <QDir>
#include <QSerialPortInfo>
#include <QStringList>
#include <QSysInfo>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

QString const TorvixConnectionLogger::LOG_FILE_NAME = QStringLiteral("TorvixConnectionLog.log");

namespace {

// Holds the logger's lock for a scope if it could be had in time. Users must check locked() before
// they touch the shared state. A thread that already holds the lock gets it again at once.
class TryLock
{
public:
    explicit TryLock(QRecursiveMutex& mutex)
        : m_mutex(mutex)
        , m_locked(mutex.tryLock(TorvixConnectionLogger::LOCK_TIMEOUT_MS))
    {
        if (!m_locked)
            qCritical("Failed to gain access to torvix logger");
    }
    ~TryLock()
    {
        // Unlocking a mutex this thread did not get is undefined behaviour, hence the flag.
        if (m_locked)
            m_mutex.unlock();
    }
    // A copy would unlock the mutex a second time.
    TryLock(TryLock const&) = delete;
    TryLock& operator=(TryLock const&) = delete;
    bool locked() const { return m_locked; }

private:
    QRecursiveMutex& m_mutex;
    bool m_locked;
};

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Each line takes the lock on its own, so lines of other threads can fall between those of one
// dump.
void logIndented(QStringList const& lines)
{
    for (QString const& line : lines)
        TorvixConnectionLogger::log(QStringLiteral("    %1").arg(line));
}

} // namespace

TorvixConnectionLogger& TorvixConnectionLogger::getLogger()
{
    // C++ builds a local static once even when several threads arrive together. The log's folder
    // is fixed at this moment.
    static TorvixConnectionLogger logger;
    return logger;
}

void TorvixConnectionLogger::log(QString const& text)
{
    getLogger().logWithTimestamp(text);
}

// Only settles the path; the file is opened by enable.
TorvixConnectionLogger::TorvixConnectionLogger(QString const& fileName)
    : m_file(QDir::current().absoluteFilePath(fileName))
{
}

TorvixConnectionLogger::~TorvixConnectionLogger()
{
    // Waits without a time limit, unlike the other operations. With the lock held, the try-lock in
    // disable succeeds at once, so each round lowers the count and the loop ends.
    m_lock.lock();
    while (m_enableCount > 0)
        disable();
    // Destroying a mutex that is still locked is undefined, so it is released before the members
    // go.
    m_lock.unlock();
}

void TorvixConnectionLogger::enable()
{
    TryLock const lock(m_lock);
    if (!lock.locked())
        return;
    // Only the step from 0 to 1 opens the file. The count rises even if opening fails; lines are
    // then dropped, and opening is tried again only after the count has been back at 0.
    if (m_enableCount++ > 0)
        return;
    if (m_file.open(QIODevice::Append | QIODevice::Text))
        m_stream.setDevice(&m_file);
    logWithTimestamp(QStringLiteral("Logging enabled on %1 version %2")
                         .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion()));
}

void TorvixConnectionLogger::disable()
{
    TryLock const lock(m_lock);
    if (!lock.locked())
        return;
    // A count of 2 becomes 1 and the file stays open; 1 becomes 0 and the file closes. A surplus
    // call takes 0 to -1 and runs on, so the count is set back to 0 below; the file is already
    // closed then and no line is written.
    if (m_enableCount-- > 1)
        return;
    m_enableCount = 0;
    // Must come before the stream is detached and the file closed, or the last line would be lost.
    logWithTimestamp(QStringLiteral("Logging disabled"));
    m_stream.setDevice(nullptr);
    m_file.close();
}

QString TorvixConnectionLogger::formatLine(qint64 msecsSinceEpoch, QString const& text)
{
    // What QDateTime's "yyyy-MM-dd HH:mm:ss.zzz t" gives for local time, without Qt's calendars
    // and locales, which are gone when the last line is written at exit.
    qint64 const milliseconds = ((msecsSinceEpoch % 1000) + 1000) % 1000;
    // The double remainder above keeps the milliseconds from 0 to 999 before 1970 too: -1 gives
    // 999 ms, and (-1 - 999) / 1000 gives second -1.
    time_t const seconds = time_t((msecsSinceEpoch - milliseconds) / 1000);
    struct tm local = {};
    char stamp[128] = {};
    char zone[32] = {};
    // Fills the caller's own structure, so threads share no buffer. If the conversion fails, the
    // stamp stays empty and the line starts with the colon.
    if (localtime_r(&seconds, &local)) {
        std::strftime(zone, sizeof zone, "%Z", &local);
        // The C library counts years from 1900 and months from 0.
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s", local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(milliseconds), zone);
    }
    return QString::fromLatin1(stamp) + QLatin1String(": ") + text;
}

void TorvixConnectionLogger::logWithTimestamp(QString const& text)
{
    TryLock const lock(m_lock);
    if (!lock.locked() || !m_file.isOpen() || !m_file.isWritable())
        return;
    // Checked before writing, so a file can pass the limit by its last line.
    rotateIfFull();
    // Rotation closes the file and may fail to open the new one.
    if (!m_file.isOpen())
        return;
    m_stream << formatLine(QDateTime::currentMSecsSinceEpoch(), text) << '\n';
    // Two buffers are emptied: the stream's into the file object, then the file object's to the
    // system.
    m_stream.flush();
    if (m_stream.status() != QTextStream::Ok || !m_file.flush()) {
        qCritical("Unable to flush TORVIX connection log");
        // The stream keeps an error until it is reset; otherwise every later line would be
        // reported as failed.
        m_stream.resetStatus();
    }
}

void TorvixConnectionLogger::rotateIfFull()
{
    if (m_file.size() < MAX_FILE_SIZE)
        return;
    // The stream must let go of the file before it is closed and renamed.
    m_stream.flush();
    m_stream.setDevice(nullptr);
    m_file.close();
    QString const previous = m_file.fileName() + QStringLiteral(".1");
    // QFile::rename does not replace an existing file, so the older one has to go first.
    QFile::remove(previous);
    // The static rename leaves m_file's own name alone, so the open below starts a new file under
    // the old name. If renaming fails, the old file is continued and the next line tries again.
    QFile::rename(m_file.fileName(), previous);
    if (m_file.open(QIODevice::Append | QIODevice::Text))
        m_stream.setDevice(&m_file);
}

void TorvixConnectionLogger::logBluetoothServiceFound(QBluetoothServiceInfo const& serviceInfo)
{
    QBluetoothDeviceInfo const device = serviceInfo.device();
    auto const configurations = device.coreConfigurations();
    QStringList lines;
    // The service class bits are padded to 16 binary digits: 5 is shown as 0000000000000101.
    lines << QStringLiteral("Address: %1").arg(device.address().toString())
          << QStringLiteral("Core configurations: %1").arg(int(configurations))
          << QStringLiteral("Standard: %1 BLE: %2")
                 .arg(flag(configurations & QBluetoothDeviceInfo::BaseRateCoreConfiguration),
                      flag(configurations & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
          << QStringLiteral("Device UUID: %1").arg(device.deviceUuid().toString())
          << QStringLiteral("Cached: %1").arg(flag(device.isCached()))
          << QStringLiteral("Valid device: %1").arg(flag(device.isValid()))
          << QStringLiteral("Major device class: %1").arg(int(device.majorDeviceClass()))
          << QStringLiteral("Minor device class: %1").arg(int(device.minorDeviceClass()))
          << QStringLiteral("Device name: %1").arg(device.name())
          << QStringLiteral("Signal Strength: %1").arg(device.rssi())
          << QStringLiteral("Service class bitfield: %1")
                 .arg(uint(device.serviceClasses()), 16, 2, QLatin1Char('0'))
          << QStringLiteral("Complete: %1").arg(flag(serviceInfo.isComplete()))
          << QStringLiteral("Registered: %1").arg(flag(serviceInfo.isRegistered()))
          << QStringLiteral("Valid service: %1").arg(flag(serviceInfo.isValid()))
          << QStringLiteral("Protocol service multiplexer: %1").arg(serviceInfo.protocolServiceMultiplexer())
          << QStringLiteral("Server channel: %1").arg(serviceInfo.serverChannel())
          << QStringLiteral("Service class UUIDs:");
    // These four spaces add to the four of logIndented, which puts the UUIDs one level below their
    // heading.
    for (QBluetoothUuid const& uuid : serviceInfo.serviceClassUuids())
        lines << QStringLiteral("    %1").arg(uuid.toString());
    QString socketProtocol = QStringLiteral("Unknown");
    if (serviceInfo.socketProtocol() == QBluetoothServiceInfo::L2capProtocol)
        socketProtocol = QStringLiteral("L2CAP");
    else if (serviceInfo.socketProtocol() == QBluetoothServiceInfo::RfcommProtocol)
        socketProtocol = QStringLiteral("RFCOMM");
    // An attribute the service lacks gives an empty text here rather than an error.
    lines << QStringLiteral("Description: %1")
                 .arg(serviceInfo.attribute(QBluetoothServiceInfo::ServiceDescription).toString())
          << QStringLiteral("Service name: %1")
                 .arg(serviceInfo.attribute(QBluetoothServiceInfo::ServiceName).toString())
          << QStringLiteral("Provider: %1")
                 .arg(serviceInfo.attribute(QBluetoothServiceInfo::ServiceProvider).toString())
          << QStringLiteral("UUID: %1")
                 .arg(serviceInfo.attribute(QBluetoothServiceInfo::ServiceId)
                          .value<QBluetoothUuid>()
                          .toString())
          << QStringLiteral("Socket protocol: %1").arg(socketProtocol);
    log(QStringLiteral("Bluetooth service found"));
    logIndented(lines);
}

void TorvixConnectionLogger::logUSBServiceFound(QSerialPortInfo const& portInfo)
{
    // A missing id stays empty so that it cannot be taken for id 0. Ids are in hexadecimal without
    // a prefix: 255 gives "ff".
    auto const hexId = [](bool present, quint16 id) {
        return present ? QString::number(id, 16) : QString();
    };
    QStringList lines;
    lines << QStringLiteral("Port: %1").arg(portInfo.portName())
          << QStringLiteral("Location: %1").arg(portInfo.systemLocation())
          << QStringLiteral("Description: %1").arg(portInfo.description())
          << QStringLiteral("Manufacturer: %1").arg(portInfo.manufacturer())
          << QStringLiteral("Vendor Id: %1")
                 .arg(hexId(portInfo.hasVendorIdentifier(), portInfo.vendorIdentifier()))
          << QStringLiteral("Product Id: %1")
                 .arg(hexId(portInfo.hasProductIdentifier(), portInfo.productIdentifier()))
          << QStringLiteral("Busy: %1").arg(portInfo.isBusy() ? QStringLiteral("Yes") : QStringLiteral("No"));
    log(QStringLiteral("USB device discovered"));
    logIndented(lines);
}

#include "devices/log/TorvixConnectionLogger.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QtGlobal>

QString const TorvixConnectionLogger::LOG_FILE_NAME = QStringLiteral("TorvixConnectionLog.log");

namespace {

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
        if (m_locked)
            m_mutex.unlock();
    }
    TryLock(TryLock const&) = delete;
    TryLock& operator=(TryLock const&) = delete;
    bool locked() const { return m_locked; }

private:
    QRecursiveMutex& m_mutex;
    bool m_locked;
};

} // namespace

TorvixConnectionLogger& TorvixConnectionLogger::getLogger()
{
    static TorvixConnectionLogger logger;
    return logger;
}

TorvixConnectionLogger::TorvixConnectionLogger(QString const& fileName)
    : m_file(QDir::current().absoluteFilePath(fileName))
{
}

TorvixConnectionLogger::~TorvixConnectionLogger()
{
    m_stream.flush();
    m_file.close();
}

void TorvixConnectionLogger::enable()
{
    TryLock const lock(m_lock);
    if (!lock.locked())
        return;
    if (m_enableCount++ > 0)
        return;
    if (!m_file.isOpen() && m_file.open(QIODevice::Append | QIODevice::Text))
        m_stream.setDevice(&m_file);
    writeLine(QStringLiteral("Logging enabled on %1 version %2")
                  .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion()));
}

void TorvixConnectionLogger::log(QString const& message)
{
    TryLock const lock(m_lock);
    if (lock.locked() && m_enableCount > 0)
        writeLine(message);
}

void TorvixConnectionLogger::writeLine(QString const& message)
{
    if (!m_file.isOpen())
        return;
    m_stream << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << message << '\n';
    m_stream.flush();
}

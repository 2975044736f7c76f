/*
 * Keeps the message catchers as a stack linked through m_previous, with s_catcher as its top;
 * catchMessage appends to that one alone, so an inner catcher hides the outer ones until it is
 * destroyed.
 */
#include "TestSupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

namespace pellwick::test {

namespace {
// Guards s_catcher and the append to its list, as any thread may log.
QMutex s_catcherMutex;
MessageCatcher* s_catcher = nullptr;
} // namespace

MessageCatcher::MessageCatcher()
{
    QMutexLocker lock(&s_catcherMutex);
    m_previous = s_catcher;
    s_catcher = this;
}

MessageCatcher::~MessageCatcher()
{
    // Catchers must end in reverse order of their making, since m_previous becomes the top
    // whatever s_catcher holds now.
    QMutexLocker lock(&s_catcherMutex);
    s_catcher = m_previous;
}

QStringList MessageCatcher::texts(QtMsgType type) const
{
    QStringList result;
    for (auto const& message : m_messages) {
        if (message.type == type)
            result << message.text;
    }
    return result;
}

QStringList MessageCatcher::problems() const
{
    QStringList result;
    for (auto const& message : m_messages) {
        if (message.type == QtWarningMsg || message.type == QtCriticalMsg || message.type == QtFatalMsg)
            result << message.text;
    }
    return result;
}

// Returns true when a catcher took the message.
bool catchMessage(QtMsgType type, QString const& text)
{
    QMutexLocker lock(&s_catcherMutex);
    if (!s_catcher)
        return false;
    s_catcher->m_messages.append({type, text, QThread::currentThread()});
    return true;
}

QString testDataPath(QString const& relative)
{
    QString const root = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("PELLWICK_TEST_DATA"), QStringLiteral(PELLWICK_TEST_DATA_DIR));
    return root + QLatin1Char('/') + relative;
}

void fireNow(QTimer* timer)
{
    // Stopped first, or the timer would fire again when its interval passes.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

} // namespace pellwick::test

#pragma once
// Shared helpers of the test programs.
//
// The test main installs a message handler: a warning, critical or fatal message that no
// MessageCatcher is waiting for fails the running test. Tests that expect messages hold a
// MessageCatcher for as long as the messages may come and then look at what it caught. A
// "No such method", "No such signal" or "No such slot" warning fails the test even then.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ctime>

class QThread;
class QTimer;

namespace pellwick::test {

struct CaughtMessage
{
    QtMsgType type;
    QString text;
    // The thread that logged it.
    QThread* thread = nullptr;
};

bool catchMessage(QtMsgType type, QString const& text);

class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(MessageCatcher const&) = delete;
    MessageCatcher& operator=(MessageCatcher const&) = delete;

    QList<CaughtMessage> const& messages() const { return m_messages; }
    // Texts of the caught messages of one type (debug messages are caught too).
    QStringList texts(QtMsgType type) const;
    // Texts of the warnings, critical and fatal messages.
    QStringList problems() const;
    void clear() { m_messages.clear(); }

private:
    friend bool catchMessage(QtMsgType, QString const&);
    QList<CaughtMessage> m_messages;
    MessageCatcher* m_previous = nullptr;
};

// The temporary folder that stands for the user's home during this test program.
QString temporaryHome();

// Folder of the hand-written test files (tests/data).
QString testDataPath(QString const& relative);

// Sets the process's time zone (a TZ value, e.g. "XXX-2" for two hours east of UTC all year) for
// the life of the holder.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(char const* zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(ScopedTimeZone const&) = delete;
    ScopedTimeZone& operator=(ScopedTimeZone const&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

// Ends a running single-shot timer now, as if its interval had passed.
void fireNow(QTimer* timer);

} // namespace pellwick::test

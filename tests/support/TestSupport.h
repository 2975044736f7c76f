#pragma once
// Shared helpers of the test programs.
//
// The test main installs a message handler: a warning, critical or fatal message that no
// MessageCatcher is waiting for fails the running test. Tests that expect messages hold a
// MessageCatcher for as long as the messages may come and then look at what it caught.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTimer;

namespace pellwick::test {

struct CaughtMessage
{
    QtMsgType type;
    QString text;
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

// Ends a running single-shot timer now, as if its interval had passed.
void fireNow(QTimer* timer);

} // namespace pellwick::test

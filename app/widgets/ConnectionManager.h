#pragma once
// Switchable signal/slot connections of a window.
//
// A window records the connections through which it reacts to its own controls, and switches
// them all off around every programmatic update of those controls, so the update does not come
// back to it as a user action. Switching off nests: only the outermost disconnect/connect pair
// touches the connections. A new manager starts switched off (depth 1): connections recorded while
// the window is built take effect at its first connectSignals().
//
// The signature strings are not copied: pass SIGNAL()/SLOT() literals. Recorded senders and
// receivers must outlive their records; the destructor disconnects nothing (Qt drops the
// connections of a destroyed object itself). GUI thread only.

#include <QList>

class QObject;

class ConnectionManager
{
public:
    struct SignalConnection
    {
        QObject* sender;
        char const* signal;
        QObject* receiver;
        char const* method;
    };

    ConnectionManager();

    // Records a connection; connects it at once only while the manager is live.
    void addSignal(QObject* sender, char const* signal, QObject* receiver, char const* method);
    // Closes one switched-off level; closing the last one connects every record.
    void connectSignals();
    // Opens one switched-off level; the first one disconnects every record.
    void disconnectSignals();
    // Disconnects the records if live, forgets them and leaves the manager switched off.
    void clearSignals();

    bool isLive() const { return disconnectDepth == 0; }
    int depth() const { return disconnectDepth; }

private:
    QList<SignalConnection> connections;
    int disconnectDepth;
};

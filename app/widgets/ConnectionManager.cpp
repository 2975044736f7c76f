/*
 * Keeps connection records and a depth counter together: the records are connected when the depth
 * falls to 0 and disconnected when it leaves 0, and calls in between only count.
 */
#include "widgets/ConnectionManager.h"

#include <QObject>

ConnectionManager::ConnectionManager()
    : disconnectDepth(1)
{
}

void ConnectionManager::addSignal(QObject* sender, char const* signal, QObject* receiver, char const* method)
{
    connections.append({sender, signal, receiver, method});
    if (disconnectDepth == 0)
        QObject::connect(sender, signal, receiver, method, Qt::AutoConnection);
}

void ConnectionManager::connectSignals()
{
    // Surplus calls at depth 0 are ignored, so the counter never goes negative and the records are
    // not connected again.
    if (disconnectDepth == 0)
        return;
    if (--disconnectDepth != 0)
        return;
    QList<SignalConnection> const snapshot = connections;
    for (SignalConnection const& c : snapshot)
        QObject::connect(c.sender, c.signal, c.receiver, c.method, Qt::AutoConnection);
}

void ConnectionManager::disconnectSignals()
{
    if (disconnectDepth == 0) {
        QList<SignalConnection> const snapshot = connections;
        for (SignalConnection const& c : snapshot)
            QObject::disconnect(c.sender, c.signal, c.receiver, c.method);
    }
    ++disconnectDepth;
}

void ConnectionManager::clearSignals()
{
    // At a depth of 3 nothing is connected, and the depth stays 3.
    if (disconnectDepth == 0)
        disconnectSignals();
    connections.clear();
}

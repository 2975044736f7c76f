/*
 * Keeps the connection's state, its shutdown and the search for stored runs, apart from how the
 * bytes travel. State changes go through setState(), which tells listeners. Operations that run
 * events hold a BusyScope, and close() consults its counter to delete the object now or when the
 * last scope ends.
 */
#include "devices/torvix/TorvixConnection.h"

#include "devices/log/TorvixConnectionLogger.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
void log(QString const& text)
{
    TorvixConnectionLogger::log(text);
}

// Counts from the first call, so only differences between two readings mean anything.
qint64 steadyMilliseconds()
{
    static QElapsedTimer const timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}
} // namespace

TorvixConnection::TorvixConnection(QObject* parent)
    : QObject(parent)
    , m_clock(&steadyMilliseconds)
{
    // Queued signals between threads can carry these types only once they are registered.
    qRegisterMetaType<TorvixConnection::ConnectionStateType>("TorvixConnection::ConnectionStateType");
    qRegisterMetaType<Torvix::RunSummary>("Torvix::RunSummary");
    qRegisterMetaType<QList<Torvix::RunSummary>>("QList<Torvix::RunSummary>");
}

void TorvixConnection::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&steadyMilliseconds);
}

void TorvixConnection::setState(ConnectionStateType state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a listener calling getState() sees the new state.
    m_state = state;
    emit stateChanged(state);
}

void TorvixConnection::authenticate(QString const& password)
{
    if (m_state == Closed) {
        log(QStringLiteral("Cannot authenticate, connection is already closed."));
        return;
    }
    BusyScope const busy(this);
    setState(Authenticating);
    int const result = tryToAuthenticate(password);
    if (result == BAD_PASSWORD) {
        log(QStringLiteral("Unable to authenticate, bad password"));
        setState(BadPassword);
    } else if (result == AUTHENTICATED) {
        log(QStringLiteral("Authenticated"));
        setState(Authenticated);
    } else {
        log(QStringLiteral("Unable to authenticate: %1").arg(result));
        setState(AuthenticationFailed);
    }
}

void TorvixConnection::closeSequence()
{
    if (m_state != Closing)
        setState(Closing);
    // Set before the transport shuts, so a read loop further up the stack stops at its next check.
    m_interruptRequested = true;
    emit tryingToClose();
    internalClose();
    setState(Closed);
}

void TorvixConnection::close()
{
    if (m_state == Closed)
        return;
    closeSequence();
    // With an operation still on the stack, the deletion is left to the outermost BusyScope.
    if (m_busy > 0)
        m_deletePending = true;
    else
        deleteLater();
}

TorvixConnection::BusyScope::BusyScope(TorvixConnection* connection)
    : m_connection(connection)
{
    ++m_connection->m_busy;
}

TorvixConnection::BusyScope::~BusyScope()
{
    // Nested scopes only count down: from 2 to 1 nothing happens, from 1 to 0 a pending deletion
    // is scheduled.
    if (--m_connection->m_busy == 0 && m_connection->m_deletePending) {
        m_connection->m_deletePending = false;
        m_connection->deleteLater();
    }
}

bool TorvixConnection::processEventsAndCheckInterrupt()
{
    // Events run before the flag is read, so an interruption queued until now counts at once.
    QCoreApplication::processEvents();
    return m_interruptRequested;
}

void TorvixConnection::findRuns()
{
    BusyScope const busy(this);
    log(QStringLiteral("Finding runs"));
    Torvix::Parameters parameters;
    if (!readParameters(&parameters, 1000)) {
        log(QStringLiteral("Unable to read parameters while finding runs"));
        emit runFindingError();
        return;
    }
    // The total covers the sectors plus each readable run: sectors of 4000 bytes and runs of 1000
    // and 2000 give 7000. A run whose summary fails is left out of both list and total.
    qint64 total = parameters.sectorsSize;
    QList<Torvix::RunSummary> runs;
    for (int i = 0; i < parameters.runCount; ++i) {
        Torvix::RunSummary summary;
        if (!readRunSummary(&summary, i)) {
            log(QStringLiteral("Problem reading summary for run %1").arg(i));
            continue;
        }
        runs.append(summary);
        total += summary.size();
    }
    log(QStringLiteral("%1 runs found").arg(runs.size()));
    emit runsFound(runs, int(total));
}

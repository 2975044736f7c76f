/*
 * Keeps a base value and the source time it belongs to, and works out the current value from both
 * on demand, without a timer.
 */
#include "video/player/ExternalClock.h"

#include <chrono>

TimeSource steadyTimeSource()
{
    return [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
}

ExternalClock::ExternalClock(QObject* parent, TimeSource source)
    : QObject(parent)
    , m_now(source ? std::move(source) : steadyTimeSource())
{
}

void ExternalClock::setTimeSource(TimeSource source)
{
    // Read from the old source before the swap, as two sources may count from different origins.
    qint64 const value = valueMs();
    m_now = source ? std::move(source) : steadyTimeSource();
    m_baseMs = value;
    m_runningSince = now();
}

void ExternalClock::start()
{
    // A second start must not move m_runningSince, or the time run so far would be lost.
    if (m_running)
        return;
    m_runningSince = now();
    m_running = true;
}

void ExternalClock::pause(bool paused)
{
    if (paused) {
        // Taken while still running: base 1000, started at 5000, paused at 5400 freezes at 1400.
        m_baseMs = valueMs();
        m_running = false;
    } else {
        start();
    }
}

void ExternalClock::reset()
{
    m_baseMs = 0;
    m_running = false;
}

void ExternalClock::updateExternalClock(qint64 ms)
{
    m_baseMs = ms;
    m_runningSince = now();
}

qint64 ExternalClock::valueMs() const
{
    return m_running ? m_baseMs + (now() - m_runningSince) : m_baseMs;
}

double ExternalClock::value() const
{
    return double(valueMs()) / 1000.0;
}

#pragma once
// RetryBackoff: the delays of the retries after failures that follow each other: the first
// retry after `firstMs`, the next after `baseMs`, then twice as long each time, never longer than
// `ceilingMs`. A success resets it. A value type; any thread.

#include <QtGlobal>

class RetryBackoff
{
public:
    RetryBackoff(int firstMs, int baseMs, int ceilingMs)
        : m_first(firstMs)
        , m_base(baseMs)
        , m_ceiling(ceilingMs)
    {
    }

    // Counts a failure; the delay before the retry it calls for.
    int nextDelay()
    {
        ++m_failures;
        if (m_failures == 1)
            return qMin(m_first, m_ceiling);
        qint64 delay = m_base;
        for (int i = 2; i < m_failures && delay < m_ceiling; ++i)
            delay *= 2;
        return int(qMin<qint64>(delay, m_ceiling));
    }

    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    int m_first;
    int m_base;
    int m_ceiling;
    int m_failures = 0;
};

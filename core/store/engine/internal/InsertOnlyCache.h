#pragma once
// InsertOnlyCache<T>: a bounded most-recently-used set of handles that keeps the objects it holds
// alive. T is a JyxReference; entries are compared and indexed by object identity.
//
// insert() puts a value at the front: a new value (a miss) may push the least recently used
// entry out, a value already present (a hit) only moves to the front. The cache owns one handle
// per entry; clear() and the destructor let them all go.
//
// Locking: insert, clear and the readers take the cache's mutex (not recursive). Handles that
// leave the cache are released only after the mutex is unlocked, so a destructor that runs
// because of an eviction or a clear may use the cache again (and may drop the last handle of the
// cache's owner) without deadlocking or touching a cache in the middle of a change.
//
// Every 10,000,000 inserts, starting at the 10,000th, the hit rate is logged at info level.

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>
#include <QtGlobal>

#include <list>
#include <utility>

template <class T> class InsertOnlyCache
{
public:
    explicit InsertOnlyCache(int capacity)
        : m_capacity(capacity)
    {
    }
    InsertOnlyCache(InsertOnlyCache const&) = delete;
    InsertOnlyCache& operator=(InsertOnlyCache const&) = delete;
    ~InsertOnlyCache() { clear(); }

    void insert(T const& value)
    {
        if (value.isNull())
            return;
        std::list<T> evicted;
        quint32 hits = 0;
        quint64 total = 0;
        {
            QMutexLocker locker(&m_mutex);
            Key const key = value.data();
            auto const found = m_index.constFind(key);
            if (found == m_index.constEnd()) {
                ++m_misses;
                m_list.push_front(value);
                m_index.insert(key, m_list.begin());
                if (int(m_list.size()) > m_capacity) {
                    // Moved out, released after unlocking.
                    evicted.splice(evicted.begin(), m_list, std::prev(m_list.end()));
                    m_index.remove(evicted.front().data());
                }
            } else {
                ++m_hits;
                m_list.splice(m_list.begin(), m_list, found.value());
            }
            hits = m_hits;
            total = quint64(m_hits) + m_misses;
        }
        if (total != 0 && total % STATISTICS_PERIOD == STATISTICS_FIRST)
            qInfo("IOC %p Hits: %d (%.2f%%)", static_cast<void const*>(this), int(hits), hits * 100.0 / double(total));
    }

    // Lets every entry go; the counters stay.
    void clear()
    {
        std::list<T> released;
        {
            QMutexLocker locker(&m_mutex);
            released.swap(m_list);
            m_index.clear();
        }
    }

    int size() const
    {
        QMutexLocker locker(&m_mutex);
        return int(m_list.size());
    }
    int getCapacity() const { return m_capacity; }
    quint32 getHits() const
    {
        QMutexLocker locker(&m_mutex);
        return m_hits;
    }
    quint32 getMisses() const
    {
        QMutexLocker locker(&m_mutex);
        return m_misses;
    }
    bool contains(T const& value) const
    {
        QMutexLocker locker(&m_mutex);
        return m_index.contains(value.data());
    }
    // The most recently inserted or touched entry; null when the cache is empty.
    T front() const
    {
        QMutexLocker locker(&m_mutex);
        return m_list.empty() ? T() : m_list.front();
    }

    static constexpr quint64 STATISTICS_PERIOD = 10000000;
    static constexpr quint64 STATISTICS_FIRST = 10000;

private:
    using Key = typename T::element_type const*;

    int const m_capacity;
    std::list<T> m_list;
    QHash<Key, typename std::list<T>::iterator> m_index;
    mutable QMutex m_mutex;
    quint32 m_hits = 0;
    quint32 m_misses = 0;
};

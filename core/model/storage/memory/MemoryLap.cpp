/*
 * Changes a lap's fields and reports them to monitors and to the owning run. Most setters go
 * through assign, which notifies the lap's monitors first and then calls the run's lapChanged,
 * where the run decides what to reset. Comments are the exception: they are stored without telling
 * anyone.
 */
#include "model/storage/memory/MemoryLap.h"

#include "model/storage/memory/MemoryRun.h"
#include "model/foundation/NotAvailable.h"

MemoryLap::MemoryLap(MemoryStore* store, int id, MemoryRun* run)
    : MemoryEntity(store, id)
    , m_run(run)
{
}

template <class T> void MemoryLap::assign(T& field, T const& value, Lap::Fields change)
{
    if (field == value)
        return;
    field = value;
    callMonitors(QVariant::fromValue(change));
    // The run is null once it has detached its laps; the lap can still be changed then.
    if (m_run)
        m_run->lapChanged(this, change);
}

void MemoryLap::setRemoved(bool removed)
{
    assign(m_removed, removed, Lap::REMOVED);
}

void MemoryLap::setIsFullLap(bool fullLap)
{
    assign(m_fullLap, fullLap, Lap::FULL_LAP);
}

void MemoryLap::setLapType(Type type)
{
    assign(m_type, type, Lap::LAP_TYPE);
}

void MemoryLap::setSplitTimes(QList<qint64> const& splitTimes)
{
    assign(m_splitTimes, splitTimes, Lap::SPLIT_TIMES);
}

void MemoryLap::setHidden(bool hidden)
{
    assign(m_hidden, hidden, Lap::HIDDEN);
}

void MemoryLap::setTags(QSet<QString> const& tags)
{
    assign(m_tags, tags, Lap::TAGS);
}

void MemoryLap::addTag(QString const& tag)
{
    // Works on a copy so that assign can compare: adding a tag the lap already has sends nothing.
    QSet<QString> tags = m_tags;
    tags.insert(tag);
    assign(m_tags, tags, Lap::TAGS);
}

void MemoryLap::setComments(QMap<qint64, QString> const& comments)
{
    m_comments = comments;
}

void MemoryLap::addComment(qint64 const& time, QString const& comment)
{
    m_comments.insert(time, comment);
}

void MemoryLap::removeComments(qint64 const& from, qint64 const& to)
{
    // Starts at the first key not below from. With comments at 10, 20 and 30, removing 10 to 20
    // leaves only 30; when from is greater than to, nothing is removed.
    auto it = m_comments.lowerBound(from);
    while (it != m_comments.end() && it.key() <= to)
        it = m_comments.erase(it);
}

void MemoryLap::setColor(QColor const& color)
{
    // Two invalid colours are the same "no colour of its own".
    if (m_color == color || (!m_color.isValid() && !color.isValid()))
        return;
    m_color = color;
    callMonitors(QVariant::fromValue(Lap::COLOR));
    if (m_run)
        m_run->lapChanged(this, Lap::COLOR);
}

JyxReference<Run> MemoryLap::getRun()
{
    return JyxReference<Run>(m_run);
}

void MemoryLap::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Lap::writeToStream");
}

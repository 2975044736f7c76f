/*
 * Carries out the changes of an in-memory channel and tells its monitors about them. Plain fields
 * go through assign, which compares, stores and then notifies. Properties and logger ids share one
 * map but notify differently: a property sends a value built from its key, a logger id sends its
 * field. Whether the channel has data is asked of the store.
 */
#include "model/storage/memory/MemoryChannel.h"

#include "model/storage/MemoryStore.h"
#include "model/foundation/NotAvailable.h"

MemoryChannel::MemoryChannel(MemoryStore* store, int id)
    : MemoryEntity(store, id)
{
}

// Stores before notifying, so a monitor that reads the channel back sees the new value.
template <class T> void MemoryChannel::assign(T& field, T const& value, Fields change)
{
    if (field == value)
        return;
    field = value;
    callMonitors(QVariant::fromValue(change));
}

void MemoryChannel::setRemoved(bool removed)
{
    assign(m_removed, removed, FIELD_REMOVED);
}

void MemoryChannel::writeToStream(JyxDataStream&)
{
    throwNotAvailableInStore("Channel::writeToStream");
}

// A null value removes the key. There is no comparison with the old value, so monitors are called
// even when the map stays the same.
void MemoryChannel::setProperty(PropertyKey key, QVariant const& value)
{
    if (value.isNull())
        m_properties.remove(key);
    else
        m_properties.insert(key, value);
    callMonitors(makeChangeValue(key, value));
}

void MemoryChannel::clearProperty(PropertyKey const& key)
{
    setProperty(key, QVariant());
}

void MemoryChannel::setDisplayBounds(QPair<double, double> const& bounds)
{
    assign(m_bounds, bounds, FIELD_DISPLAY_BOUNDS);
}

void MemoryChannel::setDisplayName(QString const& name)
{
    assign(m_name, name, FIELD_DISPLAY_NAME);
}

void MemoryChannel::setShortDisplayName(QString const& name)
{
    assign(m_shortName, name, FIELD_SHORT_DISPLAY_NAME);
}

void MemoryChannel::setUnit(Unit const* unit)
{
    assign(m_unit, unit, FIELD_UNIT);
}

void MemoryChannel::setDisplayUnit(Unit const* unit)
{
    assign(m_displayUnit, unit, FIELD_DISPLAY_UNIT);
}

void MemoryChannel::setInterpolationMethod(InterpolationMethod const* method)
{
    assign(m_method, method, FIELD_INTERPOLATION_METHOD);
}

void MemoryChannel::setColor(QColor const& color)
{
    assign(m_color, color, FIELD_COLOR);
}

void MemoryChannel::setType(Type type)
{
    assign(m_type, type, FIELD_TYPE);
}

void MemoryChannel::setFormatter(JyxReference<ValueFormatter> const& formatter)
{
    assign(m_formatter, formatter, FIELD_FORMATTER);
}

void MemoryChannel::setSmoothing(double smoothing)
{
    assign(m_smoothing, smoothing, FIELD_SMOOTHING);
}

bool MemoryChannel::hasData() const
{
    return m_store && m_store->channelHasData(this);
}

int MemoryChannel::loggerId(LoggerFamily family) const
{
    LoggerIdInfo const info = getLoggerIdInfo(family);
    // A missing key reads as the family's none value.
    return m_properties.value(info.key, info.noneValue).toInt();
}

void MemoryChannel::setLoggerId(LoggerFamily family, int id)
{
    LoggerIdInfo const info = getLoggerIdInfo(family);
    // Compared through loggerId, so setting "none" on a channel without the key ends here and
    // sends nothing.
    if (id == loggerId(family))
        return;
    if (id == info.noneValue)
        m_properties.remove(info.key);
    else
        m_properties.insert(info.key, id);
    callMonitors(QVariant::fromValue(info.field));
}

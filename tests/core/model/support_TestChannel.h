/*
 * Every overridden setter of a channel attribute ends in one of two private helpers: set for plain
 * members, setId for logger ids. Both append to setterCalls first and call the monitors only if
 * the value really changes, so a test can tell a redundant call from a change. Logger ids have no
 * members of their own; getLoggerIdInfo supplies the property key, the none value and the field
 * for each family. The property functions bypass both helpers.
 */
#pragma once
// A channel held in memory for the tests of the channel interface: every setter stores the value
// and notifies the monitors with the Channel::Fields value of what changed, as a store's row does;
// logger ids live in the properties under their keys, absent when "none".

#include "model/channels/Channel.h"
#include "model/foundation/Exception.h"

#include <QMap>

class TestChannel : public Channel
{
public:
    // Initialises the members directly, so construction leaves setterCalls empty.
    explicit TestChannel(QString const& name = QString(), Type type = TYPE_NONE)
        : m_name(name)
        , m_type(type)
    {
    }

    // Logged calls of the setters, by Fields value, in call order.
    QList<int> setterCalls;
    // Families whose setter refuses every id with a ChannelMappingConflictException.
    QSet<LoggerFamily> refusingFamilies;

    void setRemoved(bool removed) override { set(m_removed, removed, FIELD_REMOVED); }
    bool isRemoved() const override { return m_removed; }
    // The same for every instance, so two test channels can't be told apart by their ids.
    int getId() const override { return 1; }
    void writeToStream(JyxDataStream&) override { }

    QMap<PropertyKey, QVariant> getProperties() const override { return m_properties; }
    // Neither logged nor reported to the monitors. A value written here under a logger's key is
    // what that family's id getter then returns.
    void setProperty(PropertyKey key, QVariant const& value) override { m_properties.insert(key, value); }
    void clearProperty(PropertyKey const& key) override { m_properties.remove(key); }

    QPair<double, double> getDisplayBounds() const override { return m_bounds; }
    void setDisplayBounds(QPair<double, double> const& bounds) override { set(m_bounds, bounds, FIELD_DISPLAY_BOUNDS); }
    QString getDisplayName() const override { return m_name; }
    void setDisplayName(QString const& name) override { set(m_name, name, FIELD_DISPLAY_NAME); }
    QString getShortDisplayName() const override { return m_shortName; }
    void setShortDisplayName(QString const& name) override { set(m_shortName, name, FIELD_SHORT_DISPLAY_NAME); }
    Unit const* getUnit() const override { return m_unit; }
    void setUnit(Unit const* unit) override { set(m_unit, unit, FIELD_UNIT); }
    Unit const* getDisplayUnit() const override { return m_displayUnit; }
    void setDisplayUnit(Unit const* unit) override { set(m_displayUnit, unit, FIELD_DISPLAY_UNIT); }
    InterpolationMethod const* getInterpolationMethod() const override { return m_method; }
    void setInterpolationMethod(InterpolationMethod const* method) override
    {
        set(m_method, method, FIELD_INTERPOLATION_METHOD);
    }
    QColor getColor() const override { return m_color; }
    void setColor(QColor const& color) override { set(m_color, color, FIELD_COLOR); }
    Type getType() const override { return m_type; }
    void setType(Type type) override { set(m_type, type, FIELD_TYPE); }
    JyxReference<ValueFormatter> getFormatter() const override { return m_formatter; }
    void setFormatter(JyxReference<ValueFormatter> const& formatter) override
    {
        set(m_formatter, formatter, FIELD_FORMATTER);
    }
    double getSmoothing() const override { return m_smoothing; }
    void setSmoothing(double smoothing) override { set(m_smoothing, smoothing, FIELD_SMOOTHING); }
    bool hasData() const override { return false; }

// Defines the getter and setter of one family by pasting its name: AIM gives getAIMChannelId and
// setAIMChannelId. A name that doesn't match a virtual function of the base class fails to compile
// because of the override.
#define TEST_CHANNEL_ID(Family, Enumerator)                                                                            \
    int get##Family##ChannelId() const override                                                                        \
    {                                                                                                                  \
        return getId(Enumerator);                                                                                      \
    }                                                                                                                  \
    void set##Family##ChannelId(int id) override                                                                       \
    {                                                                                                                  \
        setId(Enumerator, id);                                                                                         \
    }
    TEST_CHANNEL_ID(Dramo, LOGGER_DRAMO)
    TEST_CHANNEL_ID(Harvel, LOGGER_HARVEL)
    TEST_CHANNEL_ID(AIM, LOGGER_AIM)
    TEST_CHANNEL_ID(IRacing, LOGGER_IRACING)
    TEST_CHANNEL_ID(Motec, LOGGER_MOTEC)
    TEST_CHANNEL_ID(AssettoCorsa, LOGGER_ASSETTO_CORSA)
    TEST_CHANNEL_ID(Racepak, LOGGER_RACEPAK)
    TEST_CHANNEL_ID(Torvix, LOGGER_TORVIX)
    TEST_CHANNEL_ID(PE, LOGGER_PE)
    TEST_CHANNEL_ID(BoschCSV, LOGGER_BOSCH_CSV)
    TEST_CHANNEL_ID(RaceLogicVBO, LOGGER_RACELOGIC_VBO)
    TEST_CHANNEL_ID(Traqmate, LOGGER_TRAQMATE)
    TEST_CHANNEL_ID(ApexPro, LOGGER_APEXPRO)
    TEST_CHANNEL_ID(CmsLapTimer, LOGGER_CMS_LAP_TIMER)
    TEST_CHANNEL_ID(RaceTechnology, LOGGER_RACE_TECHNOLOGY)
    TEST_CHANNEL_ID(GenericTextParser, LOGGER_GENERIC_TEXT_PARSER)
    TEST_CHANNEL_ID(ASLabs, LOGGER_ASLABS)
#undef TEST_CHANNEL_ID

private:
    // Both arguments deduce T, so the member and the value must have exactly the same type.
    template <class T> void set(T& member, T const& value, Fields field)
    {
        // Logged before the comparison: setSmoothing(0.0) on a new channel adds FIELD_SMOOTHING
        // but calls no monitor.
        setterCalls.append(field);
        if (member == value)
            return;
        // Stored before the monitors are called, so one that reads the channel back gets the new
        // value.
        member = value;
        callMonitors(QVariant::fromValue(field));
    }
    // An absent key reads as the family's none value, which is why setId can remove the entry
    // instead of storing it.
    int getId(LoggerFamily family) const
    {
        LoggerIdInfo const info = getLoggerIdInfo(family);
        return m_properties.value(info.key, info.noneValue).toInt();
    }
    void setId(LoggerFamily family, int id)
    {
        LoggerIdInfo const info = getLoggerIdInfo(family);
        // Logged before the refusal, so a refused call shows up in setterCalls too.
        setterCalls.append(info.field);
        // Thrown before anything is stored, so the old id stays and no monitor is called. A
        // refusing family also rejects its current id and the none value.
        if (refusingFamilies.contains(family))
            throw ChannelMappingConflictException(QStringLiteral("id %1 is taken").arg(id));
        // Compared through getId, so setting the none value on a family without an entry counts as
        // no change.
        if (id == getId(family))
            return;
        if (id == info.noneValue)
            m_properties.remove(info.key);
        else
            m_properties.insert(info.key, id);
        callMonitors(QVariant::fromValue(info.field));
    }

    bool m_removed = false;
    QPair<double, double> m_bounds{0.0, 0.0};
    QString m_name;
    QString m_shortName;
    // The units and the method are plain pointers that this class never deletes; they must stay
    // valid for as long as the channel is used.
    Unit const* m_unit = nullptr;
    Unit const* m_displayUnit = nullptr;
    InterpolationMethod const* m_method = nullptr;
    QColor m_color;
    Type m_type;
    JyxReference<ValueFormatter> m_formatter;
    double m_smoothing = 0.0;
    // Holds ordinary properties and logger ids together, so getProperties returns both.
    QMap<PropertyKey, QVariant> m_properties;
};

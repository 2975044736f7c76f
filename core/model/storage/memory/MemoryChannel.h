/*
 * Holds a channel's state in plain members and answers the getters straight from them, while the
 * setters go through code that compares and notifies. The accessors for the logger families are
 * generated by one macro and end in two private methods, loggerId and setLoggerId, which work on
 * the property map. Getters return values, so a caller that alters a returned map or colour does
 * not alter the channel.
 */
#pragma once
// A channel of the in-memory store. Its logger ids live among its properties under their keys,
// absent when "none"; every setter that changes something sends the channel's Fields value.

#include "model/channels/Channel.h"
#include "model/storage/memory/MemoryEntity.h"

#include <limits>

// Takes its id and store pointer from MemoryEntity but not MemorySyncable, so it keeps its own
// property map and its changes stamp no updated-on time.
class MemoryChannel : public Channel, public MemoryEntity
{
public:
    MemoryChannel(MemoryStore* store, int id);

    int getId() const override { return m_id; }
    void setRemoved(bool removed) override;
    // Removal is only a flag: the channel keeps its fields and properties.
    bool isRemoved() const override { return m_removed; }
    void writeToStream(JyxDataStream& stream) override;

    // The map includes the logger ids that are set, since they are stored as ordinary properties.
    QMap<PropertyKey, QVariant> getProperties() const override { return m_properties; }
    void setProperty(PropertyKey key, QVariant const& value) override;
    void clearProperty(PropertyKey const& key) override;

    QPair<double, double> getDisplayBounds() const override { return m_bounds; }
    void setDisplayBounds(QPair<double, double> const& bounds) override;
    QString getDisplayName() const override { return m_name; }
    void setDisplayName(QString const& name) override;
    QString getShortDisplayName() const override { return m_shortName; }
    void setShortDisplayName(QString const& name) override;
    Unit const* getUnit() const override { return m_unit; }
    void setUnit(Unit const* unit) override;
    Unit const* getDisplayUnit() const override { return m_displayUnit; }
    void setDisplayUnit(Unit const* unit) override;
    InterpolationMethod const* getInterpolationMethod() const override { return m_method; }
    void setInterpolationMethod(InterpolationMethod const* method) override;
    QColor getColor() const override { return m_color; }
    void setColor(QColor const& color) override;
    Type getType() const override { return m_type; }
    void setType(Type type) override;
    JyxReference<ValueFormatter> getFormatter() const override { return m_formatter; }
    void setFormatter(JyxReference<ValueFormatter> const& formatter) override;
    double getSmoothing() const override { return m_smoothing; }
    void setSmoothing(double smoothing) override;
    // Whether a run of the store holds a non-removed series of this channel.
    bool hasData() const override;

// Makes the getter and setter overrides of one logger family. For example (Dramo, LOGGER_DRAMO)
// gives getDramoChannelId(), which returns loggerId(LOGGER_DRAMO), and setDramoChannelId(id),
// which calls setLoggerId(LOGGER_DRAMO, id).
#define MEMORY_CHANNEL_LOGGER_ID(Family, Enumerator)                                                                   \
    int get##Family##ChannelId() const override                                                                        \
    {                                                                                                                  \
        return loggerId(Enumerator);                                                                                   \
    }                                                                                                                  \
    void set##Family##ChannelId(int id) override                                                                       \
    {                                                                                                                  \
        setLoggerId(Enumerator, id);                                                                                   \
    }
    // The first argument becomes part of the method names, so it must match the spelling that
    // Channel declares, or the override does not compile.
    MEMORY_CHANNEL_LOGGER_ID(Dramo, LOGGER_DRAMO)
    MEMORY_CHANNEL_LOGGER_ID(Harvel, LOGGER_HARVEL)
    MEMORY_CHANNEL_LOGGER_ID(AIM, LOGGER_AIM)
    MEMORY_CHANNEL_LOGGER_ID(IRacing, LOGGER_IRACING)
    MEMORY_CHANNEL_LOGGER_ID(Motec, LOGGER_MOTEC)
    MEMORY_CHANNEL_LOGGER_ID(AssettoCorsa, LOGGER_ASSETTO_CORSA)
    MEMORY_CHANNEL_LOGGER_ID(Racepak, LOGGER_RACEPAK)
    MEMORY_CHANNEL_LOGGER_ID(Torvix, LOGGER_TORVIX)
    MEMORY_CHANNEL_LOGGER_ID(PE, LOGGER_PE)
    MEMORY_CHANNEL_LOGGER_ID(BoschCSV, LOGGER_BOSCH_CSV)
    MEMORY_CHANNEL_LOGGER_ID(RaceLogicVBO, LOGGER_RACELOGIC_VBO)
    MEMORY_CHANNEL_LOGGER_ID(Traqmate, LOGGER_TRAQMATE)
    MEMORY_CHANNEL_LOGGER_ID(ApexPro, LOGGER_APEXPRO)
    MEMORY_CHANNEL_LOGGER_ID(CmsLapTimer, LOGGER_CMS_LAP_TIMER)
    MEMORY_CHANNEL_LOGGER_ID(RaceTechnology, LOGGER_RACE_TECHNOLOGY)
    MEMORY_CHANNEL_LOGGER_ID(GenericTextParser, LOGGER_GENERIC_TEXT_PARSER)
    MEMORY_CHANNEL_LOGGER_ID(ASLabs, LOGGER_ASLABS)
#undef MEMORY_CHANNEL_LOGGER_ID

private:
    // Defined in the .cpp file, so it can only be instantiated there; inline setters in this
    // header could not use it.
    template <class T> void assign(T& field, T const& value, Fields change);
    int loggerId(LoggerFamily family) const;
    // Stores the id under the family's key, or removes the key for the none value, and sends the
    // family's field as the change.
    void setLoggerId(LoggerFamily family, int id);

    bool m_removed = false;
    // No display bounds until set (bounds of 0 to 0 would flatten every bounded view).
    QPair<double, double> m_bounds{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    QString m_name;
    QString m_shortName;
    // Units and the interpolation method are held as plain pointers that the channel never
    // deletes. The setters compare them by address, so they must outlive their use here.
    Unit const* m_unit = nullptr;
    Unit const* m_displayUnit = nullptr;
    InterpolationMethod const* m_method = nullptr;
    // Default-constructed, so the colour is invalid until one is set.
    QColor m_color;
    Type m_type = TYPE_NONE;
    JyxReference<ValueFormatter> m_formatter;
    double m_smoothing = 0.0;
    // Holds both general properties and logger ids. Writing a logger id's key through setProperty
    // therefore changes what its getter answers.
    QMap<PropertyKey, QVariant> m_properties;
};

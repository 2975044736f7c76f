#pragma once
// A channel: a named kind of measurement that many runs share ("Speed", "Water Temperature", a
// logger's "RPM"), with the display settings of every series recorded for it and, per logger
// family, the id by which that family's files name it. Also the channel type
// catalogue, all static, and the two channel collections ChannelList and ChannelSet.
//
// Channel is an interface: a store's channel row supplies the operations left pure below (the
// stored settings and the logger ids). Every setter of a row that changes something notifies the
// channel's monitors with the Channel::Fields value of what changed. The channel implements
// setFrom, the trySet<Family>ChannelId operations, the type tests and the catalogue.
//
// Logger ids: a family's getter returns the family's "none" value when the channel has no id of
// that family, and setting the "none" value removes the id: 136 for Dramo, -1 for Motec and
// AssettoCorsa, 0 for every other family (see getLoggerIdInfo, which also names the property key
// under which a row keeps each id and the Fields value it sends).
//
// Threads: the static catalogue may be read from any thread (the cloud category maps are built
// once, thread-safely, on first use); everything else belongs to the GUI thread.

#include "model/foundation/Identifiable.h"
#include "model/values/Interpolation.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/values/Units.h"
#include "model/values/ValueFormatter.h"
#include "model/entities/WithProperties.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class ChannelList;
class ChannelSet;

namespace Quorvane {
// The cloud service's sub-category id of channel data (the category id of a channel type).
typedef int SubCategoryId;
} // namespace Quorvane

class Channel : public virtual JyxMonitorableObject,
                public virtual JyxRemovableObject,
                public virtual JyxExportableObject,
                public virtual Identifiable,
                public virtual WithProperties
{
public:
    // What a channel measures: stored as its number. Every value 0 to 256 is a type; a value
    // above 256 is a type without a catalogue entry. Enumerators are named after the English long
    // display names; the types without a name (61, 249 to 254, 256) have no enumerator.
    enum Type : int {
#include "model/channels/ChannelTypeEnumerators.inc"
    };
    static constexpr int TYPE_COUNT = 257; // 0 to 256

    // The value passed to the monitors (registered as "Channel::Fields"), by what changed.
    enum Fields : int {
        FIELD_REMOVED = 0,
        FIELD_DISPLAY_NAME = 1,
        FIELD_SHORT_DISPLAY_NAME = 2,
        FIELD_UNIT = 3,
        FIELD_DISPLAY_UNIT = 4,
        FIELD_INTERPOLATION_METHOD = 5,
        FIELD_COLOR = 6,
        FIELD_TYPE = 7,
        FIELD_FORMATTER = 8,
        FIELD_SMOOTHING = 9,
        FIELD_DRAMO_ID = 10,
        FIELD_HARVEL_ID = 11,
        FIELD_AIM_ID = 12,
        FIELD_MOTEC_ID = 13,
        FIELD_RACEPAK_ID = 14,
        FIELD_TORVIX_ID = 15,
        FIELD_PE_ID = 16,
        FIELD_BOSCH_CSV_ID = 17,
        FIELD_RACELOGIC_VBO_ID = 18,
        FIELD_ASLABS_ID = 19,
        FIELD_TRAQMATE_ID = 20,
        FIELD_APEXPRO_ID = 21,
        FIELD_IRACING_ID = 22,
        FIELD_CMS_LAP_TIMER_ID = 23,
        FIELD_RACE_TECHNOLOGY_ID = 24,
        FIELD_ASSETTO_CORSA_ID = 25,
        FIELD_DISPLAY_BOUNDS = 26,
        FIELD_GENERIC_TEXT_PARSER_ID = 27,
    };
    // The Fields value held by a change value (the registered enum or a plain int); -1 for an
    // empty or unconvertible value, which receivers treat as a general change.
    static int toField(QVariant const& value);

    // The logger families that name channels by their own ids, in slot order.
    enum LoggerFamily : int {
        LOGGER_DRAMO,
        LOGGER_HARVEL,
        LOGGER_AIM,
        LOGGER_IRACING,
        LOGGER_MOTEC,
        LOGGER_ASSETTO_CORSA,
        LOGGER_RACEPAK,
        LOGGER_TORVIX,
        LOGGER_PE,
        LOGGER_BOSCH_CSV,
        LOGGER_RACELOGIC_VBO,
        LOGGER_TRAQMATE,
        LOGGER_APEXPRO,
        LOGGER_CMS_LAP_TIMER,
        LOGGER_RACE_TECHNOLOGY,
        LOGGER_GENERIC_TEXT_PARSER,
        LOGGER_ASLABS,
    };
    static constexpr int LOGGER_FAMILY_COUNT = 17;
    struct LoggerIdInfo
    {
        WithProperties::PropertyKey key; // where a row keeps the id
        Fields field; // the change value of the id
        int noneValue; // "no id of this family"
    };
    static LoggerIdInfo getLoggerIdInfo(LoggerFamily family);
    // The families in the order setFrom copies them (ASLabs before Traqmate).
    static QList<LoggerFamily> getLoggerFamiliesInCopyOrder();

    ~Channel() override;

    // ---- Operations in slot order (after those of JyxRemovableObject) ----

    // The value range that views of the channel map their values onto.
    virtual QPair<double, double> getDisplayBounds() const = 0;
    virtual void setDisplayBounds(QPair<double, double> const& bounds) = 0;
    virtual QString getDisplayName() const = 0;
    virtual void setDisplayName(QString const& name) = 0;
    virtual QString getShortDisplayName() const = 0;
    virtual void setShortDisplayName(QString const& name) = 0;
    // The unit of the stored values.
    virtual Unit const* getUnit() const = 0;
    virtual void setUnit(Unit const* unit) = 0;
    // The unit values are shown in.
    virtual Unit const* getDisplayUnit() const = 0;
    virtual void setDisplayUnit(Unit const* unit) = 0;
    // May be null: the channel's series then use their own fallback.
    virtual InterpolationMethod const* getInterpolationMethod() const = 0;
    virtual void setInterpolationMethod(InterpolationMethod const* method) = 0;
    virtual QColor getColor() const = 0;
    virtual void setColor(QColor const& color) = 0;
    virtual Type getType() const = 0;
    virtual void setType(Type type) = 0;
    virtual JyxReference<ValueFormatter> getFormatter() const = 0;
    virtual void setFormatter(JyxReference<ValueFormatter> const& formatter) = 0;
    // Width of the smoothing window in milliseconds; 0 or less for no smoothing.
    virtual double getSmoothing() const = 0;
    virtual void setSmoothing(double smoothing) = 0;

    // Copies every setting of other through this channel's own setters: display name, short
    // display name, colour, unit, display unit, interpolation method, formatter, type, smoothing,
    // display bounds, then the logger ids with trySet<Family>ChannelId in copy order. A null
    // other changes nothing.
    virtual void setFrom(JyxReference<Channel> const& other);

    // Whether any stored data series (not removed) belongs to the channel.
    virtual bool hasData() const = 0;

    // Distance types and Time count from zero at every lap.
    virtual bool isResetEachLap() const;
    virtual bool isSpeedChannel() const;
    virtual bool isDistanceChannel() const;
    virtual bool isGPSChannel() const;

    // Logger ids: get, set and trySet per family, in slot order. trySet calls set and returns
    // true; when the setter refuses the id with a ChannelMappingConflictException it logs the
    // message (information level) and returns false.
#define PELLWICK_CHANNEL_LOGGER_ID(Family)                                                                             \
    virtual int get##Family##ChannelId() const = 0;                                                                    \
    virtual void set##Family##ChannelId(int id) = 0;                                                                   \
    virtual bool trySet##Family##ChannelId(int id);
    PELLWICK_CHANNEL_LOGGER_ID(Dramo)
    PELLWICK_CHANNEL_LOGGER_ID(Harvel)
    PELLWICK_CHANNEL_LOGGER_ID(AIM)
    PELLWICK_CHANNEL_LOGGER_ID(IRacing)
    PELLWICK_CHANNEL_LOGGER_ID(Motec)
    PELLWICK_CHANNEL_LOGGER_ID(AssettoCorsa)
    PELLWICK_CHANNEL_LOGGER_ID(Racepak)
    PELLWICK_CHANNEL_LOGGER_ID(Torvix)
    PELLWICK_CHANNEL_LOGGER_ID(PE)
    PELLWICK_CHANNEL_LOGGER_ID(BoschCSV)
    PELLWICK_CHANNEL_LOGGER_ID(RaceLogicVBO)
    PELLWICK_CHANNEL_LOGGER_ID(Traqmate)
    PELLWICK_CHANNEL_LOGGER_ID(ApexPro)
    PELLWICK_CHANNEL_LOGGER_ID(CmsLapTimer)
    PELLWICK_CHANNEL_LOGGER_ID(RaceTechnology)
    PELLWICK_CHANNEL_LOGGER_ID(GenericTextParser)
    PELLWICK_CHANNEL_LOGGER_ID(ASLabs)
#undef PELLWICK_CHANNEL_LOGGER_ID

    // The logger-id operations by family (non-virtual; they call the operations above).
    int getChannelId(LoggerFamily family) const;
    void setChannelId(LoggerFamily family, int id);
    bool trySetChannelId(LoggerFamily family, int id);

    // Sorting channels by display name, ignoring case, locale-aware.
    static bool compareByName(JyxReference<Channel> const& a, JyxReference<Channel> const& b);

    // ---- The channel type catalogue ----

    // Long or short display name (translated); a null string for a type without a name.
    static QString getDisplayNameByType(Type type, bool shortName);
    static QString getShortDisplayNameByType(Type type);
    // Column name of the DashWare export (English, not translated); null without a name.
    static QString getDashWareNameByType(Type type);
    // Unit type 10 (no physical unit) for a type above 256.
    static Unit::UnitType getUnitTypeByChannelType(Type type);
    // The unit a new channel's values are stored in.
    static Unit const* getUnitByType(Type type);
    // Whether the storage unit belongs to a unit scheme.
    static bool isTypeSchemed(Type type);
    // The display unit under a scheme: the metric one for metric (1) and custom (3), the
    // imperial one for any other value; Unknown above 256.
    static Unit const* getUnitBySchemeAndChannelType(UnitScheme scheme, Type type);
    // Invalid colour for a type without one.
    static QColor getColorByType(Type type);
    // A new formatter on every call; null for a type without one.
    static JyxReference<ValueFormatter> getNewFormatterByType(Type type);
    static InterpolationMethod const* getInterpolationMethodByType(Type type);
    // Types whose values are counts, states or settings (gear, number of satellites, race position,
    // lap number, flags, switches, setting levels): a series of such a type holds each value up to
    // its next sample and never reads a value between two of its own (Data::getReading).
    static bool isSteppedType(Type type);
    // Cloud category ids. The published table, plus one row each for the four valid types it has
    // none for (203, 221, 225, 226), so that their data survive a round trip through the cloud;
    // a type without a row gives 2000, an id without a row gives type 0.
    static Quorvane::SubCategoryId getQuorvaneIdByType(Type type);
    static Type getTypeByQuorvaneId(Quorvane::SubCategoryId id);
    // Builds the cloud category maps now (they are otherwise built on first use, thread-safely).
    static void initializeQuorvaneChannelMaps();

    static QSet<Type> getDistanceTypes();
    static QSet<Type> getSpeedTypes();
    static QSet<Type> getGPSTypes();
    // The 37 temperature types and the four tire-temperature-array types.
    static QSet<Type> getTempTypes();
    static QSet<Type> getArrayTempTypes();
    // A type that may be stored: 1 to 255, not deprecated, not 249 to 254.
    static bool isValidType(int type);
    // Retired types: {61}.
    static QSet<Type> getDeprecatedTypes();
    // Types that loggers write as percentages and the system stores as fractions (0 to 1):
    // throttle, brake, power valve, lambda, potentiometer, ratio, air-fuel ratio, throttle body,
    // brake bias and calculated wheel slip.
    static QSet<Type> getRatioTypes();
};

JYX_DECLARE_REFERENCE(Channel)
Q_DECLARE_METATYPE(Channel::Fields)
Q_DECLARE_METATYPE(Channel::Type)

// An ordered list of channels (order of insertion).
class ChannelList : public QList<JyxReference<Channel>>
{
public:
    ChannelList() = default;
    ChannelList(QList<JyxReference<Channel>> const& other)
        : QList<JyxReference<Channel>>(other)
    {
    }
    ChannelList(std::initializer_list<JyxReference<Channel>> channels)
        : QList<JyxReference<Channel>>(channels)
    {
    }

    // The channels of that type, in list order.
    ChannelList getChannelsWithType(Channel::Type type) const;
    bool containsChannelsWithType(Channel::Type type) const;
    // getDisplayName() of each channel, in list order.
    QStringList getDisplayNames() const;
    // getDashWareNameByType of each channel's type, in list order (null for a type without one).
    QStringList getDashWareNames() const;
};

// An unordered set of channels; handles compare and hash by object identity.
class ChannelSet : public QSet<JyxReference<Channel>>
{
public:
    ChannelSet() = default;
    ChannelSet(QSet<JyxReference<Channel>> const& other)
        : QSet<JyxReference<Channel>>(other)
    {
    }
    ChannelSet(std::initializer_list<JyxReference<Channel>> channels)
        : QSet<JyxReference<Channel>>(channels)
    {
    }

    ChannelSet getChannelsWithType(Channel::Type type) const;
    bool containsChannelsWithType(Channel::Type type) const;
    // The first non-null member, in iteration order, of the type; null when none is.
    JyxReference<Channel> getFirstChannelWithType(Channel::Type type) const;
    // The first member of the first type, else the first of the second type; null when neither is.
    JyxReference<Channel> getFirstChannelWithType(Channel::Type first, Channel::Type second) const;
    // The first member, in iteration order, whose Dramo id equals id; null when none does.
    JyxReference<Channel> getChannelMappedToDramo(int id) const;
    // The members sorted with Channel::compareByName (equal names in no defined order).
    ChannelList getChannelListSortedByName() const;
};

Q_DECLARE_METATYPE(ChannelList)
Q_DECLARE_METATYPE(ChannelSet)

/*
 * Implements the part of a channel that needs no storage: copying settings, type tests, and access
 * to logger ids by family, plus the searches and listings of the channel collections. The work
 * goes through the pure virtual getters and setters, so whatever a concrete channel does in a
 * setter also happens during a copy. Calls by family expand to a switch that forwards to the
 * operation named after that family. A new logger family must be added to the info switch, the
 * copy order, the macro lists here and the declarations in the header together.
 */
#include "model/channels/Channel.h"

#include "model/foundation/Exception.h"
#include "model/entities/SortPredicates.h"

#include <QtDebug>

#include <algorithm>

Channel::~Channel() = default;

// Accepts two forms of a change value: the registered enum, passed on as it is, and anything
// QVariant can turn into an int, which is checked against the range of Fields.
int Channel::toField(QVariant const& value)
{
    if (!value.isValid())
        return -1;
    // The enum is matched by its exact meta type first, so this path depends neither on a numeric
    // conversion nor on the range check below.
    if (value.userType() == qMetaTypeId<Channel::Fields>())
        return value.value<Channel::Fields>();
    bool ok = false;
    int const field = value.toInt(&ok);
    // The bounds are the first and last Fields values, 0 and 27: a plain 27 is returned, while 28
    // gives -1. A field added after the last one must also move the upper bound, or its plain int
    // form would be reported as -1.
    return ok && field >= FIELD_REMOVED && field <= FIELD_GENERIC_TEXT_PARSER_ID ? field : -1;
}

// The none value differs by family, so code that asks whether a channel has an id must compare
// with noneValue, not with 0. For Dramo 0 is an id like any other and 136 means none; for Motec
// the same holds with -1.
Channel::LoggerIdInfo Channel::getLoggerIdInfo(LoggerFamily family)
{
    switch (family) {
    case LOGGER_DRAMO:
        return {WithProperties::DRAMO_CHANNEL_ID, FIELD_DRAMO_ID, 136};
    case LOGGER_HARVEL:
        return {WithProperties::HARVEL_CHANNEL_ID, FIELD_HARVEL_ID, 0};
    case LOGGER_AIM:
        return {WithProperties::AIM_CHANNEL_ID, FIELD_AIM_ID, 0};
    case LOGGER_IRACING:
        return {WithProperties::IRACING_CHANNEL_ID, FIELD_IRACING_ID, 0};
    case LOGGER_MOTEC:
        return {WithProperties::MOTEC_CHANNEL_ID, FIELD_MOTEC_ID, -1};
    case LOGGER_ASSETTO_CORSA:
        return {WithProperties::ASSETTO_CORSA_CHANNEL_ID, FIELD_ASSETTO_CORSA_ID, -1};
    case LOGGER_RACEPAK:
        return {WithProperties::RACEPAK_CHANNEL_ID, FIELD_RACEPAK_ID, 0};
    case LOGGER_TORVIX:
        return {WithProperties::TORVIX_CHANNEL_ID, FIELD_TORVIX_ID, 0};
    case LOGGER_PE:
        return {WithProperties::PE_CHANNEL_ID, FIELD_PE_ID, 0};
    case LOGGER_BOSCH_CSV:
        return {WithProperties::BOSCH_CSV_CHANNEL_ID, FIELD_BOSCH_CSV_ID, 0};
    case LOGGER_RACELOGIC_VBO:
        return {WithProperties::RACELOGIC_VBO_CHANNEL_ID, FIELD_RACELOGIC_VBO_ID, 0};
    case LOGGER_TRAQMATE:
        return {WithProperties::TRAQMATE_CHANNEL_ID, FIELD_TRAQMATE_ID, 0};
    case LOGGER_APEXPRO:
        return {WithProperties::APEXPRO_CHANNEL_ID, FIELD_APEXPRO_ID, 0};
    case LOGGER_CMS_LAP_TIMER:
        return {WithProperties::CMS_LAP_TIMER_CHANNEL_ID, FIELD_CMS_LAP_TIMER_ID, 0};
    case LOGGER_RACE_TECHNOLOGY:
        return {WithProperties::RACE_TECHNOLOGY_CHANNEL_ID, FIELD_RACE_TECHNOLOGY_ID, 0};
    case LOGGER_GENERIC_TEXT_PARSER:
        return {WithProperties::GENERIC_TEXT_CHANNEL_ID, FIELD_GENERIC_TEXT_PARSER_ID, 0};
    case LOGGER_ASLABS:
        return {WithProperties::AUTOSPORTLABS_CHANNEL_ID, FIELD_ASLABS_ID, 0};
    }
    // Each of the 17 enumerators returns above, so family must be one of them: Q_UNREACHABLE lets
    // the compiler assume that this point is never reached.
    Q_UNREACHABLE();
    return {WithProperties::CLOUD_ID, FIELD_REMOVED, 0};
}

// This list decides which ids setFrom copies, and a family left out would be skipped without any
// error. The order differs from the enum, where ASLabs comes last, so do not replace the list by a
// loop over the enum values.
QList<Channel::LoggerFamily> Channel::getLoggerFamiliesInCopyOrder()
{
    return {LOGGER_DRAMO, LOGGER_HARVEL, LOGGER_AIM, LOGGER_IRACING, LOGGER_MOTEC, LOGGER_ASSETTO_CORSA, LOGGER_RACEPAK,
        LOGGER_TORVIX, LOGGER_PE, LOGGER_BOSCH_CSV, LOGGER_RACELOGIC_VBO, LOGGER_ASLABS, LOGGER_TRAQMATE,
        LOGGER_APEXPRO, LOGGER_CMS_LAP_TIMER, LOGGER_RACE_TECHNOLOGY, LOGGER_GENERIC_TEXT_PARSER};
}

void Channel::setFrom(JyxReference<Channel> const& other)
{
    if (!other)
        return;
    setDisplayName(other->getDisplayName());
    setShortDisplayName(other->getShortDisplayName());
    setColor(other->getColor());
    setUnit(other->getUnit());
    setDisplayUnit(other->getDisplayUnit());
    setInterpolationMethod(other->getInterpolationMethod());
    setFormatter(other->getFormatter());
    setType(other->getType());
    setSmoothing(other->getSmoothing());
    setDisplayBounds(other->getDisplayBounds());
    // A refused id returns false instead of throwing, and the result is dropped, so one conflict
    // neither stops the loop nor undoes the settings already copied; the remaining families are
    // still tried. Where other has no id, its getter gives the none value, and passing that on
    // removes this channel's own id.
    for (LoggerFamily family : getLoggerFamiliesInCopyOrder())
        trySetChannelId(family, other->getChannelId(family));
}

bool Channel::isResetEachLap() const
{
    Type const type = getType();
    // Time is tested by itself because this method covers more than isDistanceChannel, which looks
    // only at the distance set.
    return getDistanceTypes().contains(type) || type == TYPE_TIME;
}

bool Channel::isSpeedChannel() const
{
    // Membership comes from the type catalogue, so a new speed type is added there and not here;
    // the distance and GPS tests work the same way.
    return getSpeedTypes().contains(getType());
}

bool Channel::isDistanceChannel() const
{
    return getDistanceTypes().contains(getType());
}

bool Channel::isGPSChannel() const
{
    return getGPSTypes().contains(getType());
}

// Pastes the family name into both method names: Dramo yields trySetDramoChannelId, which calls
// setDramoChannelId. Only the mapping conflict is turned into false; any other exception from the
// setter still reaches the caller.
#define PELLWICK_CHANNEL_TRY_SET(Family)                                                                               \
    bool Channel::trySet##Family##ChannelId(int id)                                                                    \
    {                                                                                                                  \
        try {                                                                                                          \
            set##Family##ChannelId(id);                                                                                \
            return true;                                                                                               \
        } catch (ChannelMappingConflictException const& exception) {                                                   \
            qInfo().noquote() << exception.getMessage();                                                               \
            return false;                                                                                              \
        }                                                                                                              \
    }
// Each name must be spelled as in the header's declarations, since it becomes part of the method
// name. A family declared there but left out here would lack the definition of its virtual method
// and fail to link.
PELLWICK_CHANNEL_TRY_SET(Dramo)
PELLWICK_CHANNEL_TRY_SET(Harvel)
PELLWICK_CHANNEL_TRY_SET(AIM)
PELLWICK_CHANNEL_TRY_SET(IRacing)
PELLWICK_CHANNEL_TRY_SET(Motec)
PELLWICK_CHANNEL_TRY_SET(AssettoCorsa)
PELLWICK_CHANNEL_TRY_SET(Racepak)
PELLWICK_CHANNEL_TRY_SET(Torvix)
PELLWICK_CHANNEL_TRY_SET(PE)
PELLWICK_CHANNEL_TRY_SET(BoschCSV)
PELLWICK_CHANNEL_TRY_SET(RaceLogicVBO)
PELLWICK_CHANNEL_TRY_SET(Traqmate)
PELLWICK_CHANNEL_TRY_SET(ApexPro)
PELLWICK_CHANNEL_TRY_SET(CmsLapTimer)
PELLWICK_CHANNEL_TRY_SET(RaceTechnology)
PELLWICK_CHANNEL_TRY_SET(GenericTextParser)
PELLWICK_CHANNEL_TRY_SET(ASLabs)
#undef PELLWICK_CHANNEL_TRY_SET

// The per-family dispatch of the by-family operations.
#define PELLWICK_CHANNEL_FAMILIES(X)                                                                                   \
    X(LOGGER_DRAMO, Dramo)                                                                                             \
    X(LOGGER_HARVEL, Harvel)                                                                                           \
    X(LOGGER_AIM, AIM)                                                                                                 \
    X(LOGGER_IRACING, IRacing)                                                                                         \
    X(LOGGER_MOTEC, Motec)                                                                                             \
    X(LOGGER_ASSETTO_CORSA, AssettoCorsa)                                                                              \
    X(LOGGER_RACEPAK, Racepak)                                                                                         \
    X(LOGGER_TORVIX, Torvix)                                                                                           \
    X(LOGGER_PE, PE)                                                                                                   \
    X(LOGGER_BOSCH_CSV, BoschCSV)                                                                                      \
    X(LOGGER_RACELOGIC_VBO, RaceLogicVBO)                                                                              \
    X(LOGGER_TRAQMATE, Traqmate)                                                                                       \
    X(LOGGER_APEXPRO, ApexPro)                                                                                         \
    X(LOGGER_CMS_LAP_TIMER, CmsLapTimer)                                                                               \
    X(LOGGER_RACE_TECHNOLOGY, RaceTechnology)                                                                          \
    X(LOGGER_GENERIC_TEXT_PARSER, GenericTextParser)                                                                   \
    X(LOGGER_ASLABS, ASLabs)

int Channel::getChannelId(LoggerFamily family) const
{
    switch (family) {
// X is defined anew in each of the three dispatch methods and undefined afterwards, so one family
// list serves them all. Here the AIM entry becomes a case for LOGGER_AIM that returns
// getAIMChannelId().
#define X(Enumerator, Family)                                                                                          \
    case Enumerator:                                                                                                   \
        return get##Family##ChannelId();
        PELLWICK_CHANNEL_FAMILIES(X)
#undef X
    }
    return getLoggerIdInfo(family).noneValue;
}

// Unlike trySetChannelId, this lets a ChannelMappingConflictException from the family's setter
// through, so the caller must be ready to handle it.
void Channel::setChannelId(LoggerFamily family, int id)
{
    switch (family) {
#define X(Enumerator, Family)                                                                                          \
    case Enumerator:                                                                                                   \
        set##Family##ChannelId(id);                                                                                    \
        return;
        // The return inside each expanded case is needed: without it, control would fall through
        // and set the same id for every later family too.
        PELLWICK_CHANNEL_FAMILIES(X)
#undef X
    }
}

bool Channel::trySetChannelId(LoggerFamily family, int id)
{
    switch (family) {
#define X(Enumerator, Family)                                                                                          \
    case Enumerator:                                                                                                   \
        return trySet##Family##ChannelId(id);
        // Goes through the virtual trySet method of the family, so an override of that method also
        // takes effect for calls by family, including those from setFrom.
        PELLWICK_CHANNEL_FAMILIES(X)
#undef X
    }
    return false;
}
#undef PELLWICK_CHANNEL_FAMILIES

bool Channel::compareByName(JyxReference<Channel> const& a, JyxReference<Channel> const& b)
{
    // A strict "less than": for names that compare equal it is false in both directions, which
    // getChannelListSortedByName uses to detect a tie. Both references must be non-null.
    return stringsLessThanByCaseInsensitiveLocaleAware(a->getDisplayName(), b->getDisplayName());
}

// ---- ChannelList ----

ChannelList ChannelList::getChannelsWithType(Channel::Type type) const
{
    ChannelList result;
    for (JyxReference<Channel> const& channel : *this) {
        if (channel->getType() == type)
            result.append(channel);
    }
    return result;
}

bool ChannelList::containsChannelsWithType(Channel::Type type) const
{
    // Stops at the first match and gives false for an empty list.
    return std::any_of(cbegin(), cend(), [type](JyxReference<Channel> const& c) { return c->getType() == type; });
}

QStringList ChannelList::getDisplayNames() const
{
    QStringList names;
    names.reserve(size());
    for (JyxReference<Channel> const& channel : *this)
        names.append(channel->getDisplayName());
    return names;
}

QStringList ChannelList::getDashWareNames() const
{
    // One entry is added per channel, even when the name is null, so index i here and in
    // getDisplayNames belongs to channel i of the list.
    QStringList names;
    names.reserve(size());
    for (JyxReference<Channel> const& channel : *this)
        names.append(Channel::getDashWareNameByType(channel->getType()));
    return names;
}

// ---- ChannelSet ----

ChannelSet ChannelSet::getChannelsWithType(Channel::Type type) const
{
    ChannelSet result;
    for (JyxReference<Channel> const& channel : *this) {
        if (channel->getType() == type)
            result.insert(channel);
    }
    return result;
}

bool ChannelSet::containsChannelsWithType(Channel::Type type) const
{
    return std::any_of(cbegin(), cend(), [type](JyxReference<Channel> const& c) { return c->getType() == type; });
}

// With several channels of the type, which one is returned depends on hash order and can change
// between runs; use channelsInIdOrder where the choice must be repeatable.
JyxReference<Channel> ChannelSet::getFirstChannelWithType(Channel::Type type) const
{
    for (JyxReference<Channel> const& channel : *this) {
        if (channel && channel->getType() == type)
            return channel;
    }
    return JyxReference<Channel>::null;
}

JyxReference<Channel> ChannelSet::getFirstChannelWithType(Channel::Type first, Channel::Type second) const
{
    JyxReference<Channel> const channel = getFirstChannelWithType(first);
    // The second type is searched only when the first finds nothing, so a channel of the first
    // type wins wherever it sits in the set.
    return channel ? channel : getFirstChannelWithType(second);
}

JyxReference<Channel> ChannelSet::getChannelMappedToDramo(int id) const
{
    for (JyxReference<Channel> const& channel : *this) {
        // Pass a real id: 136 is what the getter returns for a channel without a Dramo id, so
        // searching for 136 would find such an unmapped channel.
        if (channel->getDramoChannelId() == id)
            return channel;
    }
    return JyxReference<Channel>::null;
}

ChannelList ChannelSet::getChannelListSortedByName() const
{
    ChannelList list;
    list.reserve(size());
    for (JyxReference<Channel> const& channel : *this)
        list.append(channel);
    // Channels of one name by id: the set's own order changes from one run of the program to the
    // next.
    std::sort(list.begin(), list.end(), [](JyxReference<Channel> const& a, JyxReference<Channel> const& b) {
        if (Channel::compareByName(a, b))
            return true;
        // The reverse test must come before the ids: without it, a pair whose names are in
        // descending order could still be called "less" by id, and std::sort needs a consistent
        // order.
        if (Channel::compareByName(b, a))
            return false;
        // Reached only on a tie: if "RPM" has id 7 and "rpm" id 3, neither name is less, so the
        // channel with id 3 comes first.
        return a->getId() < b->getId();
    });
    return list;
}

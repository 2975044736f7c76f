// The store's channel library: lookups by name, id and type, creation from the type catalogue,
// the unit scheme of the library, copying channels in, matching a channel of another store, and
// the lookups by the channel ids of each logger family.
//
// A logger channel is first matched to the channel that already carries its id, then to a free
// channel of the same type (and, where several could fit, the same name), and only then is a new
// channel created. "First" always means first in ascending id order (channelsInIdOrder), never
// the hash order of the channel set.

#include "model/channels/ChannelOrder.h"
#include "model/channels/LoggerChannelTables.h"
#include "model/channels/TorvixChannelId.h"
#include "model/foundation/Exception.h"
#include "model/storage/Store.h"

namespace {

// How a family treats an id whose table type is 255 (an unspecified channel of another kind).
enum class OtherRule {
    // n == 1 creates; n == 0 or n >= 2 searches by name before creating.
    SEPARATE,
    // No special case: n == 0 creates, n == 1 adopts or creates, n >= 2 searches by name.
    NONE,
    // Type 255 always searches by name; other types search whenever n is not 1.
    BY_NAME,
};

// How the family's custom id (the column the file names itself) is named.
enum class CustomNaming {
    // customId goes unread for these families, so the 0 in their rows is only a filler and names
    // come from the channel table throughout.
    NO_CUSTOM_ID,
    HEADER, // the header as it is, also when empty
    HEADER_OR_OTHER, // the header, or "Other" when it is empty
};

// The constants in which one logger family differs from another. lookUpLoggerChannel and
// createLoggerChannel hold the shared procedure and read the differences from here, so a new
// family needs a row and thin Store methods rather than another copy of the matching code.
struct FamilyRules
{
    Channel::LoggerFamily family;
    char const* name; // for messages
    // Asked by lookUpLoggerChannel before the store is searched; createLoggerChannel does not
    // consult it, so a direct create call has to bring an id that stands for a channel. It is a
    // plain function pointer, which a lambda converts to only as long as it captures nothing.
    bool (*givesNull)(int id); // ids that never stand for a channel
    // The one id whose name comes from the file instead of the table; compared only when naming is
    // not NO_CUSTOM_ID.
    int customId;
    CustomNaming naming;
    OtherRule other;
};

// For a family that rules out no id by number. Harvel uses it because its channel table decides
// instead, by answering TYPE_NONE for an id outside the logger's list.
bool noneInvalid(int)
{
    return false;
}

// With this row ids 1 and 68 give null, 67 goes on to the table, and 18 is named after the header
// in the file.
FamilyRules const AIM_RULES{Channel::LOGGER_AIM, "AiM", [](int id) { return id == 1 || id >= 68; }, 18,
    CustomNaming::HEADER, OtherRule::SEPARATE};
FamilyRules const IRACING_RULES{Channel::LOGGER_IRACING, "iRacing", [](int id) { return id == 2 || id >= 127; }, 0,
    CustomNaming::NO_CUSTOM_ID, OtherRule::SEPARATE};
FamilyRules const MOTEC_RULES{
    Channel::LOGGER_MOTEC, "MoTeC", [](int id) { return id == -1; }, 0, CustomNaming::HEADER, OtherRule::SEPARATE};
FamilyRules const ASSETTO_CORSA_RULES{Channel::LOGGER_ASSETTO_CORSA, "Assetto Corsa", [](int id) { return id == -1; },
    0, CustomNaming::HEADER, OtherRule::SEPARATE};
// OtherRule::NONE lets a lone free channel of type 255 be adopted whatever its name, where the
// SEPARATE families would create a new one.
FamilyRules const DRAMO_RULES{Channel::LOGGER_DRAMO, "Dramo", [](int id) { return id == 0 || id == 11; }, 0,
    CustomNaming::NO_CUSTOM_ID, OtherRule::NONE};
FamilyRules const HARVEL_RULES{
    Channel::LOGGER_HARVEL, "Harvel", noneInvalid, 0, CustomNaming::NO_CUSTOM_ID, OtherRule::NONE};
FamilyRules const PE_RULES{Channel::LOGGER_PE, "PE", [](int id) { return id == 1 || id >= 43; }, 42,
    CustomNaming::HEADER, OtherRule::SEPARATE};
// The null ids form gaps here: 14 and 21 reach the table while 15 to 20 do not, and 54 is the last
// id that passes.
FamilyRules const BOSCH_CSV_RULES{Channel::LOGGER_BOSCH_CSV, "Bosch CSV",
    [](int id) { return id == 0 || id == 3 || (id >= 15 && id <= 20) || id >= 55; }, 2, CustomNaming::HEADER,
    OtherRule::BY_NAME};
FamilyRules const RACELOGIC_VBO_RULES{Channel::LOGGER_RACELOGIC_VBO, "RaceLogic VBO",
    [](int id) { return id == 1 || id >= 47; }, 15, CustomNaming::HEADER, OtherRule::SEPARATE};
FamilyRules const ASLABS_RULES{Channel::LOGGER_ASLABS, "AutoSportLabs", [](int id) { return id >= 41; }, 40,
    CustomNaming::HEADER, OtherRule::SEPARATE};
// Id 1 is the custom column; HEADER_OR_OTHER keeps a column with an empty header from producing a
// nameless channel.
FamilyRules const TRAQMATE_RULES{Channel::LOGGER_TRAQMATE, "Traqmate", [](int id) { return id >= 22; }, 1,
    CustomNaming::HEADER_OR_OTHER, OtherRule::SEPARATE};
FamilyRules const APEXPRO_RULES{Channel::LOGGER_APEXPRO, "ApexPro", [](int id) { return id >= 15; }, 14,
    CustomNaming::HEADER_OR_OTHER, OtherRule::SEPARATE};
FamilyRules const CMS_LAP_TIMER_RULES{Channel::LOGGER_CMS_LAP_TIMER, "CMS lap timer", [](int id) { return id >= 39; },
    1, CustomNaming::HEADER_OR_OTHER, OtherRule::SEPARATE};
FamilyRules const RACE_TECHNOLOGY_RULES{Channel::LOGGER_RACE_TECHNOLOGY, "Race Technology",
    [](int id) { return id >= 35; }, 1, CustomNaming::HEADER_OR_OTHER, OtherRule::SEPARATE};
FamilyRules const GENERIC_TEXT_RULES{Channel::LOGGER_GENERIC_TEXT_PARSER, "generic text",
    [](int id) { return id >= 17; }, 1, CustomNaming::HEADER_OR_OTHER, OtherRule::SEPARATE};
// The predicate receives the packed integer form of the id, so it unpacks it again before asking
// whether it names a channel.
FamilyRules const TORVIX_RULES{Channel::LOGGER_TORVIX, "Torvix",
    [](int id) { return TorvixChannels::namesNoChannel(TorvixChannels::ChannelIdUnion::fromInt(id)); }, 0,
    CustomNaming::NO_CUSTOM_ID, OtherRule::NONE};

// The value a channel holds for a family it has no id of. It is asked per family, so code here
// must compare with this and not with a fixed 0 or -1.
int noneValue(Channel::LoggerFamily family)
{
    return Channel::getLoggerIdInfo(family).noneValue;
}

// Whether the channels stand for two different channels of one logger family: each holds an id
// of the family, and the ids differ.
bool otherChannelOfALogger(JyxReference<Channel> const& a, JyxReference<Channel> const& b)
{
    // Walks the families by number, which relies on the enumerators running from 0 to
    // LOGGER_FAMILY_COUNT - 1 without a gap.
    for (int f = 0; f < Channel::LOGGER_FAMILY_COUNT; ++f) {
        Channel::LoggerFamily const family = Channel::LoggerFamily(f);
        int const none = noneValue(family);
        int const first = a->getChannelId(family);
        int const second = b->getChannelId(family);
        // Ids 5 and 9 in one family mean two different channels. If either side has no id the
        // family says nothing, and equal ids do not end the loop, because a later family may still
        // tell the two apart.
        if (first != none && second != none && first != second)
            return true;
    }
    // Also the answer for two channels that have no family in common: without ids to compare,
    // nothing speaks against a match.
    return false;
}

LoggerChannelTable const& tableOf(FamilyRules const& rules)
{
    return requireLoggerChannelTable(rules.family, rules.name);
}

// The table is asked with `key`: the id itself, except for a family whose table needs more than
// the id (the Torvix model flag, TorvixChannels::tableKey).
JyxReference<Channel> createLoggerChannel(
    Store& store, FamilyRules const& rules, int id, int key, QString const& header)
{
    // The table supplies the type and the names; the store is not searched for an existing channel
    // on this path.
    LoggerChannelTable const& table = tableOf(rules);
    Channel::Type const type = table.channelType(key);
    // A Harvel id indexes the logger's channel list; one outside it names no channel.
    if (rules.family == Channel::LOGGER_HARVEL && type == Channel::TYPE_NONE)
        return JyxReference<Channel>::null;
    QString name;
    QString shortName;
    // For AiM, id 18 with the header "Oil T" gives "Oil T" as both long and short name, while id
    // 19 takes both from the table. For Traqmate, id 1 with an empty header becomes "Other".
    if (rules.naming != CustomNaming::NO_CUSTOM_ID && id == rules.customId) {
        name = header;
        if (rules.naming == CustomNaming::HEADER_OR_OTHER && name.isEmpty())
            name = Store::tr("Other");
        shortName = name;
    } else {
        name = table.displayName(key);
        shortName = table.shortDisplayName(key);
    }
    // createDeviceChannel may add a number to the names when the long one is taken, so the
    // channel's display name can differ from `name`.
    JyxReference<Channel> const channel = store.createDeviceChannel(type, name, shortName);
    // The id is stored, not the table key. This is what lets the next lookup of the same id find
    // this channel at once instead of matching by type again.
    channel->setChannelId(rules.family, id);
    return channel;
}

// For the families whose table is indexed by the id alone: the id serves as its own key.
JyxReference<Channel> createLoggerChannel(Store& store, FamilyRules const& rules, int id, QString const& header)
{
    return createLoggerChannel(store, rules, id, id, header);
}

// Matches in three stages: a channel that already carries the id, then a free channel of the
// table's type as the family's OtherRule allows, then a new channel. A lookup can therefore change
// the store, either by writing the id into an existing channel or by adding one.
JyxReference<Channel> lookUpLoggerChannel(
    Store& store, FamilyRules const& rules, int id, int key, QString const& header)
{
    // The none value means "no id of this family": it would match every channel without one.
    if (rules.givesNull(id) || id == noneValue(rules.family))
        return JyxReference<Channel>::null;
    LoggerChannelTable const& table = tableOf(rules);

    // The list is taken once and serves both the id search and the type search below, so both see
    // the same channels in the same order.
    ChannelList const channels = channelsInIdOrder(store.getChannels());
    // If channels 4 and 9 both carry the id, 4 is returned, on this call and on later ones; hash
    // order could answer differently from run to run.
    for (JyxReference<Channel> const& channel : channels) {
        if (channel->getChannelId(rules.family) == id)
            return channel;
    }

    // From here on no channel carries the id, so any family id found on a channel below is a
    // different one.
    Channel::Type const type = table.channelType(key);
    if (type == Channel::TYPE_NONE)
        return JyxReference<Channel>::null;
    // The channels of the type count whether or not they are free: one that is already bound to
    // another id still makes n equal to 1.
    ChannelList const same = channels.getChannelsWithType(type);
    int const n = same.size();
    bool const other = type == Channel::TYPE_OTHER;
    int const none = noneValue(rules.family);

    // A channel is free when it holds the family's none value. One with an id already stands for
    // another column of this logger, and overwriting that id would break the earlier match, so a
    // new channel is made instead.
    auto adoptOrCreate = [&](JyxReference<Channel> const& channel) {
        if (channel->getChannelId(rules.family) == none) {
            channel->setChannelId(rules.family, id);
            return channel;
        }
        return createLoggerChannel(store, rules, id, key, header);
    };
    // Takes the first free channel of the type whose display name equals the table's name exactly.
    // With no such channel, or an empty `same`, it creates one, so it never returns without trying
    // to supply a channel.
    auto searchByName = [&]() {
        QString const name = table.displayName(key);
        for (JyxReference<Channel> const& channel : same) {
            if (channel->getChannelId(rules.family) == none && channel->getDisplayName() == name) {
                channel->setChannelId(rules.family, id);
                return channel;
            }
        }
        return createLoggerChannel(store, rules, id, key, header);
    };

    // Each case is decided by how many channels of the type exist: a single one can be taken on
    // its type alone, several need the name to tell them apart.
    switch (rules.other) {
    // For an ordinary type, 0 channels create, 1 adopts if free, and 3 are searched by name. For
    // type 255 a single existing channel proves nothing about being the same quantity, so a new
    // one is created; with 0 the name search finds an empty list and creates as well.
    case OtherRule::SEPARATE:
        if (n == 0 && !other)
            return createLoggerChannel(store, rules, id, key, header);
        if (n == 1 && !other)
            return adoptOrCreate(same.first());
        if (n == 1 && other)
            return createLoggerChannel(store, rules, id, key, header);
        return searchByName();
    // Type 255 is handled like any other type here.
    case OtherRule::NONE:
        if (n == 0)
            return createLoggerChannel(store, rules, id, key, header);
        if (n == 1)
            return adoptOrCreate(same.first());
        return searchByName();
    // With n == 0 the search runs over an empty list and ends in creation, so that count needs no
    // branch of its own.
    case OtherRule::BY_NAME:
        if (!other && n == 1)
            return adoptOrCreate(same.first());
        return searchByName();
    }
    // Every enumerator returns inside the switch; this only gives the function a value for the
    // compiler's sake.
    return JyxReference<Channel>::null;
}

JyxReference<Channel> lookUpLoggerChannel(Store& store, FamilyRules const& rules, int id, QString const& header)
{
    return lookUpLoggerChannel(store, rules, id, id, header);
}

// Channels without an id of the family are left out, so the none value is never reported as used.
// Two channels with the same id yield one entry.
QSet<int> usedIds(Store& store, Channel::LoggerFamily family)
{
    int const none = noneValue(family);
    QSet<int> ids;
    for (JyxReference<Channel> const& channel : store.getChannels()) {
        int const id = channel->getChannelId(family);
        if (id != none)
            ids.insert(id);
    }
    return ids;
}

// Types without a scheme, and channels without a display unit, agree with every scheme: they must
// not turn an otherwise metric or imperial library into a custom one.
bool inScheme(JyxReference<Channel> const& channel, UnitScheme scheme)
{
    if (!Channel::isTypeSchemed(channel->getType()))
        return true;
    Unit const* unit = channel->getDisplayUnit();
    return !unit || unit->scheme == scheme;
}

} // namespace

// Names, ids and types --------------------------------------------------------------------------

JyxReference<Channel> Store::getChannelByName(QString const& name)
{
    // The comparison is exact, including case. When several channels share the name, the one with
    // the lowest id is returned.
    for (JyxReference<Channel> const& channel : channelsInIdOrder(getChannels())) {
        if (channel->getDisplayName() == name)
            return channel;
    }
    return JyxReference<Channel>::null;
}

// Only the long name is checked for being taken; the short name just receives the same number, so
// two channels may still share a short name.
QPair<QString, QString> Store::getNewChannelName(QString const& name, QString const& shortName)
{
    if (!getChannelByName(name))
        return qMakePair(name, shortName);
    // With "Speed" and "Speed 2" in the store, n = 2 is taken and n = 3 is free, so "Speed" with
    // the short name "Spd" becomes "Speed 3" and "Spd 3". Counting starts at 2 because the
    // unnumbered channel is the first.
    for (int n = 2;; ++n) {
        QString const candidate = QStringLiteral("%1 %2").arg(name).arg(n);
        if (!getChannelByName(candidate))
            return qMakePair(candidate, QStringLiteral("%1 %2").arg(shortName).arg(n));
    }
}

JyxReference<Channel> Store::getChannelById(int id)
{
    // Goes through the whole library on each call; a store with an index can override it.
    for (JyxReference<Channel> const& channel : channelsInIdOrder(getChannels())) {
        if (channel->getId() == id)
            return channel;
    }
    return JyxReference<Channel>::null;
}

bool Store::channelExists(JyxReference<Channel> const& channel)
{
    // The null test comes first so that a null handle is answered without loading the channel set.
    return channel && getChannels().contains(channel);
}

JyxReference<Channel> Store::findChannelByType(Channel::Type type)
{
    if (type == Channel::TYPE_NONE || !Channel::isValidType(type))
        return JyxReference<Channel>::null;
    ChannelList const same = channelsInIdOrder(getChannels()).getChannelsWithType(type);
    return same.isEmpty() ? JyxReference<Channel>::null : same.first();
}

// Unlike findChannelByType this may add a channel to the store, so a caller that only wants to
// know whether one exists should use the other.
JyxReference<Channel> Store::getChannelByType(Channel::Type type)
{
    // findChannelByType answers null both for an unusable type and for a missing channel. Without
    // this check an unusable type would look like a missing one and go on to createChannel.
    if (type == Channel::TYPE_NONE || !Channel::isValidType(type))
        return JyxReference<Channel>::null;
    JyxReference<Channel> const existing = findChannelByType(type);
    return existing ? existing : createChannel(type);
}

// Always adds a channel, even when the store already has one of the type; getChannelByType is the
// method that reuses. The second channel of a type gets a numbered name.
JyxReference<Channel> Store::createChannel(Channel::Type type)
{
    // The names are chosen before the channel exists: its own empty name must not count as taken.
    QPair<QString, QString> const names
        = getNewChannelName(Channel::getDisplayNameByType(type, false), Channel::getShortDisplayNameByType(type));
    JyxReference<Channel> const channel = newChannel();
    channel->setType(type);
    int const number = static_cast<int>(type);
    // Both ends of the range count: type 42 and type 47 get the smoothing, 48 does not.
    if ((number >= 42 && number <= 47) || number == 57)
        channel->setSmoothing(300.0);
    channel->setUnit(Channel::getUnitByType(type));
    // The unit depends on the type alone, while the display unit also follows the scheme the
    // library currently uses, so a new channel shows up in the same system as the others.
    channel->setDisplayUnit(Channel::getUnitBySchemeAndChannelType(getUnitSchemeForChannelType(type), type));
    channel->setColor(Channel::getColorByType(type));
    channel->setFormatter(Channel::getNewFormatterByType(type));
    channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
    channel->setDisplayName(names.first);
    channel->setShortDisplayName(names.second);
    return channel;
}

// The counterpart of createChannel for logger channels: the caller brings the names, the type
// supplies unit, colour, formatter and interpolation, and no smoothing is set. The logger id is
// left to the caller, as createLoggerChannel does right after this call.
JyxReference<Channel> Store::createDeviceChannel(Channel::Type type, QString const& name, QString const& shortName)
{
    // Chosen before newChannel for the same reason as in createChannel.
    QPair<QString, QString> const names = getNewChannelName(name, shortName);
    JyxReference<Channel> const channel = newChannel();
    channel->setType(type);
    channel->setUnit(Channel::getUnitByType(type));
    channel->setDisplayUnit(Channel::getUnitBySchemeAndChannelType(getCurrentUnitScheme(), type));
    channel->setColor(Channel::getColorByType(type));
    channel->setFormatter(Channel::getNewFormatterByType(type));
    channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
    channel->setDisplayName(names.first);
    channel->setShortDisplayName(names.second);
    return channel;
}

// Unit scheme ---------------------------------------------------------------------------------

bool Store::areAllChannelsInScheme(UnitScheme scheme)
{
    // One channel that disagrees settles the answer; the order does not matter, so the set is
    // walked unsorted. An empty library is in every scheme.
    for (JyxReference<Channel> const& channel : getChannels()) {
        if (!inScheme(channel, scheme))
            return false;
    }
    return true;
}

// Derived from the display units on each call, not stored. Metric is asked first, so a library
// that fits both, such as an empty one, counts as metric. One imperial channel among metric ones
// makes it custom.
UnitScheme Store::getCurrentUnitScheme()
{
    if (areAllChannelsInScheme(UNIT_SCHEME_METRIC))
        return UNIT_SCHEME_METRIC;
    if (areAllChannelsInScheme(UNIT_SCHEME_IMPERIAL))
        return UNIT_SCHEME_IMPERIAL;
    return UNIT_SCHEME_CUSTOM;
}

UnitScheme Store::getUnitSchemeForChannelType(Channel::Type type)
{
    return Channel::isTypeSchemed(type) ? getCurrentUnitScheme() : UNIT_SCHEME_NONE;
}

// Copying and matching ------------------------------------------------------------------------

void Store::importChannels(ChannelList const& channels)
{
    // The existing channels give up their ids of these families, since a lookup returns the lowest
    // channel id that carries a logger id and an old channel would otherwise win over the imported
    // one.
    static Channel::LoggerFamily const cleared[]
        = {Channel::LOGGER_DRAMO, Channel::LOGGER_HARVEL, Channel::LOGGER_AIM, Channel::LOGGER_IRACING,
            Channel::LOGGER_MOTEC, Channel::LOGGER_ASSETTO_CORSA, Channel::LOGGER_RACEPAK, Channel::LOGGER_TORVIX,
            Channel::LOGGER_PE, Channel::LOGGER_BOSCH_CSV, Channel::LOGGER_RACELOGIC_VBO, Channel::LOGGER_ASLABS};
    // This must finish before the first copy is made; run afterwards, it would also wipe the ids
    // of the copies.
    for (JyxReference<Channel> const& channel : channelsInIdOrder(getChannels())) {
        for (Channel::LoggerFamily family : cleared)
            channel->setChannelId(family, noneValue(family));
    }
    for (JyxReference<Channel> const& channel : channels) {
        if (!channel)
            continue;
        // Each source becomes a new channel: nothing is matched or merged, and getNewChannelName
        // is not asked, so this method does not prevent repeated names. Null handles are skipped.
        JyxReference<Channel> const copy = newChannel();
        copy->setFrom(channel);
    }
}

// Tries ever weaker matches: the channel itself, one equal in names, type and unit, the only one
// of its type, one of its type and name, one of its name. It creates nothing and changes no
// channel, so a null result leaves the decision to the caller.
JyxReference<Channel> Store::getMostSimilarChannel(JyxReference<Channel> const& channel, ChannelSet const& excluded)
{
    if (!channel)
        return JyxReference<Channel>::null;
    ChannelSet candidateSet = getChannels();
    // Exclusion comes before everything else, so even the channel itself is not returned when it
    // is in `excluded`.
    candidateSet.subtract(excluded);
    if (candidateSet.contains(channel))
        return channel;
    ChannelList const candidates = channelsInIdOrder(candidateSet);

    QString const name = channel->getDisplayName();
    for (JyxReference<Channel> const& candidate : candidates) {
        // This pass looks at all candidates, before those with a conflicting logger id are
        // dropped: agreement in all four attributes outweighs a different id.
        if (candidate->getDisplayName() == name && candidate->getShortDisplayName() == channel->getShortDisplayName()
            && candidate->getType() == channel->getType() && candidate->getUnit() == channel->getUnit())
            return candidate;
    }
    // Short of the same channel, one of the type or the name will do, but never another channel
    // of the same logger (the internal battery for the external one): what a column maps to
    // then depends on the logger's ids, not on which channels of the type the store holds.
    ChannelList others;
    for (JyxReference<Channel> const& candidate : candidates) {
        if (!otherChannelOfALogger(candidate, channel))
            others.append(candidate);
    }
    ChannelList const typed = others.getChannelsWithType(channel->getType());
    // A single channel of the type is accepted under any name. With two, say "Front" and "Rear",
    // the type alone is ambiguous and the name has to decide below.
    if (typed.size() == 1)
        return typed.first();
    for (JyxReference<Channel> const& candidate : typed) {
        if (candidate->getDisplayName() == name)
            return candidate;
    }
    // The channels of the same type have already failed on the name or were absent, so a match
    // here has a different type.
    for (JyxReference<Channel> const& candidate : others) {
        if (candidate->getDisplayName() == name)
            return candidate;
    }
    return JyxReference<Channel>::null;
}

// Logger families -----------------------------------------------------------------------------

JyxReference<Channel> Store::getChannelByAIMId(int id, QString name)
{
    // `name` is the column header; it is used only if a new channel has to be created for the
    // family's custom id.
    return lookUpLoggerChannel(*this, AIM_RULES, id, name);
}

JyxReference<Channel> Store::createAIMChannel(int id, QString name)
{
    // Creates without looking for a match, so a second call with the same id makes a second
    // channel. Callers that want one channel per id go through getChannelByAIMId; the other
    // families' pairs work the same way.
    return createLoggerChannel(*this, AIM_RULES, id, name);
}

QSet<int> Store::getUsedAIMChannelIds()
{
    return usedIds(*this, Channel::LOGGER_AIM);
}

JyxReference<Channel> Store::getChannelByIRacingId(int id)
{
    // This family has no custom id, so the header is never read and an empty one will do.
    return lookUpLoggerChannel(*this, IRACING_RULES, id, QString());
}

JyxReference<Channel> Store::createIRacingChannel(int id)
{
    return createLoggerChannel(*this, IRACING_RULES, id, QString());
}

QSet<int> Store::getUsedIRacingChannelIds()
{
    return usedIds(*this, Channel::LOGGER_IRACING);
}

JyxReference<Channel> Store::getChannelByMotecId(int id, QString name)
{
    return lookUpLoggerChannel(*this, MOTEC_RULES, id, name);
}

JyxReference<Channel> Store::createMotecChannel(int id, QString name)
{
    return createLoggerChannel(*this, MOTEC_RULES, id, name);
}

QSet<int> Store::getUsedMotecChannelIds()
{
    return usedIds(*this, Channel::LOGGER_MOTEC);
}

JyxReference<Channel> Store::getChannelByAssettoCorsaId(int id, QString name)
{
    return lookUpLoggerChannel(*this, ASSETTO_CORSA_RULES, id, name);
}

JyxReference<Channel> Store::createAssettoCorsaChannel(int id, QString name)
{
    return createLoggerChannel(*this, ASSETTO_CORSA_RULES, id, name);
}

QSet<int> Store::getUsedAssettoCorsaChannelIds()
{
    return usedIds(*this, Channel::LOGGER_ASSETTO_CORSA);
}

JyxReference<Channel> Store::getChannelByDramoChannelId(DramoChannels::DramoChannelId id)
{
    return lookUpLoggerChannel(*this, DRAMO_RULES, static_cast<int>(id), QString());
}

JyxReference<Channel> Store::createDramoChannel(int id)
{
    return createLoggerChannel(*this, DRAMO_RULES, id, QString());
}

QSet<int> Store::getUsedDramoChannelIds()
{
    return usedIds(*this, Channel::LOGGER_DRAMO);
}

JyxReference<Channel> Store::getChannelByHarvelChannelId(int id)
{
    return lookUpLoggerChannel(*this, HARVEL_RULES, id, QString());
}

JyxReference<Channel> Store::createHarvelChannel(int id)
{
    // The one family whose creation can answer null: an id the table gives no type to adds nothing
    // to the store.
    return createLoggerChannel(*this, HARVEL_RULES, id, QString());
}

QSet<int> Store::getUsedHarvelChannelIds()
{
    return usedIds(*this, Channel::LOGGER_HARVEL);
}

JyxReference<Channel> Store::getChannelByTorvixId(TorvixChannels::ChannelIdUnion const& id, bool model)
{
    // Two numbers go in: the packed id, which is compared with and stored in the channels, and the
    // key, which selects the table entry. Since `model` affects only the key, a channel that
    // already carries the id is found whichever flag is passed.
    return lookUpLoggerChannel(*this, TORVIX_RULES, id.toInt(), TorvixChannels::tableKey(id, model), QString());
}

JyxReference<Channel> Store::createTorvixChannel(TorvixChannels::ChannelIdUnion const& id, bool model)
{
    // The same id and key as in the lookup, so a channel made here is found by
    // getChannelByTorvixId afterwards.
    return createLoggerChannel(*this, TORVIX_RULES, id.toInt(), TorvixChannels::tableKey(id, model), QString());
}

QSet<int> Store::getUsedTorvixChannelIds()
{
    return usedIds(*this, Channel::LOGGER_TORVIX);
}

QSet<int> Store::getUsedRacepakChannelIds()
{
    // Reads the ids from the channels alone and needs no rules row or channel table for the
    // family.
    return usedIds(*this, Channel::LOGGER_RACEPAK);
}

JyxReference<Channel> Store::getChannelByPEId(int id, QString name)
{
    return lookUpLoggerChannel(*this, PE_RULES, id, name);
}

JyxReference<Channel> Store::createPEChannel(int id, QString name)
{
    return createLoggerChannel(*this, PE_RULES, id, name);
}

QSet<int> Store::getUsedPEChannelIds()
{
    return usedIds(*this, Channel::LOGGER_PE);
}

JyxReference<Channel> Store::getChannelByBoschCSVChannelId(int id, QString name)
{
    // Under BY_NAME an id of type 255 is bound to an existing channel only if the name agrees,
    // even when there is just one of that type.
    return lookUpLoggerChannel(*this, BOSCH_CSV_RULES, id, name);
}

JyxReference<Channel> Store::createBoschCSVChannel(int id, QString name)
{
    return createLoggerChannel(*this, BOSCH_CSV_RULES, id, name);
}

QSet<int> Store::getUsedBoschCSVChannelIds()
{
    return usedIds(*this, Channel::LOGGER_BOSCH_CSV);
}

JyxReference<Channel> Store::getChannelByRaceLogicVBOId(int id, QString name)
{
    return lookUpLoggerChannel(*this, RACELOGIC_VBO_RULES, id, name);
}

JyxReference<Channel> Store::createRaceLogicVBOChannel(int id, QString name)
{
    return createLoggerChannel(*this, RACELOGIC_VBO_RULES, id, name);
}

QSet<int> Store::getUsedRaceLogicVBOChannelIds()
{
    return usedIds(*this, Channel::LOGGER_RACELOGIC_VBO);
}

JyxReference<Channel> Store::getChannelByASLabsId(int id, QString name)
{
    return lookUpLoggerChannel(*this, ASLABS_RULES, id, name);
}

JyxReference<Channel> Store::createASLabsChannel(int id, QString name)
{
    return createLoggerChannel(*this, ASLABS_RULES, id, name);
}

QSet<int> Store::getUsedASLabsChannelIds()
{
    return usedIds(*this, Channel::LOGGER_ASLABS);
}

JyxReference<Channel> Store::getChannelByTraqmateId(int id, QString name)
{
    return lookUpLoggerChannel(*this, TRAQMATE_RULES, id, name);
}

JyxReference<Channel> Store::createTraqmateChannel(int id, QString name)
{
    return createLoggerChannel(*this, TRAQMATE_RULES, id, name);
}

QSet<int> Store::getUsedTraqmateChannelIds()
{
    return usedIds(*this, Channel::LOGGER_TRAQMATE);
}

JyxReference<Channel> Store::getChannelByApexProId(int id, QString name)
{
    return lookUpLoggerChannel(*this, APEXPRO_RULES, id, name);
}

JyxReference<Channel> Store::createApexProChannel(int id, QString name)
{
    return createLoggerChannel(*this, APEXPRO_RULES, id, name);
}

QSet<int> Store::getUsedApexProChannelIds()
{
    return usedIds(*this, Channel::LOGGER_APEXPRO);
}

JyxReference<Channel> Store::getChannelByCmsLapTimerId(int id, QString name)
{
    return lookUpLoggerChannel(*this, CMS_LAP_TIMER_RULES, id, name);
}

JyxReference<Channel> Store::createCmsLapTimerChannel(int id, QString name)
{
    return createLoggerChannel(*this, CMS_LAP_TIMER_RULES, id, name);
}

QSet<int> Store::getUsedCmsLapTimerChannelIds()
{
    return usedIds(*this, Channel::LOGGER_CMS_LAP_TIMER);
}

JyxReference<Channel> Store::getChannelByRaceTechnologyId(int id, QString name)
{
    return lookUpLoggerChannel(*this, RACE_TECHNOLOGY_RULES, id, name);
}

JyxReference<Channel> Store::createRaceTechnologyChannel(int id, QString name)
{
    return createLoggerChannel(*this, RACE_TECHNOLOGY_RULES, id, name);
}

QSet<int> Store::getUsedRaceTechnologyChannelIds()
{
    return usedIds(*this, Channel::LOGGER_RACE_TECHNOLOGY);
}

JyxReference<Channel> Store::getChannelByGenericTextParserId(int id, QString name)
{
    // Ids from 17 up give null here; id 1 is the custom column, whose header names the channel, or
    // "Other" when it is empty.
    return lookUpLoggerChannel(*this, GENERIC_TEXT_RULES, id, name);
}

JyxReference<Channel> Store::createGenericTextParserChannel(int id, QString name)
{
    return createLoggerChannel(*this, GENERIC_TEXT_RULES, id, name);
}

QSet<int> Store::getUsedGenericTextParserChannelIds()
{
    // Computed from the channels on each call, so ids adopted by a lookup a moment ago are
    // included.
    return usedIds(*this, Channel::LOGGER_GENERIC_TEXT_PARSER);
}

/*
 * Gathers the lookups of seventeen logger families into LoggerChannelTable objects of one common
 * shape and registers each under its Channel::LOGGER_ value. A lookup arrives with a plain int,
 * which the table's lambda turns into the family's own id form before calling that family's
 * namespace. Families whose functions differ just in id type share a macro; Dramo, Harvel and
 * Torvix are written out because their ids are used differently. AIM and MoTeC add a converter for
 * legacy ids, AIM and Racepak add row walking, and the other tables leave those slots null. The
 * tables are constants at namespace scope, so their addresses stay valid after installation.
 */
#include "import/channels/LoggerChannelTableSetup.h"

#include "import/channels/AIMChannels.h"
#include "import/channels/ApexProChannels.h"
#include "import/channels/AssettoCorsaChannels.h"
#include "import/channels/AutoSportLabsChannels.h"
#include "import/channels/BoschCSVChannels.h"
#include "import/channels/CmsLapTimerChannels.h"
#include "import/channels/DramoChannels.h"
#include "import/channels/GenericTextParserChannels.h"
#include "import/channels/HarvelChannels.h"
#include "import/channels/IRacingChannels.h"
#include "import/channels/MotecChannels.h"
#include "import/channels/PEChannels.h"
#include "import/channels/RaceLogicVBOChannels.h"
#include "import/channels/RaceTechnologyChannels.h"
#include "import/channels/RacepakChannels.h"
#include "import/channels/TorvixChannels.h"
#include "import/channels/TraqmateChannels.h"
#include "import/package/JyxParser.h"
#include "model/channels/LoggerChannelTables.h"

namespace {

// The ids AIM stores kept before version 24: CSV ids, and for stores 20 to 23 XRK indexes.
int aimFromLegacyId(LegacyChannelNumbering numbering, int id)
{
    // There is no default label, so a compiler that checks switches over enums can report a
    // numbering added later. Until it gets a case here, such a numbering ends at the return below
    // the switch.
    switch (numbering) {
    // The same int can be passed under either AIM numbering, so the numbering alone decides which
    // converter reads it.
    case LegacyChannelNumbering::AIM_CSV:
        return int(AIMChannels::getIdFromCSVChannelId(id));
    case LegacyChannelNumbering::AIM_XRK:
        return int(AIMChannels::getIdFromXRKChannelId(id));
    // Hardware numbers belong to MoTeC stores and name no AIM channel, whatever the id is.
    case LegacyChannelNumbering::MOTEC_HARDWARE:
        break;
    }
    // Reached for a numbering that AIM does not use; the id is then ignored.
    return int(AIMChannels::AIM_UNKNOWN);
}

// The MoTeC hardware ids of stores up to version 30.
int motecFromLegacyId(LegacyChannelNumbering numbering, int id)
{
    // A foreign numbering gives MOTEC_NONE (-1), the same answer getIdFromHardwareId gives for a
    // hardware id it does not know. MOTEC_UNKNOWN (0) would instead claim that there is a MoTeC
    // channel which the caller has to name.
    return numbering == LegacyChannelNumbering::MOTEC_HARDWARE ? int(MotecChannels::getIdFromHardwareId(id))
                                                               : int(MotecChannels::MOTEC_NONE);
}

// The tables of the families whose lookups take the id as their own id type.
#define PELLWICK_LOGGER_TABLE(Name, Namespace, IdType, FromLegacyId, ...)                                              \
    LoggerChannelTable const Name{                                                                                     \
        [](int id) { return Namespace::getChannelType(static_cast<Namespace::IdType>(id)); },                          \
        [](int id) { return Namespace::getDisplayName(static_cast<Namespace::IdType>(id)); },                          \
        [](int id) { return Namespace::getShortDisplayName(static_cast<Namespace::IdType>(id)); },                     \
        FromLegacyId,                                                                                                  \
        __VA_ARGS__                                                                                                    \
    };

// The AIM rows are walked by id, every id below the end.
PELLWICK_LOGGER_TABLE(AIM_TABLE, AIMChannels, AIMChannelId, aimFromLegacyId,
    [] { return int(AIMChannels::AIM_ID_END); }, [](int row) { return row; },
    [](int row) { return AIMChannels::getChannelType(static_cast<AIMChannels::AIMChannelId>(row)); })
// The Racepak rows are walked in the table's own order.
PELLWICK_LOGGER_TABLE(RACEPAK_TABLE, RacepakChannels, RacepakChannelId, nullptr,
    [] { return RacepakChannels::getChannelCount(); },
    [](int row) { return int(RacepakChannels::getChannelId(static_cast<std::size_t>(row))); },
    [](int row) { return RacepakChannels::getChannelType(static_cast<std::size_t>(row)); })
PELLWICK_LOGGER_TABLE(IRACING_TABLE, IRacingChannels, IRacingChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(MOTEC_TABLE, MotecChannels, MotecChannelId, motecFromLegacyId, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(ASSETTO_CORSA_TABLE, AssettoCorsaChannels, AssettoCorsaChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(PE_TABLE, PEChannels, PEChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(BOSCH_CSV_TABLE, BoschCSVChannels, ChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(RACELOGIC_VBO_TABLE, RaceLogicVBOChannels, RaceLogicVBOChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(ASLABS_TABLE, AutoSportLabsChannels, AutoSportLabsChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(TRAQMATE_TABLE, TraqmateChannels, TraqmateChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(APEXPRO_TABLE, ApexProChannels, ApexProChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(CMS_LAP_TIMER_TABLE, CmsLapTimerChannels, CmsLapTimerChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(RACE_TECHNOLOGY_TABLE, RaceTechnologyChannels, RaceTechnologyChannelId, nullptr, nullptr, nullptr, nullptr)
PELLWICK_LOGGER_TABLE(GENERIC_TEXT_TABLE, GenericTextParserChannels, GenericTextParserChannelId, nullptr, nullptr, nullptr, nullptr)
#undef PELLWICK_LOGGER_TABLE

LoggerChannelTable const DRAMO_TABLE{
    // The Dramo functions are called with the int itself, so there is no id type for the macro to
    // cast to. The four nulls after the lookups are, in order, the legacy converter, the row
    // count, the id of a row and the type of a row.
    [](int id) { return DramoChannels::getChannelType(id); },
    [](int id) { return DramoChannels::getDisplayName(id); },
    [](int id) { return DramoChannels::getShortDisplayName(id); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// A Harvel id is a row index of the logger's channel list; any other number (it comes from a
// file) names no channel.
bool isHarvelRow(int id)
{
    // The sign is tested first because callers convert the id to std::size_t, where -1 would
    // become a huge index. With a list of 10 channels, ids 0 to 9 pass and 10 fails; the cast of
    // size() keeps the comparison signed.
    return id >= 0 && id < int(HarvelChannels::CHANNELS.size());
}

// Each lambda checks the id before using it, since the type lookup indexes CHANNELS directly and
// operator[] does no range check. A number outside the list gives TYPE_NONE and null names. The
// type is read straight from the row, while the names come from the Harvel functions.
LoggerChannelTable const HARVEL_TABLE{
    [](int id) { return isHarvelRow(id) ? HarvelChannels::CHANNELS[std::size_t(id)].type : Channel::TYPE_NONE; },
    [](int id) {
        // The check comes before the cast to HarvelChannelId, so the name function receives row
        // numbers of the list and nothing else.
        return isHarvelRow(id) ? HarvelChannels::getDisplayName(HarvelChannels::HarvelChannelId(id)) : QString();
    },
    [](int id) {
        // Uses the same check as the long name, so both names are null for the same ids.
        return isHarvelRow(id) ? HarvelChannels::getShortDisplayName(HarvelChannels::HarvelChannelId(id)) : QString();
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// A Torvix key is an id whose model byte tells the model (TorvixChannels::tableKey).
bool isDastikKey(TorvixChannels::ChannelIdUnion const& id)
{
    // True for this one model; a key with any other model byte, known or not, is treated as not
    // Dastik.
    return id.deviceType == TorvixChannels::MODEL_DASTIK;
}

// The int stored for a Torvix channel is a packed key, not a row number. Each lookup unpacks it
// and passes on both the id and a model flag, because the Torvix functions take the two
// separately.
LoggerChannelTable const TORVIX_TABLE{
    [](int key) {
        // Unpacking has to come first, as the model flag is read from the unpacked id.
        TorvixChannels::ChannelIdUnion const id = TorvixChannels::ChannelIdUnion::fromInt(key);
        // Id and flag come from the same key, so they cannot disagree about the model.
        return TorvixChannels::getChannelType(id, isDastikKey(id));
    },
    [](int key) {
        TorvixChannels::ChannelIdUnion const id = TorvixChannels::ChannelIdUnion::fromInt(key);
        // The names need the same flag as the type; a different one here could pair the type of
        // one model with the name of another.
        return TorvixChannels::getDisplayName(id, isDastikKey(id));
    },
    [](int key) {
        TorvixChannels::ChannelIdUnion const id = TorvixChannels::ChannelIdUnion::fromInt(key);
        return TorvixChannels::getShortDisplayName(id, isDastikKey(id));
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// Links each family value with its table. A new family needs a table above and a line here, and
// the two must match: a crossed pair would still compile, because the tables all have the same
// type.
void installLoggerChannelTables()
{
    // The address is handed over, not a temporary, so the table can be used for as long as the
    // program runs. AIM is the one family that fills all seven slots.
    installLoggerChannelTable(Channel::LOGGER_AIM, &AIM_TABLE);
    installLoggerChannelTable(Channel::LOGGER_IRACING, &IRACING_TABLE);
    // MoTeC brings a converter for legacy ids but no row walking.
    installLoggerChannelTable(Channel::LOGGER_MOTEC, &MOTEC_TABLE);
    installLoggerChannelTable(Channel::LOGGER_ASSETTO_CORSA, &ASSETTO_CORSA_TABLE);
    // Racepak is the reverse: its rows can be walked, but it has no legacy ids to convert. A row
    // number is not an id here, so a walk has to go through the table's row-to-id function.
    installLoggerChannelTable(Channel::LOGGER_RACEPAK, &RACEPAK_TABLE);
    installLoggerChannelTable(Channel::LOGGER_DRAMO, &DRAMO_TABLE);
    installLoggerChannelTable(Channel::LOGGER_HARVEL, &HARVEL_TABLE);
    installLoggerChannelTable(Channel::LOGGER_TORVIX, &TORVIX_TABLE);
    installLoggerChannelTable(Channel::LOGGER_PE, &PE_TABLE);
    installLoggerChannelTable(Channel::LOGGER_BOSCH_CSV, &BOSCH_CSV_TABLE);
    installLoggerChannelTable(Channel::LOGGER_RACELOGIC_VBO, &RACELOGIC_VBO_TABLE);
    installLoggerChannelTable(Channel::LOGGER_ASLABS, &ASLABS_TABLE);
    installLoggerChannelTable(Channel::LOGGER_TRAQMATE, &TRAQMATE_TABLE);
    installLoggerChannelTable(Channel::LOGGER_APEXPRO, &APEXPRO_TABLE);
    installLoggerChannelTable(Channel::LOGGER_CMS_LAP_TIMER, &CMS_LAP_TIMER_TABLE);
    installLoggerChannelTable(Channel::LOGGER_RACE_TECHNOLOGY, &RACE_TECHNOLOGY_TABLE);
    installLoggerChannelTable(Channel::LOGGER_GENERIC_TEXT_PARSER, &GENERIC_TEXT_TABLE);
    // The store's sample session is a package: its reader lives here too.
    installSampleDataReader();
}

#pragma once
// What the store's logger-channel lookups need to know of one logger family's channel table: the
// channel type of an id (0 when the id has no row, 255 for an id that stands for an unspecified
// channel of another kind), its long and short display names, and for the families whose ids were
// once stored in another numbering, the conversion of such an old id.
//
// The tables themselves live with the importers, which build on this library; they are handed
// to the model through installLoggerChannelTable once at start-up (the importers' library offers
// installLoggerChannelTables() for all of its families). A lookup of a family whose table was
// never installed throws StoreException saying so: it never guesses.
//
// Threads: installing and reading are safe from any thread; the tables must outlive every use
// (they are static constants of the importers).

#include "model/channels/Channel.h"

#include <QString>

// Numberings older stores kept channel ids in before the family's own ids.
enum class LegacyChannelNumbering {
    AIM_CSV, // AIM ids of stores up to version 23
    AIM_XRK, // AIM XRK channel indexes of stores 20 to 23
    MOTEC_HARDWARE, // MoTeC hardware ids of stores up to version 30
};

struct LoggerChannelTable
{
    Channel::Type (*channelType)(int id);
    QString (*displayName)(int id);
    QString (*shortDisplayName)(int id);
    // The family's id for an id of an older numbering (the family's "none" id when it names no
    // channel); null for a family that never stored another numbering.
    int (*fromLegacyId)(LegacyChannelNumbering numbering, int id);
    // The rows of the table in their own order (the store's upgrades walk them): how many, and the
    // id and channel type of a row. Null for a family whose rows are not walked.
    int (*rowCount)();
    int (*rowId)(int row);
    Channel::Type (*rowType)(int row);
};


// Installs (or, with null, removes) the table of a family.
void installLoggerChannelTable(Channel::LoggerFamily family, LoggerChannelTable const* table);
// The installed table of the family, or null.
LoggerChannelTable const* findLoggerChannelTable(Channel::LoggerFamily family);
// The installed table of the family; throws StoreException "The channel table of <familyName>
// files is not installed." when there is none.
LoggerChannelTable const& requireLoggerChannelTable(Channel::LoggerFamily family, char const* familyName);

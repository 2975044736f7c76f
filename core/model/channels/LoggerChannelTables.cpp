/*
 * Holds one atomic table pointer per logger family; installing stores a pointer and the lookups
 * load it, with no lock and no copy of the table. A family value outside the array is ignored on
 * install and found as null, which requireLoggerChannelTable turns into an exception.
 */
#include "model/channels/LoggerChannelTables.h"

#include "model/foundation/Exception.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<LoggerChannelTable const*>, Channel::LOGGER_FAMILY_COUNT>& installedTables()
{
    // Static storage starts each slot as null, and the first call creates the array, so it exists
    // even when called during static initialisation.
    static std::array<std::atomic<LoggerChannelTable const*>, Channel::LOGGER_FAMILY_COUNT> tables{};
    return tables;
}

bool isFamily(Channel::LoggerFamily family)
{
    return static_cast<int>(family) >= 0 && static_cast<int>(family) < Channel::LOGGER_FAMILY_COUNT;
}

} // namespace

void installLoggerChannelTable(Channel::LoggerFamily family, LoggerChannelTable const* table)
{
    if (isFamily(family))
        installedTables()[static_cast<std::size_t>(family)].store(table);
}

LoggerChannelTable const* findLoggerChannelTable(Channel::LoggerFamily family)
{
    if (!isFamily(family))
        return nullptr;
    return installedTables()[static_cast<std::size_t>(family)].load();
}

LoggerChannelTable const& requireLoggerChannelTable(Channel::LoggerFamily family, char const* familyName)
{
    LoggerChannelTable const* table = findLoggerChannelTable(family);
    if (!table)
        throw StoreException(
            QStringLiteral("The channel table of %1 files is not installed.").arg(QLatin1String(familyName)));
    return *table;
}

/*
 * Converts driver icon names and importer types to and from the form the cloud records carry. Both
 * importer lookups scan one shared table in opposite directions, so editing a row changes uploads'
 * and downloads' meaning together. Input without a match gets a default value instead of an error.
 */
#include "cloud/client/QuorvaneValues.h"

#include "cloud/sync/QjSyncLogger.h"

namespace Quorvane {

QString const DRIVER_ICON_URL_ENDPOINT = QStringLiteral("jyx://drivericons/");

namespace {

struct ParserTypeRow
{
    SubCategoryId subCategory;
    int parserType;
};

// Every ParserType from 0 to 32 once, every sub-category once; rows 20 and 23 to 26 are the
// ones where the sub-category is not 3000 plus the type.
constexpr ParserTypeRow s_quorvaneParserTypesMap[] = {
    {3000, 0}, {3001, 1}, {3002, 2}, {3003, 3}, {3004, 4}, {3005, 5}, {3006, 6}, {3007, 7}, {3008, 8},
    {3009, 9}, {3010, 10}, {3011, 11}, {3012, 12}, {3013, 13}, {3014, 14}, {3015, 15}, {3016, 16},
    {3017, 17}, {3018, 18}, {3019, 19}, {3020, 23}, {3021, 21}, {3022, 22}, {3023, 20}, {3025, 26},
    {3028, 24}, {3029, 25}, {3030, 27}, {3031, 28}, {3032, 29}, {3033, 30}, {3034, 31}, {3035, 32},
};

} // namespace

QString formatDriverIconURL(QString const& iconName)
{
    return iconName.isEmpty() ? QString() : DRIVER_ICON_URL_ENDPOINT + iconName;
}

QString parseDriverIconURL(QString const& url)
{
    // Tested before the prefix so that a record without an icon logs no warning.
    if (url.isEmpty())
        return QString();
    // The endpoint alone passes too and yields an empty name, unlogged.
    if (url.startsWith(DRIVER_ICON_URL_ENDPOINT))
        return url.mid(DRIVER_ICON_URL_ENDPOINT.size());
    QjSyncLogger::warning(QStringLiteral("Malformed driver icon url: %1").arg(url));
    return QString();
}

SubCategoryId getOriginalTelemetryIdFromParserType(ParserType const& type)
{
    for (ParserTypeRow const& row : s_quorvaneParserTypesMap) {
        if (row.parserType == int(type))
            return row.subCategory;
    }
    // Also the result for type 0, so the fallback does not survive a round trip: type 40 gives
    // 3000, which reads back as 0.
    return 3000;
}

ParserType getParserTypeFromOriginalTelemetryId(SubCategoryId const& id)
{
    for (ParserTypeRow const& row : s_quorvaneParserTypesMap) {
        // Matched by row, not by subtracting 3000: 3023 gives 20, while 3024 matches nothing.
        if (row.subCategory == id)
            return ParserType(row.parserType);
    }
    return PARSER_TYPE_NONE;
}

} // namespace Quorvane

#pragma once
// Values the cloud records carry in a form of the service's own: driver icons as URLs of a
// private scheme, and the importer of a run's source file as an entity-file sub-category.
//
// A driver icon URL is DRIVER_ICON_URL_ENDPOINT followed by the icon's name. The sub-category of
// an original telemetry file (category 3000) comes from a fixed table of ParserTypes 0 to 32:
// 3000 plus the type, except that 20 is 3023, 23 is 3020, 24 is 3028, 25 is 3029, 26 is 3025 and
// 27 to 32 are 3030 to 3035; 3024, 3026 and 3027 name no importer.

#include "model/channels/Channel.h"
#include "model/entities/ModelTypes.h"

#include <QString>

namespace Quorvane {

// "jyx://drivericons/".
extern QString const DRIVER_ICON_URL_ENDPOINT;

// Empty for an empty name, else the endpoint followed by the name.
QString formatDriverIconURL(QString const& iconName);
// The icon name of a driver icon URL; empty for an empty URL, and for a URL that does not begin
// with the endpoint (same case), which is logged to the sync log as malformed.
QString parseDriverIconURL(QString const& url);

// The sub-category of an original telemetry file read by the importer; 3000 for an importer
// the table does not hold.
SubCategoryId getOriginalTelemetryIdFromParserType(ParserType const& type);
// The importer of an original telemetry file's sub-category; ParserType 0 for one the table
// does not hold.
ParserType getParserTypeFromOriginalTelemetryId(SubCategoryId const& id);

} // namespace Quorvane

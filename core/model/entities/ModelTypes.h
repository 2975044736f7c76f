#pragma once
// Small value types shared by the entity interfaces and the store: how a run is shown to
// others, which importer made it, which simulator a layout belongs to and the analysis mode.
// The logger-id types of the channel lookups are only declared here; the channel tables of
// each logger family define them.

#include <QtGlobal>

// The visibility of a run in the cloud service, one number 0 to 2 that the store only carries;
// new runs have 0.
enum SessionVisibility : int {
    SESSION_VISIBILITY_DEFAULT = 0,
};

// The import format a run came from; stored as its number (0 to 32). Only the formats this
// edition knows by name are listed; every other number is carried unchanged.
enum ParserType : int {
    PARSER_TYPE_NONE = 0,
    PARSER_TYPE_JYX = 1,
    PARSER_TYPE_AIM_CSV = 6,
    PARSER_TYPE_TORVIX = 8,
    PARSER_TYPE_TVX = 10,
    PARSER_TYPE_AIM_XRK = 14,
    PARSER_TYPE_AIM_DRK = 15,
    PARSER_TYPE_TORVIX_CSV = 21,
    PARSER_TYPE_IRACING = 25,
    PARSER_TYPE_IRACING_2 = 26,
    PARSER_TYPE_ASSETTO_CORSA = 30,
};

// The simulator a track layout belongs to: 0 a real-world layout, 1 iRacing, 2 Assetto Corsa.
enum SimulatorPlatform : int {
    SIMULATOR_PLATFORM_NONE = 0,
    SIMULATOR_PLATFORM_IRACING = 1,
    SIMULATOR_PLATFORM_ASSETTO_CORSA = 2,
};

// 1 for parser types 25 and 26, 2 for 30, 0 for every other type.
inline SimulatorPlatform getSimulatorPlatformFromParserType(ParserType type)
{
    switch (static_cast<int>(type)) {
    case 25:
    case 26:
        return SIMULATOR_PLATFORM_IRACING;
    case 30:
        return SIMULATOR_PLATFORM_ASSETTO_CORSA;
    default:
        return SIMULATOR_PLATFORM_NONE;
    }
}

namespace Jyx {
// Analysis mode of the windows: 1 kart, 2 car, 3 speedway; 0 for internal callers that want
// everything but the speedway-only channels; 4 is what the import and layout matching pass.
enum Mode : int {
    MODE_NONE = 0,
    MODE_KART = 1,
    MODE_CAR = 2,
    MODE_SPEEDWAY = 3,
    MODE_IMPORT = 4,
};
} // namespace Jyx

// Logger channel ids, defined with the channel tables of their logger families.
namespace DramoChannels {
enum DramoChannelId : qint32;
}
namespace TorvixChannels {
union ChannelIdUnion;
}
// One record of a Dramo logger's track list, defined with the logger setup files.
namespace DramoSetup {
struct TrackInfo;
}

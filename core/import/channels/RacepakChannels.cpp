/*
 * Answers questions about Racepak channels from one compile-time table that pairs each known
 * channel id with a channel type. The table can be read in two ways: by position, to walk through
 * the known channels, or by id, to look up a single one. Position reads index the array after a
 * range test, while id reads go through one shared search that yields a row or null. Display names
 * are not stored but derived from the type found for the id. Nothing changes after compilation, so
 * calls may come in any order, and an unknown position or id gets a fallback value instead of an
 * error.
 */
#include "import/channels/RacepakChannels.h"

#include "import/channels/ChannelNameTable.h"

#include <iterator>

namespace RacepakChannels {
namespace {

// Makes an id out of a plain number, so that a row can give its id as a short hexadecimal literal.
// It must stay constexpr: channelInfo is a constexpr array whose rows call it, and the array would
// not compile if this were an ordinary function. getChannelId uses it too, for the id 0 that
// stands for a position outside the table.
constexpr RacepakChannelId R(int id)
{
    // The cast does not consult the table. R(0x43), for example, yields an id that no row holds,
    // since the rows go from 0x42 to 0x44. Whether a number is a known channel is decided by
    // searching the rows, as isValidChannelId does.
    return static_cast<RacepakChannelId>(id);
}

// The row order is significant (see the header): it is not ascending in a few places (0x61 before
// 0x60; 0x57, 0x58 and 0x59 after 0x558, 0x57F and 0x587) and must stay so. Ids 0x3B4 and 0x3B5
// carry the front-left and front-right wheel speeds in that order; they are stored ids: keep them.
constexpr RacepakChannelInfo channelInfo[] = {
    // --- rows ---
    {R(0x30), Channel::TYPE_NONE}, {R(0x31), Channel::TYPE_NONE}, {R(0x40), Channel::TYPE_NONE},
    {R(0x41), Channel::TYPE_NONE}, {R(0x42), Channel::TYPE_NONE}, {R(0x44), Channel::TYPE_NONE},
    {R(0x45), Channel::TYPE_NONE}, {R(0x46), Channel::TYPE_NONE}, {R(0x47), Channel::TYPE_NONE},
    {R(0x48), Channel::TYPE_NONE}, {R(0x49), Channel::TYPE_NONE}, {R(0x4A), Channel::TYPE_NONE},
    {R(0x4B), Channel::TYPE_NONE}, {R(0x4C), Channel::TYPE_NONE}, {R(0x4D), Channel::TYPE_NONE},
    {R(0x4E), Channel::TYPE_NONE}, {R(0x4F), Channel::TYPE_NONE}, {R(0x50), Channel::TYPE_NONE},
    {R(0x51), Channel::TYPE_NONE}, {R(0x52), Channel::TYPE_NONE}, {R(0x61), Channel::TYPE_NONE},
    {R(0x60), Channel::TYPE_NONE}, {R(0x80), Channel::TYPE_LATITUDE}, {R(0x81), Channel::TYPE_LONGITUDE},
    {R(0x82), Channel::TYPE_ALTITUDE}, {R(0x83), Channel::TYPE_NONE}, {R(0x84), Channel::TYPE_HEADING},
    {R(0x87), Channel::TYPE_NUMBER_OF_SATELLITES}, {R(0x89), Channel::TYPE_GPS_SPEED}, {R(0x180), Channel::TYPE_NONE},
    {R(0x181), Channel::TYPE_NONE}, {R(0x182), Channel::TYPE_NONE}, {R(0x183), Channel::TYPE_NONE},
    {R(0x184), Channel::TYPE_NONE}, {R(0x185), Channel::TYPE_NONE}, {R(0x186), Channel::TYPE_NONE},
    {R(0x187), Channel::TYPE_NONE}, {R(0x188), Channel::TYPE_NONE}, {R(0x189), Channel::TYPE_NONE},
    {R(0x18A), Channel::TYPE_NONE}, {R(0x18B), Channel::TYPE_NONE}, {R(0x18C), Channel::TYPE_NONE},
    {R(0x18D), Channel::TYPE_NONE}, {R(0x18E), Channel::TYPE_NONE}, {R(0x18F), Channel::TYPE_NONE},
    {R(0x190), Channel::TYPE_NONE}, {R(0x191), Channel::TYPE_NONE}, {R(0x192), Channel::TYPE_NONE},
    {R(0x193), Channel::TYPE_NONE}, {R(0x194), Channel::TYPE_NONE}, {R(0x195), Channel::TYPE_NONE},
    {R(0x196), Channel::TYPE_NONE}, {R(0x197), Channel::TYPE_NONE}, {R(0x198), Channel::TYPE_NONE},
    {R(0x199), Channel::TYPE_NONE}, {R(0x19A), Channel::TYPE_NONE}, {R(0x19B), Channel::TYPE_NONE},
    {R(0x1A3), Channel::TYPE_NONE}, {R(0x1A4), Channel::TYPE_NONE}, {R(0x1A5), Channel::TYPE_NONE},
    {R(0x1A6), Channel::TYPE_NONE}, {R(0x1A7), Channel::TYPE_NONE}, {R(0x1A8), Channel::TYPE_NONE},
    {R(0x1A9), Channel::TYPE_NONE}, {R(0x1AA), Channel::TYPE_NONE}, {R(0x1AB), Channel::TYPE_NONE},
    {R(0x1AC), Channel::TYPE_NONE}, {R(0x1B0), Channel::TYPE_NONE}, {R(0x1B1), Channel::TYPE_NONE},
    {R(0x1B2), Channel::TYPE_NONE}, {R(0x1B3), Channel::TYPE_NONE}, {R(0x1B4), Channel::TYPE_NONE},
    {R(0x1B5), Channel::TYPE_NONE}, {R(0x1B6), Channel::TYPE_NONE}, {R(0x1B7), Channel::TYPE_NONE},
    {R(0x1B8), Channel::TYPE_NONE}, {R(0x1B9), Channel::TYPE_NONE}, {R(0x1BA), Channel::TYPE_NONE},
    {R(0x1BB), Channel::TYPE_NONE}, {R(0x1BC), Channel::TYPE_NONE}, {R(0x1BD), Channel::TYPE_NONE},
    {R(0x1BE), Channel::TYPE_NONE}, {R(0x1BF), Channel::TYPE_NONE}, {R(0x1C0), Channel::TYPE_NONE},
    {R(0x1C1), Channel::TYPE_NONE}, {R(0x1C2), Channel::TYPE_NONE}, {R(0x1C3), Channel::TYPE_NONE},
    {R(0x1C4), Channel::TYPE_NONE}, {R(0x1C5), Channel::TYPE_NONE}, {R(0x1C6), Channel::TYPE_NONE},
    {R(0x1C7), Channel::TYPE_NONE}, {R(0x1C8), Channel::TYPE_NONE}, {R(0x1C9), Channel::TYPE_NONE},
    {R(0x1CA), Channel::TYPE_NONE}, {R(0x1CB), Channel::TYPE_NONE}, {R(0x1CC), Channel::TYPE_NONE},
    {R(0x1CD), Channel::TYPE_NONE}, {R(0x1CE), Channel::TYPE_NONE}, {R(0x1CF), Channel::TYPE_NONE},
    {R(0x1D0), Channel::TYPE_NONE}, {R(0x1D1), Channel::TYPE_NONE}, {R(0x1D2), Channel::TYPE_NONE},
    {R(0x1D3), Channel::TYPE_NONE}, {R(0x1D4), Channel::TYPE_NONE}, {R(0x1D5), Channel::TYPE_NONE},
    {R(0x1D6), Channel::TYPE_NONE}, {R(0x1D7), Channel::TYPE_NONE}, {R(0x1D8), Channel::TYPE_NONE},
    {R(0x1D9), Channel::TYPE_NONE}, {R(0x1DA), Channel::TYPE_NONE}, {R(0x1DB), Channel::TYPE_NONE},
    {R(0x1DC), Channel::TYPE_NONE}, {R(0x1DD), Channel::TYPE_NONE}, {R(0x1DE), Channel::TYPE_NONE},
    {R(0x1DF), Channel::TYPE_NONE}, {R(0x1E0), Channel::TYPE_NONE}, {R(0x1E1), Channel::TYPE_NONE},
    {R(0x1E2), Channel::TYPE_NONE}, {R(0x1E3), Channel::TYPE_NONE}, {R(0x1E4), Channel::TYPE_NONE},
    {R(0x1E5), Channel::TYPE_NONE}, {R(0x1E6), Channel::TYPE_NONE}, {R(0x1E7), Channel::TYPE_NONE},
    {R(0x1E8), Channel::TYPE_NONE}, {R(0x1E9), Channel::TYPE_NONE}, {R(0x1EA), Channel::TYPE_NONE},
    {R(0x1EB), Channel::TYPE_NONE}, {R(0x1EC), Channel::TYPE_NONE}, {R(0x1ED), Channel::TYPE_NONE},
    {R(0x1EE), Channel::TYPE_NONE}, {R(0x1EF), Channel::TYPE_NONE}, {R(0x1F0), Channel::TYPE_NONE},
    {R(0x1F1), Channel::TYPE_NONE}, {R(0x200), Channel::TYPE_RPM}, {R(0x201), Channel::TYPE_RPM},
    {R(0x202), Channel::TYPE_NONE}, {R(0x203), Channel::TYPE_NONE}, {R(0x204), Channel::TYPE_NONE},
    {R(0x205), Channel::TYPE_NONE}, {R(0x206), Channel::TYPE_NONE}, {R(0x207), Channel::TYPE_NONE},
    {R(0x208), Channel::TYPE_NONE}, {R(0x209), Channel::TYPE_NONE}, {R(0x20A), Channel::TYPE_NONE},
    {R(0x20B), Channel::TYPE_NONE}, {R(0x20D), Channel::TYPE_NONE}, {R(0x20E), Channel::TYPE_NONE},
    {R(0x210), Channel::TYPE_NONE}, {R(0x220), Channel::TYPE_NONE}, {R(0x221), Channel::TYPE_NONE},
    {R(0x222), Channel::TYPE_NONE}, {R(0x223), Channel::TYPE_NONE}, {R(0x224), Channel::TYPE_NONE},
    {R(0x225), Channel::TYPE_NONE}, {R(0x226), Channel::TYPE_NONE}, {R(0x227), Channel::TYPE_NONE},
    {R(0x228), Channel::TYPE_NONE}, {R(0x229), Channel::TYPE_NONE}, {R(0x22A), Channel::TYPE_NONE},
    {R(0x22B), Channel::TYPE_NONE}, {R(0x22C), Channel::TYPE_NONE}, {R(0x22D), Channel::TYPE_NONE},
    {R(0x22E), Channel::TYPE_NONE}, {R(0x22F), Channel::TYPE_NONE}, {R(0x230), Channel::TYPE_NONE},
    {R(0x231), Channel::TYPE_NONE}, {R(0x250), Channel::TYPE_NONE}, {R(0x251), Channel::TYPE_NONE},
    {R(0x252), Channel::TYPE_NONE}, {R(0x253), Channel::TYPE_NONE}, {R(0x254), Channel::TYPE_NONE},
    {R(0x255), Channel::TYPE_NONE}, {R(0x256), Channel::TYPE_NONE}, {R(0x257), Channel::TYPE_NONE},
    {R(0x258), Channel::TYPE_NONE}, {R(0x259), Channel::TYPE_NONE}, {R(0x25A), Channel::TYPE_NONE},
    {R(0x25B), Channel::TYPE_NONE}, {R(0x270), Channel::TYPE_NONE}, {R(0x271), Channel::TYPE_NONE},
    {R(0x272), Channel::TYPE_NONE}, {R(0x273), Channel::TYPE_NONE}, {R(0x274), Channel::TYPE_NONE},
    {R(0x275), Channel::TYPE_NONE}, {R(0x276), Channel::TYPE_NONE}, {R(0x277), Channel::TYPE_NONE},
    {R(0x280), Channel::TYPE_NONE}, {R(0x281), Channel::TYPE_NONE}, {R(0x282), Channel::TYPE_NONE},
    {R(0x283), Channel::TYPE_NONE}, {R(0x284), Channel::TYPE_NONE}, {R(0x285), Channel::TYPE_NONE},
    {R(0x286), Channel::TYPE_NONE}, {R(0x287), Channel::TYPE_NONE}, {R(0x288), Channel::TYPE_NONE},
    {R(0x289), Channel::TYPE_NONE}, {R(0x28A), Channel::TYPE_NONE}, {R(0x28B), Channel::TYPE_NONE},
    {R(0x28C), Channel::TYPE_NONE}, {R(0x28D), Channel::TYPE_NONE}, {R(0x28E), Channel::TYPE_NONE},
    {R(0x28F), Channel::TYPE_NONE}, {R(0x290), Channel::TYPE_NONE}, {R(0x291), Channel::TYPE_NONE},
    {R(0x292), Channel::TYPE_NONE}, {R(0x300), Channel::TYPE_NONE}, {R(0x302), Channel::TYPE_NONE},
    {R(0x303), Channel::TYPE_NONE}, {R(0x304), Channel::TYPE_NONE}, {R(0x305), Channel::TYPE_NONE},
    {R(0x306), Channel::TYPE_NONE}, {R(0x307), Channel::TYPE_NONE}, {R(0x308), Channel::TYPE_NONE},
    {R(0x309), Channel::TYPE_NONE}, {R(0x30A), Channel::TYPE_NONE}, {R(0x30B), Channel::TYPE_NONE},
    {R(0x30C), Channel::TYPE_NONE}, {R(0x30D), Channel::TYPE_NONE}, {R(0x30E), Channel::TYPE_NONE},
    {R(0x30F), Channel::TYPE_NONE}, {R(0x310), Channel::TYPE_NONE}, {R(0x311), Channel::TYPE_NONE},
    {R(0x312), Channel::TYPE_NONE}, {R(0x313), Channel::TYPE_NONE}, {R(0x314), Channel::TYPE_NONE},
    {R(0x315), Channel::TYPE_NONE}, {R(0x316), Channel::TYPE_NONE}, {R(0x317), Channel::TYPE_NONE},
    {R(0x318), Channel::TYPE_NONE}, {R(0x319), Channel::TYPE_NONE}, {R(0x31A), Channel::TYPE_NONE},
    {R(0x31B), Channel::TYPE_NONE}, {R(0x31C), Channel::TYPE_NONE}, {R(0x31D), Channel::TYPE_NONE},
    {R(0x31E), Channel::TYPE_NONE}, {R(0x31F), Channel::TYPE_NONE}, {R(0x320), Channel::TYPE_NONE},
    {R(0x321), Channel::TYPE_NONE}, {R(0x322), Channel::TYPE_NONE}, {R(0x323), Channel::TYPE_NONE},
    {R(0x324), Channel::TYPE_NONE}, {R(0x325), Channel::TYPE_NONE}, {R(0x326), Channel::TYPE_NONE},
    {R(0x327), Channel::TYPE_NONE}, {R(0x328), Channel::TYPE_NONE}, {R(0x329), Channel::TYPE_NONE},
    {R(0x32A), Channel::TYPE_NONE}, {R(0x32B), Channel::TYPE_NONE}, {R(0x32C), Channel::TYPE_NONE},
    {R(0x32E), Channel::TYPE_NONE}, {R(0x32F), Channel::TYPE_NONE}, {R(0x330), Channel::TYPE_NONE},
    {R(0x331), Channel::TYPE_NONE}, {R(0x332), Channel::TYPE_NONE}, {R(0x333), Channel::TYPE_NONE},
    {R(0x334), Channel::TYPE_NONE}, {R(0x335), Channel::TYPE_NONE}, {R(0x336), Channel::TYPE_NONE},
    {R(0x337), Channel::TYPE_NONE}, {R(0x338), Channel::TYPE_NONE}, {R(0x33A), Channel::TYPE_NONE},
    {R(0x33B), Channel::TYPE_NONE}, {R(0x33C), Channel::TYPE_NONE}, {R(0x33D), Channel::TYPE_NONE},
    {R(0x340), Channel::TYPE_NONE}, {R(0x341), Channel::TYPE_NONE}, {R(0x342), Channel::TYPE_NONE},
    {R(0x343), Channel::TYPE_NONE}, {R(0x344), Channel::TYPE_NONE}, {R(0x345), Channel::TYPE_NONE},
    {R(0x346), Channel::TYPE_NONE}, {R(0x347), Channel::TYPE_NONE}, {R(0x348), Channel::TYPE_NONE},
    {R(0x349), Channel::TYPE_NONE}, {R(0x34A), Channel::TYPE_NONE}, {R(0x34B), Channel::TYPE_NONE},
    {R(0x34C), Channel::TYPE_NONE}, {R(0x34D), Channel::TYPE_NONE}, {R(0x34E), Channel::TYPE_NONE},
    {R(0x350), Channel::TYPE_NONE}, {R(0x351), Channel::TYPE_NONE}, {R(0x352), Channel::TYPE_NONE},
    {R(0x353), Channel::TYPE_NONE}, {R(0x354), Channel::TYPE_NONE}, {R(0x380), Channel::TYPE_NONE},
    {R(0x381), Channel::TYPE_NONE}, {R(0x382), Channel::TYPE_NONE}, {R(0x383), Channel::TYPE_NONE},
    {R(0x384), Channel::TYPE_NONE}, {R(0x385), Channel::TYPE_NONE}, {R(0x386), Channel::TYPE_NONE},
    {R(0x387), Channel::TYPE_NONE}, {R(0x388), Channel::TYPE_NONE}, {R(0x389), Channel::TYPE_NONE},
    {R(0x38A), Channel::TYPE_NONE}, {R(0x38B), Channel::TYPE_NONE}, {R(0x38C), Channel::TYPE_NONE},
    {R(0x38D), Channel::TYPE_NONE}, {R(0x38E), Channel::TYPE_NONE}, {R(0x38F), Channel::TYPE_NONE},
    {R(0x391), Channel::TYPE_NONE}, {R(0x392), Channel::TYPE_NONE}, {R(0x394), Channel::TYPE_NONE},
    {R(0x395), Channel::TYPE_NONE}, {R(0x396), Channel::TYPE_NONE}, {R(0x397), Channel::TYPE_NONE},
    {R(0x398), Channel::TYPE_NONE}, {R(0x399), Channel::TYPE_NONE}, {R(0x39A), Channel::TYPE_NONE},
    {R(0x3A0), Channel::TYPE_LONGITUDINAL_ACCELERATION}, {R(0x3A1), Channel::TYPE_LATERAL_ACCELERATION},
    {R(0x3A2), Channel::TYPE_NONE}, {R(0x3A3), Channel::TYPE_NONE}, {R(0x3A4), Channel::TYPE_NONE},
    {R(0x3A5), Channel::TYPE_NONE}, {R(0x3A6), Channel::TYPE_NONE}, {R(0x3A7), Channel::TYPE_NONE},
    {R(0x3A8), Channel::TYPE_NONE}, {R(0x3A9), Channel::TYPE_NONE}, {R(0x3AA), Channel::TYPE_NONE},
    {R(0x3AB), Channel::TYPE_NONE}, {R(0x3AC), Channel::TYPE_NONE}, {R(0x3AD), Channel::TYPE_NONE},
    {R(0x3B0), Channel::TYPE_NONE}, {R(0x3B1), Channel::TYPE_NONE}, {R(0x3B2), Channel::TYPE_NONE},
    {R(0x3B3), Channel::TYPE_NONE}, {R(0x3B4), Channel::TYPE_SPEED_FRONT_LEFT},
    {R(0x3B5), Channel::TYPE_SPEED_FRONT_RIGHT}, {R(0x3B6), Channel::TYPE_SPEED_REAR_LEFT},
    {R(0x3B7), Channel::TYPE_SPEED_REAR_RIGHT}, {R(0x3B8), Channel::TYPE_SPEED}, {R(0x3B9), Channel::TYPE_NONE},
    {R(0x3BA), Channel::TYPE_NONE}, {R(0x3BB), Channel::TYPE_NONE}, {R(0x3BC), Channel::TYPE_SPEED},
    {R(0x3BD), Channel::TYPE_NONE}, {R(0x3BE), Channel::TYPE_NONE}, {R(0x3C0), Channel::TYPE_NONE},
    {R(0x3C1), Channel::TYPE_NONE}, {R(0x3C2), Channel::TYPE_NONE}, {R(0x3C3), Channel::TYPE_NONE},
    {R(0x3C4), Channel::TYPE_NONE}, {R(0x3C5), Channel::TYPE_NONE}, {R(0x3C6), Channel::TYPE_NONE},
    {R(0x3C7), Channel::TYPE_NONE}, {R(0x3C8), Channel::TYPE_NONE}, {R(0x3C9), Channel::TYPE_NONE},
    {R(0x3CA), Channel::TYPE_NONE}, {R(0x3CB), Channel::TYPE_NONE}, {R(0x3CC), Channel::TYPE_NONE},
    {R(0x3CD), Channel::TYPE_NONE}, {R(0x3CE), Channel::TYPE_NONE}, {R(0x3CF), Channel::TYPE_NONE},
    {R(0x3D0), Channel::TYPE_NONE}, {R(0x3D1), Channel::TYPE_NONE}, {R(0x3D2), Channel::TYPE_NONE},
    {R(0x3D3), Channel::TYPE_NONE}, {R(0x3D4), Channel::TYPE_NONE}, {R(0x3D5), Channel::TYPE_NONE},
    {R(0x3D6), Channel::TYPE_NONE}, {R(0x3D7), Channel::TYPE_NONE}, {R(0x3D8), Channel::TYPE_NONE},
    {R(0x3D9), Channel::TYPE_NONE}, {R(0x3DA), Channel::TYPE_NONE}, {R(0x3DB), Channel::TYPE_NONE},
    {R(0x3DC), Channel::TYPE_NONE}, {R(0x3DD), Channel::TYPE_NONE}, {R(0x3E0), Channel::TYPE_NONE},
    {R(0x3E1), Channel::TYPE_NONE}, {R(0x3E2), Channel::TYPE_NONE}, {R(0x3E3), Channel::TYPE_NONE},
    {R(0x3E4), Channel::TYPE_NONE}, {R(0x3E5), Channel::TYPE_NONE}, {R(0x3E6), Channel::TYPE_NONE},
    {R(0x3E7), Channel::TYPE_NONE}, {R(0x3F0), Channel::TYPE_NONE}, {R(0x3F1), Channel::TYPE_NONE},
    {R(0x3F2), Channel::TYPE_NONE}, {R(0x3F3), Channel::TYPE_NONE}, {R(0x400), Channel::TYPE_NONE},
    {R(0x401), Channel::TYPE_NONE}, {R(0x402), Channel::TYPE_NONE}, {R(0x403), Channel::TYPE_NONE},
    {R(0x404), Channel::TYPE_NONE}, {R(0x405), Channel::TYPE_NONE}, {R(0x406), Channel::TYPE_NONE},
    {R(0x407), Channel::TYPE_NONE}, {R(0x408), Channel::TYPE_NONE}, {R(0x409), Channel::TYPE_NONE},
    {R(0x40A), Channel::TYPE_NONE}, {R(0x40B), Channel::TYPE_NONE}, {R(0x420), Channel::TYPE_NONE},
    {R(0x421), Channel::TYPE_NONE}, {R(0x422), Channel::TYPE_NONE}, {R(0x423), Channel::TYPE_NONE},
    {R(0x424), Channel::TYPE_NONE}, {R(0x425), Channel::TYPE_NONE}, {R(0x426), Channel::TYPE_NONE},
    {R(0x427), Channel::TYPE_NONE}, {R(0x428), Channel::TYPE_NONE}, {R(0x429), Channel::TYPE_NONE},
    {R(0x42A), Channel::TYPE_NONE}, {R(0x42B), Channel::TYPE_NONE}, {R(0x42C), Channel::TYPE_NONE},
    {R(0x42D), Channel::TYPE_NONE}, {R(0x42E), Channel::TYPE_NONE}, {R(0x440), Channel::TYPE_BATTERY_VOLTAGE},
    {R(0x441), Channel::TYPE_NONE}, {R(0x442), Channel::TYPE_NONE}, {R(0x443), Channel::TYPE_NONE},
    {R(0x444), Channel::TYPE_NONE}, {R(0x445), Channel::TYPE_NONE}, {R(0x500), Channel::TYPE_NONE},
    {R(0x501), Channel::TYPE_NONE}, {R(0x502), Channel::TYPE_NONE}, {R(0x503), Channel::TYPE_NONE},
    {R(0x504), Channel::TYPE_NONE}, {R(0x505), Channel::TYPE_NONE}, {R(0x506), Channel::TYPE_NONE},
    {R(0x507), Channel::TYPE_NONE}, {R(0x508), Channel::TYPE_NONE}, {R(0x509), Channel::TYPE_NONE},
    {R(0x50A), Channel::TYPE_NONE}, {R(0x50B), Channel::TYPE_NONE}, {R(0x50C), Channel::TYPE_NONE},
    {R(0x50D), Channel::TYPE_NONE}, {R(0x50E), Channel::TYPE_NONE}, {R(0x50F), Channel::TYPE_NONE},
    {R(0x510), Channel::TYPE_NONE}, {R(0x511), Channel::TYPE_NONE}, {R(0x512), Channel::TYPE_NONE},
    {R(0x513), Channel::TYPE_NONE}, {R(0x520), Channel::TYPE_NONE}, {R(0x521), Channel::TYPE_NONE},
    {R(0x522), Channel::TYPE_NONE}, {R(0x523), Channel::TYPE_NONE}, {R(0x524), Channel::TYPE_NONE},
    {R(0x525), Channel::TYPE_NONE}, {R(0x526), Channel::TYPE_NONE}, {R(0x527), Channel::TYPE_NONE},
    {R(0x528), Channel::TYPE_NONE}, {R(0x529), Channel::TYPE_NONE}, {R(0x52A), Channel::TYPE_NONE},
    {R(0x52B), Channel::TYPE_NONE}, {R(0x52C), Channel::TYPE_NONE}, {R(0x52D), Channel::TYPE_NONE},
    {R(0x52E), Channel::TYPE_NONE}, {R(0x52F), Channel::TYPE_NONE}, {R(0x530), Channel::TYPE_NONE},
    {R(0x531), Channel::TYPE_NONE}, {R(0x532), Channel::TYPE_NONE}, {R(0x533), Channel::TYPE_NONE},
    {R(0x534), Channel::TYPE_NONE}, {R(0x535), Channel::TYPE_NONE}, {R(0x536), Channel::TYPE_NONE},
    {R(0x537), Channel::TYPE_NONE}, {R(0x538), Channel::TYPE_NONE}, {R(0x539), Channel::TYPE_NONE},
    {R(0x53A), Channel::TYPE_NONE}, {R(0x53B), Channel::TYPE_NONE}, {R(0x53C), Channel::TYPE_NONE},
    {R(0x53D), Channel::TYPE_NONE}, {R(0x540), Channel::TYPE_NONE}, {R(0x541), Channel::TYPE_NONE},
    {R(0x542), Channel::TYPE_NONE}, {R(0x550), Channel::TYPE_NONE}, {R(0x551), Channel::TYPE_NONE},
    {R(0x552), Channel::TYPE_NONE}, {R(0x553), Channel::TYPE_NONE}, {R(0x554), Channel::TYPE_NONE},
    {R(0x555), Channel::TYPE_NONE}, {R(0x556), Channel::TYPE_NONE}, {R(0x557), Channel::TYPE_NONE},
    {R(0x558), Channel::TYPE_NONE}, {R(0x57), Channel::TYPE_NONE}, {R(0x570), Channel::TYPE_NONE},
    {R(0x571), Channel::TYPE_NONE}, {R(0x572), Channel::TYPE_NONE}, {R(0x573), Channel::TYPE_NONE},
    {R(0x574), Channel::TYPE_NONE}, {R(0x575), Channel::TYPE_NONE}, {R(0x576), Channel::TYPE_NONE},
    {R(0x577), Channel::TYPE_NONE}, {R(0x578), Channel::TYPE_NONE}, {R(0x579), Channel::TYPE_NONE},
    {R(0x57A), Channel::TYPE_NONE}, {R(0x57B), Channel::TYPE_NONE}, {R(0x57C), Channel::TYPE_NONE},
    {R(0x57D), Channel::TYPE_NONE}, {R(0x57E), Channel::TYPE_NONE}, {R(0x57F), Channel::TYPE_NONE},
    {R(0x58), Channel::TYPE_NONE}, {R(0x580), Channel::TYPE_NONE}, {R(0x581), Channel::TYPE_NONE},
    {R(0x582), Channel::TYPE_NONE}, {R(0x583), Channel::TYPE_NONE}, {R(0x584), Channel::TYPE_NONE},
    {R(0x585), Channel::TYPE_NONE}, {R(0x586), Channel::TYPE_NONE}, {R(0x587), Channel::TYPE_NONE},
    {R(0x59), Channel::TYPE_NONE}, {R(0x5E0), Channel::TYPE_NONE}, {R(0x5E1), Channel::TYPE_NONE},
    {R(0x5E2), Channel::TYPE_NONE}, {R(0x5E3), Channel::TYPE_NONE}, {R(0x5E4), Channel::TYPE_NONE},
    {R(0x5E5), Channel::TYPE_NONE}, {R(0x5E6), Channel::TYPE_NONE}, {R(0x5E7), Channel::TYPE_NONE},
    {R(0x5E8), Channel::TYPE_NONE}, {R(0x5E9), Channel::TYPE_NONE}, {R(0x5EA), Channel::TYPE_NONE},
    {R(0x5EB), Channel::TYPE_NONE}, {R(0x5EC), Channel::TYPE_NONE}, {R(0x5ED), Channel::TYPE_NONE},
    {R(0x5F0), Channel::TYPE_NONE}, {R(0x5F1), Channel::TYPE_NONE}, {R(0x5F2), Channel::TYPE_NONE},
    {R(0x5F3), Channel::TYPE_NONE}, {R(0x5F4), Channel::TYPE_NONE}, {R(0x5F5), Channel::TYPE_NONE},
    {R(0x5F6), Channel::TYPE_NONE}, {R(0x5F7), Channel::TYPE_NONE}, {R(0x5F8), Channel::TYPE_NONE},
    {R(0x5F9), Channel::TYPE_NONE}, {R(0x5FA), Channel::TYPE_NONE}, {R(0x5FB), Channel::TYPE_NONE},
    {R(0x5FC), Channel::TYPE_NONE}, {R(0x5FD), Channel::TYPE_NONE}, {R(0x601), Channel::TYPE_NONE},
    {R(0x602), Channel::TYPE_NONE}, {R(0x603), Channel::TYPE_NONE}, {R(0x604), Channel::TYPE_NONE},
    {R(0x605), Channel::TYPE_NONE}, {R(0x606), Channel::TYPE_NONE}, {R(0x607), Channel::TYPE_NONE},
    {R(0x608), Channel::TYPE_NONE}, {R(0x609), Channel::TYPE_NONE}, {R(0x60A), Channel::TYPE_NONE},
    {R(0x60B), Channel::TYPE_NONE}, {R(0x60C), Channel::TYPE_NONE}, {R(0x60D), Channel::TYPE_NONE},
    {R(0x60E), Channel::TYPE_NONE}, {R(0x610), Channel::TYPE_NONE}, {R(0x611), Channel::TYPE_NONE},
    {R(0x612), Channel::TYPE_NONE}, {R(0x620), Channel::TYPE_NONE}, {R(0x621), Channel::TYPE_NONE},
    {R(0x622), Channel::TYPE_NONE}, {R(0x623), Channel::TYPE_NONE}, {R(0x624), Channel::TYPE_NONE},
    {R(0x625), Channel::TYPE_NONE}, {R(0x626), Channel::TYPE_NONE}, {R(0x627), Channel::TYPE_NONE},
    {R(0x628), Channel::TYPE_NONE}, {R(0x629), Channel::TYPE_NONE}, {R(0x62A), Channel::TYPE_NONE},
    {R(0x62B), Channel::TYPE_NONE}, {R(0x62C), Channel::TYPE_NONE}, {R(0x62E), Channel::TYPE_NONE},
    {R(0x630), Channel::TYPE_NONE}, {R(0x631), Channel::TYPE_NONE}, {R(0x632), Channel::TYPE_NONE},
    {R(0x681), Channel::TYPE_NONE}, {R(0x682), Channel::TYPE_NONE}, {R(0x683), Channel::TYPE_NONE},
    {R(0x684), Channel::TYPE_NONE}, {R(0x685), Channel::TYPE_NONE}, {R(0x686), Channel::TYPE_NONE},
    {R(0x687), Channel::TYPE_NONE}, {R(0x688), Channel::TYPE_NONE}, {R(0x689), Channel::TYPE_NONE},
    {R(0x68A), Channel::TYPE_NONE}, {R(0x68B), Channel::TYPE_NONE}, {R(0x68C), Channel::TYPE_NONE},
    {R(0x700), Channel::TYPE_NONE}, {R(0x701), Channel::TYPE_NONE}, {R(0x702), Channel::TYPE_NONE},
    {R(0x703), Channel::TYPE_NONE}, {R(0x704), Channel::TYPE_NONE}, {R(0x705), Channel::TYPE_NONE},
    {R(0x706), Channel::TYPE_NONE}, {R(0x707), Channel::TYPE_NONE}, {R(0x708), Channel::TYPE_NONE},
    {R(0x709), Channel::TYPE_NONE}, {R(0x710), Channel::TYPE_NONE}, {R(0x750), Channel::TYPE_NONE},
    {R(0x751), Channel::TYPE_NONE}, {R(0x752), Channel::TYPE_NONE}, {R(0x753), Channel::TYPE_NONE},
    {R(0x754), Channel::TYPE_NONE}, {R(0x755), Channel::TYPE_NONE}, {R(0x756), Channel::TYPE_NONE},
    {R(0x757), Channel::TYPE_NONE}, {R(0x758), Channel::TYPE_NONE}, {R(0x759), Channel::TYPE_NONE},
    {R(0x75A), Channel::TYPE_NONE}, {R(0x75B), Channel::TYPE_NONE}, {R(0x75C), Channel::TYPE_NONE},
    {R(0x75D), Channel::TYPE_NONE}, {R(0x75E), Channel::TYPE_NONE}, {R(0x75F), Channel::TYPE_NONE},
    {R(0x760), Channel::TYPE_NONE}, {R(0x761), Channel::TYPE_NONE}, {R(0x762), Channel::TYPE_NONE},
    {R(0x763), Channel::TYPE_NONE}, {R(0x764), Channel::TYPE_NONE}, {R(0x765), Channel::TYPE_NONE},
    {R(0x766), Channel::TYPE_NONE}, {R(0x767), Channel::TYPE_NONE}, {R(0x768), Channel::TYPE_NONE},
    {R(0x769), Channel::TYPE_NONE}, {R(0x76A), Channel::TYPE_NONE}, {R(0x76B), Channel::TYPE_NONE},
    {R(0x76C), Channel::TYPE_NONE}, {R(0x76D), Channel::TYPE_NONE}, {R(0x76E), Channel::TYPE_NONE},
    {R(0x76F), Channel::TYPE_NONE}, {R(0x7A0), Channel::TYPE_NONE}, {R(0x7B0), Channel::TYPE_NONE},
    {R(0x7B1), Channel::TYPE_NONE}, {R(0x7B2), Channel::TYPE_NONE}, {R(0x7B3), Channel::TYPE_NONE},
    {R(0x7B4), Channel::TYPE_NONE}, {R(0x7B5), Channel::TYPE_NONE}, {R(0x7C0), Channel::TYPE_NONE},
    {R(0x7C1), Channel::TYPE_NONE}, {R(0x7C2), Channel::TYPE_NONE}, {R(0x7C3), Channel::TYPE_NONE},
    {R(0x7C4), Channel::TYPE_NONE}, {R(0x7C5), Channel::TYPE_NONE}, {R(0x7C6), Channel::TYPE_NONE},
    {R(0x7C7), Channel::TYPE_NONE}, {R(0x7C8), Channel::TYPE_NONE}, {R(0x7C9), Channel::TYPE_NONE},
    {R(0x7CA), Channel::TYPE_NONE}, {R(0x7CB), Channel::TYPE_NONE}, {R(0x7CC), Channel::TYPE_NONE},
    {R(0x7CD), Channel::TYPE_NONE}, {R(0x7CE), Channel::TYPE_NONE}, {R(0x7CF), Channel::TYPE_NONE},
    {R(0x7D0), Channel::TYPE_NONE}, {R(0x7D1), Channel::TYPE_NONE}, {R(0x7D2), Channel::TYPE_NONE},
    {R(0x7D3), Channel::TYPE_NONE}, {R(0x7D4), Channel::TYPE_NONE}, {R(0x7D5), Channel::TYPE_NONE},
    {R(0x7D6), Channel::TYPE_NONE}, {R(0x7D7), Channel::TYPE_NONE}, {R(0x7D8), Channel::TYPE_NONE},
    {R(0x7D9), Channel::TYPE_NONE}, {R(0x7DA), Channel::TYPE_NONE}, {R(0x7DB), Channel::TYPE_NONE},
    {R(0x7DC), Channel::TYPE_NONE}, {R(0x7DD), Channel::TYPE_NONE}, {R(0x7DE), Channel::TYPE_NONE},
    {R(0x7DF), Channel::TYPE_NONE}, {R(0x7E0), Channel::TYPE_NONE}, {R(0x7E1), Channel::TYPE_NONE},
    {R(0x7E2), Channel::TYPE_NONE}, {R(0x7E3), Channel::TYPE_NONE}, {R(0x7E4), Channel::TYPE_NONE},
    {R(0x7E5), Channel::TYPE_NONE}, {R(0x7E6), Channel::TYPE_NONE}, {R(0x7E7), Channel::TYPE_NONE},
    {R(0x7E8), Channel::TYPE_NONE}, {R(0x7E9), Channel::TYPE_NONE}, {R(0x7EA), Channel::TYPE_NONE},
    {R(0x7EB), Channel::TYPE_NONE}, {R(0x7EC), Channel::TYPE_NONE}, {R(0x7ED), Channel::TYPE_NONE},
    {R(0x7EE), Channel::TYPE_NONE}, {R(0x7F0), Channel::TYPE_NONE}, {R(0x7F1), Channel::TYPE_NONE},
    {R(0x7F2), Channel::TYPE_NONE}, {R(0x7F3), Channel::TYPE_NONE}, {R(0x7F4), Channel::TYPE_NONE},
    {R(0x7F5), Channel::TYPE_NONE}, {R(0x7F6), Channel::TYPE_NONE}, {R(0x7F7), Channel::TYPE_NONE},
    {R(0x10000000), Channel::TYPE_HORIZONTAL_DOP},
    // --- end of rows ---
};

// Taken from the array itself, so it follows the table when rows are added. It counts rows and
// says nothing about the span of the ids: the last id is 0x10000000, yet its position is only 681.
// Being std::size_t, it has the same unsigned type as the positions it is compared with, so the
// range tests below need no separate check for negative values.
constexpr std::size_t CHANNEL_COUNT = std::size(channelInfo);
// Stops the build when a row is added or dropped without this number being changed too, which
// catches a slip while editing a long table. It watches the count alone. Swapping two rows,
// mistyping an id or giving one id to two rows still leaves 682 and compiles, so the row order and
// the rule of one row per id must be checked by hand.
static_assert(CHANNEL_COUNT == 682, "682 Racepak channels");

// The one place where an id becomes a row: isValidChannelId and the id overload of getChannelType
// rest on it, and through the latter so do the names. The result points into the constant table,
// so nobody has to free it, and is null when no row has the id. The parameter is a plain int so
// that an unchecked number can be searched for without a cast to RacepakChannelId first; a
// RacepakChannelId converts to int by itself.
RacepakChannelInfo const* findId(int id)
{
    // The search has to cope with unsorted rows: 0x61 stands before 0x60, and 0x57 comes after
    // 0x558, so a binary search over this array could miss rows that exist. As each id has a
    // single row, the order does not alter what an id lookup finds; it matters to callers that go
    // by position.
    return ChannelNameTable::findById(channelInfo, id);
}

} // namespace

// Tells callers how far positions run: from 0 to one less than this count, here 681. Rows without
// a type are counted as well, so the result is not the number of channels with a known type: 664
// rows have TYPE_NONE and 18 have a type of their own.
int getChannelCount()
{
    // Narrowed from std::size_t to int, which 682 fits easily. The position functions take
    // std::size_t, so a loop that counts in int converts its index on each call.
    return int(CHANNEL_COUNT);
}

// Reads the id straight from the row at this position, without a search. Position 0 gives 0x30, 20
// gives 0x61 and 21 gives 0x60, so rising positions do not always give rising ids. Together with
// getChannelCount it lets a caller visit each channel once. A position holds only for the present
// table, since inserting a row shifts all later ones; the id is what identifies a channel
// lastingly.
RacepakChannelId getChannelId(std::size_t position)
{
    // The range test comes before the index, so the array is never read past its end. A negative
    // int passed as a position turns into a huge std::size_t and fails the test as well. The
    // fallback id 0 has no row, so it cannot be mistaken for a listed channel, and
    // isValidChannelId(0) is false.
    return position < CHANNEL_COUNT ? channelInfo[position].id : R(0);
}

// Gives the type stored beside the id that getChannelId returns for the same position, as both
// read one row. Position 22 is the row of 0x80 and gives TYPE_LATITUDE. Only the argument's type
// separates this overload from the one that takes an id, so mind which one a call selects: the
// number 0x80 read as a position is 128, the row of 0x1ED, which has no type.
Channel::Type getChannelType(std::size_t position)
{
    // TYPE_NONE can mean two things here: a position past the end, or a row that exists without a
    // type, such as position 0. A caller that has to tell them apart compares the position with
    // getChannelCount.
    return position < CHANNEL_COUNT ? channelInfo[position].type : Channel::TYPE_NONE;
}

// Finds the type by searching for the id, where the position overload needs one array access; code
// already walking the table by position can spare itself the search. The id 0x3A0 gives
// TYPE_LONGITUDINAL_ACCELERATION, for example. Ids may share a type, as 0x200 and 0x201 do with
// TYPE_RPM, so a type cannot be turned back into a single id.
Channel::Type getChannelType(RacepakChannelId id)
{
    RacepakChannelInfo const* info = findId(id);
    // The null test is needed because an id can be cast from a number that has no row. Such an id
    // gives TYPE_NONE, just as the listed id 0x30 does; isValidChannelId is the call that
    // separates the two cases.
    return info ? info->type : Channel::TYPE_NONE;
}

// Takes a plain int so that a number can be tested before it is cast to an id. An id is valid when
// a row holds it, whatever its type: 0x30 is valid although it has TYPE_NONE. The ids have gaps,
// so a range test cannot replace the search: 0x42 and 0x44 are valid while 0x43 is not, and the
// row after 0x7F7 is 0x10000000.
bool isValidChannelId(int id)
{
    // Only the presence of a row counts, and its contents are not read. Testing for a type other
    // than TYPE_NONE instead would reject 664 of the 682 listed channels.
    return findId(id) != nullptr;
}

// Shared body of the two display name functions. It goes from id to type through the table, then
// from type to text through Channel. The name therefore describes the type and not the single
// channel: 0x3B8 and 0x3BC are both TYPE_SPEED and get the same text, so a caller showing both
// needs something else, such as the id, to tell them apart. No row has TYPE_OTHER, so there is no
// branch for channels named by the caller.
QString getName(RacepakChannelId id, bool shortName)
{
    // The parameter's type, RacepakChannelId, selects the id overload of getChannelType; a
    // std::size_t in its place would be taken as a row position. An id without a row is not
    // stopped here. It reaches Channel as TYPE_NONE, as listed ids without a type do, and the
    // caller gets whatever Channel answers for that type.
    return Channel::getDisplayNameByType(getChannelType(id), shortName);
}

// For 0x440 the lookup gives TYPE_BATTERY_VOLTAGE, and Channel is asked for the full form of its
// name. Nothing is cached here, so each call searches the table anew; code that needs the name
// repeatedly can keep the returned QString.
QString getDisplayName(RacepakChannelId id)
{
    return getName(id, false);
}

// Differs from getDisplayName only in the flag, so both forms of a name come from the same type
// and stay in step. A special case for the name of one id would belong in getName, where it
// reaches both forms. For 0x10000000, the last row, Channel is asked for the short name of
// TYPE_HORIZONTAL_DOP.
QString getShortDisplayName(RacepakChannelId id)
{
    return getName(id, true);
}

} // namespace RacepakChannels

#include "import/channels/RacepakChannels.h"

#include "import/channels/ChannelNameTable.h"

#include <iterator>

namespace RacepakChannels {
namespace {

constexpr Channel::Type T(int type)
{
    return static_cast<Channel::Type>(type);
}

constexpr RacepakChannelId R(int id)
{
    return static_cast<RacepakChannelId>(id);
}

// The row order is significant (see the header): it is not ascending in a few places (0x61 before
// 0x60; 0x57, 0x58 and 0x59 after 0x558, 0x57F and 0x587) and must stay so. Ids 0x3B4 and 0x3B5
// carry the front-left and front-right wheel speeds in that order; they are stored ids: keep them.
constexpr RacepakChannelInfo channelInfo[] = {
    // --- rows ---
    {R(0x30), T(0)}, {R(0x31), T(0)}, {R(0x40), T(0)}, {R(0x41), T(0)}, {R(0x42), T(0)}, {R(0x44), T(0)},
    {R(0x45), T(0)}, {R(0x46), T(0)}, {R(0x47), T(0)}, {R(0x48), T(0)}, {R(0x49), T(0)}, {R(0x4A), T(0)},
    {R(0x4B), T(0)}, {R(0x4C), T(0)}, {R(0x4D), T(0)}, {R(0x4E), T(0)}, {R(0x4F), T(0)}, {R(0x50), T(0)},
    {R(0x51), T(0)}, {R(0x52), T(0)}, {R(0x61), T(0)}, {R(0x60), T(0)}, {R(0x80), T(14)}, {R(0x81), T(15)},
    {R(0x82), T(16)}, {R(0x83), T(0)}, {R(0x84), T(17)}, {R(0x87), T(24)}, {R(0x89), T(3)}, {R(0x180), T(0)},
    {R(0x181), T(0)}, {R(0x182), T(0)}, {R(0x183), T(0)}, {R(0x184), T(0)}, {R(0x185), T(0)}, {R(0x186), T(0)},
    {R(0x187), T(0)}, {R(0x188), T(0)}, {R(0x189), T(0)}, {R(0x18A), T(0)}, {R(0x18B), T(0)}, {R(0x18C), T(0)},
    {R(0x18D), T(0)}, {R(0x18E), T(0)}, {R(0x18F), T(0)}, {R(0x190), T(0)}, {R(0x191), T(0)}, {R(0x192), T(0)},
    {R(0x193), T(0)}, {R(0x194), T(0)}, {R(0x195), T(0)}, {R(0x196), T(0)}, {R(0x197), T(0)}, {R(0x198), T(0)},
    {R(0x199), T(0)}, {R(0x19A), T(0)}, {R(0x19B), T(0)}, {R(0x1A3), T(0)}, {R(0x1A4), T(0)}, {R(0x1A5), T(0)},
    {R(0x1A6), T(0)}, {R(0x1A7), T(0)}, {R(0x1A8), T(0)}, {R(0x1A9), T(0)}, {R(0x1AA), T(0)}, {R(0x1AB), T(0)},
    {R(0x1AC), T(0)}, {R(0x1B0), T(0)}, {R(0x1B1), T(0)}, {R(0x1B2), T(0)}, {R(0x1B3), T(0)}, {R(0x1B4), T(0)},
    {R(0x1B5), T(0)}, {R(0x1B6), T(0)}, {R(0x1B7), T(0)}, {R(0x1B8), T(0)}, {R(0x1B9), T(0)}, {R(0x1BA), T(0)},
    {R(0x1BB), T(0)}, {R(0x1BC), T(0)}, {R(0x1BD), T(0)}, {R(0x1BE), T(0)}, {R(0x1BF), T(0)}, {R(0x1C0), T(0)},
    {R(0x1C1), T(0)}, {R(0x1C2), T(0)}, {R(0x1C3), T(0)}, {R(0x1C4), T(0)}, {R(0x1C5), T(0)}, {R(0x1C6), T(0)},
    {R(0x1C7), T(0)}, {R(0x1C8), T(0)}, {R(0x1C9), T(0)}, {R(0x1CA), T(0)}, {R(0x1CB), T(0)}, {R(0x1CC), T(0)},
    {R(0x1CD), T(0)}, {R(0x1CE), T(0)}, {R(0x1CF), T(0)}, {R(0x1D0), T(0)}, {R(0x1D1), T(0)}, {R(0x1D2), T(0)},
    {R(0x1D3), T(0)}, {R(0x1D4), T(0)}, {R(0x1D5), T(0)}, {R(0x1D6), T(0)}, {R(0x1D7), T(0)}, {R(0x1D8), T(0)},
    {R(0x1D9), T(0)}, {R(0x1DA), T(0)}, {R(0x1DB), T(0)}, {R(0x1DC), T(0)}, {R(0x1DD), T(0)}, {R(0x1DE), T(0)},
    {R(0x1DF), T(0)}, {R(0x1E0), T(0)}, {R(0x1E1), T(0)}, {R(0x1E2), T(0)}, {R(0x1E3), T(0)}, {R(0x1E4), T(0)},
    {R(0x1E5), T(0)}, {R(0x1E6), T(0)}, {R(0x1E7), T(0)}, {R(0x1E8), T(0)}, {R(0x1E9), T(0)}, {R(0x1EA), T(0)},
    {R(0x1EB), T(0)}, {R(0x1EC), T(0)}, {R(0x1ED), T(0)}, {R(0x1EE), T(0)}, {R(0x1EF), T(0)}, {R(0x1F0), T(0)},
    {R(0x1F1), T(0)}, {R(0x200), T(4)}, {R(0x201), T(4)}, {R(0x202), T(0)}, {R(0x203), T(0)}, {R(0x204), T(0)},
    {R(0x205), T(0)}, {R(0x206), T(0)}, {R(0x207), T(0)}, {R(0x208), T(0)}, {R(0x209), T(0)}, {R(0x20A), T(0)},
    {R(0x20B), T(0)}, {R(0x20D), T(0)}, {R(0x20E), T(0)}, {R(0x210), T(0)}, {R(0x220), T(0)}, {R(0x221), T(0)},
    {R(0x222), T(0)}, {R(0x223), T(0)}, {R(0x224), T(0)}, {R(0x225), T(0)}, {R(0x226), T(0)}, {R(0x227), T(0)},
    {R(0x228), T(0)}, {R(0x229), T(0)}, {R(0x22A), T(0)}, {R(0x22B), T(0)}, {R(0x22C), T(0)}, {R(0x22D), T(0)},
    {R(0x22E), T(0)}, {R(0x22F), T(0)}, {R(0x230), T(0)}, {R(0x231), T(0)}, {R(0x250), T(0)}, {R(0x251), T(0)},
    {R(0x252), T(0)}, {R(0x253), T(0)}, {R(0x254), T(0)}, {R(0x255), T(0)}, {R(0x256), T(0)}, {R(0x257), T(0)},
    {R(0x258), T(0)}, {R(0x259), T(0)}, {R(0x25A), T(0)}, {R(0x25B), T(0)}, {R(0x270), T(0)}, {R(0x271), T(0)},
    {R(0x272), T(0)}, {R(0x273), T(0)}, {R(0x274), T(0)}, {R(0x275), T(0)}, {R(0x276), T(0)}, {R(0x277), T(0)},
    {R(0x280), T(0)}, {R(0x281), T(0)}, {R(0x282), T(0)}, {R(0x283), T(0)}, {R(0x284), T(0)}, {R(0x285), T(0)},
    {R(0x286), T(0)}, {R(0x287), T(0)}, {R(0x288), T(0)}, {R(0x289), T(0)}, {R(0x28A), T(0)}, {R(0x28B), T(0)},
    {R(0x28C), T(0)}, {R(0x28D), T(0)}, {R(0x28E), T(0)}, {R(0x28F), T(0)}, {R(0x290), T(0)}, {R(0x291), T(0)},
    {R(0x292), T(0)}, {R(0x300), T(0)}, {R(0x302), T(0)}, {R(0x303), T(0)}, {R(0x304), T(0)}, {R(0x305), T(0)},
    {R(0x306), T(0)}, {R(0x307), T(0)}, {R(0x308), T(0)}, {R(0x309), T(0)}, {R(0x30A), T(0)}, {R(0x30B), T(0)},
    {R(0x30C), T(0)}, {R(0x30D), T(0)}, {R(0x30E), T(0)}, {R(0x30F), T(0)}, {R(0x310), T(0)}, {R(0x311), T(0)},
    {R(0x312), T(0)}, {R(0x313), T(0)}, {R(0x314), T(0)}, {R(0x315), T(0)}, {R(0x316), T(0)}, {R(0x317), T(0)},
    {R(0x318), T(0)}, {R(0x319), T(0)}, {R(0x31A), T(0)}, {R(0x31B), T(0)}, {R(0x31C), T(0)}, {R(0x31D), T(0)},
    {R(0x31E), T(0)}, {R(0x31F), T(0)}, {R(0x320), T(0)}, {R(0x321), T(0)}, {R(0x322), T(0)}, {R(0x323), T(0)},
    {R(0x324), T(0)}, {R(0x325), T(0)}, {R(0x326), T(0)}, {R(0x327), T(0)}, {R(0x328), T(0)}, {R(0x329), T(0)},
    {R(0x32A), T(0)}, {R(0x32B), T(0)}, {R(0x32C), T(0)}, {R(0x32E), T(0)}, {R(0x32F), T(0)}, {R(0x330), T(0)},
    {R(0x331), T(0)}, {R(0x332), T(0)}, {R(0x333), T(0)}, {R(0x334), T(0)}, {R(0x335), T(0)}, {R(0x336), T(0)},
    {R(0x337), T(0)}, {R(0x338), T(0)}, {R(0x33A), T(0)}, {R(0x33B), T(0)}, {R(0x33C), T(0)}, {R(0x33D), T(0)},
    {R(0x340), T(0)}, {R(0x341), T(0)}, {R(0x342), T(0)}, {R(0x343), T(0)}, {R(0x344), T(0)}, {R(0x345), T(0)},
    {R(0x346), T(0)}, {R(0x347), T(0)}, {R(0x348), T(0)}, {R(0x349), T(0)}, {R(0x34A), T(0)}, {R(0x34B), T(0)},
    {R(0x34C), T(0)}, {R(0x34D), T(0)}, {R(0x34E), T(0)}, {R(0x350), T(0)}, {R(0x351), T(0)}, {R(0x352), T(0)},
    {R(0x353), T(0)}, {R(0x354), T(0)}, {R(0x380), T(0)}, {R(0x381), T(0)}, {R(0x382), T(0)}, {R(0x383), T(0)},
    {R(0x384), T(0)}, {R(0x385), T(0)}, {R(0x386), T(0)}, {R(0x387), T(0)}, {R(0x388), T(0)}, {R(0x389), T(0)},
    {R(0x38A), T(0)}, {R(0x38B), T(0)}, {R(0x38C), T(0)}, {R(0x38D), T(0)}, {R(0x38E), T(0)}, {R(0x38F), T(0)},
    {R(0x391), T(0)}, {R(0x392), T(0)}, {R(0x394), T(0)}, {R(0x395), T(0)}, {R(0x396), T(0)}, {R(0x397), T(0)},
    {R(0x398), T(0)}, {R(0x399), T(0)}, {R(0x39A), T(0)}, {R(0x3A0), T(5)}, {R(0x3A1), T(6)}, {R(0x3A2), T(0)},
    {R(0x3A3), T(0)}, {R(0x3A4), T(0)}, {R(0x3A5), T(0)}, {R(0x3A6), T(0)}, {R(0x3A7), T(0)}, {R(0x3A8), T(0)},
    {R(0x3A9), T(0)}, {R(0x3AA), T(0)}, {R(0x3AB), T(0)}, {R(0x3AC), T(0)}, {R(0x3AD), T(0)}, {R(0x3B0), T(0)},
    {R(0x3B1), T(0)}, {R(0x3B2), T(0)}, {R(0x3B3), T(0)}, {R(0x3B4), T(27)}, {R(0x3B5), T(26)}, {R(0x3B6), T(28)},
    {R(0x3B7), T(29)}, {R(0x3B8), T(2)}, {R(0x3B9), T(0)}, {R(0x3BA), T(0)}, {R(0x3BB), T(0)}, {R(0x3BC), T(2)},
    {R(0x3BD), T(0)}, {R(0x3BE), T(0)}, {R(0x3C0), T(0)}, {R(0x3C1), T(0)}, {R(0x3C2), T(0)}, {R(0x3C3), T(0)},
    {R(0x3C4), T(0)}, {R(0x3C5), T(0)}, {R(0x3C6), T(0)}, {R(0x3C7), T(0)}, {R(0x3C8), T(0)}, {R(0x3C9), T(0)},
    {R(0x3CA), T(0)}, {R(0x3CB), T(0)}, {R(0x3CC), T(0)}, {R(0x3CD), T(0)}, {R(0x3CE), T(0)}, {R(0x3CF), T(0)},
    {R(0x3D0), T(0)}, {R(0x3D1), T(0)}, {R(0x3D2), T(0)}, {R(0x3D3), T(0)}, {R(0x3D4), T(0)}, {R(0x3D5), T(0)},
    {R(0x3D6), T(0)}, {R(0x3D7), T(0)}, {R(0x3D8), T(0)}, {R(0x3D9), T(0)}, {R(0x3DA), T(0)}, {R(0x3DB), T(0)},
    {R(0x3DC), T(0)}, {R(0x3DD), T(0)}, {R(0x3E0), T(0)}, {R(0x3E1), T(0)}, {R(0x3E2), T(0)}, {R(0x3E3), T(0)},
    {R(0x3E4), T(0)}, {R(0x3E5), T(0)}, {R(0x3E6), T(0)}, {R(0x3E7), T(0)}, {R(0x3F0), T(0)}, {R(0x3F1), T(0)},
    {R(0x3F2), T(0)}, {R(0x3F3), T(0)}, {R(0x400), T(0)}, {R(0x401), T(0)}, {R(0x402), T(0)}, {R(0x403), T(0)},
    {R(0x404), T(0)}, {R(0x405), T(0)}, {R(0x406), T(0)}, {R(0x407), T(0)}, {R(0x408), T(0)}, {R(0x409), T(0)},
    {R(0x40A), T(0)}, {R(0x40B), T(0)}, {R(0x420), T(0)}, {R(0x421), T(0)}, {R(0x422), T(0)}, {R(0x423), T(0)},
    {R(0x424), T(0)}, {R(0x425), T(0)}, {R(0x426), T(0)}, {R(0x427), T(0)}, {R(0x428), T(0)}, {R(0x429), T(0)},
    {R(0x42A), T(0)}, {R(0x42B), T(0)}, {R(0x42C), T(0)}, {R(0x42D), T(0)}, {R(0x42E), T(0)}, {R(0x440), T(9)},
    {R(0x441), T(0)}, {R(0x442), T(0)}, {R(0x443), T(0)}, {R(0x444), T(0)}, {R(0x445), T(0)}, {R(0x500), T(0)},
    {R(0x501), T(0)}, {R(0x502), T(0)}, {R(0x503), T(0)}, {R(0x504), T(0)}, {R(0x505), T(0)}, {R(0x506), T(0)},
    {R(0x507), T(0)}, {R(0x508), T(0)}, {R(0x509), T(0)}, {R(0x50A), T(0)}, {R(0x50B), T(0)}, {R(0x50C), T(0)},
    {R(0x50D), T(0)}, {R(0x50E), T(0)}, {R(0x50F), T(0)}, {R(0x510), T(0)}, {R(0x511), T(0)}, {R(0x512), T(0)},
    {R(0x513), T(0)}, {R(0x520), T(0)}, {R(0x521), T(0)}, {R(0x522), T(0)}, {R(0x523), T(0)}, {R(0x524), T(0)},
    {R(0x525), T(0)}, {R(0x526), T(0)}, {R(0x527), T(0)}, {R(0x528), T(0)}, {R(0x529), T(0)}, {R(0x52A), T(0)},
    {R(0x52B), T(0)}, {R(0x52C), T(0)}, {R(0x52D), T(0)}, {R(0x52E), T(0)}, {R(0x52F), T(0)}, {R(0x530), T(0)},
    {R(0x531), T(0)}, {R(0x532), T(0)}, {R(0x533), T(0)}, {R(0x534), T(0)}, {R(0x535), T(0)}, {R(0x536), T(0)},
    {R(0x537), T(0)}, {R(0x538), T(0)}, {R(0x539), T(0)}, {R(0x53A), T(0)}, {R(0x53B), T(0)}, {R(0x53C), T(0)},
    {R(0x53D), T(0)}, {R(0x540), T(0)}, {R(0x541), T(0)}, {R(0x542), T(0)}, {R(0x550), T(0)}, {R(0x551), T(0)},
    {R(0x552), T(0)}, {R(0x553), T(0)}, {R(0x554), T(0)}, {R(0x555), T(0)}, {R(0x556), T(0)}, {R(0x557), T(0)},
    {R(0x558), T(0)}, {R(0x57), T(0)}, {R(0x570), T(0)}, {R(0x571), T(0)}, {R(0x572), T(0)}, {R(0x573), T(0)},
    {R(0x574), T(0)}, {R(0x575), T(0)}, {R(0x576), T(0)}, {R(0x577), T(0)}, {R(0x578), T(0)}, {R(0x579), T(0)},
    {R(0x57A), T(0)}, {R(0x57B), T(0)}, {R(0x57C), T(0)}, {R(0x57D), T(0)}, {R(0x57E), T(0)}, {R(0x57F), T(0)},
    {R(0x58), T(0)}, {R(0x580), T(0)}, {R(0x581), T(0)}, {R(0x582), T(0)}, {R(0x583), T(0)}, {R(0x584), T(0)},
    {R(0x585), T(0)}, {R(0x586), T(0)}, {R(0x587), T(0)}, {R(0x59), T(0)}, {R(0x5E0), T(0)}, {R(0x5E1), T(0)},
    {R(0x5E2), T(0)}, {R(0x5E3), T(0)}, {R(0x5E4), T(0)}, {R(0x5E5), T(0)}, {R(0x5E6), T(0)}, {R(0x5E7), T(0)},
    {R(0x5E8), T(0)}, {R(0x5E9), T(0)}, {R(0x5EA), T(0)}, {R(0x5EB), T(0)}, {R(0x5EC), T(0)}, {R(0x5ED), T(0)},
    {R(0x5F0), T(0)}, {R(0x5F1), T(0)}, {R(0x5F2), T(0)}, {R(0x5F3), T(0)}, {R(0x5F4), T(0)}, {R(0x5F5), T(0)},
    {R(0x5F6), T(0)}, {R(0x5F7), T(0)}, {R(0x5F8), T(0)}, {R(0x5F9), T(0)}, {R(0x5FA), T(0)}, {R(0x5FB), T(0)},
    {R(0x5FC), T(0)}, {R(0x5FD), T(0)}, {R(0x601), T(0)}, {R(0x602), T(0)}, {R(0x603), T(0)}, {R(0x604), T(0)},
    {R(0x605), T(0)}, {R(0x606), T(0)}, {R(0x607), T(0)}, {R(0x608), T(0)}, {R(0x609), T(0)}, {R(0x60A), T(0)},
    {R(0x60B), T(0)}, {R(0x60C), T(0)}, {R(0x60D), T(0)}, {R(0x60E), T(0)}, {R(0x610), T(0)}, {R(0x611), T(0)},
    {R(0x612), T(0)}, {R(0x620), T(0)}, {R(0x621), T(0)}, {R(0x622), T(0)}, {R(0x623), T(0)}, {R(0x624), T(0)},
    {R(0x625), T(0)}, {R(0x626), T(0)}, {R(0x627), T(0)}, {R(0x628), T(0)}, {R(0x629), T(0)}, {R(0x62A), T(0)},
    {R(0x62B), T(0)}, {R(0x62C), T(0)}, {R(0x62E), T(0)}, {R(0x630), T(0)}, {R(0x631), T(0)}, {R(0x632), T(0)},
    {R(0x681), T(0)}, {R(0x682), T(0)}, {R(0x683), T(0)}, {R(0x684), T(0)}, {R(0x685), T(0)}, {R(0x686), T(0)},
    {R(0x687), T(0)}, {R(0x688), T(0)}, {R(0x689), T(0)}, {R(0x68A), T(0)}, {R(0x68B), T(0)}, {R(0x68C), T(0)},
    {R(0x700), T(0)}, {R(0x701), T(0)}, {R(0x702), T(0)}, {R(0x703), T(0)}, {R(0x704), T(0)}, {R(0x705), T(0)},
    {R(0x706), T(0)}, {R(0x707), T(0)}, {R(0x708), T(0)}, {R(0x709), T(0)}, {R(0x710), T(0)}, {R(0x750), T(0)},
    {R(0x751), T(0)}, {R(0x752), T(0)}, {R(0x753), T(0)}, {R(0x754), T(0)}, {R(0x755), T(0)}, {R(0x756), T(0)},
    {R(0x757), T(0)}, {R(0x758), T(0)}, {R(0x759), T(0)}, {R(0x75A), T(0)}, {R(0x75B), T(0)}, {R(0x75C), T(0)},
    {R(0x75D), T(0)}, {R(0x75E), T(0)}, {R(0x75F), T(0)}, {R(0x760), T(0)}, {R(0x761), T(0)}, {R(0x762), T(0)},
    {R(0x763), T(0)}, {R(0x764), T(0)}, {R(0x765), T(0)}, {R(0x766), T(0)}, {R(0x767), T(0)}, {R(0x768), T(0)},
    {R(0x769), T(0)}, {R(0x76A), T(0)}, {R(0x76B), T(0)}, {R(0x76C), T(0)}, {R(0x76D), T(0)}, {R(0x76E), T(0)},
    {R(0x76F), T(0)}, {R(0x7A0), T(0)}, {R(0x7B0), T(0)}, {R(0x7B1), T(0)}, {R(0x7B2), T(0)}, {R(0x7B3), T(0)},
    {R(0x7B4), T(0)}, {R(0x7B5), T(0)}, {R(0x7C0), T(0)}, {R(0x7C1), T(0)}, {R(0x7C2), T(0)}, {R(0x7C3), T(0)},
    {R(0x7C4), T(0)}, {R(0x7C5), T(0)}, {R(0x7C6), T(0)}, {R(0x7C7), T(0)}, {R(0x7C8), T(0)}, {R(0x7C9), T(0)},
    {R(0x7CA), T(0)}, {R(0x7CB), T(0)}, {R(0x7CC), T(0)}, {R(0x7CD), T(0)}, {R(0x7CE), T(0)}, {R(0x7CF), T(0)},
    {R(0x7D0), T(0)}, {R(0x7D1), T(0)}, {R(0x7D2), T(0)}, {R(0x7D3), T(0)}, {R(0x7D4), T(0)}, {R(0x7D5), T(0)},
    {R(0x7D6), T(0)}, {R(0x7D7), T(0)}, {R(0x7D8), T(0)}, {R(0x7D9), T(0)}, {R(0x7DA), T(0)}, {R(0x7DB), T(0)},
    {R(0x7DC), T(0)}, {R(0x7DD), T(0)}, {R(0x7DE), T(0)}, {R(0x7DF), T(0)}, {R(0x7E0), T(0)}, {R(0x7E1), T(0)},
    {R(0x7E2), T(0)}, {R(0x7E3), T(0)}, {R(0x7E4), T(0)}, {R(0x7E5), T(0)}, {R(0x7E6), T(0)}, {R(0x7E7), T(0)},
    {R(0x7E8), T(0)}, {R(0x7E9), T(0)}, {R(0x7EA), T(0)}, {R(0x7EB), T(0)}, {R(0x7EC), T(0)}, {R(0x7ED), T(0)},
    {R(0x7EE), T(0)}, {R(0x7F0), T(0)}, {R(0x7F1), T(0)}, {R(0x7F2), T(0)}, {R(0x7F3), T(0)}, {R(0x7F4), T(0)},
    {R(0x7F5), T(0)}, {R(0x7F6), T(0)}, {R(0x7F7), T(0)}, {R(0x10000000), T(19)},
    // --- end of rows ---
};

constexpr std::size_t CHANNEL_COUNT = std::size(channelInfo);
static_assert(CHANNEL_COUNT == 682, "682 Racepak channels");

RacepakChannelInfo const* findId(int id)
{
    return ChannelNameTable::findById(channelInfo, id);
}

} // namespace

int getChannelCount()
{
    return int(CHANNEL_COUNT);
}

RacepakChannelId getChannelId(std::size_t position)
{
    return position < CHANNEL_COUNT ? channelInfo[position].id : R(0);
}

Channel::Type getChannelType(std::size_t position)
{
    return position < CHANNEL_COUNT ? channelInfo[position].type : T(0);
}

Channel::Type getChannelType(RacepakChannelId id)
{
    RacepakChannelInfo const* info = findId(id);
    return info ? info->type : T(0);
}

bool isValidChannelId(int id)
{
    return findId(id) != nullptr;
}

QString getName(RacepakChannelId id, bool shortName)
{
    return Channel::getDisplayNameByType(getChannelType(id), shortName);
}

QString getDisplayName(RacepakChannelId id)
{
    return getName(id, false);
}

QString getShortDisplayName(RacepakChannelId id)
{
    return getName(id, true);
}

} // namespace RacepakChannels

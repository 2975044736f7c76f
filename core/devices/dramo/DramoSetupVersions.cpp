/*
 * Moves whole file images of the local and global setup from version to version, in place and one
 * step at a time. A step edits the body and writes its new version into the header; stepSetup
 * reads that version back to find the next step in a table, until the target is reached. The
 * upgrade and downgrade functions choose table and magic and first refuse a target that lies in
 * the wrong direction. After a failure the image may be left at a version in between, so a caller
 * must not go on using it. Track files have no steps.
 */
#include "devices/dramo/DramoSetupVersions.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace DramoSetup {
namespace {

// The analyze channels 4, 5 and 6 as three big-endian 32-bit numbers.
QByteArray defaultAnalyzeChannels()
{
    // The length is given because the data starts with a zero byte; taken as a plain C string it
    // would be empty.
    return QByteArray("\0\0\0\x04\0\0\0\x05\0\0\0\x06", 12);
}

void setVersion(QByteArray& image, int version)
{
    // The version follows the four magic bytes. The image must already hold the full 8-byte
    // header, which stepSetup ensures through readImageVersion before it runs a step.
    qToBigEndian<qint32>(version, image.data() + 4);
}

// Sets the version and appends bytes to the body.
bool append(QByteArray& image, int version, QByteArray const& bytes)
{
    setVersion(image, version);
    image.append(bytes);
    return true;
}

// Sets the version and removes the last `count` bytes of the body (false when it has fewer).
bool removeLast(QByteArray& image, int version, int count)
{
    // Tested before anything changes, so a refused step leaves the image as it was and the header
    // is never cut.
    if (image.size() < HEADER_SIZE + count)
        return false;
    setVersion(image, version);
    image.chop(count);
    return true;
}

bool upgradeLocalSetup11To12(QByteArray& image)
{
    return append(image, 12, defaultAnalyzeChannels());
}

// Brings a 416-byte body to 420 bytes, the size that version 14 keeps.
bool upgradeLocalSetup12To13(QByteArray& image)
{
    return append(image, 13, QByteArray(4, '\0'));
}

// Version 13 kept another setting in the byte that version 14 uses for "AutoTrackSelect".
bool upgradeLocalSetup13To14(QByteArray& image)
{
    if (image.size() < HEADER_SIZE + 3)
        return false;
    setVersion(image, 14);
    // In a 420-byte body this is offset 417, the second of the four bytes that the step to version
    // 13 appended.
    image[image.size() - 3] = '\0';
    return true;
}

bool downgradeLocalSetup12To11(QByteArray& image)
{
    return removeLast(image, 11, 12);
}

bool downgradeLocalSetup13To12(QByteArray& image)
{
    return removeLast(image, 12, 4);
}

// Both versions have 420 bytes, so the body stays as it is.
bool downgradeLocalSetup14To13(QByteArray& image)
{
    setVersion(image, 13);
    return true;
}

// The 128 zero bytes are eight GPS slots of 16 bytes, each with latitude and longitude 0 and
// therefore empty. The body grows from 56 to 184 bytes.
bool upgradeGlobalSetup11To12(QByteArray& image)
{
    return append(image, 12, QByteArray(128, '\0'));
}

bool upgradeGlobalSetup12To13(QByteArray& image)
{
    return append(image, 13, defaultAnalyzeChannels());
}

// Among the global versions only 13 ends with the 12 bytes of analyze channels. They are dropped
// here, and the step back from 14 to 13 appends the defaults.
bool upgradeGlobalSetup13To14(QByteArray& image)
{
    return removeLast(image, 14, 12);
}

bool upgradeGlobalSetup14To15(QByteArray& image)
{
    setVersion(image, 15);
    return true;
}

// The 184-byte body of versions 12 to 15: one receiver, 16-bit wheel splits.
constexpr int OLD_GLOBAL_SIZE = 184;

bool upgradeGlobalSetup15To16(QByteArray& image)
{
    // The copies below read up to old offset 56 + 128 = 184, so a shorter body must be refused
    // first.
    if (image.size() < HEADER_SIZE + OLD_GLOBAL_SIZE)
        return false;
    char const* old = image.constData() + HEADER_SIZE;
    QByteArray body(GLOBAL_SETUP_SIZE, '\0');
    char* out = body.data();
    out[0] = old[0];
    out[1] = old[1];
    out[2] = old[3]; // the single receiver becomes the split receiver
    out[3] = old[3]; // and the start/finish receiver
    out[4] = old[4];
    std::memcpy(out + 5, old + 5, 32);
    // Each split widens from two bytes to four: split 1 moves from offset 38 + 2 = 40 to 40 + 4 =
    // 44.
    for (int i = 0; i < SPLIT_SLOTS; ++i)
        qToBigEndian<quint32>(qFromBigEndian<quint16>(old + 38 + 2 * i), out + 40 + 4 * i);
    // The delay and the GPS points are big-endian in both layouts, so their bytes are moved
    // without conversion.
    std::memcpy(out + 72, old + 54, 2);
    std::memcpy(out + 76, old + 56, 128);
    // `old` points into the image, so the image may be replaced only after the last copy from it.
    image = image.left(HEADER_SIZE) + body;
    setVersion(image, 16);
    return true;
}

bool downgradeGlobalSetup12To11(QByteArray& image)
{
    return removeLast(image, 11, 128);
}

bool downgradeGlobalSetup13To12(QByteArray& image)
{
    return removeLast(image, 12, 12);
}

bool downgradeGlobalSetup14To13(QByteArray& image)
{
    return append(image, 13, defaultAnalyzeChannels());
}

bool downgradeGlobalSetup15To14(QByteArray& image)
{
    setVersion(image, 14);
    return true;
}

bool downgradeGlobalSetup16To15(QByteArray& image)
{
    if (image.size() < HEADER_SIZE + GLOBAL_SETUP_SIZE)
        return false;
    char const* old = image.constData() + HEADER_SIZE;
    QByteArray body(OLD_GLOBAL_SIZE, '\0');
    char* out = body.data();
    out[0] = old[0];
    out[1] = old[1];
    out[3] = old[3]; // the start/finish receiver stands for both
    out[4] = old[4];
    std::memcpy(out + 5, old + 5, 32);
    // A split that was upgraded from version 15 fits in 16 bits and returns to its old value.
    for (int i = 0; i < SPLIT_SLOTS; ++i)
        qToBigEndian<quint16>(quint16(qFromBigEndian<quint32>(old + 40 + 4 * i)), out + 38 + 2 * i);
    std::memcpy(out + 54, old + 72, 2);
    std::memcpy(out + 56, old + 76, 128);
    image = image.left(HEADER_SIZE) + body;
    setVersion(image, 15);
    return true;
}

// The step tables, indexed by the version a step starts from.
constexpr std::array<SetupStep, 14> LOCAL_SETUP_UPGRADE_FUNCTIONS = [] {
    std::array<SetupStep, 14> table{};
    table[11] = upgradeLocalSetup11To12;
    table[12] = upgradeLocalSetup12To13;
    table[13] = upgradeLocalSetup13To14;
    return table;
}();
// Entries without a step stay null, which stepSetup takes as a missing step. The highest index is
// 15, because nothing steps up from version 16.
constexpr std::array<SetupStep, 16> GLOBAL_SETUP_UPGRADE_FUNCTIONS = [] {
    std::array<SetupStep, 16> table{};
    table[11] = upgradeGlobalSetup11To12;
    table[12] = upgradeGlobalSetup12To13;
    table[13] = upgradeGlobalSetup13To14;
    table[14] = upgradeGlobalSetup14To15;
    table[15] = upgradeGlobalSetup15To16;
    return table;
}();
constexpr std::array<SetupStep, 15> LOCAL_SETUP_DOWNGRADE_FUNCTIONS = [] {
    std::array<SetupStep, 15> table{};
    table[12] = downgradeLocalSetup12To11;
    table[13] = downgradeLocalSetup13To12;
    table[14] = downgradeLocalSetup14To13;
    return table;
}();
// One entry longer than the upgrade table, since the newest version is a starting point here.
constexpr std::array<SetupStep, 17> GLOBAL_SETUP_DOWNGRADE_FUNCTIONS = [] {
    std::array<SetupStep, 17> table{};
    table[12] = downgradeGlobalSetup12To11;
    table[13] = downgradeGlobalSetup13To12;
    table[14] = downgradeGlobalSetup14To13;
    table[15] = downgradeGlobalSetup15To14;
    table[16] = downgradeGlobalSetup16To15;
    return table;
}();

// The body sizes of versions 11 to 16.
int const LOCAL_SIZES[] = {404, 416, 420, 420};
// The sizes must agree with the steps: 56 + 128 = 184, 184 + 12 = 196, then back to 184.
int const GLOBAL_SIZES[] = {56, 184, 196, 184, 184, 204};

} // namespace

// Gives -1 for an unknown version and for tracks, whose body has no fixed size.
int getBodySize(SetupType type, int version)
{
    switch (type) {
    case SETUP_LOCAL:
        return version >= 11 && version <= 14 ? LOCAL_SIZES[version - 11] : -1;
    case SETUP_GLOBAL:
        return version >= 11 && version <= 16 ? GLOBAL_SIZES[version - 11] : -1;
    case SETUP_TRACKS:
        break;
    }
    return -1;
}

// A short image, a wrong magic and a version below 11 all give -1. The body size is not looked at.
int readImageVersion(QByteArray const& image, MagicUnion const& magic)
{
    if (image.size() < HEADER_SIZE || std::memcmp(image.constData(), magic.chars, 4) != 0)
        return -1;
    qint32 const version = qFromBigEndian<qint32>(image.constData() + 4);
    return version < 11 ? -1 : version;
}

namespace {

// Steps the image with `table` (indexed by the version a step starts from, `length` entries)
// until it reaches `target`. False for an unreadable version, a step missing, failing or not
// changing the version.
bool stepSetup(QByteArray& image, int target, MagicUnion const& magic, SetupStep const* table, int length)
{
    int previous = -1;
    for (;;) {
        int const version = readImageVersion(image, magic);
        // A step that left the version unchanged would otherwise repeat forever.
        if (version == -1 || version == previous)
            return false;
        // Taking a global image from 16 to 13 passes 15 and 14, with bodies of 204, 184, 184 and
        // 196 bytes.
        if (version == target)
            return true;
        // The length test must come first, as it guards the index. A downgrade to 10 ends here,
        // because entry 11 is null.
        if (version >= length || !table[version] || !table[version](image))
            return false;
        previous = version;
    }
}

} // namespace

bool upgradeSetup(QByteArray& image, SetupType type)
{
    if (type == SETUP_TRACKS)
        return false;
    MagicUnion const& magic = type == SETUP_LOCAL ? MAGIC_SETUPLOCAL : MAGIC_SETUPGLOBAL;
    SetupStep const* table
        = type == SETUP_LOCAL ? LOCAL_SETUP_UPGRADE_FUNCTIONS.data() : GLOBAL_SETUP_UPGRADE_FUNCTIONS.data();
    int const length
        = type == SETUP_LOCAL ? int(LOCAL_SETUP_UPGRADE_FUNCTIONS.size()) : int(GLOBAL_SETUP_UPGRADE_FUNCTIONS.size());
    int const target = getCurrentVersion(type);
    // An image newer than the target is refused unchanged. An unreadable one passes this test as
    // -1 and is refused by stepSetup.
    return readImageVersion(image, magic) <= target && stepSetup(image, target, magic, table, length);
}

bool downgradeSetup(QByteArray& image, int version, MagicUnion const& magic, SetupStep const* table, int length)
{
    // An image already at the requested version succeeds unchanged; an older one is refused before
    // any step runs.
    return readImageVersion(image, magic) >= version && stepSetup(image, version, magic, table, length);
}

bool downgradeSetup(QByteArray& image, SetupType type, int version)
{
    switch (type) {
    case SETUP_LOCAL:
        return downgradeSetup(image, version, MAGIC_SETUPLOCAL, LOCAL_SETUP_DOWNGRADE_FUNCTIONS.data(),
            int(LOCAL_SETUP_DOWNGRADE_FUNCTIONS.size()));
    case SETUP_GLOBAL:
        return downgradeSetup(image, version, MAGIC_SETUPGLOBAL, GLOBAL_SETUP_DOWNGRADE_FUNCTIONS.data(),
            int(GLOBAL_SETUP_DOWNGRADE_FUNCTIONS.size()));
    case SETUP_TRACKS:
        break;
    }
    return false;
}

} // namespace DramoSetup

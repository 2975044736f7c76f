#pragma once
// Torvix files written byte by byte from the layouts the lap timer, its PC software and its CSV
// export use, independently of the readers: run headers, container files, sector records, Tvx
// files, and ZIP archives (stored or deflated entries, with Unix modes for symbolic links; entries
// sharing their data; directory records claiming other sizes).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace pellwick::test::torvix {

inline QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le24(quint32 value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF) + char((value >> 16) & 0xFF);
}

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The 306-byte run header, field by field at the offsets the logger writes them.
struct Header
{
    // Device codes.
    static constexpr quint8 DASTIK = 6;
    static constexpr quint8 BRENLOW = 7;

    QByteArray bytes;

    // Magic, 2024-05-17 14:30:05, 20 samples per second, every channel position empty, one
    // magnet split a lap.
    explicit Header(quint8 deviceCode)
        : bytes(306, '\0')
    {
        std::memcpy(bytes.data(), "\x80\xFF\xFE\xFD", 4);
        set(7, 14).set(8, 30).set(9, 5);
        set(10, 17).set(11, 5).set(12, 24);
        set(13, 5);
        for (int position = 0; position < 64; ++position)
            set(22 + position, 255);
        set(304, deviceCode);
        trigger(1, 1);
        if (brenlow())
            startFinish(1);
    }

    bool brenlow() const { return quint8(bytes.at(304)) == BRENLOW; }

    Header& set(int offset, quint8 value)
    {
        bytes[offset] = char(value);
        return *this;
    }
    Header& put(int offset, QByteArray const& value)
    {
        bytes.replace(offset, value.size(), value);
        return *this;
    }
    Header& channel(int position, quint8 code) { return set(22 + position, code); }
    Header& period(quint8 tensOfMilliseconds) { return set(13, tensOfMilliseconds); }
    Header& date(quint8 day, quint8 month, quint8 year) { return set(10, day).set(11, month).set(12, year); }
    // Stored receiver codes: 1 magnet, 2 IR, 3 GPS.
    Header& trigger(quint8 type, quint8 count)
    {
        return brenlow() ? set(162, type).set(163, count) : set(128, type).set(129, count);
    }
    Header& startFinish(quint8 type) { return set(164, type); }
    Header& quadrant(quint8 value) { return set(brenlow() ? 161 : 127, value); }
    // Brenlow start/finish point in millionths of a degree, as signed 32-bit numbers.
    Header& startFinishPoint(qint32 latitude, qint32 longitude)
    {
        return put(167, le32(quint32(latitude))).put(171, le32(quint32(longitude)));
    }
    Header& splitOffset(int index, quint16 latitude, quint16 longitude)
    {
        return put(175 + 4 * index, le16(latitude) + le16(longitude));
    }
    Header& layoutName(QByteArray const& name, int length = -1)
    {
        put(108, name);
        return set(brenlow() ? 158 : 119, quint8(length < 0 ? name.size() : length));
    }
    Header& driverName(QByteArray const& name, int length = -1)
    {
        put(brenlow() ? 288 : 293, name);
        return set(303, quint8(length < 0 ? name.size() : length));
    }
};

// A QString as QDataStream writes it in little-endian order: byte length, UTF-16LE code units.
inline QByteArray magic(QString const& text)
{
    QByteArray bytes = le32(quint32(text.size() * 2));
    for (QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

inline QByteArray block(QString const& name, QByteArray const& contents)
{
    return magic(name) + le32(quint32(contents.size())) + contents;
}

// A container file: the sectors block when there is one, then the data block.
inline QByteArray container(QByteArray const& record, QByteArray const* sectors = nullptr)
{
    QByteArray bytes;
    if (sectors)
        bytes += block(QStringLiteral("TORVIXSectors"), *sectors);
    return bytes + block(QStringLiteral("TORVIXData"), record);
}

inline QByteArray lapMarker(quint32 sectorOffset)
{
    return QByteArray("\x80\x80\x80\x80", 4) + le24(sectorOffset);
}

// A sector record: lap and split number, the two min/max masks, the sector time, and the min/max
// area (its bytes as given).
inline QByteArray sectorRecord(
    quint8 lap, quint8 split, quint32 milliseconds, quint32 lowMask = 0, quint32 highMask = 0, QByteArray minMax = {})
{
    QByteArray bytes(1, char(lap));
    bytes += char(split);
    bytes += le32(lowMask) + le32(highMask);
    bytes += QByteArray(3, '\x11');
    bytes += le24(milliseconds);
    bytes += QByteArray(24, '\x22');
    bytes += minMax;
    bytes += QByteArray(10, '\x33');
    return bytes;
}

// Tvx files -------------------------------------------------------------------------------------

inline QByteArray const SECTORS_OFFSET_FLAG
    = QByteArray::fromHex("73720009636F6D31322E4F757400000000000000010200094900026964");
inline QByteArray const SECTORS_START_FLAG = QByteArray::fromHex("787400054F757420317371007E00");
// The full pattern with the bytes it leaves open filled in (FF in the pattern); its last two
// bytes are the first two sector bytes.
inline QByteArray const SECTORS_START_FULL
    = QByteArray::fromHex("787400054F757420317371007E00AA0000BBCC0000DD007571007E00EE0000A1B20101");

// The pieces of a Tvx file in the order written, each after some filler.
struct Tvx
{
    quint16 sectorsOffset = 0;
    QByteArray beforeSectors; // after the offset pattern: decoys
    QByteArray sectorTail; // sector bytes after the leading 01 01
    QByteArray beforeData; // after the sector bytes: decoy markers
    QByteArray record; // from the header magic on
    QByteArray endMarker = QByteArray::fromHex("80FFFEFC");
    QByteArray after; // after the end marker

    // Where the sector bytes begin in the file.
    int sectorBytesAt() const { return 200 + SECTORS_OFFSET_FLAG.size() + 7 + beforeSectors.size() + 33; }

    QByteArray bytes() const
    {
        QByteArray file(200, '\x05');
        file[200 - 125] = char(sectorsOffset & 0xFF);
        file[200 - 124] = char(sectorsOffset >> 8);
        file += SECTORS_OFFSET_FLAG;
        file += QByteArray(7, '\x06');
        file += beforeSectors;
        file += SECTORS_START_FULL + sectorTail;
        file += QByteArray(9, '\x07');
        file += beforeData;
        file += record + endMarker;
        file += after;
        return file;
    }
};

// ZIP archives ----------------------------------------------------------------------------------

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    quint32 unixMode = 0100644; // 0120777: a symbolic link whose data is the link's target
    // Data deflated already (for entries too large to hold): used instead of data when not empty,
    // with the checksum and size of what it inflates to.
    QByteArray packed{};
    quint32 packedCrc = 0;
    quint32 packedSize = 0;
};

inline QByteArray rawDeflate(QByteArray const& data)
{
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// The archive of the entries; its directory's end record claims `claimed` entries (-1: as many as
// there are).
inline QByteArray zipArchive(QList<ZipEntry> const& entries, int claimed = -1)
{
    QByteArray local;
    QByteArray central;
    for (ZipEntry const& entry : entries) {
        bool const packed = !entry.packed.isEmpty();
        quint32 const crc = packed
            ? entry.packedCrc
            : quint32(crc32(0, reinterpret_cast<Bytef const*>(entry.data.constData()), uInt(entry.data.size())));
        QByteArray const stored = packed ? entry.packed : entry.deflate ? rawDeflate(entry.data) : entry.data;
        quint16 const method = entry.deflate || packed ? 8 : 0;
        quint32 const size = packed ? entry.packedSize : quint32(entry.data.size());
        QByteArray const common = le16(20) + le16(0) + le16(method) + le16(0x6000) + le16(0x58A1) + le32(crc)
            + le32(quint32(stored.size())) + le32(size) + le16(quint16(entry.name.size())) + le16(0);
        quint32 const offset = quint32(local.size());
        local += le32(0x04034b50) + common + entry.name + stored;
        central += le32(0x02014b50) + le16(0x031E) + common + le16(0) + le16(0) + le16(0) + le32(entry.unixMode << 16)
            + le32(offset) + entry.name;
    }
    quint16 const count = quint16(claimed < 0 ? entries.size() : claimed);
    return local + central + le32(0x06054b50) + le16(0) + le16(0) + le16(count) + le16(count)
        + le32(quint32(central.size())) + le32(quint32(local.size())) + le16(0);
}

// An archive of one entry whose data the directory lists under each of the names: every entry of it
// points at the same local header and data (stored, or deflated).
inline QByteArray sharedDataArchive(QByteArray const& data, QList<QByteArray> const& names, bool deflate = false)
{
    quint32 const crc = quint32(crc32(0, reinterpret_cast<Bytef const*>(data.constData()), uInt(data.size())));
    QByteArray const stored = deflate ? rawDeflate(data) : data;
    auto const common = [&](QByteArray const& name) {
        return le16(20) + le16(0) + le16(deflate ? 8 : 0) + le16(0x6000) + le16(0x58A1) + le32(crc)
            + le32(quint32(stored.size())) + le32(quint32(data.size())) + le16(quint16(name.size())) + le16(0);
    };
    QByteArray const local = le32(0x04034b50) + common(names.first()) + names.first() + stored;
    QByteArray central;
    for (QByteArray const& name : names)
        central += le32(0x02014b50) + le16(0x031E) + common(name) + le16(0) + le16(0) + le16(0) + le32(0100644u << 16)
            + le32(0) + name;
    quint16 const count = quint16(names.size());
    return local + central + le32(0x06054b50) + le16(0) + le16(0) + le16(count) + le16(count)
        + le32(quint32(central.size())) + le32(quint32(local.size())) + le16(0);
}

// The archive of the entries with the end records of ZIP64: the ZIP64 end record (claiming
// `claimed` entries, -1 as many as there are), its locator, and an end record that sends a reader
// to them (counts of 0xFFFF, size and offset of 0xFFFFFFFF).
inline QByteArray zip64Archive(QList<ZipEntry> const& entries, int claimed = -1)
{
    QByteArray const plain = zipArchive(entries);
    int const end = plain.size() - 22;
    quint32 const directorySize = qFromLittleEndian<quint32>(plain.constData() + end + 12);
    quint32 const directoryOffset = qFromLittleEndian<quint32>(plain.constData() + end + 16);
    auto const le64 = [](quint64 value) { return le32(quint32(value)) + le32(quint32(value >> 32)); };
    quint64 const count = quint64(claimed < 0 ? entries.size() : claimed);
    QByteArray const record = le32(0x06064b50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(count)
        + le64(count) + le64(directorySize) + le64(directoryOffset);
    QByteArray const locator = le32(0x07064b50) + le32(0) + le64(quint64(end)) + le32(1);
    return plain.left(end) + record + locator + le32(0x06054b50) + le16(0) + le16(0) + le16(0xFFFF) + le16(0xFFFF)
        + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le16(0);
}

// Makes entry `index` claim `size` bytes of compressed data, in its directory record and its local
// header alike.
inline void claimCompressedSize(QByteArray& archive, int index, quint32 size)
{
    int const end = archive.size() - 22;
    int record = int(qFromLittleEndian<quint32>(archive.constData() + end + 16));
    for (int i = 0; i < index; ++i) {
        int const nameLength = qFromLittleEndian<quint16>(archive.constData() + record + 28);
        int const extraLength = qFromLittleEndian<quint16>(archive.constData() + record + 30);
        int const commentLength = qFromLittleEndian<quint16>(archive.constData() + record + 32);
        record += 46 + nameLength + extraLength + commentLength;
    }
    archive.replace(record + 20, 4, le32(size));
    archive.replace(int(qFromLittleEndian<quint32>(archive.constData() + record + 42)) + 18, 4, le32(size));
}

// Where the data of the entry whose local header starts at `localHeader` begin.
inline int dataOffset(QByteArray const& archive, int localHeader)
{
    return localHeader + 30 + qFromLittleEndian<quint16>(archive.constData() + localHeader + 26)
        + qFromLittleEndian<quint16>(archive.constData() + localHeader + 28);
}

// A lap-timer "export" of `count` empty entries named <name><i><suffix>, each `depth` folders deep:
// in a tree of its own ("<i>/1/2/.../<depth - 1>/<name><i><suffix>"), or all in one folder
// ("1/2/.../<depth - 1>/<name><i><suffix>"). Small as an archive; a forest of folders, or one deep
// folder, if unpacked as it stands.
inline QList<ZipEntry> deepEntries(
    int count, int depth, QByteArray const& name, bool oneFolder = false, QByteArray const& suffix = ".csv")
{
    QByteArray folders;
    for (int level = 1; level < depth; ++level)
        folders += QByteArray::number(level) + '/';
    QList<ZipEntry> entries;
    for (int i = 0; i < count; ++i) {
        QByteArray const tree = oneFolder ? QByteArray() : QByteArray::number(i) + '/';
        entries.append(ZipEntry{tree + folders + name + QByteArray::number(i) + suffix, ""});
    }
    return entries;
}

// Points the system's temporary folder (TMPDIR) at a folder of the test's own while it lives, to
// see what a parse leaves there.
class TemporaryFolderRedirect
{
public:
    explicit TemporaryFolderRedirect(QString const& path)
        : m_path(path)
        , m_saved(qgetenv("TMPDIR"))
        , m_wasSet(qEnvironmentVariableIsSet("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderRedirect()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderRedirect(TemporaryFolderRedirect const&) = delete;
    TemporaryFolderRedirect& operator=(TemporaryFolderRedirect const&) = delete;

    QStringList left() const { return QDir(m_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private:
    QString m_path;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace pellwick::test::torvix

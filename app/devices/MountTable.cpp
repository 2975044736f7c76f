/*
 * Splits mountinfo text into lines and fields and turns each well-formed line into a MountEntry.
 * parse marks the field boundaries in the raw bytes, finds the "-" that ends the optional fields,
 * filters on the raw source and only then decodes what it keeps with decodeField. decodeLabel and
 * isVolumeSource serve callers that turn an entry into a named volume. No state is carried between
 * calls, so they may come in any order.
 */
#include "devices/MountTable.h"

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

int hexValue(QChar c)
{
    ushort const u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

namespace MountTable {

QString decodeField(QByteArray const& field)
{
    if (!field.contains('\\'))
        return QString::fromUtf8(field);
    QByteArray decoded;
    decoded.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        char const c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && isOctalDigit(field.at(i + 1)) && isOctalDigit(field.at(i + 2))
            && isOctalDigit(field.at(i + 3))) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space. "\777" would be 511, more than a byte, so
            // its backslash is kept as text.
            int const value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0');
            if (value < 256) {
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(c);
    }
    // Read as UTF-8 only once all bytes are in place, because one character may be spread over
    // several escapes.
    return QString::fromUtf8(decoded);
}

QString decodeLabel(QString const& name)
{
    if (!name.contains(QLatin1String("\\x")))
        return name;
    QByteArray decoded;
    QByteArray const bytes = name.toUtf8();
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            // For "\x2D" the digits 2 and 13 give 2*16 + 13 = 45, a "-". If either digit is not
            // hexadecimal, the backslash stays and the scan goes on behind it.
            int const high = hexValue(QLatin1Char(bytes.at(i + 2)));
            int const low = hexValue(QLatin1Char(bytes.at(i + 3)));
            if (high >= 0 && low >= 0) {
                decoded.append(char(high * 16 + low));
                i += 3;
                continue;
            }
        }
        decoded.append(bytes.at(i));
    }
    return QString::fromUtf8(decoded);
}

QList<MountEntry> parse(QByteArray const& text, Filter filter)
{
    static QByteArray const DEV = QByteArrayLiteral("/dev/");
    static QByteArray const LOOP = QByteArrayLiteral("/dev/loop");
    QList<MountEntry> entries;
    char const* const data = text.constData();
    int const size = text.size();
    int start = 0;
    // Field boundaries of one line, found without copying: [begin, end) pairs.
    int constexpr MAX_FIELDS = 64;
    int begins[MAX_FIELDS];
    int ends[MAX_FIELDS];
    while (start < size) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = size;
        int count = 0;
        int separator = -1;
        int position = start;
        while (position < end && count < MAX_FIELDS) {
            int fieldEnd = position;
            while (fieldEnd < end && data[fieldEnd] != ' ')
                ++fieldEnd;
            begins[count] = position;
            ends[count] = fieldEnd;
            // The first six fields are fixed, so a lone "-" counts only from index 6. In the
            // header's sample line "master:1" is 6 and "-" is 7, which puts the type at 8 and the
            // source at 9.
            if (separator < 0 && count >= 6 && fieldEnd - position == 1 && data[position] == '-')
                separator = count;
            ++count;
            position = fieldEnd + 1;
        }
        start = end + 1;
        // id, parent, device, root, mount point, options, [optional...], "-", type, source, ...
        if (separator < 6 || separator + 2 >= count)
            continue;
        // Gives views into text, not copies; decodeField makes the strings that are kept, so the
        // entries do not depend on the buffer.
        auto const field = [&](int index) {
            return QByteArray::fromRawData(data + begins[index], ends[index] - begins[index]);
        };
        QByteArray const source = field(separator + 2);
        if (filter == VOLUMES && (!source.startsWith(DEV) || source.startsWith(LOOP) || source.size() == DEV.size()))
            continue;
        MountEntry entry;
        entry.mountPoint = decodeField(field(4));
        entry.fileSystemType = decodeField(field(separator + 1));
        entry.source = decodeField(source);
        entries.append(entry);
    }
    return entries;
}

bool isVolumeSource(QString const& source)
{
    static QString const DEV = QStringLiteral("/dev/");
    if (!source.startsWith(DEV) || source.size() == DEV.size())
        return false;
    QString const name = source.mid(DEV.size());
    return !name.startsWith(QLatin1String("loop"));
}

} // namespace MountTable

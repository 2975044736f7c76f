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
            int const value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0');
            if (value < 256) {
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(c);
    }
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

QList<MountEntry> parse(QByteArray const& text)
{
    QList<MountEntry> entries;
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QList<QByteArray> const fields = text.mid(start, end - start).split(' ');
        start = end + 1;
        // id, parent, device, root, mount point, options, [optional...], "-", type, source, ...
        int const separator = fields.indexOf(QByteArrayLiteral("-"), 6);
        if (fields.size() < 10 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = decodeField(fields.at(4));
        entry.fileSystemType = decodeField(fields.at(separator + 1));
        entry.source = decodeField(fields.at(separator + 2));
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

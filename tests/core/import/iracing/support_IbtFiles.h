#pragma once
// Writer of telemetry files for the tests, byte by byte after the file's layout: the 112-byte
// header, the 32-byte start block, the session text, the 144-byte variable headers and the
// rows. Every header field can be overridden to build damaged files.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace pellwick::test {

namespace ibt {

constexpr qint32 CHAR = 0;
constexpr qint32 BOOL = 1;
constexpr qint32 INT = 2;
constexpr qint32 BITFIELD = 3;
constexpr qint32 FLOAT = 4;
constexpr qint32 DOUBLE = 5;

// One row of data, filled value by value (little-endian).
class Row
{
public:
    explicit Row(int length)
        : m_bytes(length, '\0')
    {
    }
    Row& int8(int offset, qint8 value)
    {
        m_bytes[offset] = char(value);
        return *this;
    }
    Row& int32(int offset, qint32 value) { return put(offset, qToLittleEndian(value)); }
    Row& float32(int offset, float value) { return put(offset, value); }
    Row& float64(int offset, double value) { return put(offset, value); }
    QByteArray const& bytes() const { return m_bytes; }

private:
    template <typename T> Row& put(int offset, T value)
    {
        // The test machines are little-endian, like the files.
        std::memcpy(m_bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    QByteArray m_bytes;
};

struct Variable
{
    qint32 type;
    qint32 offset;
    QByteArray name;
    QByteArray unit;
    qint32 count = 1;
};

struct File
{
    QByteArray sessionInfo;
    qint64 startSeconds = 0;
    QList<Variable> variables;
    qint32 rowLength = 0;
    QList<QByteArray> rows;
    // Header fields written instead of the true ones when set.
    bool overrideInfoLength = false;
    qint32 infoLength = 0;
    bool overrideInfoOffset = false;
    qint32 infoOffset = 0;
    bool overrideVariableCount = false;
    qint32 variableCount = 0;
    bool overrideVariableOffset = false;
    qint32 variableOffset = 0;
    bool overrideRowOffset = false;
    qint32 rowOffset = 0;

    File& row(Row const& row)
    {
        rows.append(row.bytes());
        return *this;
    }

    QByteArray build() const
    {
        QByteArray const info = sessionInfo + '\0';
        qint32 const trueInfoOffset = 144;
        qint32 const trueVariableOffset = trueInfoOffset + info.size();
        qint32 const trueRowOffset = trueVariableOffset + 144 * variables.size();

        QByteArray out(144, '\0');
        auto int32At = [&out](int offset, qint32 value) { qToLittleEndian(value, out.data() + offset); };
        int32At(0, 2); // version, not read
        int32At(16, overrideInfoLength ? infoLength : info.size());
        int32At(20, overrideInfoOffset ? infoOffset : trueInfoOffset);
        int32At(24, overrideVariableCount ? variableCount : variables.size());
        int32At(28, overrideVariableOffset ? variableOffset : trueVariableOffset);
        int32At(36, rowLength);
        int32At(52, overrideRowOffset ? rowOffset : trueRowOffset);
        qToLittleEndian(startSeconds, out.data() + 112);
        out += info;
        for (Variable const& variable : variables) {
            QByteArray header(144, '\0');
            qToLittleEndian(variable.type, header.data());
            qToLittleEndian(variable.offset, header.data() + 4);
            qToLittleEndian(variable.count, header.data() + 8);
            std::memcpy(header.data() + 16, variable.name.constData(), size_t(qMin(variable.name.size(), 32)));
            std::memcpy(header.data() + 48, "description", 11);
            std::memcpy(header.data() + 112, variable.unit.constData(), size_t(qMin(variable.unit.size(), 32)));
            out += header;
        }
        for (QByteArray const& row : rows)
            out += row;
        return out;
    }
};

} // namespace ibt

} // namespace pellwick::test

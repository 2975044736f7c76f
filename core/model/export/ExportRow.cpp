/*
 * Gathers cells as plain ASCII bytes and passes them to the text stream in batches at line ends. A
 * cell that must go through the stream itself empties the buffer first, or it would overtake the
 * cells before it. The destructor writes what is left, so the stream has to outlive the row.
 */
#include "model/export/ExportRow.h"

#include <QLatin1String>
#include <QLocale>
#include <QString>
#include <QTextStream>

#include <charconv>
#include <cmath>

namespace {

// Beyond these the digits are left to Qt.
constexpr double LARGEST_FAST = 1e15;
constexpr int MOST_DECIMALS = 17;
// Lines are handed to the stream in batches of about this size.
constexpr size_t BATCH_BYTES = 16384;

} // namespace

ExportRow::ExportRow(QTextStream& stream)
    : m_stream(stream)
    , m_decimals(stream.realNumberPrecision())
{
    m_buffer.reserve(BATCH_BYTES + 1024);
    // Read once here: settings changed on the stream later are not noticed by real().
    m_fixedStream = stream.realNumberNotation() == QTextStream::FixedNotation && stream.numberFlags() == 0
        && stream.fieldWidth() == 0 && stream.locale() == QLocale::c() && m_decimals >= 0
        && m_decimals <= MOST_DECIMALS;
}

ExportRow::~ExportRow()
{
    flush();
}

void ExportRow::text(QString const& text)
{
    QChar const* const chars = text.constData();
    int const size = text.size();
    for (int i = 0; i < size; ++i) {
        if (chars[i].unicode() >= 0x80) {
            flush();
            m_stream << text;
            return;
        }
    }
    for (int i = 0; i < size; ++i)
        m_buffer.push_back(char(chars[i].unicode()));
}

void ExportRow::text(char const* text)
{
    // Bytes before the first non-ASCII one are already buffered, so only the rest of the text goes
    // to the stream.
    for (; *text != 0; ++text) {
        if (uchar(*text) >= 0x80) {
            flush();
            m_stream << text;
            return;
        }
        m_buffer.push_back(*text);
    }
}

void ExportRow::integer(qint64 value)
{
    char digits[24];
    std::to_chars_result const written = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.insert(m_buffer.end(), digits, written.ptr);
}

void ExportRow::real(double value)
{
    if (m_fixedStream && appendFixed(m_buffer, value, m_decimals))
        return;
    flush();
    m_stream << value;
}

void ExportRow::fixed(double value, int decimals)
{
    if (!appendFixed(m_buffer, value, decimals))
        text(QString::number(value, 'f', decimals));
}

void ExportRow::lineDone()
{
    if (m_buffer.size() >= BATCH_BYTES)
        flush();
}

void ExportRow::flush()
{
    if (m_buffer.empty())
        return;
    // Latin-1 fits because only ASCII ever enters the buffer.
    m_stream << QLatin1String(m_buffer.data(), int(m_buffer.size()));
    m_buffer.clear();
}

bool ExportRow::appendFixed(std::vector<char>& out, double value, int decimals)
{
    // The negated comparison also turns away NaN, which compares false with everything.
    if (!(std::fabs(value) < LARGEST_FAST) || decimals < 0 || decimals > MOST_DECIMALS)
        return false;
    // Qt writes a negative zero without its sign.
    if (value == 0.0)
        value = 0.0;
    // Exactly halfway between two outputs: the lowest bit of the value is worth half the last
    // decimal. Qt rounds those away from zero, std::to_chars to even.
    double const halfUnits = std::ldexp(value, decimals + 1);
    // With 2 decimals, 0.125 gives halfUnits 1 and units 0.5, a tie left to Qt; 0.25 gives 2 and
    // 1, so it is exact and goes on.
    if (halfUnits == std::trunc(halfUnits)) {
        double const units = std::ldexp(value, decimals);
        if (units != std::trunc(units))
            return false;
    }
    // Room for the longest result: a sign, 16 digits after rounding up, the point and 17 decimals
    // make 35.
    char digits[40];
    std::to_chars_result const written
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return false;
    out.insert(out.end(), digits, written.ptr);
    return true;
}

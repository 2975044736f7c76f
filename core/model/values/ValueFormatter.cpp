#include "model/values/ValueFormatter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

QString const& infinityText()
{
    static QString const s_text(QChar(0x221E));
    return s_text;
}

// NaN, infinities and the largest finite double; returns false for every other value.
bool formatSpecialValue(double value, QString& text)
{
    if (std::isnan(value)) {
        text = QString();
        return true;
    }
    if (std::isinf(value) || value == DBL_MAX) {
        text = value > 0 ? infinityText() : QLatin1Char('-') + infinityText();
        return true;
    }
    return false;
}

// The decimals of a stored form: the captured digits of `pattern`, or -1 when the text does not
// match or the number does not fit an int.
int storedDigits(QRegularExpression const& pattern, QString const& text)
{
    QRegularExpressionMatch const match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    int const digits = match.captured(1).toInt(&ok);
    return ok ? digits : -1;
}

// The stored formatter patterns, matched with Unicode blanks and digits as classic Qt regular
// expressions did. QRegularExpression matching is const and thread-safe.
QRegularExpression const& precisionPattern()
{
    static QRegularExpression const s_pattern(
        QStringLiteral("^\\s*prec\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"), QRegularExpression::UseUnicodePropertiesOption);
    return s_pattern;
}

QRegularExpression const& temperaturePattern()
{
    static QRegularExpression const s_pattern(
        QStringLiteral("^\\s*temp\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"), QRegularExpression::UseUnicodePropertiesOption);
    return s_pattern;
}

constexpr quint64 NS_PER_MSECOND = 1000000ULL;
constexpr quint64 NS_PER_SECOND = 1000000000ULL;
constexpr quint64 NS_PER_MINUTE = 60000000000ULL;
constexpr quint64 NS_PER_HOUR = 3600000000000ULL;
constexpr quint64 HALF_MSECOND = 500000ULL;
// The largest duration that rounds to less than one hour.
constexpr quint64 LAST_BELOW_ONE_HOUR = 3599999499999ULL;

// formatTimeDelta of a magnitude. Unsigned arithmetic: the rounding addition cannot overflow for
// any magnitude of a qint64 (TD_INVALID included).
QString formatMagnitude(quint64 nanoseconds, bool withHours)
{
    quint64 const t = nanoseconds + HALF_MSECOND;
    quint64 const hours = t / NS_PER_HOUR;
    quint64 const minutes = (t / NS_PER_MINUTE) % 60;
    quint64 const seconds = (t / NS_PER_SECOND) % 60;
    quint64 const milliseconds = (t / NS_PER_MSECOND) % 1000;

    QString text;
    if (nanoseconds > LAST_BELOW_ONE_HOUR || withHours)
        text = QStringLiteral("%1:").arg(hours, withHours ? 2 : 0, 10, QLatin1Char('0'));
    if (minutes > 0 || !text.isEmpty() || withHours)
        text += QStringLiteral("%1:").arg(minutes, text.isEmpty() ? 0 : 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2.%3")
        .arg(text)
        .arg(seconds, text.isEmpty() ? 0 : 2, 10, QLatin1Char('0'))
        .arg(milliseconds, 3, 10, QLatin1Char('0'));
}

quint64 magnitude(qint64 value)
{
    return value < 0 ? 0ULL - quint64(value) : quint64(value);
}

} // namespace

// ValueFormatter

JyxReference<ValueFormatter> ValueFormatter::deserialize(QString const& text)
{
    JyxReference<ValueFormatter> formatter = PrecisionValueFormatter::buildFormatter(text);
    if (!formatter)
        formatter = TemperatureValueFormatter::buildFormatter(text);
    return formatter;
}

// PrecisionValueFormatter

PrecisionValueFormatter::PrecisionValueFormatter(int digits)
    : m_digits(std::clamp(digits, 0, MAX_DIGITS))
{
}

QString PrecisionValueFormatter::format(double value) const
{
    QString text;
    if (formatSpecialValue(value, text))
        return text;
    return QString::number(value, 'f', m_digits);
}

QString PrecisionValueFormatter::serialize() const
{
    return QStringLiteral("prec(%1)").arg(m_digits);
}

JyxReference<ValueFormatter> PrecisionValueFormatter::buildFormatter(QString const& text)
{
    int const digits = storedDigits(precisionPattern(), text);
    if (digits < 0)
        return JyxReference<ValueFormatter>::null;
    return JyxReference<ValueFormatter>(new PrecisionValueFormatter(digits));
}

// TemperatureValueFormatter

TemperatureValueFormatter::TemperatureValueFormatter(int digits)
    : PrecisionValueFormatter(digits)
{
}

QString TemperatureValueFormatter::serialize() const
{
    return QStringLiteral("temp(%1)").arg(getDigits());
}

JyxReference<ValueFormatter> TemperatureValueFormatter::buildFormatter(QString const& text)
{
    int const digits = storedDigits(temperaturePattern(), text);
    if (digits < 0)
        return JyxReference<ValueFormatter>::null;
    return JyxReference<ValueFormatter>(new TemperatureValueFormatter(digits));
}

// TimeValueFormatter

TimeValueFormatter::TimeValueFormatter()
    : PrecisionValueFormatter(3)
{
}

QString TimeValueFormatter::format(double seconds) const
{
    if (std::isnan(seconds))
        return QString();
    double const nanoseconds = std::trunc(std::fabs(seconds) * 1e9);
    // Infinities, and magnitudes from 2^63 ns on (about 292 years; the largest double lands here
    // too), which have no duration text: "∞" or "-∞" as the precision formatter.
    if (nanoseconds >= 9223372036854775808.0)
        return seconds > 0 ? infinityText() : QLatin1Char('-') + infinityText();
    QString const sign = seconds < 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("%0%1").arg(sign, formatMagnitude(quint64(nanoseconds), false));
}

QString TimeValueFormatter::serialize() const
{
    return QStringLiteral("time");
}

// Durations

QString formatTimeDelta(qint64 nanoseconds, bool withHours)
{
    if (nanoseconds < 0)
        return formatTimeDeltaWithNegative(nanoseconds, withHours);
    return formatMagnitude(quint64(nanoseconds), withHours);
}

QString formatTimeDeltaWithNegative(qint64 nanoseconds, bool withHours)
{
    if (nanoseconds < 0)
        return QStringLiteral("-%1").arg(formatMagnitude(magnitude(nanoseconds), withHours));
    return formatMagnitude(quint64(nanoseconds), withHours);
}

QString formatTimeDeltaWithNull(qint64 nanoseconds, bool withHours)
{
    if (nanoseconds < 0)
        return QString();
    return formatMagnitude(quint64(nanoseconds), withHours);
}

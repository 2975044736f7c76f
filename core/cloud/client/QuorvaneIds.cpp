/*
 * Makes and checks cloud ids, and turns time stamps into text and back. Writing fills a fixed
 * character buffer piece by piece; reading checks the separators at their fixed places, then takes
 * the fraction and the zone from what follows. The nanoseconds travel beside the QDateTime, which
 * holds milliseconds only, so a caller that drops them loses what lies below the millisecond. The
 * functions share no state and may be called in any order.
 */
#include "cloud/client/QuorvaneIds.h"

#include <QUuid>

#include <cstring>

namespace Quorvane {

namespace {

// The value of count decimal digits at text[from], or -1 when one of them is not a digit.
int readDigits(QString const& text, int from, int count)
{
    // Nothing checks the bounds here: the caller must know that the text reaches from + count.
    // parseDateTime has tested for 19 characters, readZone for the exact length.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        ushort const c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isDigit(QChar c)
{
    // Only the ASCII digits count. QChar::isDigit would also accept those of other scripts, which
    // the subtraction of '0' in the callers cannot turn into a value.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Offset from UTC in seconds of "+H", "+HH", "+H:mm" or "+HH:mm" (or "-"); ok is false for any
// other text.
int readZone(QString const& zone, bool& ok)
{
    ok = false;
    if (zone.size() < 2 || (zone.at(0) != QLatin1Char('+') && zone.at(0) != QLatin1Char('-')))
        return 0;
    int at = 1;
    int hours = 0;
    int digits = 0;
    // At most two digits are taken as hours, so "+0530" stops at the 3, which is not a colon, and
    // is refused.
    while (at < zone.size() && isDigit(zone.at(at)) && digits < 2) {
        hours = hours * 10 + (zone.at(at).unicode() - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return 0;
    int minutes = 0;
    if (at < zone.size()) {
        if (zone.at(at) != QLatin1Char(':') || zone.size() != at + 3)
            return 0;
        minutes = readDigits(zone, at + 1, 2);
        if (minutes < 0 || minutes > 59)
            return 0;
    }
    if (hours > 23)
        return 0;
    ok = true;
    // "-05:30" gives 5 * 3600 + 30 * 60 = 19800 and is returned as -19800.
    int const seconds = hours * 3600 + minutes * 60;
    return zone.at(0) == QLatin1Char('-') ? -seconds : seconds;
}

} // namespace

QString generateObjectId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isValidObjectId(QString const& id)
{
    // QUuid turns a text it cannot read into the null UUID, so this one test refuses malformed ids
    // and the null id alike.
    QUuid const uuid(id);
    return !uuid.isNull();
}

QString formatDateTime(QDateTime const& time, long long const& nanoseconds)
{
    QDateTime const when
        = time.isValid() ? time : QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    QDate const date = when.date();
    QTime const clock = when.time();
    int const offset = when.offsetFromUtc();
    long long const fraction = static_cast<long long>(clock.msec()) * 1000000LL + nanoseconds;

    // Written by hand: this runs for every time stamp the client sends.
    char text[64];
    // The longest text fits the buffer: 11 characters of year, 16 up to and with the point, 20 of
    // fraction and 6 of offset make 53.
    int length = 0;
    auto put = [&text, &length](long long value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[length + i] = char('0' + value % 10);
            value /= 10;
        }
        length += digits;
    };
    auto putChar = [&text, &length](char c) { text[length++] = c; };
    int const year = date.year();
    if (year >= 0 && year <= 9999) {
        put(year, 4);
    } else {
        QByteArray const digits = QByteArray::number(year);
        std::memcpy(text, digits.constData(), size_t(digits.size()));
        length = digits.size();
    }
    putChar('-');
    put(date.month(), 2);
    putChar('-');
    put(date.day(), 2);
    putChar('T');
    put(clock.hour(), 2);
    putChar(':');
    put(clock.minute(), 2);
    putChar(':');
    put(clock.second(), 2);
    putChar('.');
    if (fraction >= 0 && fraction < 1000000000LL) {
        put(fraction, 9);
        // The test for the point keeps one digit: 250,000,000 is written as ".25" and 0 as ".0".
        while (text[length - 1] == '0' && text[length - 2] != '.')
            --length;
    } else {
        // Nanoseconds outside a second: all their digits, trailing zeros dropped.
        QByteArray digits = QByteArray::number(fraction);
        while (digits.size() > 1 && digits.endsWith('0'))
            digits.chop(1);
        int const count = qMin(digits.size(), 30);
        std::memcpy(text + length, digits.constData(), size_t(count));
        length += count;
    }
    int const minutes = qAbs(offset) / 60;
    putChar(offset < 0 ? '-' : '+');
    put(minutes / 60, 2);
    putChar(':');
    put(minutes % 60, 2);
    return QString::fromLatin1(text, length);
}

PreciseDateTime parseDateTime(QString const& text)
{
    PreciseDateTime result;
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return result;
    QDate const date(readDigits(text, 0, 4), readDigits(text, 5, 2), readDigits(text, 8, 2));
    QTime const time(readDigits(text, 11, 2), readDigits(text, 14, 2), readDigits(text, 17, 2));
    if (!date.isValid() || !time.isValid())
        return result;

    // The fraction: every digit after the point is read, the first nine count.
    int at = 19;
    bool const hasFraction = at < text.size() && text.at(at) == QLatin1Char('.');
    qint64 fraction = 0;
    if (hasFraction) {
        ++at;
        int digits = 0;
        for (; at < text.size() && isDigit(text.at(at)); ++at) {
            // Digits past the ninth are stepped over without counting, so that the zone still
            // begins right after the fraction.
            if (digits < 9) {
                fraction = fraction * 10 + (text.at(at).unicode() - '0');
                ++digits;
            }
        }
        // ".25" has read as 25; seven zeros make it 250,000,000, which splits below into 250
        // milliseconds and 0 nanoseconds.
        for (; digits < 9; ++digits)
            fraction *= 10;
    }
    QString const zone = text.mid(at);
    QTime const withMilliseconds = time.addMSecs(int(fraction / 1000000));
    result.nanoseconds = fraction % 1000000;

    if (zone.isEmpty() && !hasFraction) {
        result.dateTime = QDateTime(date, withMilliseconds, Qt::LocalTime);
        return result;
    }
    bool readable = false;
    // For "Z" the offset is 0 and readable stays false; a zone that cannot be read ends the same
    // way, and both are taken as UTC below.
    int const offset = zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0 ? 0 : readZone(zone, readable);
    // Read in the zone the text names, kept in local time: shown and written back at this
    // computer's offset.
    QDateTime const read = readable && offset != 0 ? QDateTime(date, withMilliseconds, Qt::OffsetFromUTC, offset)
                                                   : QDateTime(date, withMilliseconds, Qt::UTC);
    result.dateTime = read.toLocalTime();
    return result;
}

} // namespace Quorvane

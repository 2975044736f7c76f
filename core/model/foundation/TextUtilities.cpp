/*
 * Helpers for text, numbers and sample series; the accent table and its lowest key are built once
 * and kept between calls. Names run through removeAccents() and normalize() to getAvailableName(),
 * which also extends the caller's list. An age goes from a date to days and seconds, then to one
 * translated phrase. The derivative functions share one scheme, the slope from sample i - 1 to i +
 * 1 cut off at the ends, but where those positions coincide two write NaN and the third drops the
 * sample.
 */
#include "model/foundation/TextUtilities.h"

#include "model/foundation/TimeConstants.h"

#include <QFontMetrics>
#include <QHash>
#include <QObject>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

// The French literal is split because a hexadecimal escape takes in every hex digit that follows
// it, and the a of "ais" is one.
QList<JyxLocale> const SUPPORTED_LANGUAGES = {
    {QStringLiteral("English"), QLocale(QLocale::English, QLocale::UnitedKingdom)},
    {QStringLiteral("Dansk"), QLocale(QLocale::Danish, QLocale::Denmark)},
    {QStringLiteral("Deutsch"), QLocale(QLocale::German, QLocale::Germany)},
    {QStringLiteral("Svenska"), QLocale(QLocale::Swedish, QLocale::Sweden)},
    {QString::fromUtf8("Fran\xC3\xA7"
                       "ais"),
        QLocale(QLocale::French, QLocale::France)},
    {QString::fromUtf8("Espa\xC3\xB1ol"), QLocale(QLocale::Spanish, QLocale::Spain)},
    {QStringLiteral("Nederlands"), QLocale(QLocale::Dutch, QLocale::Netherlands)},
    {QStringLiteral("Norsk"), QLocale(QLocale::NorwegianBokmal, QLocale::Norway)},
    {QStringLiteral("Polszczyzna"), QLocale(QLocale::Polish, QLocale::Poland)},
    {QString::fromUtf8("Portugu\xC3\xAAs"), QLocale(QLocale::Portuguese, QLocale::Portugal)},
    {QStringLiteral("Italiano"), QLocale(QLocale::Italian, QLocale::Italy)},
};

// Has to stay below the list: globals of one source file are initialised in the order of their
// definitions, and first() needs a filled list.
JyxLocale const DEFAULT_LANGUAGE = SUPPORTED_LANGUAGES.first();

bool jyxLocaleLessThanByName(JyxLocale const& a, JyxLocale const& b)
{
    return a.name < b.name;
}

namespace {

// The 69 entries of the accent table, keyed by UTF-16 code unit.
QHash<QChar, QString> const& accentTable()
{
    static QHash<QChar, QString> const s_table = [] {
        struct Row
        {
            char16_t from;
            char const* to;
        };
        static Row const rows[] = {
            // Upper-case Latin-1 letters.
            {0x00C0, "A"},
            {0x00C1, "A"},
            {0x00C2, "A"},
            {0x00C3, "A"},
            {0x00C4, "A"},
            {0x00C5, "A"},
            {0x00C6, "AE"},
            {0x00C7, "C"},
            {0x00C8, "E"},
            {0x00C9, "E"},
            {0x00CA, "E"},
            {0x00CB, "E"},
            {0x00CC, "I"},
            {0x00CD, "I"},
            {0x00CE, "I"},
            {0x00CF, "I"},
            {0x00D0, "D"},
            {0x00D1, "N"},
            {0x00D2, "O"},
            {0x00D3, "O"},
            {0x00D4, "O"},
            {0x00D5, "O"},
            {0x00D6, "O"},
            {0x00D8, "O"},
            {0x00D9, "U"},
            {0x00DA, "U"},
            {0x00DB, "U"},
            {0x00DC, "U"},
            {0x00DD, "Y"},
            {0x00DF, "ss"},
            // Lower-case Latin-1 letters (note: eth becomes o).
            {0x00E0, "a"},
            {0x00E1, "a"},
            {0x00E2, "a"},
            {0x00E3, "a"},
            {0x00E4, "a"},
            {0x00E5, "a"},
            {0x00E6, "ae"},
            {0x00E7, "c"},
            {0x00E8, "e"},
            {0x00E9, "e"},
            {0x00EA, "e"},
            {0x00EB, "e"},
            {0x00EC, "i"},
            {0x00ED, "i"},
            {0x00EE, "i"},
            {0x00EF, "i"},
            {0x00F0, "o"},
            {0x00F1, "n"},
            {0x00F2, "o"},
            {0x00F3, "o"},
            {0x00F4, "o"},
            {0x00F5, "o"},
            {0x00F6, "o"},
            {0x00F8, "o"},
            {0x00F9, "u"},
            {0x00FA, "u"},
            {0x00FB, "u"},
            {0x00FC, "u"},
            {0x00FD, "y"},
            {0x00FF, "y"},
            // Further: Š Œ Ž š œ ž Ÿ, the yen sign and the micro sign.
            {0x0160, "S"},
            {0x0152, "OE"},
            {0x017D, "Z"},
            {0x0161, "s"},
            {0x0153, "oe"},
            {0x017E, "z"},
            {0x0178, "Y"},
            {0x00A5, "Y"},
            {0x00B5, "u"},
        };
        static_assert(sizeof(rows) / sizeof(rows[0]) == 69, "the accent table has 69 entries");
        QHash<QChar, QString> table;
        for (Row const& row : rows)
            table.insert(QChar(row.from), QString::fromLatin1(row.to));
        return table;
    }();
    return s_table;
}

// The source text arrives in a variable, where the translation tools cannot extract it, so callers
// mark it with QT_TRANSLATE_NOOP.
QString agoMessage(char const* source, double count)
{
    double const rounded = std::round(count); // halves away from zero
    int const n = rounded >= double(INT_MAX) ? INT_MAX : rounded <= double(INT_MIN) ? INT_MIN : int(rounded);
    return QObject::tr(source, nullptr, n);
}

int clampToInt(qint64 value)
{
    return int(std::max<qint64>(INT_MIN, std::min<qint64>(INT_MAX, value)));
}

} // namespace

QString removeAccents(QString const& text)
{
    QHash<QChar, QString> const& table = accentTable();
    // The smallest key, 0x00A5, lets the scan below pass ASCII text with one comparison per
    // character instead of a hash lookup.
    static ushort const s_lowest = [&table] {
        ushort lowest = 0xffff;
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            lowest = std::min(lowest, it.key().unicode());
        return lowest;
    }();
    // Text without a character of the table (most names) comes back shared, not copied; a null
    // text still gives an empty one, not a null one.
    int first = 0;
    while (first < text.size() && (text.at(first).unicode() < s_lowest || !table.contains(text.at(first))))
        ++first;
    if (first == text.size() && !text.isNull())
        return text;
    QString result;
    result.reserve(text.size());
    result.append(text.constData(), first);
    for (QChar const c : text.midRef(first)) {
        auto const it = table.constFind(c);
        if (it == table.constEnd())
            result.append(c);
        else
            result.append(it.value());
    }
    return result;
}

QString normalize(QString const& text)
{
    QString plain = removeAccents(text);
    // Plain ASCII (most names) is lowered here, without Unicode's case tables.
    bool upper = false;
    for (QChar const c : qAsConst(plain)) {
        if (c.unicode() >= 0x80)
            return plain.toLower();
        upper = upper || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    // Looping over a non-const QString detaches it, so text without capitals skips this and can
    // stay shared with the argument.
    if (upper) {
        for (QChar& c : plain)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
    }
    return plain;
}

// Both forms get the same number. With "ete" already in taken, "Été" normalises to "ete", the loop
// moves on to "ete 1" and records it, and the caller gets "Été 1".
QString getAvailableName(QString name, QStringList& taken)
{
    QString const normalized = normalize(name);
    QString candidate = normalized;
    int n = 0;
    while (taken.contains(candidate, Qt::CaseSensitive)) {
        ++n;
        candidate = QStringLiteral("%1 %2").arg(normalized).arg(n);
    }
    taken.append(candidate);
    if (n == 0)
        return name;
    return QStringLiteral("%1 %2").arg(name).arg(n);
}

QString csvSanitize(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString userNamePart(QString const& userId)
{
    if (userId.isEmpty())
        return QStringLiteral("guest");
    QByteArray const utf8 = userId.toUtf8();
    QString part;
    part.reserve(utf8.size());
    for (char const c : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and would not print as two
        // hexadecimal digits.
        auto const byte = static_cast<unsigned char>(c);
        bool const kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '_' || byte == '|';
        // The equals sign is not kept but becomes =3D, so each one in the result starts an escape
        // and the id could be read back. The id a.b gives a=2Eb, and é gives =C3=A9.
        if (kept)
            part += QLatin1Char(c);
        else
            part += QStringLiteral("=%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return part;
}

QString elideTextWithinWidth(QString const& text, std::function<int(QString const&)> const& measure, int width)
{
    QString const dots = QStringLiteral("...");
    QString result = text;
    if (measure(result) > width) {
        result.chop(1);
        result += dots;
    }
    while (measure(result) > width) {
        // Four characters are the three dots and one more of the text, so each round ends one
        // character shorter. At one pixel per character and width 5, "abcdef" goes through
        // "abcde...", "abcd..." and "abc..." to "ab...".
        result.chop(4);
        // When the last character of the text goes, the result is empty rather than bare dots.
        if (result.isEmpty())
            return QString();
        result += dots;
    }
    return result;
}

QString elideTextWithinWidth(QString const& text, QFontMetrics const& metrics, int width)
{
    return elideTextWithinWidth(
        text, [&metrics](QString const& s) { return metrics.horizontalAdvance(s); }, width);
}

double nanSafeMin(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::min(a, b);
}

double nanSafeMax(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::max(a, b);
}

double nanSafeBound(double lower, double value, double upper)
{
    if (std::isnan(value))
        return lower;
    if (std::isnan(upper) || std::isnan(lower))
        return value;
    // The lower bound is applied last, so it wins when the bounds are crossed: 4 between 5 and 3
    // gives 5.
    return std::max(lower, std::min(value, upper));
}

double roundRange(double value, bool up)
{
    if (std::isnan(value))
        return value;
    if (!(value > 0.0)) // 0 gives 0; a negative value has no logarithm and comes back unchanged
        return value;
    // For 230 p is 100, so the candidates run 100, 200, 250, 400 and on to 1000; up gives 250 and
    // down gives 200.
    double const p = std::pow(10.0, std::floor(std::log10(value)));
    // Keep the list ascending, as the first match from either end is taken. The last entry closes
    // the gap above 8 * p: 900 goes up to 1000.
    double const candidates[] = {p, 2 * p, 2.5 * p, 4 * p, 5 * p, 6 * p, 8 * p, 10 * p};
    int const count = int(sizeof(candidates) / sizeof(candidates[0]));
    if (up) {
        for (int i = 0; i < count; ++i) {
            if (candidates[i] >= value)
                return candidates[i];
        }
    } else {
        for (int i = count - 1; i >= 0; --i) {
            if (candidates[i] <= value)
                return candidates[i];
        }
    }
    // Reached when no candidate lies on the wanted side, for instance if p comes out just above
    // value when rounding down.
    return value;
}

double roundValue(double value, double step, bool up)
{
    if (step == 0.0)
        return roundRange(value, up);
    // With step 2.5, 7.3 has the quotient 2.92, so up gives 3 * 2.5 = 7.5 and down gives 5. For
    // -7.3, up gives -5 and down -7.5.
    double const quotient = up ? std::ceil(value / step) : std::floor(value / step);
    if (std::isnan(quotient))
        return quotient;
    // The quotient is truncated to a 32-bit int. On axes with large numbers (nanosecond times, for
    // example) it does not fit; there the whole double quotient is used, as converting it to int
    // would overflow. Within the int range the results are identical.
    if (quotient >= double(INT_MIN) && quotient <= double(INT_MAX))
        return int(quotient) * step;
    return quotient * step;
}

QString agoText(qint64 days, qint64 seconds)
{
    double const d = double(days);
    double const s = double(seconds);
    // The largest unit that has passed at least once wins, and only then is its count rounded: 45
    // days are 1.5 months and read as 2, while 3580 seconds are still minutes and read as 60.
    if (d / 365.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n year(s) ago"), d / 365.0);
    if (d / 30.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n month(s) ago"), d / 30.0);
    if (d / 7.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n week(s) ago"), d / 7.0);
    if (s / 86400.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n day(s) ago"), s / 86400.0);
    if (s / 3600.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n hour(s) ago"), s / 3600.0);
    if (s / 60.0 >= 1.0)
        return agoMessage(QT_TRANSLATE_NOOP("QObject", "about %n minute(s) ago"), s / 60.0);
    if (seconds <= 10)
        return QObject::tr("just now");
    return QObject::tr("%n second(s) ago", nullptr, clampToInt(seconds));
}

QString agoText(QDateTime const& when)
{
    if (!when.isValid())
        return QObject::tr("a point in time");
    QDateTime const now = QDateTime::currentDateTime();
    if (when > now)
        return QObject::tr("in the future");
    // daysTo() counts midnights: from 23:00 to 01:00 it gives 1 day, though only 7200 seconds have
    // passed. The other overload uses days only from a week up, so this reads as 2 hours.
    return agoText(when.daysTo(now), when.secsTo(now));
}

// The ids of reordered fill, in their new order, the places they hold in priorities; other ids
// stay put. Priorities 1 2 3 4 with reordered 4 2 give 1 4 3 2.
QList<int> mergeIdPriorities(QList<int> const& reordered, QList<int> const& priorities)
{
    QList<int> result = priorities;
    int i = 0;
    // j needs no bound: past the end each round appends one id, so i reaches its limit. Priorities
    // 1 2 with reordered 5 1 give 5 2 1.
    for (int j = 0; i < reordered.size(); ++j) {
        if (j >= result.size()) {
            result.append(reordered.at(i++));
        } else if (reordered.contains(result.at(j))) {
            result[j] = reordered.at(i++);
        }
    }
    return result;
}

QVector<double> differentiateWithRespectTo(QVector<double> const& y, QVector<double> const& x)
{
    int const n = std::min(y.size(), x.size());
    QVector<double> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        // At the ends one neighbour is the sample itself. The ys 0 1 4 over the xs 0 1 2 give 1, 2
        // and 3; a single sample gives NaN.
        int const hi = std::min(i + 1, n - 1);
        int const lo = std::max(i - 1, 0);
        // The NaN holds the place, so result index i still belongs to x index i.
        if (x.at(hi) == x.at(lo))
            result.append(std::numeric_limits<double>::quiet_NaN());
        else
            result.append((y.at(hi) - y.at(lo)) / (x.at(hi) - x.at(lo)));
    }
    return result;
}

QVector<double> differentiateValues(QVector<double> const& values, double spacing)
{
    // The negated test also refuses a NaN spacing.
    if (!(spacing > 0.0) || values.isEmpty())
        return {};
    int const n = values.size();
    if (n == 1)
        return {std::numeric_limits<double>::quiet_NaN()};
    // As differentiateWithRespectTo over the xs i * spacing, without a list of them.
    QVector<double> result(n);
    double const* const y = values.constData();
    double* const out = result.data();
    for (int i = 0; i < n; ++i) {
        int const hi = std::min(i + 1, n - 1);
        int const lo = std::max(i - 1, 0);
        // Multiplying out both positions before subtracting rounds as explicit xs would: with
        // spacing 0.1, 3 * 0.1 - 1 * 0.1 comes out just above 0.2, unlike 2 * 0.1.
        double const xHi = hi * spacing;
        double const xLo = lo * spacing;
        out[i] = xHi == xLo ? std::numeric_limits<double>::quiet_NaN() : (y[hi] - y[lo]) / (xHi - xLo);
    }
    return result;
}

QVector<Measurement> differentiateMeasurements(QVector<Measurement> const& measurements)
{
    int const n = measurements.size();
    QVector<Measurement> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        Measurement const& high = measurements.at(std::min(i + 1, n - 1));
        Measurement const& low = measurements.at(std::max(i - 1, 0));
        qint64 difference = 0;
        double dt;
        // Integer subtraction keeps every nanosecond, while a double holds all whole numbers only
        // up to 2^53, about 104 days. When the difference does not fit a qint64 it has wrapped, so
        // the times are subtracted as doubles.
        if (__builtin_sub_overflow(high.time, low.time, &difference))
            dt = (double(high.time) - double(low.time)) / double(TD_ONE_SECOND);
        else
            dt = double(difference) / double(TD_ONE_SECOND);
        // Fails for a lone sample and for neighbours with the same time, so the result can be
        // shorter than the input: match samples by time, not index. Values 10 and 30 half a second
        // apart give 40 at both times.
        if (dt != 0.0)
            result.append(Measurement(measurements.at(i).time, (high.value - low.value) / dt));
    }
    return result;
}

/*
 * Checks free functions that clean up text, choose and escape names, shorten labels, round axis
 * values, word elapsed times, merge id lists and differentiate series, and then the language
 * table. Most tests run a table of inputs and expected results through one function, and the
 * failure message names the row. The tests share no changing state, so their order does not
 * matter. Within the name test the order does matter, as each call adds to the list the next one
 * reads.
 */
#include "model/foundation/TextUtilities.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {
// NaN is unequal to itself, so results that should be NaN are checked with std::isnan and not with
// EXPECT_EQ.
double const NaN = std::numeric_limits<double>::quiet_NaN();

// The literals spell most non-ASCII letters as UTF-8 bytes in hex escapes. A hex escape takes in
// all hex digits that follow, so a literal is split where the next letter is one, as before the d
// of "Łódź".
QString u8(char const* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(TextUtilities, NormalizeAndRemoveAccents)
{
    struct Case
    {
        char const* text;
        char const* accentsRemoved;
        char const* normalized;
    };
    // The third column is the second in lower case. Letters that keep their accent still lose
    // their case: Ł stays in the second column and becomes ł in the third.
    Case const cases[] = {
        {"\xC3\x86r\xC3\xB8 P\xC3\xA9tanque", "AEro Petanque", "aero petanque"}, // Ærø Pétanque
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
            "\xC5\x81od\xC5\xBA", "\xC5\x82od\xC5\xBA"}, // Łódź: only ó is in the table
        {"Stra\xC3\x9F"
         "e",
            "Strasse", "strasse"}, // ß -> ss
        {"\xC3\x90\xC3\xB0", "Do", "do"}, // Ð -> D, ð -> o (not d)
        {"\xC2\xA5\xC2\xB5", "Yu", "yu"}, // ¥ -> Y, µ -> u
        {"\xC3\xBD\xC3\xBF\xC5\xB8", "yyY", "yyy"}, // ý ÿ Ÿ
        {"\xC5\xA0\xC5\x92\xC5\xBD\xC5\xA1\xC5\x93\xC5\xBE", "SOEZsoez", "soezsoez"}, // Š Œ Ž š œ ž
        {"\xC3\x97\xC3\xB7\xC3\x9E\xC3\xBE", "\xC3\x97\xC3\xB7\xC3\x9E\xC3\xBE",
            "\xC3\x97\xC3\xB7\xC3\xBE\xC3\xBE"}, // × ÷ Þ þ stay
        {"\xC3\x85"
         "ngstr\xC3\xB6m 2-B!",
            "Angstrom 2-B!", "angstrom 2-b!"}, // spaces, digits, punctuation kept
        {"\xCE\x91\xCE\xB2", "\xCE\x91\xCE\xB2", "\xCE\xB1\xCE\xB2"}, // Greek letters unchanged
        {"Kartbahn 007 NORD-West", "Kartbahn 007 NORD-West", "kartbahn 007 nord-west"}, // plain ASCII
        {"\x7f@[`{", "\x7f@[`{", "\x7f@[`{"}, // ASCII around the letters stays
        {"", "", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(removeAccents(u8(c.text)), u8(c.accentsRemoved)) << c.text;
        EXPECT_EQ(normalize(u8(c.text)), u8(c.normalized)) << c.text;
    }
}

TEST(TextUtilities, AccentTableCoversLatin1LettersExceptFour)
{
    for (ushort code = 0x00C0; code <= 0x00FF; ++code) {
        QString const text{QChar(code)};
        bool const excluded = code == 0x00D7 || code == 0x00F7 || code == 0x00DE || code == 0x00FE;
        // Of the 64 codes, the four excluded ones (× ÷ Þ þ) must come back unchanged and the other
        // 60 must change.
        EXPECT_EQ(removeAccents(text) == text, excluded) << std::hex << code;
        if (!excluded) {
            // One letter may turn into two, as ß into ss, so the whole replacement is checked to
            // be ASCII.
            for (QChar c : removeAccents(text))
                EXPECT_LT(c.unicode(), 0x80) << std::hex << code;
        }
    }
}

TEST(TextUtilities, GetAvailableName)
{
    QStringList taken;
    EXPECT_EQ(getAvailableName(u8("Sp\xC3\xA1"
                                  "rk"),
                  taken),
        u8("Sp\xC3\xA1"
           "rk"));
    // The list receives the normalized name, while the caller gets the name back as it was
    // spelled. Later names are therefore compared without regard to case or accents.
    EXPECT_EQ(taken, QStringList({"spark"}));
    EXPECT_EQ(getAvailableName(u8("SPARK"), taken), u8("SPARK 1"));
    // "spark" and "spark 1" are both in the list by now, so the first free number is 2.
    EXPECT_EQ(getAvailableName(u8("Spark"), taken), u8("Spark 2"));
    EXPECT_EQ(taken, QStringList({"spark", "spark 1", "spark 2"}));
    EXPECT_EQ(getAvailableName(u8("Other"), taken), u8("Other"));
}

TEST(TextUtilities, CsvSanitize)
{
    // The text is wrapped in double quotes, and those inside become single quotes, so that they
    // cannot end the field early.
    EXPECT_EQ(csvSanitize(u8("He said \"go\"")), u8("\"He said 'go'\""));
    EXPECT_EQ(csvSanitize(u8("plain")), u8("\"plain\""));
    EXPECT_EQ(csvSanitize(QString()), u8("\"\""));
}

// The one rule by which a user id names the user's store file and settings group.
TEST(TextUtilities, UserNamePartIsOnePlainName)
{
    struct Case
    {
        char const* id;
        char const* part;
    };
    // Letters, digits, "-", "_" and "|" stay; the other UTF-8 bytes in these rows become "=" and
    // two upper-case hex digits, so é (C3 A9) gives "=C3=A9". The "=" itself is escaped too:
    // otherwise "a/b" and "a=2Fb" would both give "a=2Fb".
    Case const cases[] = {
        {"", "guest"},
        {"auth0|5f1e2d3c", "auth0|5f1e2d3c"},
        {"A_b-9", "A_b-9"},
        {"a/b", "a=2Fb"},
        {"..", "=2E=2E"},
        {"../etc/passwd", "=2E=2E=2Fetc=2Fpasswd"},
        {"\xc3\xa9t\xc3\xa9", "=C3=A9t=C3=A9"},
        {"me@example.org", "me=40example=2Eorg"},
        {"x%1 y", "x=251=20y"},
        {"a=2Fb", "a=3D2Fb"},
    };
    QSet<QString> parts;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        QString const part = userNamePart(u8(c.id));
        EXPECT_EQ(part, u8(c.part));
        for (QChar const forbidden : QStringLiteral("/\\.%@ "))
            EXPECT_FALSE(part.contains(forbidden));
        parts.insert(part);
    }
    // Distinct ids, distinct names ("a/b" and "a=2Fb" among them).
    EXPECT_EQ(parts.size(), int(std::size(cases)));
}

TEST(TextUtilities, ElideTextWithinWidth)
{
    // Stands in for font metrics: ten units a character make the widths in the table easy to
    // count.
    auto const tenPerChar = [](QString const& s) { return 10 * s.size(); };
    struct Case
    {
        char const* text;
        int width;
        char const* expected;
    };
    // A text exactly as wide as the limit fits: "Speedom..." has 10 characters and takes all of
    // 100. For "Speed" at 40 the tries are "Spee..." (70), "Spe..." (60), "Sp..." (50) and "S..."
    // (40).
    Case const cases[] = {
        {"Speed", 50, "Speed"}, // fits
        {"Speedometer", 80, "Speed..."}, // "Speedomete..." (13), then one character less each round
        {"Speedometer", 130, "Speedometer"},
        {"Speedometer", 100, "Speedom..."},
        {"Speed", 40, "S..."},
        {"Speed", 20, ""}, // nothing left
        {"", 0, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(elideTextWithinWidth(u8(c.text), tenPerChar, c.width), u8(c.expected)) << c.text << " " << c.width;
}

TEST(TextUtilities, NanSafeMinMaxBound)
{
    EXPECT_TRUE(std::isnan(nanSafeMin(NaN, NaN)));
    EXPECT_TRUE(std::isnan(nanSafeMax(NaN, NaN)));
    // A NaN counts as a missing operand, so the other one wins on either side; the result is NaN
    // when both are.
    EXPECT_EQ(nanSafeMin(NaN, 2), 2);
    EXPECT_EQ(nanSafeMin(2, NaN), 2);
    EXPECT_EQ(nanSafeMin(3, 2), 2);
    EXPECT_EQ(nanSafeMax(NaN, 2), 2);
    EXPECT_EQ(nanSafeMax(2, NaN), 2);
    EXPECT_EQ(nanSafeMax(3, 2), 3);
    // The arguments are lower limit, value and upper limit; a NaN value gives the lower limit
    // here.
    EXPECT_EQ(nanSafeBound(0, NaN, 1), 0);
    EXPECT_EQ(nanSafeBound(NaN, 5, 1), 5);
    EXPECT_EQ(nanSafeBound(0, 5, NaN), 5);
    EXPECT_EQ(nanSafeBound(0, 5, 1), 1);
    EXPECT_EQ(nanSafeBound(0, -5, 1), 0);
    EXPECT_EQ(nanSafeBound(0, 0.5, 1), 0.5);
}

TEST(TextUtilities, RoundRange)
{
    struct Case
    {
        double value;
        bool up;
        double expected;
    };
    // A value moves to the next round number above or below: 23 lies between 20 and 25, 3 between
    // 2.5 and 4, 70 between 60 and 80. One that is already round, such as 1000, stays in both
    // directions, and so do zero and the negative value.
    Case const cases[] = {
        {70, true, 80},
        {70, false, 60},
        {23, true, 25},
        {23, false, 20},
        {1000, false, 1000},
        {1000, true, 1000},
        {-70, true, -70},
        {-70, false, -70},
        {0, true, 0},
        {0, false, 0},
        {9, true, 10},
        {3, true, 4},
        {3, false, 2.5},
        {0.7, true, 0.8},
        {5.5, true, 6},
        {5.5, false, 5},
    };
    for (Case const& c : cases)
        EXPECT_DOUBLE_EQ(roundRange(c.value, c.up), c.expected) << c.value << " " << c.up;
    EXPECT_TRUE(std::isnan(roundRange(NaN, true)));
    EXPECT_TRUE(std::isnan(roundRange(NaN, false)));
}

TEST(TextUtilities, RoundValue)
{
    struct Case
    {
        double value;
        double step;
        bool up;
        double expected;
    };
    // The quotient is rounded and multiplied by the step: 17 / 5 = 3.4 becomes 4 or 3, giving 20
    // or 15. Up means towards positive infinity, so -3.4 becomes -3 and gives -15. In the wide
    // rows 7.5e18 / 1e9 = 7.5e9, well above INT_MAX.
    Case const cases[] = {
        {17, 5, true, 20},
        {17, 5, false, 15},
        {-17, 5, true, -15},
        {-17, 5, false, -20},
        {15, 5, true, 15},
        {70, 0, true, 80}, // step 0: roundRange
        {70, 0, false, 60},
        {0.33, 0.1, true, 0.4},
        // Quotients beyond 32 bits (nanosecond axes) must not overflow.
        {3.0e12 + 1, 1.0, true, 3.0e12 + 1},
        {3.0e12 + 0.5, 1.0, false, 3.0e12},
        {7.5e18, 1.0e9, true, 7.5e18},
        {-7.5e18, 1.0e6, false, -7.5e18},
        {double(INT_MAX), 1, true, double(INT_MAX)},
        {double(INT_MAX) + 1, 1, true, double(INT_MAX) + 1},
        {double(INT_MIN), 1, false, double(INT_MIN)},
    };
    for (Case const& c : cases)
        EXPECT_DOUBLE_EQ(roundValue(c.value, c.step, c.up), c.expected) << c.value << " " << c.step;
    EXPECT_TRUE(std::isnan(roundValue(NaN, 5, true)));
    EXPECT_TRUE(std::isinf(roundValue(std::numeric_limits<double>::infinity(), 5, true)));
}

TEST(TextUtilities, AgoText)
{
    // The first unit changes are at 11 and 60 seconds, and a rounded quotient follows: 89 / 60 =
    // 1.48 gives 1, 90 / 60 = 1.5 gives 2. Seconds alone can make a day, as 86400 with 0 days
    // shows; years come from the days even with 0 seconds. 547 / 365 = 1.499 gives 1, 548 / 365 =
    // 1.501 gives 2.
    struct Case
    {
        qint64 days;
        qint64 seconds;
        char const* expected;
    };
    // No translator is installed, so the source texts come back with %n filled in.
    Case const cases[] = {
        {0, 10, "just now"},
        {0, 0, "just now"},
        {0, 11, "11 second(s) ago"},
        {0, 59, "59 second(s) ago"},
        {0, 60, "about 1 minute(s) ago"},
        {0, 89, "about 1 minute(s) ago"},
        {0, 90, "about 2 minute(s) ago"}, // halves away from zero
        {0, 5400, "about 2 hour(s) ago"},
        {0, 86400, "about 1 day(s) ago"},
        {6, 6 * 86400, "about 6 day(s) ago"},
        {7, 7 * 86400, "about 1 week(s) ago"},
        {29, 29 * 86400, "about 4 week(s) ago"},
        {45, 45 * 86400, "about 2 month(s) ago"},
        {400, 0, "about 1 year(s) ago"}, // 400 / 365 = 1.096
        {547, 0, "about 1 year(s) ago"},
        {548, 0, "about 2 year(s) ago"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(agoText(c.days, c.seconds), u8(c.expected)) << c.days << " " << c.seconds;
}

TEST(TextUtilities, AgoTextOfDateTime)
{
    QDateTime const now = QDateTime::currentDateTime();
    EXPECT_EQ(agoText(QDateTime()), u8("a point in time"));
    EXPECT_EQ(agoText(now.addSecs(3600)), u8("in the future"));
    // The clock moves on between taking now and this call; two seconds leave room before the limit
    // of ten for "just now".
    EXPECT_EQ(agoText(now.addSecs(-2)), u8("just now"));
    EXPECT_EQ(agoText(now.addDays(-800)), u8("about 2 year(s) ago"));
}

TEST(TextUtilities, MergeIdPriorities)
{
    struct Case
    {
        QList<int> reordered;
        QList<int> priorities;
        QList<int> expected;
    };
    // The reordered ids fill, in their new order, the places that ids of that list hold in
    // priorities; other ids keep their places. In the first row 1 and 3 hold places 0 and 2, which
    // receive 3 and 1. Ids left without a place go to the end: in the second row 5 takes the place
    // of 1, and 1 is appended.
    Case const cases[] = {
        {{3, 1}, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {{5, 1}, {1, 2}, {5, 2, 1}},
        {{}, {1, 2, 3}, {1, 2, 3}},
        {{2, 1}, {}, {2, 1}},
        {{4, 3, 2}, {2, 9, 3, 8, 4}, {4, 9, 3, 8, 2}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(mergeIdPriorities(c.reordered, c.priorities), c.expected);
}

TEST(TextUtilities, DifferentiateValues)
{
    // The ends use their one neighbour and the middle uses both: (1 - 0) / 1 = 1, (4 - 0) / 2 = 2,
    // (4 - 1) / 1 = 3.
    EXPECT_EQ(differentiateValues({0, 1, 4}, 1), QVector<double>({1, 2, 3}));
    EXPECT_EQ(differentiateValues({0, 1, 4}, 0.5), QVector<double>({2, 4, 6}));
    EXPECT_TRUE(differentiateValues({0, 1, 4}, 0).isEmpty());
    EXPECT_TRUE(differentiateValues({0, 1, 4}, -1).isEmpty());
    EXPECT_TRUE(differentiateValues({}, 1).isEmpty());
    // One value has no neighbour to form a difference with, so the result keeps its size and holds
    // NaN.
    QVector<double> const single = differentiateValues({5}, 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_TRUE(std::isnan(single[0]));
    // Bit for bit the derivative over the xs i * spacing, gaps included, at a spacing that rounds.
    QVector<double> values, xs;
    for (int i = 0; i < 2000; ++i) {
        values.append(i % 97 == 5 ? std::numeric_limits<double>::quiet_NaN() : std::sin(i * 0.37) * 31.7);
        // The x values are rounded products. Dividing by twice the spacing could differ in the
        // last bit from dividing by the difference of two such products, and the comparison below
        // would notice.
        xs.append(i * 0.042666666666666665);
    }
    QVector<double> const derivative = differentiateValues(values, 0.042666666666666665);
    QVector<double> const overXs = differentiateWithRespectTo(values, xs);
    ASSERT_EQ(derivative.size(), overXs.size());
    // Comparing bytes also accepts the NaN gaps, which == would report as different.
    for (int i = 0; i < derivative.size(); ++i)
        ASSERT_EQ(std::memcmp(&derivative[i], &overXs[i], sizeof(double)), 0) << i;
}

TEST(TextUtilities, DifferentiateWithRespectTo)
{
    // Two equal x values do no harm inside the series, where the neighbours on both sides are
    // used: d[1] = (4 - 0) / (1 - 0) = 4 and d[2] = (10 - 2) / (3 - 1) = 4. The last is (10 - 4) /
    // (3 - 1) = 3.
    QVector<double> const d = differentiateWithRespectTo({0, 2, 4, 10}, {0, 1, 1, 3});
    ASSERT_EQ(d.size(), 4);
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[1], 4);
    EXPECT_EQ(d[2], 4);
    EXPECT_EQ(d[3], 3);
    // The smaller size wins; equal x gives NaN.
    QVector<double> const e = differentiateWithRespectTo({1, 2, 3}, {7, 7});
    ASSERT_EQ(e.size(), 2);
    EXPECT_TRUE(std::isnan(e[0]));
    EXPECT_TRUE(std::isnan(e[1]));
}

TEST(TextUtilities, DifferentiateMeasurements)
{
    // Times are in nanoseconds and the slopes per second: the first is (1 - 0) / 0.5 s = 2, the
    // middle (4 - 0) / 1 s = 4, the last (4 - 1) / 0.5 s = 6.
    QVector<Measurement> const series = {{0, 0}, {500000000, 1}, {1000000000, 4}};
    QVector<Measurement> const expected = {{0, 2}, {500000000, 4}, {1000000000, 6}};
    EXPECT_EQ(differentiateMeasurements(series), expected);
    EXPECT_TRUE(differentiateMeasurements({{7, 1}, {7, 2}}).isEmpty());
    EXPECT_TRUE(differentiateMeasurements({{7, 1}}).isEmpty());
    EXPECT_TRUE(differentiateMeasurements({}).isEmpty());
    // A sample whose neighbours share a time is left out.
    QVector<Measurement> const partial = differentiateMeasurements({{0, 0}, {0, 1}, {1000000000, 3}});
    // The first sample and its neighbour share time 0, so it is dropped. The entry at time 0 comes
    // from the second sample, (3 - 0) / 1 s = 3, and the last is (3 - 1) / 1 s = 2.
    QVector<Measurement> const partialExpected = {{0, 3}, {1000000000, 2}};
    EXPECT_EQ(partial, partialExpected);
}

TEST(TextUtilities, SupportedLanguages)
{
    // Stops the test on a wrong size, since the at() calls below need the entries up to index 7.
    ASSERT_EQ(SUPPORTED_LANGUAGES.size(), 11);
    QStringList names;
    for (JyxLocale const& language : SUPPORTED_LANGUAGES)
        names.append(language.name);
    // The order of the table is part of the check; it is not alphabetical, as English stands
    // before Dansk.
    EXPECT_EQ(names,
        QStringList({u8("English"), u8("Dansk"), u8("Deutsch"), u8("Svenska"),
            u8("Fran\xC3\xA7"
               "ais"),
            u8("Espa\xC3\xB1ol"), u8("Nederlands"), u8("Norsk"), u8("Polszczyzna"), u8("Portugu\xC3\xAAs"),
            u8("Italiano")}));
    EXPECT_EQ(DEFAULT_LANGUAGE.name, u8("English"));
    EXPECT_EQ(DEFAULT_LANGUAGE.locale.language(), QLocale::English);
    EXPECT_EQ(DEFAULT_LANGUAGE.locale.country(), QLocale::UnitedKingdom);
    EXPECT_EQ(SUPPORTED_LANGUAGES.at(7).locale.language(), QLocale::NorwegianBokmal);
    EXPECT_TRUE(jyxLocaleLessThanByName(SUPPORTED_LANGUAGES.at(1), SUPPORTED_LANGUAGES.at(0)));
    // An entry is not less than itself, which std::sort requires of a comparison.
    EXPECT_FALSE(jyxLocaleLessThanByName(SUPPORTED_LANGUAGES.at(0), SUPPORTED_LANGUAGES.at(0)));
}

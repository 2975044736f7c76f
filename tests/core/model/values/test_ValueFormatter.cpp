/*
 * Checks how numbers and durations become text and how a formatter is stored as text and read
 * back. Durations are tested first as integer nanoseconds, then as seconds through the time
 * formatter; precision and temperature formatters go through the same value table, as they must
 * print alike. The storage tests follow text such as prec(3) through deserialize and serialize,
 * including refused forms and digit counts that are clamped. Null strings and null handles stand
 * for "no value" and "no formatter", and are tested apart from empty ones where it matters.
 */
#include "model/foundation/TimeConstants.h"
#include "model/values/ValueFormatter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace {
double const NaN = std::numeric_limits<double>::quiet_NaN();
double const INF = std::numeric_limits<double>::infinity();

// Needed because the expected texts hold non-ASCII characters, such as the infinity sign, as UTF-8
// byte escapes.
QString u8(char const* text)
{
    return QString::fromUtf8(text);
}

QString const INFINITY_TEXT = u8("\xE2\x88\x9E");
} // namespace

TEST(ValueFormatter, FormatTimeDeltaExamples)
{
    struct Case
    {
        qint64 ns;
        // True forces the hours field and pads it to two digits. False drops leading fields that
        // are zero and leaves the first one shown unpadded: 83.456 s gives 00:01:23.456 or
        // 1:23.456.
        bool withHours;
        char const* expected;
    };
    // Rounds half up to whole milliseconds before splitting into fields, so a carry can reach the
    // hours. 83456500000 ns plus 500000 is 83457 ms and gives 1:23.457, whereas one nanosecond
    // less stays at 1:23.456. 3599999500000 ns becomes a full hour instead of showing 60 seconds.
    Case const cases[] = {
        {0, false, "0.000"},
        {0, true, "00:00:00.000"},
        {999499999, false, "0.999"},
        {999500000, false, "1.000"},
        {61500000000, false, "1:01.500"},
        {65432000000, false, "1:05.432"},
        {83456500000, false, "1:23.457"},
        {83456499999, false, "1:23.456"},
        {3600000000000, false, "1:00:00.000"},
        {3600000000000, true, "01:00:00.000"},
        {3725004000000, false, "1:02:05.004"},
        {83456000000, true, "00:01:23.456"},
        {360000000000000, false, "100:00:00.000"},
        {3599999499999, false, "59:59.999"},
        {3599999500000, false, "1:00:00.000"},
        {599999000000, false, "9:59.999"},
        {600000000000, false, "10:00.000"},
        {5000000000, true, "00:00:05.000"},
        {TD_ONE_MINUTE, false, "1:00.000"},
        {TD_ONE_SECOND, false, "1.000"},
        {TD_ONE_MSECOND, false, "0.001"},
        {499999, false, "0.000"},
        {500000, false, "0.001"},
        // The "no time" marker must not overflow the rounding addition.
        {TD_INVALID, false, "2562047:47:16.855"},
        {TD_INVALID, true, "2562047:47:16.855"},
        {TD_INVALID - 500000, false, "2562047:47:16.854"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(formatTimeDelta(c.ns, c.withHours), u8(c.expected)) << c.ns << " " << c.withHours;
}

TEST(ValueFormatter, FormatTimeDeltaVariants)
{
    // A negative duration means "no time" in this variant. isNull is tested because comparing with
    // an empty string would also accept an empty, non-null result.
    EXPECT_TRUE(formatTimeDeltaWithNull(-1, false).isNull());
    EXPECT_TRUE(formatTimeDeltaWithNull(-1, true).isNull());
    EXPECT_EQ(formatTimeDeltaWithNull(0, false), u8("0.000"));
    EXPECT_EQ(formatTimeDeltaWithNull(83456000000, true), u8("00:01:23.456"));
    EXPECT_EQ(formatTimeDeltaWithNegative(-1500000000, false), u8("-") + formatTimeDelta(1500000000, false));
    EXPECT_EQ(formatTimeDeltaWithNegative(-1500000000, false), u8("-1.500"));
    EXPECT_EQ(formatTimeDeltaWithNegative(-3600000000000, true), u8("-01:00:00.000"));
    EXPECT_EQ(formatTimeDeltaWithNegative(1500000000, false), u8("1.500"));
    // The smallest qint64 has no positive counterpart in 64 bits, so simply negating it would
    // overflow. Its magnitude is 9223372036854.775808 ms, which rounds up and ends in .855.
    EXPECT_EQ(formatTimeDeltaWithNegative(std::numeric_limits<qint64>::min(), false), u8("-2562047:47:16.855"));
    // Negative durations are not meant for formatTimeDelta; they come out signed, not garbled.
    EXPECT_EQ(formatTimeDelta(-1500000000, false), u8("-1.500"));
}

TEST(ValueFormatter, PrecisionFormat)
{
    struct Case
    {
        int digits;
        double value;
        char const* expected;
    };
    // DBL_MAX is printed as infinity, just like the real infinity. An empty expected text also
    // matches a null string, so the null result for NaN is checked separately after the loop.
    Case const cases[] = {
        {2, 3.14159, "3.14"},
        {1, 2, "2.0"},
        {0, 2.4, "2"},
        {0, 1234567, "1234567"},
        {3, -0.5, "-0.500"},
        {2, 1e6, "1000000.00"},
        {2, DBL_MAX, "\xE2\x88\x9E"},
        {2, INF, "\xE2\x88\x9E"},
        {2, -INF, "-\xE2\x88\x9E"},
        {0, NaN, ""},
    };
    for (Case const& c : cases) {
        PrecisionValueFormatter const formatter(c.digits);
        EXPECT_EQ(formatter.format(c.value), u8(c.expected)) << c.digits << " " << c.value;
        // The temperature formatter has to produce the same text for the same number of digits; it
        // differs in its stored form, temp instead of prec.
        TemperatureValueFormatter const temperature(c.digits);
        EXPECT_EQ(temperature.format(c.value), u8(c.expected)) << c.digits << " " << c.value;
    }
    EXPECT_TRUE(PrecisionValueFormatter(2).format(NaN).isNull());
    EXPECT_EQ(PrecisionValueFormatter(2).format(1.7976931348623157e308), INFINITY_TEXT);
    // The negative largest double is not special.
    QString const negativeMax = PrecisionValueFormatter(0).format(-DBL_MAX);
    EXPECT_TRUE(negativeMax.startsWith(u8("-179769313486231570")));
    // The largest double has 309 digits before the point; the minus sign makes 310, and with 0
    // digits there is no decimal point.
    EXPECT_EQ(negativeMax.size(), 310);
}

TEST(ValueFormatter, TimeFormat)
{
    TimeValueFormatter const& time = *TimeValueFormatter::s_default;
    struct Case
    {
        double seconds;
        char const* expected;
    };
    // The sign comes from the value before rounding, so -0.0004 shows as -0.000, while -0.0 is not
    // less than zero and has no sign. 64 bits of nanoseconds reach about 9.22e9 s: 9.2e9 s still
    // fits and gives 2555555 hours with 2000 s, or 33:20, left over, but 1e10 s does not. The
    // range has to be tested before the conversion, because casting a double that is too large to
    // an integer is undefined.
    Case const cases[] = {
        {-83.457, "-1:23.457"},
        {83.457, "1:23.457"},
        {0.0004, "0.000"},
        {-0.0004, "-0.000"},
        {-0.0, "0.000"},
        {0, "0.000"},
        {3600, "1:00:00.000"},
        {INF, "\xE2\x88\x9E"},
        {-INF, "-\xE2\x88\x9E"},
        {NaN, ""},
        // Beyond the 64-bit nanosecond range there is no duration: shown as the precision
        // formatter shows the largest double.
        {DBL_MAX, "\xE2\x88\x9E"},
        {-DBL_MAX, "-\xE2\x88\x9E"},
        {1e10, "\xE2\x88\x9E"},
        {9.2e9, "2555555:33:20.000"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(time.format(c.seconds), u8(c.expected)) << c.seconds;
    EXPECT_EQ(time.getDigits(), 3);
}

TEST(ValueFormatter, SerializeSharedInstances)
{
    // These texts are the stored form that deserialize reads, so changing the wording would make
    // stored formatters unreadable. The exception is time, for which deserialize returns a null
    // handle.
    EXPECT_EQ(PrecisionValueFormatter::s_wholeNumber->serialize(), u8("prec(0)"));
    EXPECT_EQ(PrecisionValueFormatter::s_precisionTwo->serialize(), u8("prec(2)"));
    EXPECT_EQ(TemperatureValueFormatter::s_precisionOneTemp->serialize(), u8("temp(1)"));
    EXPECT_EQ(TimeValueFormatter::s_default->serialize(), u8("time"));
    EXPECT_EQ(PrecisionValueFormatter::s_wholeNumber->getDigits(), 0);
    EXPECT_EQ(PrecisionValueFormatter::s_precisionTwo->getDigits(), 2);
    EXPECT_EQ(TemperatureValueFormatter::s_precisionOneTemp->getDigits(), 1);
    EXPECT_EQ(TimeValueFormatter::s_default->getDigits(), 3);
    EXPECT_EQ(PrecisionValueFormatter(7).serialize(), u8("prec(7)"));
    EXPECT_EQ(TemperatureValueFormatter(3).serialize(), u8("temp(3)"));

    // The shared instances are ordinary handles: they convert to the base handle.
    JyxReference<ValueFormatter> const base = PrecisionValueFormatter::s_precisionTwo;
    EXPECT_EQ(base, PrecisionValueFormatter::s_precisionTwo);
    // Called through the base handle, the two digits of the concrete formatter still apply.
    EXPECT_EQ(base->format(1), u8("1.00"));
}

TEST(ValueFormatter, DeserializeAcceptedAndRefusedForms)
{
    struct Case
    {
        char const* text;
        char const* kind; // "prec", "temp" or "" for the null formatter
        int digits;
    };
    // Blanks, tabs and newlines are allowed around each part, but the word is case-sensitive and
    // the number must consist of digits alone. The size of the number matters in two steps:
    // 99999999999 does not fit an int and is refused, while 2000000000 fits and is clamped to
    // MAX_DIGITS, which is 20.
    Case const cases[] = {
        {"prec(3)", "prec", 3},
        {" prec ( 3 ) ", "prec", 3},
        {"\tprec\t(\t3\t)\n", "prec", 3},
        {"prec(003)", "prec", 3},
        {"prec(0)", "prec", 0},
        {"temp(1)", "temp", 1},
        {" temp ( 2 ) ", "temp", 2},
        {"PREC(3)", "", 0},
        {"Temp(1)", "", 0},
        {"prec(-1)", "", 0},
        {"prec()", "", 0},
        {"prec(99999999999)", "", 0},
        {"prec(3.5)", "", 0},
        {"prec(3)x", "", 0},
        {"prec 3", "", 0},
        {"time", "", 0},
        {"", "", 0},
        // From a file or the cloud: a number that fits an int but asks for absurd decimals is
        // clamped to a sane maximum instead of building a gigantic string.
        {"prec(2000000000)", "prec", PrecisionValueFormatter::MAX_DIGITS},
        {"temp(2147483647)", "temp", PrecisionValueFormatter::MAX_DIGITS},
        {"prec(21)", "prec", PrecisionValueFormatter::MAX_DIGITS},
        {"prec(20)", "prec", 20},
    };
    for (Case const& c : cases) {
        JyxReference<ValueFormatter> const formatter = ValueFormatter::deserialize(u8(c.text));
        QString const kind = u8(c.kind);
        if (kind.isEmpty()) {
            EXPECT_TRUE(formatter.isNull()) << c.text;
            // The checks below need a formatter to call, so a refused text ends here.
            continue;
        }
        ASSERT_FALSE(formatter.isNull()) << c.text;
        // Converting the handle to a more specific type gives null if the object is not of that
        // type. The temperature handle is what tells the kinds apart: the precision handle below
        // must be non-null for both, as a temperature formatter is also a precision formatter.
        JyxReference<TemperatureValueFormatter> const temperature(formatter);
        EXPECT_EQ(!temperature.isNull(), kind == u8("temp")) << c.text;
        JyxReference<PrecisionValueFormatter> const precision(formatter);
        ASSERT_FALSE(precision.isNull()) << c.text;
        EXPECT_EQ(precision->getDigits(), c.digits) << c.text;
        // The text written back is the normalized one: prec(003) returns as prec(3), and a clamped
        // count as prec(20).
        EXPECT_EQ(formatter->serialize(), QStringLiteral("%1(%2)").arg(kind).arg(c.digits)) << c.text;
    }
    // Each class builds only from its own word and answers the other's with a null handle,
    // although the two are related by inheritance.
    EXPECT_EQ(PrecisionValueFormatter::buildFormatter(u8("temp(1)")), JyxReference<ValueFormatter>::null);
    EXPECT_EQ(TemperatureValueFormatter::buildFormatter(u8("prec(1)")), JyxReference<ValueFormatter>::null);
}

TEST(ValueFormatter, ClampedDecimalsStayShort)
{
    JyxReference<ValueFormatter> const formatter = ValueFormatter::deserialize(u8("prec(2000000000)"));
    ASSERT_FALSE(formatter.isNull());
    EXPECT_EQ(formatter->format(1.5), u8("1.50000000000000000000"));
    // The constructor clamps at both ends, so the limit holds for formatters built directly as
    // well as for those read from text.
    EXPECT_EQ(PrecisionValueFormatter(-5).getDigits(), 0);
    EXPECT_EQ(PrecisionValueFormatter(1000).getDigits(), PrecisionValueFormatter::MAX_DIGITS);
}

TEST(ValueFormatter, RoundTripThroughStoredForm)
{
    // Goes through each permitted digit count, both ends included, where nothing is clamped and
    // the text must therefore return unchanged.
    for (int digits = 0; digits <= PrecisionValueFormatter::MAX_DIGITS; ++digits) {
        JyxReference<ValueFormatter> const precision
            = ValueFormatter::deserialize(PrecisionValueFormatter(digits).serialize());
        ASSERT_FALSE(precision.isNull());
        EXPECT_EQ(precision->serialize(), PrecisionValueFormatter(digits).serialize());
        JyxReference<ValueFormatter> const temperature
            = ValueFormatter::deserialize(TemperatureValueFormatter(digits).serialize());
        ASSERT_FALSE(temperature.isNull());
        EXPECT_EQ(temperature->serialize(), TemperatureValueFormatter(digits).serialize());
    }
}

// Cloud ids and the service's time stamps.

#include "cloud/client/QuorvaneIds.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Checks the conversion between QDateTime values and the service's time stamp text in both
// directions, and the making and checking of object ids. Most tests are tables: a row holds an
// input and its expected result, a loop runs the rows, and the trace or message names the row that
// failed. Writing is compared with literal strings first, then the reader is run on what the
// writer gives, and last on hand-written text. One test sets the local time zone itself, because
// the reader gives its result in local time.
struct FormatCase
{
    char const* label;
    QDateTime time;
    // The part below one millisecond, which QDateTime cannot hold. The tables keep it within 0 to
    // 999999.
    long long nanoseconds;
    char const* expected;
};

TEST(QuorvaneIds, FormatDateTime)
{
    QDate const day(2024, 3, 1);
    // The expected fraction is nine digits, milliseconds and then nanoseconds, with trailing zeros
    // dropped but one digit kept: 45 ms is 045000000 and becomes .045, a full second becomes .0.
    // UTC is written as +00:00, not as Z.
    FormatCase const cases[] = {
        {"half-hour zone keeps its minutes", QDateTime(day, QTime(10, 15, 2, 45), Qt::OffsetFromUTC, 19800), 0,
            "2024-03-01T10:15:02.045+05:30"},
        {"west of UTC", QDateTime(day, QTime(23, 59, 59), Qt::OffsetFromUTC, -8 * 3600), 0,
            "2024-03-01T23:59:59.0-08:00"},
        {"half an hour west", QDateTime(day, QTime(1, 0), Qt::OffsetFromUTC, -12600), 0, "2024-03-01T01:00:00.0-03:30"},
        {"nanoseconds below the milliseconds", QDateTime(day, QTime(0, 0, 0, 123), Qt::UTC), 456,
            "2024-03-01T00:00:00.123000456+00:00"},
        {"trailing zeros dropped", QDateTime(day, QTime(12, 0, 0, 500), Qt::OffsetFromUTC, 3600), 0,
            "2024-03-01T12:00:00.5+01:00"},
        {"far east", QDateTime(day, QTime(8, 0), Qt::OffsetFromUTC, 13 * 3600 + 45 * 60), 0,
            "2024-03-01T08:00:00.0+13:45"},
    };
    for (FormatCase const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Quorvane::formatDateTime(c.time, c.nanoseconds).toStdString(), c.expected);
    }
    // An invalid time is the start of 1970 in local time.
    EXPECT_TRUE(Quorvane::formatDateTime(QDateTime(), 0).startsWith(QStringLiteral("1970-01-01T00:00:00.0")));
}

TEST(QuorvaneIds, ParseDateTimeReadsWhatFormatDateTimeWrites)
{
    QDate const day(2024, 3, 1);
    struct Case
    {
        char const* label;
        QDateTime time;
        long long nanoseconds;
    } const cases[] = {
        {"half an hour east", QDateTime(day, QTime(10, 15, 2, 45), Qt::OffsetFromUTC, 19800), 0},
        {"three hours west", QDateTime(day, QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -3 * 3600), 999999},
        {"UTC with nanoseconds", QDateTime(day, QTime(0, 0, 0, 123), Qt::UTC), 456789},
        {"local time", QDateTime(day, QTime(12, 30), Qt::LocalTime), 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        QString const text = Quorvane::formatDateTime(c.time, c.nanoseconds);
        Quorvane::PreciseDateTime const read = Quorvane::parseDateTime(text);
        // Comparing two QDateTime values compares the instants, so a stamp written at +05:30 and
        // read as local time is still equal. The time spec therefore needs its own check.
        EXPECT_EQ(read.dateTime, c.time) << text.toStdString();
        EXPECT_EQ(read.dateTime.timeSpec(), Qt::LocalTime);
        // Written again (at the local offset) and read back: the same instant and nanoseconds.
        Quorvane::PreciseDateTime const again =
            Quorvane::parseDateTime(Quorvane::formatDateTime(read.dateTime, read.nanoseconds));
        EXPECT_EQ(again.dateTime, c.time);
        EXPECT_EQ(again.nanoseconds, c.nanoseconds);
        EXPECT_EQ(read.nanoseconds, c.nanoseconds);
    }
}

TEST(QuorvaneIds, ParseDateTimeFractionsAndZones)
{
    // Gives the expected instant already converted to UTC, so 10:00 at -03:30 is listed as 13:30.
    auto utc = [](int h, int m, int s, int ms) { return QDateTime(QDate(2024, 3, 1), QTime(h, m, s, ms), Qt::UTC); };
    struct Case
    {
        char const* text;
        QDateTime expected;
        // What remains of the fraction after the milliseconds: .1234567 is 123456700 ns, that is
        // 123 ms and 456700.
        qint64 nanoseconds;
    } const cases[] = {
        {"2017-05-01T12:00:00.1234567+02:00", QDateTime(QDate(2017, 5, 1), QTime(10, 0, 0, 123), Qt::UTC), 456700},
        // "Z" keeps its fraction.
        {"2024-03-01T10:00:00.123Z", utc(10, 0, 0, 123), 0},
        // Digits past the ninth are dropped, not added as seconds.
        {"2024-03-01T10:00:00.1234567891234+00:00", utc(10, 0, 0, 123), 456789},
        {"2024-03-01T10:00:00.5+5:00", utc(5, 0, 0, 500), 0},
        {"2024-03-01T10:00:00.0-03:30", utc(13, 30, 0, 0), 0},
        // A fraction without a zone, or a zone that cannot be read, is UTC.
        {"2024-03-01T10:00:00.25", utc(10, 0, 0, 250), 0},
        {"2024-03-01T10:00:00.25+xx", utc(10, 0, 0, 250), 0},
        // Neither fraction nor zone: local time.
        {"2024-03-01T10:00:00", QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::LocalTime), 0},
        {"", QDateTime(), 0},
        {"not a time stamp at all", QDateTime(), 0},
        {"2024-13-01T10:00:00.0+00:00", QDateTime(), 0},
        {"2024-03-01 10:00:00.0+00:00", QDateTime(), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Quorvane::PreciseDateTime const read = Quorvane::parseDateTime(QString::fromLatin1(c.text));
        // Text that cannot be read must give an invalid time and also 0 nanoseconds, so only the
        // instant and the spec are skipped for those rows.
        EXPECT_EQ(read.dateTime.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read.dateTime.toUTC(), c.expected.toUTC());
            EXPECT_EQ(read.dateTime.timeSpec(), Qt::LocalTime);
        }
        EXPECT_EQ(read.nanoseconds, c.nanoseconds);
    }
}

TEST(QuorvaneIds, ParseDateTimeGivesLocalTime)
{
    using pellwick::test::ScopedTimeZone;
    // A POSIX zone string holds what is added to local time to reach UTC, so the minus sign means
    // east and the offset is +19800 seconds.
    ScopedTimeZone const zone("XXX-5:30"); // five and a half hours east of UTC, all year
    Quorvane::PreciseDateTime const read = Quorvane::parseDateTime(QStringLiteral("2017-05-01T12:00:00.1234567+02:00"));
    EXPECT_EQ(read.dateTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(read.dateTime.offsetFromUtc(), 19800);
    EXPECT_EQ(read.dateTime.date(), QDate(2017, 5, 1));
    // 12:00 at +02:00 is 10:00 UTC, and five and a half hours more make 15:30.
    EXPECT_EQ(read.dateTime.time(), QTime(15, 30, 0, 123));
    EXPECT_EQ(read.nanoseconds, 456700);
    // Written back at this computer's offset, the same instant.
    EXPECT_EQ(Quorvane::formatDateTime(read.dateTime, read.nanoseconds),
              QStringLiteral("2017-05-01T15:30:00.1234567+05:30"));
    EXPECT_EQ(Quorvane::parseDateTime(QStringLiteral("2024-03-01T10:00:00.25Z")).dateTime.time(), QTime(15, 30, 0, 250));
}

TEST(QuorvaneIds, ObjectIds)
{
    QString const id = Quorvane::generateObjectId();
    // 32 hex digits and four hyphens. The default text of QUuid has braces too and would be 38
    // long.
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(id.startsWith(QLatin1Char('{')));
    EXPECT_TRUE(Quorvane::isValidObjectId(id));
    // A fixed id would pass the checks above, so a second call has to give another one.
    EXPECT_NE(Quorvane::generateObjectId(), id);

    // The nil UUID is well formed and still refused, while braces are accepted although generated
    // ids have none. The last row is one digit short.
    struct Case
    {
        char const* text;
        bool valid;
    } const cases[] = {
        {"", false},
        {"not-a-uuid", false},
        {"00000000-0000-0000-0000-000000000000", false},
        {"3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41", true},
        {"{3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e41}", true},
        {"3f2c9a7e-11b0-4c1e-9d1e-0c5b2a8f6e4", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Quorvane::isValidObjectId(QString::fromLatin1(c.text)), c.valid) << c.text;
}

} // namespace

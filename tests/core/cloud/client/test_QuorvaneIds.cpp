// Cloud ids and the service's time stamps.

#include "cloud/client/QuorvaneIds.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

struct FormatCase
{
    char const* label;
    QDateTime time;
    long long nanoseconds;
    char const* expected;
};

TEST(QuorvaneIds, FormatDateTime)
{
    QDate const day(2024, 3, 1);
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

TEST(QuorvaneIds, ObjectIds)
{
    QString const id = Quorvane::generateObjectId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(id.startsWith(QLatin1Char('{')));
    EXPECT_TRUE(Quorvane::isValidObjectId(id));
    EXPECT_NE(Quorvane::generateObjectId(), id);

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

#pragma once
// Ids and time stamps as the Quorvane cloud service writes them.
//
// A cloud id is a random UUID written as 36 characters without braces. A time stamp is
// "yyyy-MM-ddTHH:mm:ss", a fraction of up to nine digits (trailing zeros dropped, at least one
// digit kept) and the offset from UTC as "+HH:mm" or "-HH:mm", so that half-hour zones keep
// their minutes.

#include <QDateTime>
#include <QString>

namespace Quorvane {

// A time to the nanosecond: the date-time (to the millisecond) and the nanoseconds below its
// millisecond, 0 to 999,999.
struct PreciseDateTime
{
    QDateTime dateTime;
    qint64 nanoseconds = 0;
};

// A new random cloud id.
QString generateObjectId();
// True when the text reads as a UUID other than the null UUID.
bool isValidObjectId(QString const& id);
// The time in its own zone; nanoseconds are added below the time's milliseconds. An invalid
// time is written as 1970-01-01T00:00:00 local time.
QString formatDateTime(QDateTime const& time, long long const& nanoseconds);
// Reads a time stamp. The fraction's first nine digits are read (further digits are dropped);
// the zone may be "Z", "+H", "+HH", "+H:mm" or "+HH:mm" (or with "-"), and the date-time is kept
// at that offset from UTC. A stamp with neither fraction nor zone is local time; one with a
// fraction but no zone is UTC, and so is one whose zone cannot be read. A text that does not
// begin with a valid "yyyy-MM-ddTHH:mm:ss" gives an invalid date-time.
PreciseDateTime parseDateTime(QString const& text);

} // namespace Quorvane

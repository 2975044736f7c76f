#pragma once
// Conversions of property-map values into record fields, shared by the local setup and the
// tracks. The callers cut the results to their fields' widths.

#include <QTime>
#include <QVariant>

#include <cmath>

namespace DramoSetup {

// Hours, minutes and seconds of the value's time, in seconds; a missing or invalid time gives
// -3661 (Qt's -1 for each part).
inline qint64 secondsOf(QVariant const& value)
{
    QTime const time = value.toTime();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

// The number truncated toward zero; 0 for a value that is no finite 64-bit number.
inline qint64 truncatedToInteger(double value)
{
    double const whole = std::trunc(value);
    return std::fabs(whole) < 9.0e18 ? qint64(whole) : 0;
}

} // namespace DramoSetup

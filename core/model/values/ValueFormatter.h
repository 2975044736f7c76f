#pragma once
// Value formatters and duration texts.
//
// A formatter turns one numeric value into the text of tables, cursors, labels and exports. It
// is shared through JyxReference<ValueFormatter> handles and is immutable after construction,
// so it may be used from any thread. A channel's formatter is stored as "prec(N)" or "temp(N)"
// (N decimals) and read back with ValueFormatter::deserialize; the time formatter writes "time",
// which is not read back (the null formatter: its owner falls back to a default).
//
// Stored forms come from files and the cloud, so the number of decimals read back is clamped to
// PrecisionValueFormatter::MAX_DIGITS: "prec(2000000000)" must not build a gigantic text.

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"

#include <QString>
#include <QtGlobal>

class ValueFormatter : public JyxObject
{
public:
    // The text of a value.
    virtual QString format(double value) const = 0;
    // The stored form: "prec(N)", "temp(N)" or "time".
    virtual QString serialize() const = 0;

    // A new formatter from a stored form ("prec(N)" or "temp(N)", blanks allowed around every
    // part), or the null handle.
    static JyxReference<ValueFormatter> deserialize(QString const& text);
};

class PrecisionValueFormatter : public ValueFormatter
{
public:
    // The most decimals a formatter shows; more would only print noise beyond a double's
    // precision (and a stored "prec(2000000000)" would build a gigantic string).
    static constexpr int MAX_DIGITS = 20;

    // `digits` decimals, clamped to 0 to MAX_DIGITS.
    explicit PrecisionValueFormatter(int digits);

    int getDigits() const { return m_digits; }

    // Empty for NaN; "∞" for +infinity and the largest finite double, "-∞" for -infinity;
    // otherwise fixed-point with getDigits() decimals in the C locale.
    QString format(double value) const override;
    // "prec(N)".
    QString serialize() const override;

    // A new PrecisionValueFormatter from "prec(N)", or the null handle.
    static JyxReference<ValueFormatter> buildFormatter(QString const& text);

    // Shared instances, created at start-up: whole numbers and two decimals.
    static JyxReference<PrecisionValueFormatter> const s_wholeNumber;
    static JyxReference<PrecisionValueFormatter> const s_precisionTwo;

private:
    int const m_digits;
};

class TemperatureValueFormatter : public PrecisionValueFormatter
{
public:
    explicit TemperatureValueFormatter(int digits);

    // "temp(N)"; formats like PrecisionValueFormatter.
    QString serialize() const override;

    // A new TemperatureValueFormatter from "temp(N)", or the null handle.
    static JyxReference<ValueFormatter> buildFormatter(QString const& text);

    // Shared instance, created at start-up: one decimal.
    static JyxReference<TemperatureValueFormatter> const s_precisionOneTemp;
};

class TimeValueFormatter : public PrecisionValueFormatter
{
public:
    TimeValueFormatter();

    // A value in seconds as a duration: formatTimeDelta of its magnitude (truncated to whole
    // nanoseconds) with "-" in front of a negative value. NaN and infinities as the precision
    // formatter; a magnitude beyond the 64-bit nanosecond range also gives "∞" or "-∞".
    QString format(double seconds) const override;
    // "time" (not read back by deserialize).
    QString serialize() const override;

    // Shared instance, created at start-up.
    static JyxReference<TimeValueFormatter> const s_default;
};

// The shared instances are inline variables, so they are constructed before any static of a
// file that includes this header (the channel type catalogue uses them while it is built).
inline JyxReference<PrecisionValueFormatter> const PrecisionValueFormatter::s_wholeNumber{
    new PrecisionValueFormatter(0)};
inline JyxReference<PrecisionValueFormatter> const PrecisionValueFormatter::s_precisionTwo{
    new PrecisionValueFormatter(2)};
inline JyxReference<TemperatureValueFormatter> const TemperatureValueFormatter::s_precisionOneTemp{
    new TemperatureValueFormatter(1)};
inline JyxReference<TimeValueFormatter> const TimeValueFormatter::s_default{new TimeValueFormatter()};

// A duration in nanoseconds as [h:][m:]s.zzz, rounded to the nearest millisecond (halves up).
// Hours are shown from one hour on (and always, two digits, when `withHours` is set); minutes
// when non-zero, after hours, or with `withHours`. Meant for non-negative durations: a negative
// one is shown as "-" and the text of its magnitude. Never overflows, also not on TD_INVALID.
QString formatTimeDelta(qint64 nanoseconds, bool withHours);
// formatTimeDelta, with "-" and the text of the magnitude for a negative duration.
QString formatTimeDeltaWithNegative(qint64 nanoseconds, bool withHours);
// A null string for a negative duration, else formatTimeDelta.
QString formatTimeDeltaWithNull(qint64 nanoseconds, bool withHours);

#pragma once
// One sample of a channel in a run: a time in nanoseconds since the run's start and
// a value. A plain 16-byte record; the stored blob of a series writes these 16 bytes per sample
// as they are, so the layout must not change.
//
// Also the four searches over a vector of samples sorted by time that the data series and the
// interpolation methods share.

#include <QMetaType>
#include <QVector>
#include <QtGlobal>

struct Measurement
{
    qint64 time = 0;
    double value = 0.0;

    Measurement() = default;
    Measurement(qint64 t, double v)
        : time(t)
        , value(v)
    {
    }

    // Ordered by time, then by value (a NaN value is never less than anything).
    bool operator<(Measurement const& other) const
    {
        return time < other.time || (time == other.time && value < other.value);
    }
    // Both fields equal (a NaN value makes two measurements unequal).
    bool operator==(Measurement const& other) const { return time == other.time && value == other.value; }
    bool operator!=(Measurement const& other) const { return !(*this == other); }
};

static_assert(sizeof(Measurement) == 16, "Measurement is stored as 16 bytes per sample");
static_assert(alignof(Measurement) == 8, "Measurement is stored as 16 bytes per sample");

Q_DECLARE_TYPEINFO(Measurement, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Measurement)
Q_DECLARE_METATYPE(QVector<Measurement>)

// Searches over samples sorted by ascending time. lowerBound: the first sample whose
// time is at least t; upperBound: the first sample whose time is greater than t; the end when
// there is none. The first guess is proportional to t's place between the first and the last
// sample, so evenly sampled series are answered in one or two steps; from the guess the search
// gallops outwards and then bisects, so no lookup costs more than O(log n).
QVector<Measurement>::const_iterator lowerBound(QVector<Measurement> const& samples, qint64 t);
QVector<Measurement>::const_iterator upperBound(QVector<Measurement> const& samples, qint64 t);
// The same as indexes, 0 to count.
int lowerBoundIndex(QVector<Measurement> const& samples, qint64 t);
int upperBoundIndex(QVector<Measurement> const& samples, qint64 t);
// Starts loading into the processor's cache the samples that the searches above read first for
// t, without waiting for them: many such hints given before the searches themselves let the loads
// overlap instead of each search waiting for its own. Changes nothing.
void prefetchAround(QVector<Measurement> const& samples, qint64 t);

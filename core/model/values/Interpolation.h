#pragma once
// Interpolation methods: how one value is taken from a recorded series over a time
// window [from, to]. There are exactly three methods, each a shared object that exists from
// start-up to exit ("no", "averaging", "marks"); channels and the store hold plain pointers to
// them and compare them by pointer. A channel may also have no method (null): its data series
// is then read as MethodlessReading tells.
//
// The methods hold no state and may be called from any thread.

#include "model/values/Measurement.h"

#include <QString>
#include <QVariant>
#include <QVector>

class AveragingInterpolationMethod;
class MarksInterpolationMethod;
class MethodlessReading;
class NoInterpolationMethod;

class InterpolationMethod
{
public:
    virtual ~InterpolationMethod() = default;

    // Where the searches of the last window ended: the next window starts its searches there
    // and walks from them instead of searching the whole series again. A fresh value searches
    // the whole series. Hints only change how fast an answer comes, never the answer.
    struct SearchHints
    {
        int first = -1;
        int second = -1;
    };

    virtual QString getName() const = 0;
    // The value over [from, to] (nanoseconds) of samples sorted by time.
    virtual double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const = 0;
    // The same, for one of a sequence of windows over the same samples: windows that move
    // forward in small steps cost a step or two of search each.
    virtual double getValue(
        QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const = 0;
    // The values of `cells` windows that follow each other: window i is [bounds[i], bounds[i + 1]]
    // (bounds holds cells + 1 times, ascending). Each value is the one getValue gives that window;
    // one call answers a whole row of windows without a call per window.
    void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values) const;
    // The same for a row handed over in parts: each part's searches walk on from where the
    // previous part's ended.
    virtual void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
        SearchHints& hints) const = 0;

    // The method of that exact (case-sensitive) name, in the order averaging, marks, no; null
    // when none matches.
    static InterpolationMethod const* getByName(QString const& name);

    // The store's column form of a channel's method, and reading it back. Unlike the plain
    // "NULL or unknown reads as marks", these round-trip exactly: what a session stores is what
    // the next session reads.
    //  - a method is stored as its name; no method (null) is stored as NO_METHOD_STORED_NAME;
    //  - reading: a method's name gives that method, NO_METHOD_STORED_NAME gives null;
    //  - a NULL value (every channel without a method that a store written before this rule
    //    holds) and a name that matches no method still read as the marks method, as they
    //    always have, so stored data goes on reading the same.
    static QVariant toStoredName(InterpolationMethod const* method);
    static InterpolationMethod const* fromStoredName(QVariant const& stored);
    static constexpr char const NO_METHOD_STORED_NAME[] = "none";

    static InterpolationMethod const* const s_averagingMethod;
    static InterpolationMethod const* const s_marksMethod;
    static InterpolationMethod const* const s_noMethod;

protected:
    constexpr InterpolationMethod() = default;
    InterpolationMethod(InterpolationMethod const&) = delete;
    InterpolationMethod& operator=(InterpolationMethod const&) = delete;

private:
    // The only instances; constant-initialised, so they are there before any static constructor runs.
    static AveragingInterpolationMethod const s_averagingInstance;
    static MarksInterpolationMethod const s_marksInstance;
    static NoInterpolationMethod const s_noInstance;
};

// Holds the last value: the value of the last sample strictly before `from`; the first sample's
// value when there is none; NaN when no sample lies at or after `from`. `to` is not used.
class NoInterpolationMethod : public InterpolationMethod
{
public:
    QString getName() const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const override;
    using InterpolationMethod::getCellValues;
    void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
        SearchHints& hints) const override;

private:
    friend class InterpolationMethod;
    constexpr NoInterpolationMethod() = default;
};

// The mean of the samples inside the window; without one, the linear interpolation of the
// neighbours at the window's middle.
class AveragingInterpolationMethod : public InterpolationMethod
{
public:
    QString getName() const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const override;
    using InterpolationMethod::getCellValues;
    void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
        SearchHints& hints) const override;

private:
    friend class InterpolationMethod;
    constexpr AveragingInterpolationMethod() = default;
};

// Keeps a peak or a dip of the window.
class MarksInterpolationMethod : public InterpolationMethod
{
public:
    QString getName() const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const override;
    using InterpolationMethod::getCellValues;
    void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
        SearchHints& hints) const override;

private:
    friend class InterpolationMethod;
    constexpr MarksInterpolationMethod() = default;
};

// How the series of a channel without an interpolation method is read (Data::getValue). Not a
// method: no channel holds one, no name stores one and getByName never gives one; a series whose
// channel has no method is read through one of the two instances, by its channel's type.
//  - A window holding samples (one at least strictly between the sample in force at `from` and
//    the first at or after `to`): BETWEEN_LINEAR reads the mean of those two samples, the value
//    plots draw for a cell of many samples; BETWEEN_HELD reads the sample in force at the
//    window's middle, so that a count, state or setting reads a value it took (gear 3 or 4 for a
//    window over both, never 3.5).
//  - A point (from = to), or a window within one gap between samples: the value at the window's
//    middle. BETWEEN_LINEAR interpolates linearly between the samples around it, as the marks
//    method does at a point; BETWEEN_HELD takes the sample in force there (the latest at or
//    before it), for counts, states and settings (Channel::isSteppedType), which never take a
//    value between two of their own. Before the first sample, the first sample's value; after
//    the last, the last's.
//  - NaN for an empty series.
class MethodlessReading : public InterpolationMethod
{
public:
    enum Between { BETWEEN_LINEAR, BETWEEN_HELD };
    static InterpolationMethod const* get(Between between);

    // Empty: there is no name to store.
    QString getName() const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to) const override;
    double getValue(QVector<Measurement> const& samples, qint64 from, qint64 to, SearchHints& hints) const override;
    using InterpolationMethod::getCellValues;
    void getCellValues(QVector<Measurement> const& samples, qint64 const* bounds, int cells, double* values,
        SearchHints& hints) const override;

private:
    constexpr explicit MethodlessReading(Between between)
        : between(between)
    {
    }
    Between const between;
    static MethodlessReading const s_linear;
    static MethodlessReading const s_held;
};

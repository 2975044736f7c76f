#pragma once
// A data view is a series y(x) computed when asked and never stored: x is the
// time since the start of the run in seconds (or a distance for distance
// views), y a channel value or a value derived from other views. Every plot,
// table, histogram and export reads its numbers through one. Views hold their
// sources by handle; no source holds its views, so views form an acyclic graph
// over the recorded series.
//
// Missing answers are reported in-band and nothing throws: TD_INVALID for a
// time, NaN for an x or a value, an empty vector for an impossible range. A NaN
// or out-of-range x never reaches an integer conversion: secondsToTime() is the
// one place where x becomes nanoseconds.

#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/values/ValueFormatter.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

class Unit;

class DataView : public virtual JyxMonitorableObject
{
public:
    // The number of samples getMinLimitedPeriod splits a range into.
    static constexpr int MAX_VALUE_COUNT = 50000;

    // One named stretch of the x axis (for a lap: one split).
    struct XSegment
    {
        double startX = 0.0;
        double endX = 0.0;
        QString name;
        QString shortName;

        XSegment() = default;
        XSegment(double start, double end, QString const& longName, QString const& shortLabel)
            : startX(start)
            , endX(end)
            , name(longName)
            , shortName(shortLabel)
        {
        }

        // A copy with startX and endX converted between the units; the labels stay.
        XSegment convertTo(Unit const* from, Unit const* to) const;

        bool operator==(XSegment const& other) const
        {
            return startX == other.startX && endX == other.endX && name == other.name && shortName == other.shortName;
        }
        bool operator!=(XSegment const& other) const { return !(*this == other); }
    };

    ~DataView() override;

    virtual double getMinX() const = 0;
    virtual double getMaxX() = 0;
    virtual double getMinY(double from, double to, bool skipNaN) = 0;
    virtual double getMinY(bool skipNaN);
    virtual double getAvgY(double from, double to) = 0;
    virtual double getAvgY();
    virtual double getMaxY(double from, double to, bool skipNaN) = 0;
    virtual double getMaxY(bool skipNaN);
    virtual double getConvertedMinY();
    virtual double getConvertedAvgY();
    virtual double getConvertedMaxY();
    virtual QString getXLabel() = 0;
    virtual QString getYLabel() = 0;
    virtual Unit const* getXUnit() = 0;
    virtual Unit const* getDisplayXUnit() = 0;
    virtual Unit const* getYUnit() = 0;
    virtual Unit const* getDisplayYUnit() = 0;
    virtual QString getTitle();
    virtual JyxReference<ValueFormatter> getFormatter() = 0;
    virtual QVector<double> getRawXs(QVector<double> xs);
    virtual double getConvertedMinX();
    virtual double getConvertedMaxX();
    virtual qint64 getTimeForX(double x) const = 0;
    virtual double getXForTime(qint64 t) const = 0;
    virtual double getValue(double from, double to);
    virtual double getConvertedValue(double from, double to);
    virtual QVector<double> getValues(double from, double to, int n);
    virtual QVector<double> getValues(int n);
    virtual QVector<double> getValues(double from, double to, double step);
    virtual QVector<double> getValues(QVector<double> xs) = 0;
    virtual QVector<double> getConvertedValues(QVector<double> xs);
    virtual QVector<double> getConvertedValues(int n);
    virtual QColor getColor() = 0;
    virtual QVector<double> integrateOverRange(double from, double to, double step, double start);
    virtual QVector<double> integrate(double step, double start);
    virtual QVector<double> differentiateOverRange(double from, double to, double step);
    virtual QVector<double> differentiate(double step);
    virtual QList<XSegment> getXSegments(bool flag) = 0;
    virtual QList<XSegment> getConvertedXSegments(bool flag);
    virtual double getMinLimitedPeriod(double from, double to);

    // True when getValues(xs) answers each x from that x and its two neighbours in xs
    // alone, so that a long request may be asked in pieces that overlap by one x and
    // give the same answers. False here: a view says so only when it holds.
    virtual bool answersEachXLocally();
    // A hint that getValue will soon be asked near x: a view on recorded samples starts loading
    // those samples into the processor's cache and returns at once. Hints for many views given
    // before their lookups let the loads overlap. Changes nothing; does nothing here.
    virtual void prefetchValue(double x);
    // A number that changes whenever the recorded samples this view reads change (a series
    // rewritten, a channel given another interpolation method), for the caches built on a
    // view: equal numbers mean the same samples. Views on several sources give the largest
    // of their sources' numbers; new numbers only grow. 0 here: a view that reads no series.
    virtual quint64 getContentRevision();
    // A number never handed out before, for getContentRevision.
    static quint64 newContentRevision();

    // One value from getYUnit() to getDisplayYUnit(); unchanged when either is
    // null.
    double convert(double v);
    // Every element converted like convert(); returns the vector.
    QVector<double>& convertValues(QVector<double>& values);

    // x in seconds as nanoseconds, truncated: NaN, +infinity and everything from
    // the largest qint64 up (so the largest double too) give TD_INVALID, values
    // below the qint64 range the smallest qint64. Never converts a value the
    // integer type cannot hold.
    static qint64 secondsToTime(double seconds);
    // Evenly spaced x: n of them from `from`, the step (to - from) / n added
    // cumulatively; `to` itself is not among them. Empty for n < 1.
    static QVector<double> evenXs(double from, double to, int n);
    // The number of whole steps in [from, to], or -1 when the quotient is NaN,
    // negative, infinite or beyond the int range.
    static int stepCount(double from, double to, double step);

protected:
    DataView() = default;
};

using DataViewRef = JyxReference<DataView>;

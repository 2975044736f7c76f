#pragma once
// The samples of one channel in one run: a data series.
//
// Data is abstract and holds no members: the implementers (the stored series of a store, the
// in-memory CachedData of a computed channel) decide where the samples live and when they are
// loaded, saved and announced. Every base operation reads the samples through getRawValues() and
// an editing operation writes them back whole, once, through setRawValues(); reading operations
// never write. The samples are a QVector<Measurement> sorted by ascending time (equal times may
// occur); times are nanoseconds relative to the run's start.
//
// No operation throws: empty series and empty ranges give 0, the extreme doubles or empty
// vectors as stated per operation.

#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/values/Measurement.h"
#include "model/entities/Syncable.h"
#include "model/entities/WithProperties.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class Run;

class Data : public virtual JyxRemovableObject, public virtual Syncable
{
public:
    ~Data() override;

    // ---- Operations in slot order (after those of JyxRemovableObject) ----

    virtual JyxReference<Channel> getChannel() const = 0;
    virtual JyxReference<Run> getRun() const = 0;
    // Time of the last sample; 0 when there is none.
    virtual qint64 getEnd() const;
    // Times of the last n samples, in order; fewer when the series holds fewer.
    virtual QVector<qint64> getLastTimes(int n) const;
    // True for the series of a computed channel.
    virtual bool isComputed() const = 0;
    // A batch of addMeasurement calls.
    virtual void beginAddingMeasurements() = 0;
    virtual void finishAddingMeasurements() = 0;
    virtual void addMeasurement(qint64 time, double value);
    // Inserts one sample after every sample whose time is not greater than its own (so a sample
    // at an existing time goes after the existing ones).
    virtual void addMeasurement(Measurement const& measurement);
    // Merges many samples: everything sorted by (time, value); of several samples with one time
    // only the one with the smallest value survives, whether it was stored before or is new.
    virtual void addMeasurements(QVector<Measurement> const& measurements);
    // The value over a time range, as getReading(getChannel()) reads it: the channel's
    // interpolation method's value; without a method, a point or a window within one gap between
    // samples reads the value there (interpolated linearly, or held for a stepped type) and a
    // window holding samples the mean of the samples at both ends of its measurement range, or
    // for a stepped type the sample in force at its middle (MethodlessReading); NaN for an empty
    // series without a method.
    virtual double getValue(qint64 from, qint64 to) const;
    // n values over n equal sub-ranges (qint64 arithmetic); empty for n < 1.
    virtual QVector<double> getValues(qint64 from, qint64 to, int n) const;
    virtual double getMinValue(bool skipNaN) const;
    // The minimum over a range (NaN values ignored); 0 for from = to or an empty range; the
    // largest double for a range of NaN values only.
    virtual double getMinValue(qint64 from, qint64 to, bool skipNaN) const;
    virtual double getAvgValue() const;
    // The time-weighted mean over a range; 0 for an empty range. One NaN makes it NaN.
    virtual double getAvgValue(qint64 from, qint64 to) const;
    virtual double getMaxValue(bool skipNaN) const;
    // The maximum over a range; 0 for from = to or an empty range. Without skipNaN a NaN value
    // becomes the running maximum and the next number replaces it.
    virtual double getMaxValue(qint64 from, qint64 to, bool skipNaN) const;
    // normalizeTo5And95Percent().
    virtual void normalize();
    // Adds d to every value; nothing for NaN or an infinity.
    virtual void offset(double d);
    // The sorted samples (implicitly shared).
    virtual QVector<Measurement> getRawValues() const = 0;
    // A number for the samples getRawValues hands out now, by which a reader tells them from
    // others without holding them (holding them would keep a series in memory after its store
    // dropped it): another number whenever other samples are handed out (replaced, or read
    // again after they were dropped), never the number of other samples of any series. 0 when the
    // series keeps no such number; a reader then caches nothing across calls.
    virtual quint64 getSamplesRevision() const;
    // A hint that the samples near time t will be read soon: where they are in memory already,
    // starts loading them into the processor's cache and returns at once. Never loads, waits for
    // or changes anything. Nothing here.
    virtual void prefetchSamples(qint64 t) const;
    virtual bool isEmpty() const;
    virtual int count() const;
    // Replaces every sample.
    virtual void setRawValues(QVector<Measurement> const& values) = 0;
    // Sets the properties, the creation and update times and the removed flag in one step (when
    // series are copied between stores).
    virtual void setPropertiesAndMetadata(QList<QPair<WithProperties::PropertyKey, QString>> const& properties,
        QDateTime const& createdOn, bool removed, QDateTime const& updatedOn)
        = 0;
    // Hooks after the series was copied out of, or into, a store. Empty here.
    virtual void afterTransferOut();
    virtual void afterTransferIn();
    // normalizeByMinMax(getMinValue(true), getMaxValue(true)).
    virtual void normalizeByAbsoluteMinMax();
    // With 2 samples or more: normalizeByMinMax with the values at the sorted-by-value indexes
    // trunc(0.05 x count) and trunc(count x 0.95).
    virtual void normalizeTo5And95Percent();
    // Every value v becomes (v - min) / (max - min), 0 when the range is exactly 0, clamped to
    // [0, 1] (a NaN result becomes 1).
    virtual void normalizeByMinMax(double min, double max);

    // The measurement range of (from, to): indexes (first, stop) into samples; a range is walked
    // from first up to, not including, stop, and is empty when first >= stop. first is the sample
    // in force at from (the latest at or before it; the first sample when none is; the last
    // sample when every sample is before from); stop is the first sample at or after to, or the
    // last sample when every sample is before to, so the last sample never falls inside a range.
    static QPair<int, int> getMeasurementRange(QVector<Measurement> const& samples, qint64 from, qint64 to);

    // How the series of a channel are read: the channel's interpolation method; without one, the
    // reading of MethodlessReading, held between samples for a stepped type
    // (Channel::isSteppedType) and linear for every other type and without a channel. Never null.
    static InterpolationMethod const* getReading(JyxReference<Channel> const& channel);

protected:
    // A number that no samples had before (for getSamplesRevision); thread-safe.
    static quint64 newSamplesRevision();
};

JYX_DECLARE_REFERENCE(Data)

#pragma once
// A centred moving average over a window of time, computed on a uniform grid
// laid over exactly the part of the source that is asked for: independent of
// how densely the source was sampled, and costing work only for what is drawn.
// x is not transformed.
//
// The grid has `sampleCount` points per window and starts one window before the
// first requested x. Each averaged point is the mean of the window of grid
// values before it; the requested x are interpolated between neighbouring
// averaged points. Grid values that are not numbers (gaps) count as missing:
// the mean is over the values present, and a window without any is a gap. Only
// the stretches of grid around the requested x are sampled, so sparse requests
// over a long source stay cheap whatever the window.
//
// The range statistics are the unsmoothed source's: axes and tables show the
// raw extremes.

#include "model/views/TransformingDataView.h"

#include <functional>

class SmoothingDataView : public TransformingDataView
{
public:
    // Windows below this are taken as this (nanoseconds).
    static constexpr qint64 MIN_WINDOW = 1000000;
    // Grid points per window are kept within these bounds.
    static constexpr int MIN_SAMPLE_COUNT = 1;
    static constexpr int MAX_SAMPLE_COUNT = 1000;

    // window in nanoseconds; sampleCount grid points per window.
    SmoothingDataView(JyxReference<DataView> const& source, qint64 window, int sampleCount);
    ~SmoothingDataView() override;

    using DataView::getValues;

    double getMinY(double from, double to, bool skipNaN) override;
    double getMinY(bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    double getMaxY(bool skipNaN) override;
    // The smoothed value at from + (to - from) / 3 (at from when both are equal).
    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    // The same values as getValues(evenXs(from, to, n)), without a list of xs.
    QVector<double> getValues(double from, double to, int n) override;
    QVector<double> transformValues(QVector<double> xs, QVector<double> values) override;

    // Calls work(part) once for every part from 0 to parts - 1, possibly several at once on other
    // threads, and returns when all have finished (passing on an exception one of them threw).
    using PartRunner = std::function<void(int parts, std::function<void(int part)> const& work)>;
    // The values of getValues(from, to, n), bit for bit, worked out in up to `parts` parts along the
    // xs that `run` runs, each of them at least minPartGridPoints grid points of this smoothing
    // and of those under it. Only where the source is a recorded series or a smoothing of one
    // (either possibly in another unit): what the parts read of it is read on the calling thread
    // before they start. Other sources, and smaller ranges, are worked out in one pass on the
    // calling thread.
    static constexpr int MIN_PART_GRID_POINTS = 250000;
    QVector<double> getValuesInParts(double from, double to, int n, int parts, PartRunner const& run,
                                     int minPartGridPoints = MIN_PART_GRID_POINTS);

    qint64 getWindow() const { return window; }
    int getSampleCount() const { return sampleCount; }

    // The grid that ascending xs from firstX to lastX (numbers) are smoothed on: grid point i
    // at start + i * step, sampleCount points per window.
    struct Grid
    {
        double start;
        double step;
        int sampleCount;
    };
    // False when no grid can be laid (no usable window, or a step lost in the rounding of x): the
    // source's values then stand unsmoothed.
    bool layGrid(double firstX, double lastX, Grid& grid) const;

private:
    // The smoothed values at the source xs; false when no grid can be laid (no
    // usable window).
    bool smooth(QVector<double> const& xs, QVector<double>& result);
    // The window in x units; not a number or not positive when it cannot be used.
    double windowWidth() const;

    qint64 window;
    int sampleCount;
};

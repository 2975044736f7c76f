#pragma once
// The view of one recorded series against the run time in seconds. It reads the
// series and its channel on every call, so a renamed channel or a change of
// units shows at once.

#include "model/values/Interpolation.h"
#include "model/values/Measurement.h"
#include "model/views/DataView.h"

#include <algorithm>
#include <mutex>

class Data;

class DataDataView : public virtual DataView
{
public:
    // The colour is the colour of the series' channel.
    explicit DataDataView(JyxReference<Data> const& data);
    DataDataView(JyxReference<Data> const& data, QColor const& color);
    ~DataDataView() override;

    using DataView::getAvgY;
    using DataView::getMaxY;
    using DataView::getMinY;
    using DataView::getValues;

    double getMinX() const override;
    double getMaxX() override;
    double getMinY(double from, double to, bool skipNaN) override;
    double getAvgY(double from, double to) override;
    double getMaxY(double from, double to, bool skipNaN) override;
    QString getXLabel() override;
    QString getYLabel() override;
    Unit const* getXUnit() override;
    Unit const* getDisplayXUnit() override;
    Unit const* getYUnit() override;
    Unit const* getDisplayYUnit() override;
    JyxReference<ValueFormatter> getFormatter() override;
    qint64 getTimeForX(double x) const override;
    double getXForTime(qint64 t) const override;
    double getValue(double from, double to) override;
    QVector<double> getValues(QVector<double> xs) override;
    QColor getColor() override;
    QList<XSegment> getXSegments(bool flag) override;
    // True: each x stands for the cell halfway to its neighbours.
    bool answersEachXLocally() override;
    void prefetchValue(double x) override;
    // A new number whenever the series hands out other samples than last time (told by the
    // series' samples revision, so the view holds no samples a store has dropped) or is read
    // another way (Data::getReading: its channel's method, or without one its type).
    quint64 getContentRevision() override;

    JyxReference<Data> getData() const { return data; }

    // The values at the evenly spaced xs start + i * step, i = low ... high (high > low), handed
    // out in parts that follow each other: each value is the one getValues gives its x when the
    // whole row is asked at once. The samples and the method are fetched once for the whole walk,
    // and a part costs no allocation. Not valid (ask getValues instead) when an end of the row is
    // not a number.
    // The samples and how they are read (Data::getReading, never null) that a GridWalk of this
    // view walks; false without a series.
    bool readWalkSource(QVector<Measurement>& samples, InterpolationMethod const*& method) const;

    class GridWalk
    {
    public:
        GridWalk(DataDataView const& view, double start, double step, qint64 low, qint64 high);
        // The same walk over samples and a method read of the view before (readWalkSource), for a
        // thread that must not call into the series.
        GridWalk(QVector<Measurement> const& samples, InterpolationMethod const* method, double start, double step,
                 qint64 low, qint64 high);
        bool isValid() const { return valid; }
        // The values of first ... last into out; first is low or the point after the last part's.
        void values(qint64 first, qint64 last, double* out);
        // Lengthens the row to end at `newHigh` (not below high). A row whose end is not known yet is
        // walked with an end it will reach and lengthened as it grows: the values handed out up to
        // the old end's point before stay those of the longer row, as long as the old end's own
        // point was not handed out.
        void extendTo(qint64 newHigh) { high = std::max(high, newHigh); }

    private:
        double x(qint64 i) const { return start + double(i) * step; }
        // The start of point i's cell (i in low ... high + 1, high + 1 standing for the end).
        qint64 bound(qint64 i) const;

        static constexpr int PART = 512;
        QVector<Measurement> samples;
        // How the series is read (Data::getReading); a walk without one is not valid.
        InterpolationMethod const* method = nullptr;
        bool valid = false;
        InterpolationMethod::SearchHints hints;
        double start;
        double step;
        qint64 low;
        qint64 high;
        qint64 bounds[PART + 1];
    };

private:
    JyxReference<Data> data;
    QColor color;
    QList<XSegment> segments;
    // The minimum, maximum or average over a range in nanoseconds, from the series or, when
    // asked before while the series hands out the same samples, as it was then.
    enum RangeKind { RANGE_MIN, RANGE_MAX, RANGE_AVG };
    double rangeAnswer(RangeKind kind, double from, double to, bool skipNaN);
    struct RangeAnswer
    {
        RangeKind kind;
        qint64 from;
        qint64 to;
        bool skipNaN;
        double value;
    };
    // The last answers (views may be read from worker threads, hence the lock) and the samples
    // revision of the series they were worked out from (Data::getSamplesRevision).
    std::mutex rangeLock;
    quint64 rangeRevision = 0;
    QVector<RangeAnswer> rangeAnswers;
    int nextRangeAnswer = 0;
    // What getContentRevision saw last.
    quint64 seenSamplesRevision = 0;
    bool seenEmpty = false;
    InterpolationMethod const* seenMethod = nullptr;
    quint64 revision = 0;
};

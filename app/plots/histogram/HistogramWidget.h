#pragma once
// HistogramWidget: one histogram plot. For one or more histogram views (in practice one per lap
// of one channel) it stacks their bars per container, the first view's bar on top; the left axis
// counts seconds, the right axis gives the same heights as a percentage of all the time in the
// plot. Hovering a container shows its time and share above the stack and, with several laps,
// a label pair beside each lap's bar, and dims the other containers.
//
// Ticks are fixed lists (HistogramTicker): the first view's container middles below, 0 to the top
// in nice steps on the left and right; their labels are thinned to every 2^k-th when they need k
// times the space the widget offers. The left axis divides its range into as many steps as it
// held ticks before the rebuild (8 for a new plot).
//
// A built plot is never shorter than its left and right axis titles (it scrolls with the others in
// the histograms view instead of squeezing them).
//
// Bars, their labels and the readout are plottables and items of the plot and leave it through
// removePlottable and removeItem only. A hover ends in one replot, however many laps are stacked.
// GUI thread only.

#include "plots/histogram/HistogramBars.h"

#include "model/foundation/JyxReference.h"
#include "model/views/HistogramView.h"

#include <qcustomplot.h>

#include <QList>
#include <QMap>

class HistogramWidget : public QCustomPlot
{
    Q_OBJECT

public:
    // The ticks of a new plot's left axis: those QCustomPlot 1.3 gave its default range 0 to 5.
    static QVector<double> const INITIAL_TICKS;
    // Pixels between a vertical axis title and the ends of its axis rect, together.
    static constexpr int TITLE_ROOM = 8;

    explicit HistogramWidget(bool showXAxisLabels, QWidget* parent = nullptr);
    ~HistogramWidget() override;

    void addView(JyxReference<HistogramView> const& view, bool rebuild);
    void addViews(QList<JyxReference<HistogramView>> const& views, bool rebuild);
    void rebuildGraph();
    void refreshColors();
    void setAxisColor(QCPAxis* axis);
    // Recomputes the axis's tick labels (also done at every replot) and returns them.
    QVector<QString> refreshAxisLabels(QCPAxis* axis);
    void refreshAxisLabels();
    // One label per tick of the axis, 'g' with 6 digits.
    QVector<QString> getAxisLabels(QCPAxis* axis) const;
    void refreshGridVisibility();
    void buildXAxis(double start, double width, double count, QVector<double> const& ticks);
    void buildYAxis(QVector<double> const& sums);
    void setYAxisTicks(QCPAxis* axis, double maxValue, QCPAxis* percentAxis, double total);

    // Every label at an index that is not a multiple of 2^k blanked, k = needed / available;
    // unchanged for k = 0 or no available space.
    static QVector<QString> thinLabels(QVector<QString> labels, int needed, int available);
    // The tick positions of the axis's ticker.
    static QVector<double> axisTicks(QCPAxis* axis);

    // Hover as a mouse move at that widget position does it.
    void hoverAt(QPointF const& position);
    void clearHover();

    QMap<JyxReference<HistogramView>, HistogramBars*> const& getBarsByView() const { return barsByView; }
    QList<JyxReference<HistogramView>> const& getViews() const { return views; }
    QList<HistogramBars*> getBarsFromTop() const;
    QCPItemText* getValueText() const { return valueText; }
    double getTotal() const { return total; }
    bool showsXAxisLabels() const { return showXAxisLabels; }

public slots:
    void refresh();
    void handleGridVisibilityChanged();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void removeBars();
    HistogramBars* firstBars() const;
    void replotWhole();
    // A minimum height at which the axis titles fit beside the axis rect, so that the titles of
    // plots one under the other never run into each other.
    void keepTitlesWhole();

    QMap<JyxReference<HistogramView>, HistogramBars*> barsByView;
    QList<JyxReference<HistogramView>> views;
    bool showXAxisLabels;
    double total;
    QCPItemText* valueText;
};

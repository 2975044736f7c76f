#pragma once
// HistogramBars: the bars of one histogram view, one per container (key = the container's
// middle, value = its time), 0.9 container wide, with a label on each side of the hovered bar
// (time on the left, share of this view's own time on the right, or both joined on one side
// near the ends of the containers). The labels are items of the plot on its "legend" layer;
// removeLabels() takes them off the plot before the bars leave it.

#include "plots/histogram/DimmableBars.h"

#include "model/foundation/JyxReference.h"
#include "model/views/HistogramView.h"

class HistogramBars : public DimmableBars
{
    Q_OBJECT

public:
    static constexpr double BAR_WIDTH_FACTOR = 0.9;

    HistogramBars(QCPAxisRect* axisRect, JyxReference<HistogramView> const& view);
    ~HistogramBars() override;

    // Puts the bars on the plot's "main" layer and both labels on its "legend" layer.
    void addPlottables(QCustomPlot* plot);
    // Removes both labels from the plot (they are deleted there).
    void removeLabels();
    void refreshColors();
    QVector<double> getValues() const;
    double getXValue(int index) const;
    // The first bar (key order) whose span key - w/2 < x < key + 1.01 w/2 holds the point's x
    // and whose height is above 0; -1 for none. The overlap gives a border to the left bar.
    int hitTest(QPointF const& coords) const;
    // Hovers the bar and places the labels at labelY; NaN or index -1 hides them. Replots the
    // plot when asked.
    void setBarHovered(int index, double labelY, bool replot = true);
    void setNoBarHovered(bool replot = true);

    JyxReference<HistogramView> getView() const { return view; }
    QCPItemText* getLeftLabel() const { return leftLabel; }
    QCPItemText* getRightLabel() const { return rightLabel; }

private:
    QCPItemText* leftLabel;
    QCPItemText* rightLabel;
    JyxReference<HistogramView> view;
    double containerWidth = 0;
};

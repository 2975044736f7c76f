#pragma once
// JyxGraph: a QCPGraph whose drawn curve is kept by its plot's curve layer (JyxPlot) and drawn
// again only when it changed. What changes the curve's picture marks the plot's curves stale:
// a range change of its key or value axis, every data change made through this class, a style
// change (line style or adaptive sampling when it differs; scatter style and channel fill
// always) and the rescaling operations. Setters inherited from the plottable base (pen, brush,
// name, antialiasing, axes, selection) do not: their change shows at the next full replot.
//
// Use the data operations of this class, not those of data() directly: only they mark the
// curve stale. Like every plottable of QCustomPlot 2.1, a graph registers itself with its plot
// when it is made; remove it with QCustomPlot::removePlottable, never with delete.

#include <qcustomplot.h>

class JyxGraph : public QCPGraph
{
    Q_OBJECT

public:
    JyxGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void setData(QSharedPointer<QCPGraphDataContainer> data);
    void setData(QVector<double> const& keys, QVector<double> const& values, bool alreadySorted = false);
    void addData(QVector<double> const& keys, QVector<double> const& values, bool alreadySorted = false);
    void addData(double key, double value);
    void removeDataBefore(double key);
    void removeDataAfter(double key);
    void removeData(double fromKey, double toKey);
    void removeData(double key);
    void clearData();

    void setLineStyle(LineStyle style);
    void setScatterStyle(QCPScatterStyle const& style);
    void setChannelFillGraph(QCPGraph* targetGraph);
    void setAdaptiveSampling(bool enabled);

    void rescaleAxes(bool onlyEnlarge = false);
    void rescaleKeyAxis(bool onlyEnlarge = false);
    void rescaleValueAxis(bool onlyEnlarge = false, bool inKeyRange = false);

    // How often this graph, and all graphs together, computed and drew their curve.
    int renderCount() const { return m_renders; }
    static qint64 totalRenderCount();

public slots:
    void invalidateCache();

protected:
    void draw(QCPPainter* painter) override;

private:
    int m_renders = 0;
};

#pragma once
// JyxPlot: the plot widget every chart of the program derives from, QCustomPlot 2.1 with what a
// moving cursor needs.
//
// Drawing model. The plot keeps one paint buffer per buffered layer, each the size of the widget,
// so the memory does not grow with the number of graphs:
//   background + grid | "main" (graphs, split lines) | "axes" | "cursor" (cursor lines, markers,
//   value texts) | "legend" | "overlay"
// On the cursor layer the value texts (JyxItemText) are drawn above everything else, also above
// items put on that layer after them (the lap lines of a later rebuild).
// A full replot (replot()) lays the plot out and redraws every layer. refreshCursorLayers()
// redraws only the changed rectangles of the layers above the axes and hands the screen only those
// rectangles; it
// falls back to a full replot while the curves are stale. The curves become stale through what
// changes a curve's picture: a range change of a graph's axes, a data or style change of a graph
// (JyxGraph), a resize, or invalidateGraphsCache().
//
// Screen refresh. replot(priority, hint) redraws the buffers and then asks the screen for the
// hint rectangle alone (update(rect)); a hint of zero width and height, rpImmediateRefresh, or
// rpRefreshHint while phImmediateRefresh is set refresh the whole widget. The paint handler
// copies only the exposed rectangle. replot(rpQueuedReplot) asks the event loop for one full
// replot (through the class's own replot slot), shared by every request until it runs, and left
// out when a full replot ran after them.
//
// Highlight. While a layout element is hovered or dragged (setHoveredElement,
// setDraggedElement), the paint handler dims everything to half brightness except the band of
// that element: its outer rectangle moved up by 10 pixels. With both set and different, the
// hovered band is drawn first and dimmed again by the dragged one.
//
// Items and plottables of QCustomPlot 2.1 register themselves with the plot when they are made,
// and their destructors do not unregister them: remove them with removeItem / removePlottable,
// never with delete or deleteLater.

#include "settings/ColorScheme.h"

#include <qcustomplot.h>

#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVector>

class JyxPlot : public QCustomPlot
{
    Q_OBJECT

public:
    // The layer of the graphs and split lines, and the layers redrawn on a cursor move.
    static char const* const CURVE_LAYER;
    static char const* const CURSOR_LAYER;
    static QStringList cursorLayers();

    explicit JyxPlot(QWidget* parent = nullptr);
    ~JyxPlot() override;

    // Every graph of the plot drops its drawn picture: the curves are drawn again at the next
    // replot, also by a cursor refresh.
    void invalidateGraphsCache();
    // Called by the graphs (JyxGraph) when their picture no longer matches.
    void markCurvesStale() { m_curvesStale = true; }
    bool curvesStale() const { return m_curvesStale; }

    // Redraws the cursor layers only and refreshes the hint rectangle on screen (the whole
    // widget for an empty hint). A full replot instead while the curves are stale or the
    // buffers need a new layout.
    void refreshCursorLayers(QRectF const& hint);
    // The same for several rectangles in one pass over the layers' items (an item reaching into
    // more than one is drawn once); each is refreshed on screen. Any empty rectangle stands for
    // the whole widget.
    void refreshCursorLayers(QVector<QRectF> const& hints);

    // Refreshes the hint rectangle on screen from the buffers as they are, for a part whose
    // drawing did not change; like refreshCursorLayers while the buffers are not current.
    void refreshScreenPart(QRectF const& hint);

    // The rectangle the drawing pass of the running replot was given (null: the whole widget).
    QRect updateRect() const { return m_updateRect; }

    // The background of the scheme (the rows colour their own axes and series).
    void setColorScheme(ColorScheme const& scheme);

    void setHoveredElement(QCPLayoutElement* element);
    void setDraggedElement(QCPLayoutElement* element);
    QCPLayoutElement* hoveredElement() const { return mHoveredElement; }
    QCPLayoutElement* draggedElement() const { return mDraggedElement; }

    // The bytes held by the paint buffers: bounded by the widget size and the layer count.
    qint64 paintBufferBytes() const;

public slots:
    // Hides QCustomPlot::replot(RefreshPriority); the library's own calls of it still work and
    // refresh the whole widget.
    void replot(QCustomPlot::RefreshPriority refreshPriority, QRectF const& updateHint);
    void replot(QCustomPlot::RefreshPriority refreshPriority);
    void replot();

protected:
    // Also the drawing of pictures and exports (toPixmap, savePng, ...).
    void draw(QCPPainter* painter) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QPointer<QCPLayoutElement> mDraggedElement;
    QPointer<QCPLayoutElement> mHoveredElement;

private:
    void drawBuffers(QCPPainter& painter);
    void drawHighlight(QCPPainter& painter, QCPLayoutElement* element, QRect const& exposed);
    void refreshScreen(QCustomPlot::RefreshPriority refreshPriority, QRect const& hint);
    // False while a replot runs, and while the buffers are not current (the curves are stale or
    // a buffer is invalid or missing), in which case a replot is queued for the hint.
    bool buffersCurrent(QRectF const& hint);
    // Moves the value texts of the cursor layer behind its other children; true when they moved.
    bool keepTextsOnTop();
    static QRect roundedHint(QRectF const& hint);

    bool m_curvesStale = true;
    QRect m_updateRect;
    // Cursor layers whose buffer holds nothing since they were last drawn without a visible
    // child: a cursor refresh leaves them alone until something on them shows again.
    QSet<QCPLayer*> m_blankLayers;
    // The cursor layer's children when their order was last checked: their count and both ends.
    int m_checkedCount = -1;
    QCPLayerable* m_checkedFirst = nullptr;
    QCPLayerable* m_checkedLast = nullptr;
};

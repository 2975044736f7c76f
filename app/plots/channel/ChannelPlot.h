#pragma once
// ChannelPlot: one row of the stacked channel graphs, or the thin row that only carries the shared
// x axis. A QObject child of the plot that owns no widget: it makes its own axis rectangle (the
// container puts it into its layout, which then owns it), draws every series it is given as a
// JyxGraph sampled on demand from its DataView, keeps the value range of its series, limits
// panning and zooming, writes its own tick labels and title, follows the colour scheme and the
// grid switch (GlobalState), and marks and writes the series' values at the cursor.
//
// Axes: bottom = the shared x axis, left = the value axis, top = the title, right = unused.
//
// Sampling: requestData() asks every series for about 1000 values across the visible x range and
// about 1000 across the rest of the limits, so the work does not grow with the recording. Values
// that cannot be drawn (NaN, infinite, the largest double) become gaps in the curve.
//
// Ownership: graphs and items register themselves with the plot (QCustomPlot 2.1) and are removed
// through it by clearPlottables(); the entries keep guarded pointers. The row holds its series
// by handle.

#include "model/foundation/JyxReference.h"
#include "model/values/ValueFormatter.h"
#include "model/views/DataView.h"
#include "settings/ColorScheme.h"

#include <qcustomplot.h>

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class JyxGraph;
class JyxItemText;

class ChannelPlot : public QObject
{
    Q_OBJECT

public:
    struct DataViewPlottable
    {
        QPointer<JyxGraph> graph;
        QPointer<QCPItemLine> cursorLine;
        QPointer<JyxItemText> valueText;
        QList<QPointer<QCPItemLine>> splitLines;
    };

    // The drag handle that starts the title of a movable row.
    static QChar const DRAG_HANDLE;
    static int constexpr SAMPLES_PER_SPAN = 1000;
    static int constexpr REQUEST_DELAY_MS = 500;
    static int constexpr MIN_GRID_HEIGHT = 76;
    static int constexpr MIN_GRID_HEIGHT_ON_RESIZE = 75;
    static int constexpr MIN_VISIBLE_SIZE = 20;

    ChannelPlot(double minRange, double maxRange, bool keepVisibleWhenSmall, bool showValueAxis, bool showTitle,
                bool movable, QCustomPlot* plot);
    ~ChannelPlot() override;

    QPointer<QCPAxisRect> getAxisRect() const { return axisRect; }
    // Samples the series REQUEST_DELAY_MS after the last change of the horizontal range, as the
    // clock tells (ms; the steady clock unless one is given): a timeout that comes sooner after
    // the last change restarts the timer for the rest.
    QTimer* sampleRequestTimer() { return &requestTimer; }
    void setClock(std::function<qint64()> clock) { this->clock = std::move(clock); }
    QCPAxis* bottomAxis() const;
    QCPAxis* leftAxis() const;
    QCPAxis* topAxis() const;
    QCustomPlot* parent() const;
    bool contains(QCPAxis* axis) const;
    bool isEmpty() const { return plottables.isEmpty(); }
    bool isMovable() const { return movable; }

    void addDataView(JyxReference<DataView> const& view);
    void checkXAxisUnit(JyxReference<DataView> const& view);
    void createGraph(JyxReference<DataView> const& view);
    void createPlottables(JyxReference<DataView> const& view);
    // Builds the graph and the items of every series; the graphs are already in the plot.
    QList<QCPGraph*> createGraphs();
    void resetGraphs();
    void clearPlottables();
    void clear();

    void updateYRange(JyxReference<DataView> const& view);
    void resetYRange();
    void resetXRange();
    void setHorizontalRange(QCPRange const& range);
    double getMinRange();
    double getMaxRange();

    void setMinRange(double value) { minRange = value; }
    void setMaxRange(double value) { maxRange = value; }
    void setMinVerticalRange(double value) { minVerticalRange = value; }
    void setMinHorizontalZoomRange(double value) { minHorizontalZoomRange = value; }
    double getYMin() const { return yMin; }
    double getYMax() const { return yMax; }

    void setSyncingAxes(bool syncing) { syncingAxes = syncing; }
    bool isSyncingAxes() const { return syncingAxes; }
    void beginSyncingAxes() { emit syncingAxesChanged(true); }
    void endSyncingAxes() { emit syncingAxesChanged(false); }

    void setRangeZoom(Qt::Orientations orientations);
    void setRangeDrag(Qt::Orientations orientations);
    void setMarginGroup(QCPMarginGroup* group);
    void setAxisLayer(QString const& layer);
    void setGridLayer(QString const& layer);

    void setAxisColor(QCPAxis* axis, ColorScheme const& scheme);
    void setGridVisibility(bool visible);
    void showGrid() { setGridVisibility(true); }
    void hideGrid() { setGridVisibility(false); }
    void showZeroLine(bool show);
    void refreshZeroLineVisibility();
    void setZeroOrigins(bool zeroOrigins);

    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void updatePlotVisibility();
    void handleResize() { updatePlotVisibility(); }

    void refreshAxisLabels(QCPAxis* axis);
    QString formatValue(double value) const;
    int getYAxisPrecision() const;

    void setPlotTitle(QString const& title);
    void resetPlotTitle() { retranslateUi(); }
    void retranslateUi();
    QString xAxisLabel();

    void toggleValues(bool show);
    void setFormatter(JyxReference<ValueFormatter> const& formatter);
    bool hitTest(QPoint const& point) const;

    // Cursor markers, value texts and split lines. The rectangles are the widget areas to
    // refresh on screen (empty: nothing).
    void createCursor(JyxReference<DataView> const& view);
    void createSplitLines(JyxReference<DataView> const& view);
    void createText(JyxReference<DataView> const& view);
    QRectF updateCursors(double x);
    QRectF updateCursors();
    // Starts loading the samples that updateCursors(x) will read; called for every row before
    // any row updates, so the loads of all rows overlap.
    void prefetchCursorValues(double x);
    QRectF hideCursors();
    QRectF updateTexts(double x, bool show);
    void setShowSplits(bool show);

    QMap<JyxReference<DataView>, DataViewPlottable> const& getPlottables() const { return plottables; }

    // The refusal test shared by both axes: undoes a pan past the limits or a zoom below the
    // minimum span; true when it acted.
    static bool handlePanningAndMaxZooming(QCPRange const& newRange, QCPRange const& oldRange, double min,
                                           double max, double minSize, QCPAxis* axis);
    // Clips the range to the limits with at least the minimum span (NaN: a ten-thousandth of the
    // limits' span).
    static void updateAxisRange(QCPRange const& range, double min, double max, double minSize, QCPAxis* axis);

signals:
    void syncingAxesChanged(bool syncing);
    void horizontalRangeChanged(QCPRange const& range);
    void plotDirty(bool replotNow = false);

public slots:
    void requestData();
    void handleAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange);
    void handleColorSchemeChanged(ColorScheme const& scheme);
    void handleGridVisibilityChanged(bool visible);

private:
    void handleHorizontalAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange, QCPAxis* axis);
    void handleVerticalAxisRangeChange(QCPRange const& newRange, QCPRange const& oldRange, QCPAxis* axis);
    // Places the value texts at the cursor; `values` holds the value of each series in the map's
    // order, and whether the cursor lies within it, where the caller has found them already (null:
    // found here).
    struct CursorValue
    {
        bool inside;
        double value;
    };
    QRectF placeTexts(double x, bool show, CursorValue const* values);
    void addSamples(JyxGraph* graph, JyxReference<DataView> const& view, QVector<double> const& xs);
    // x in the display unit of the series' x axis, in the series' own x unit.
    static double toViewX(JyxReference<DataView> const& view, double x);
    static bool isDrawable(double value);
    // formatValue with the precision of the value axis' labels already read.
    QString formatValue(double value, int axisPrecision) const;
    static QString seriesLabel(QString const& label, Unit const* unit);
    void setupLibraryAxes();
    void requestDataWhenDue();
    qint64 now() const { return clock ? clock() : steadyClock.elapsed(); }

    QPointer<QCPAxisRect> axisRect;
    // The laid-out box of the title, for hit tests, and the title and font it was laid out for.
    mutable QString titleBoxLabel;
    mutable QFont titleBoxFont;
    mutable QRect titleBox;
    mutable bool titleBoxMeasured = false;
    double yMin;
    double yMax;
    QMap<JyxReference<DataView>, DataViewPlottable> plottables;
    // The same views in the order they were added (the laps' order): the map is ordered by
    // address, and what the user sees of the order (which curve lies on top, which of two equal
    // value texts stands above) follows this list.
    QList<JyxReference<DataView>> addedViews;
    double minRange;
    double maxRange;
    double minVerticalRange;
    double minHorizontalZoomRange;
    bool cleared = false;
    bool syncingAxes = false;
    bool showValues = false;
    bool zeroOrigins = false;
    bool zeroLineShown = false;
    bool keepVisibleWhenSmall;
    bool showValueAxis;
    bool showTitle;
    bool movable;
    JyxReference<ValueFormatter> formatter;
    QTimer requestTimer;
    std::function<qint64()> clock;
    QElapsedTimer steadyClock;
    qint64 lastRangeChange = 0;
};

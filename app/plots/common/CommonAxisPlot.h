#pragma once
// CommonAxisPlot: channels drawn against one shared x axis (time or distance), one stacked row
// per channel (ChannelPlot), plus a data-less x-axis row at the bottom once there are two or more
// channel rows. The rows keep one x range between them: whichever row is zoomed or dragged, the
// others follow.
//
// Rows live in two places: `plots` (by channel, the map's key order) and the layout grid (by
// screen position, the order the user sees). A batch rebuilds them: beginAddingViews(), any
// number of addView(), finishAddingViews(range).
//
// Cursors are vertical lines across all rows in absolute widget pixels, on the plot's cursor
// layer: the main data cursor (id MAIN_CURSOR), the extra cursor (EXTRA_CURSOR) and any number of
// alternate lines by id. A cursor move redraws the cursor layers only (JyxPlot::refreshCursorLayers)
// over the union of the line's old and new strips, the rows' changed markers and texts, and for the
// main cursor the band below the rows with the x-axis label; the curves come from their buffer.
// The bottom-most row's bottom axis is drawn on the cursor layer for that reason: its label may
// carry the cursor's x value.
//
// The selection range lives in GlobalState; the plot draws it as a box and changes it in selection
// mode. Rows are reordered by dragging their title (movable rows only).
//
// Items and graphs are removed through the plot (removeItem / removePlottable): QCustomPlot 2.1
// does not unregister them on delete.

#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"
#include "model/views/DataView.h"
#include "plots/base/JyxPlot.h"
#include "settings/ColorScheme.h"

#include <QMap>
#include <QPointer>

#include <limits>

class ChannelPlot;
class ValueFormatter;

class CommonAxisPlot : public JyxPlot
{
    Q_OBJECT

public:
    // A tag that travels with a range: owners use 0 for distance and 1 for time.
    typedef int RangeModeType;

    struct Range
    {
        QCPRange range;
        RangeModeType mode = 0;
    };

    struct PlotCursor
    {
        PlotCursor() = default;
        PlotCursor(QColor const& color, QCustomPlot* plot);

        QPointer<QCPItemLine> line;
        double x = std::numeric_limits<double>::quiet_NaN();
    };

    static unsigned int constexpr MAIN_CURSOR = 0xFFFFFFFFu;
    static unsigned int constexpr EXTRA_CURSOR = 0xFFFFFFFEu;
    // The height of the x-axis row at least.
    static int constexpr AXIS_ROW_MIN_HEIGHT = 60;

    explicit CommonAxisPlot(QWidget* parent = nullptr);
    ~CommonAxisPlot() override;

    // ---- structure ----
    void beginAddingViews();
    void addView(JyxReference<Channel> const& channel, JyxReference<DataView> const& view, double stretch,
                 bool showValues, int row, bool movable);
    void finishAddingViews(Range const& range);
    void clear();
    bool isEmpty() const;
    int viewCount() const;
    QList<ChannelPlot*> getPlots(bool withAxisPlot) const;
    ChannelPlot* getAxisPlot() const { return axisPlot; }
    ChannelPlot* getPlot(JyxReference<Channel> const& channel) const;
    JyxReference<Channel> getChannelOfLayoutElement(QCPLayoutElement const* element) const;
    JyxReference<Channel> getChannelAt(QPoint const& point) const;
    QCPLayoutElement* getLastElement() const;
    QCPAxis* getLastAxis() const;

    void toggleValues(bool show);
    void setZeroOrigins(bool zeroOrigins);
    void setShowSplits(bool show);
    void setShowPlotTitles(bool show);
    void setMinHorizontalZoomRange(double range);

    // ---- range and zoom ----
    Range getRange() const;
    void setRange(Range const& range);
    void setRangeMode(RangeModeType const& mode) { rangeMode = mode; }
    RangeModeType getRangeMode() const { return rangeMode; }
    void setMinRange(double value);
    void setMaxRange(double value);
    double getMinRange() const { return minRange; }
    double getMaxRange() const { return maxRange; }
    void resetYRange();

    // ---- text, conversion ----
    void retranslateUi();
    QString getXAxisLabel();
    double screenToDataX(double pixelX) const;
    double dataToScreenX(double x) const;

    // ---- cursors ----
    void setCursorAt(unsigned int id, double x, bool notify, bool follow);
    void setMainCursorAt(double x, bool notify, bool follow) { setCursorAt(MAIN_CURSOR, x, notify, follow); }
    void setExtraCursorAt(double x, bool notify, bool follow) { setCursorAt(EXTRA_CURSOR, x, notify, follow); }
    PlotCursor getCursor(unsigned int id) const;
    void updateCursor(unsigned int id, PlotCursor const& cursor);
    void toggleExtraCursorAt(double x);
    unsigned int addAutomaticAlternateCursorLine(QColor const& color);
    unsigned int newAlternateCursorId() const;
    void clearAlternateCursorLines();
    QList<unsigned int> alternateCursorIds() const { return alternateCursors.keys(); }
    void setShowXValue(bool show) { showXValue = show; }

    // ---- selection and switches ----
    void setSelectionMode(bool mode) { selectionMode = mode; }
    bool isSelectionMode() const { return selectionMode; }
    QCPItemRect* getSelectionBox() const { return selectionBox; }
    double getSelectionTop() const;
    double getSelectionBottom() const;
    void setAxisInteraction(bool on) { axisInteraction = on; }
    void setCursorFollowsMouse(bool on) { cursorFollowsMouse = on; }
    void setKeepCursorInView(bool on) { keepCursorInView = on; }

signals:
    void cursorAt(double x);
    void zoomChanged();
    void channelOrderChanged(ChannelList channels);
    void clickedAt(double x);

public slots:
    void zoomIn();
    void zoomOut();
    void zoomToSelection();
    void zoomToEntirePlot();
    void refreshCursors();
    void handleDirtyPlot(bool replotNow);
    void handleSyncingAxesChanged(bool syncing);
    void handleHorizontalRangeChanged(QCPRange range);
    void replotLater();
    void handleColorSchemeChanged(ColorScheme scheme);
    void updateSelectionBox();
    void replot();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void handleMouseAt(QPoint const& point);

private slots:
    void handlePlayModeChanged(bool playing);

private:
    // The x-axis label of the first row that has one, without refreshing the rows' titles.
    QString currentXAxisLabel() const;
    ChannelPlot* createChannelPlot(JyxReference<DataView> const& view, int row, double stretch, bool showValues,
                                   JyxReference<ValueFormatter> const& formatter, bool keepVisibleWhenSmall,
                                   bool showValueAxis, bool showTitle, bool movable);
    void rebuildGraph(RangeModeType const& mode);
    void resetMargins();
    void removeRow(ChannelPlot* row);
    bool axisPlotInLayout() const;
    QList<ChannelPlot*> allRows() const;
    ChannelPlot* rowOfElement(QCPLayoutElement const* element) const;
    ChannelPlot* movableRowWithTitleAt(QPoint const& point) const;
    void moveDraggedRow(QPoint const& point);
    QCPAxis* firstChannelBottomAxis() const;
    // refreshCursors(), the main cursor left out.
    void refreshOtherCursors();
    // The columns of the widget the axis' label takes as either text, whole height (empty: the
    // label's place is not known).
    QRectF xLabelBox(QCPAxis* axis, QString const& before, QString const& after) const;

    QMap<JyxReference<Channel>, QPointer<ChannelPlot>> plots;
    QPointer<ChannelPlot> axisPlot;
    RangeModeType rangeMode = 0;
    QPointer<QCPMarginGroup> marginGroup;
    PlotCursor mainCursor;
    PlotCursor extraCursor;
    QMap<unsigned int, PlotCursor> alternateCursors;
    QPointer<QCPItemRect> selectionBox;
    bool showXValue = false;
    bool selectionMode = false;
    bool replotPending = false;
    bool axisInteraction = true;
    bool cursorFollowsMouse = true;
    bool keepCursorInView = false;
    double minRange = 0;
    double maxRange = 0;
    double minHorizontalZoomRange = std::numeric_limits<double>::quiet_NaN();
    bool showPlotTitles = true;
    bool movedSincePress = false;
    bool pressed = false;
    // Counts the placements of the main cursor: a mouse move that placed it already does not
    // place it again at the same x when it refreshes the cursors.
    quint64 mainCursorPlacements = 0;
    // The buttons held at the last mouse event.
    Qt::MouseButtons buttons;
    // The plot's x label of the last rebuild (the bottom axis shows it, plus the cursor's x).
    QString xLabel;
};

Q_DECLARE_METATYPE(CommonAxisPlot::Range)

#pragma once
// LapTraceWidget: the canvas on which the GPS split points of a track layout are placed. It shows
// one trace of one run: the track map of the trace (top) and its speed against distance (bottom).
// A click on the speed plot adds a split point where the cursor is (its location averaged over
// every pass of the run through that place), or removes the point the cursor is on. Point 0 is
// the start/finish line; the others follow in the order a lap passes them.
//
// The run is cut into traces at its passes of the start/finish point (the first split point, or
// a plausible start/finish found in the run while there is none): k passes make k + 1 traces,
// from the run's start to the first pass, between passes, and from the last pass to the end. The
// owner steps through them with the two arrow buttons.
//
// The widget keeps its own list of split points and writes their locations into the run's track
// layout only in saveSplits(): nothing of the store changes before that (channels are looked up,
// never created). Every edit and change of trace rebuilds the views and the points' positions
// synchronously; only the fit of the map is deferred (one queued fit at a time).
//
// Positions are (seconds, metres) from the start of the current trace; NaN where unknown. A point
// the trace does not reach has a NaN distance and a time after every reached point.
//
// GUI thread only. `runChosen` is the last step of setRun(); its receiver may call setRun() again
// with the same run, which redoes the same work and leaves the same state.

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"
#include "model/values/Location2D.h"
#include "model/views/DataView.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <qcustomplot.h>

#include <limits>

class QProgressDialog;
class Ui_LapTraceWidget;

class LapTraceWidget : public QWidget
{
    Q_OBJECT

public:
    struct Position
    {
        static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

        double time = NaN; // s from the trace start
        double distance = NaN; // m from the trace start

        Position() = default;
        Position(double seconds, double metres)
            : time(seconds)
            , distance(metres)
        {
        }
        static Position const INVALID;

        bool isValid() const { return time == time && distance == distance; }
        // The location at the position's time, each coordinate read over one second around it.
        Location2D getLocation(JyxReference<DataView> const& latitudeView,
                               JyxReference<DataView> const& longitudeView) const;
    };

    struct SplitPoint
    {
        Location2D location;
        // Where the current trace passes the point; NaN distance when it does not.
        Position position;
        // Point 0 only: where the trace passes it again at its end.
        Position finishPosition;

        explicit SplitPoint(Location2D const& where)
            : location(where)
        {
        }
        SplitPoint(Location2D const& where, Position const& at)
            : location(where)
            , position(at)
        {
        }
    };

    // How close in time the cursor must be to a split point's pass to be on it.
    static constexpr qint64 UI_SPLIT_TIMEOUT = MINIMUM_GPS_SPLIT_TIMEOUT + 2 * TD_ONE_SECOND;

    explicit LapTraceWidget(QWidget* parent = nullptr);
    ~LapTraceWidget() override;

    void setStore(JyxReference<Store> const& store);
    // Loads the layout's split points and shows the first run of the layout (the selected runs
    // of the layout first) whose GPS quality reaches the mode's minimum, else the best one. False
    // without a layout or a usable run, or when the progress dialog was cancelled (the trace shown
    // stays as it was). `knownQualities` holds GPS qualities the caller has computed already.
    bool setTrackLayout(JyxReference<TrackLayout> const& layout, QProgressDialog* progress,
                        QHash<JyxReference<Run>, double> const& knownQualities = {});
    // Shows the run (not null) on its middle trace; false when it never passes the start/finish.
    bool setRun(JyxReference<Run> const& run);
    // Writes the points' locations into the run's track layout; nothing without either.
    void saveSplits();
    void addSplitPoint(SplitPoint const& point);
    // 0 to the number of points; the number itself stands for the finish end of point 0.
    void removeSplitPoint(int index);
    // 8 points, 16 in car mode (the start/finish point counts).
    static int getMaxSplitsCount();

    // For the owner and the tests.
    Ui_LapTraceWidget* form() const { return ui; }
    JyxReference<Run> getRun() const { return run; }
    int getTraceIndex() const { return traceIndex; }
    int getMapTraceIndex() const { return mapTraceIndex; }
    QList<qint64> const& getStartHitTimes() const { return startHitTimes; }
    QList<SplitPoint> const& getSplitPoints() const { return splitPoints; }
    Position getCursorPosition() const { return cursorPosition; }
    JyxReference<DataView> getSpeedView() const { return speedView; }

signals:
    void splitPointAdded(int index, double distance);
    void splitPointRemoved(int index);
    // The start, each split and the finish, in metres from the trace start; NaN where not reached.
    void splitDistancesChanged(QList<double> splitDistances);
    // The point the cursor is on; the number of points for the finish end of point 0.
    void splitPointHovered(int index);
    void runChosen(RunRef run);
    void traceValidityChanged(bool valid);

public slots:
    void handleCursorAt(double x);
    void handleAxisClick(QCPAxis* axis, QCPAxis::SelectablePart part, QMouseEvent* event);
    void handleMouseClick();
    void on_buttonNextLap_clicked();
    void on_buttonPreviousLap_clicked();
    void handleSplitterMoved();
    Q_INVOKABLE void zoomToWholeTrackMap();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void zoomToWholeTrackMapLater();
    bool cursorOnSplit(Position const& position, SplitPoint const& point) const;
    int getSplitIndex(SplitPoint const& candidate) const;
    bool isLocationValid(Position const& position) const;
    // The passes of the start/finish location and the trace index kept within them.
    void updateStartHitTimes();
    // updateStartHitTimes(), then the change of trace.
    void recalculateStartHitTimes();
    void resetDataViews();
    void recalculateSplitTimes();
    // The cursor is dropped, then the views, the points' positions and the display are rebuilt.
    void handleLapChange();
    void refresh();
    void refreshTrackMap();
    void refreshSpeedTrace();
    void refreshCursor();
    void refreshLapButtons();
    void refreshNoDataLabel();
    void showMap();
    void showErrorLabel();
    // The unit the speed plot shows distances in: the run's distance channel's, else metres.
    Unit const* distanceUnit() const;
    // The traces have GPS views and the map took the current one.
    bool hasMapTrace() const;
    // The number of traces' last index: the number of start hits, -1 without any.
    int lastTraceIndex() const;

    Ui_LapTraceWidget* ui;
    JyxReference<Store> store;
    JyxReference<Run> run;
    QList<qint64> startHitTimes;
    int traceIndex = -1;
    JyxReference<Channel> speedChannel;
    JyxReference<DataView> speedView;
    JyxReference<Channel> latitudeChannel;
    JyxReference<Channel> longitudeChannel;
    JyxReference<DataView> latitudeView;
    JyxReference<DataView> longitudeView;
    int mapTraceIndex = -1;
    QColor traceColor;
    Position cursorPosition;
    Location2D plausibleStartFinish;
    QList<SplitPoint> splitPoints;
    bool zoomPending = false;
};

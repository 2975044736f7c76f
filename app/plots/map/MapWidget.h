#pragma once
// MapWidget: the track-map dock. A toolbar over a MapPlot that shows the GPS paths of the first
// 20 selected laps, follows the data cursor with one bar per lap, and offers the grid, the
// satellite image, a zoom-rectangle mode, zoom steps, zoom to all laps and a rotation of the map
// that is remembered per track layout (TrackLayout::setDisplayRotation). When no selected lap
// has GPS data a message covers the dock.
//
// The satellite switch starts as the user left it ("GraphsGpsImage"); the grid switch follows
// GlobalState. Refreshes after lap and selection changes are coalesced (refreshMapLater); a
// change of the shown track layouts rebuilds at once and zooms to all traces.

#include "plots/map/MapPlot.h"
#include "state/CursorPosition.h"
#include "widgets/JyxWidget.h"

#include "model/entities/Lap.h"
#include "model/entities/TrackLayout.h"

#include <QHash>
#include <QMap>
#include <QSet>

class QAction;
class QGridLayout;
class QLabel;
class QSlider;
class QToolBar;

struct Ui_MapWidget
{
    QGridLayout* layout = nullptr;
    MapPlot* plot = nullptr;
    QLabel* labelNoData = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class MapWidget : public JyxWidget
{
    Q_OBJECT

public:
    static constexpr int MAX_LAPS = 20;
    // The least room the map takes in a dock area: the docks beside it (the current values that
    // grow with the channels) do not squeeze the circuit and its pit lane below this.
    static constexpr int MINIMUM_WIDTH = 200;
    static constexpr int MINIMUM_HEIGHT = 200;

    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    QSize sizeHint() const override;

    void refreshSelectedLaps();
    LapList getSelectedLaps() const;
    void buildMap(LapList const& laps, bool resetZoom);
    void buildNoMap();
    void retranslateUi();

    // For the owner and the tests.
    MapPlot* getPlot() const { return ui.plot; }
    QMap<JyxReference<Lap>, int> const& getTraceIndexByLap() const { return traceIndexByLap; }
    int getRotation() const { return rotation; }
    bool isShowingMap() const { return showingMap; }
    QAction* getGridAction() const { return gridAction; }
    QAction* getGpsImageAction() const { return gpsImageAction; }
    QAction* getSelectModeAction() const { return selectModeAction; }
    QAction* getZoomInAction() const { return zoomInAction; }
    QAction* getZoomOutAction() const { return zoomOutAction; }
    QAction* getZoomToLapAction() const { return zoomToLapAction; }
    QAction* getRotateLeftAction() const { return rotateLeftAction; }
    QAction* getRotateRightAction() const { return rotateRightAction; }
    QAction* getResetRotationAction() const { return resetRotationAction; }
    QSlider* getRotationSlider() const { return rotationSlider; }

public slots:
    void handleGridButtonPress();
    void handleCursorPositionChanged(CursorPosition const& position);
    void handleGridVisibilityChanged(bool visible);
    void selectModeToggled(bool on);
    void refreshMapLater();
    void setRotation(double degrees);
    void handleGpsButtonToggled(bool on);
    void refreshMap();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyRotation(int degrees);
    void setRotationEnabled(bool enabled);
    void saveRotationLater();
    void showMap(bool show);

    Ui_MapWidget ui;
    QMap<JyxReference<Lap>, int> traceIndexByLap;
    // The cursor time each trace's bar was last placed at (NaN: hidden), since the traces were
    // built: a lap whose time did not change is left alone.
    QHash<int, double> cursorTimeByTrace;
    QSet<JyxReference<TrackLayout>> shownTrackLayouts;
    QToolBar* toolBar = nullptr;
    QAction* selectModeAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* gridAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* zoomToLapAction = nullptr;
    QAction* gpsImageAction = nullptr;
    QSlider* rotationSlider = nullptr;
    int rotation = 0;
    QAction* rotateLeftAction = nullptr;
    QAction* rotateRightAction = nullptr;
    QAction* resetRotationAction = nullptr;
    bool rotationSavePending = false;
    bool refreshPending = false;
    bool showingMap = false;
};

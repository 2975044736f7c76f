// The track-map dock over GlobalState's selection: which laps become traces, the message when
// none can, the rotation kept per track layout, the cursor bars and the toolbar switches.

#include "MapFixtures.h"
#include "TestSupport.h"

#include "plots/map/MapWidget.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/storage/MemoryStore.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableWidget>
#include <QLabel>
#include <QSlider>

namespace pellwick::test {
namespace {

// Drives the map dock through the lap selection in GlobalState and reads the outcome back from its
// plot, actions and slider. makeLayout and makeRun fill a MemoryStore with synthetic laps, select
// swaps the current selection for some of them, and the dock from makeDock turns those into
// traces. Some of the dock's work is queued, so events have to run before a saved value is
// checked. TearDown drops the dock, the selection and the store in that order and then goes
// through the messages caught.
class MapWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No image requests: the switch is off and the service is nowhere.
        JyxSettings::setMapImageService(QStringLiteral("https://127.0.0.1:1"));
        JyxUserSettings::setGpsImageVisibility(false);
        state.state->setStore(store);
    }

    void TearDown() override
    {
        // The dock goes first, so it does not have to react to the emptied selection or the closed
        // store.
        dock.reset();
        state.state->clearLapSelection();
        state.state->closeStore();
        // Showing a top-level widget offscreen gives one note; anything else fails the test.
        for (QString const& problem : messages.problems())
            EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
    }

    JyxReference<TrackLayout> makeLayout(double rotation = 0)
    {
        // Each call makes its own track, so two layouts from here belong to different tracks.
        JyxReference<Track> const track = store->newTrack();
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setDisplayRotation(rotation);
        return layout;
    }

    // A run lapping a circuit of `lapSeconds` at 10 samples a second, with laps of two sectors.
    JyxReference<::Run> makeRun(int laps, JyxReference<TrackLayout> const& layout, bool gps = true,
                              bool distance = true, Location2D centre = Location2D(47.25, 8.5))
    {
        double const lapSeconds = 20;
        Circuit circuit;
        circuit.centre = centre;
        circuit.lapSeconds = lapSeconds;
        JyxReference<::Run> const run = store->newRun();
        run->setTrackLayout(layout);
        QVector<Measurement> latitude, longitude, travelled;
        // The end is included, so the last lap has a sample on its finish: one lap gives i = 0 to
        // 200, which is 201 samples.
        for (int i = 0; i <= laps * lapSeconds * 10; ++i) {
            qint64 const time = qint64(i) * TD_ONE_SECOND / 10;
            latitude.append(Measurement(time, circuit.latitudeAt(i / 10.0)));
            longitude.append(Measurement(time, circuit.longitudeAt(i / 10.0)));
            // Distance is made up independently of the circuit's shape: 2 per sample, 20 per
            // second, 400 per lap.
            travelled.append(Measurement(time, i * 2.0));
        }
        auto const add = [&](Channel::Type type, QVector<Measurement> const& samples) {
            run->newData(store->getChannelByType(type), false)->setRawValues(samples);
        };
        // A flag that is off leaves the channel out of the run altogether; it does not add an
        // empty one.
        if (gps) {
            add(Channel::TYPE_LATITUDE, latitude);
            add(Channel::TYPE_LONGITUDE, longitude);
        }
        if (distance)
            add(Channel::TYPE_GPS_DISTANCE, travelled);
        LapList const created = run->newLaps(laps);
        // The two sectors add up to lapSeconds, 10 s + 10 s = 20 s. A different lap length needs
        // different split times here.
        for (JyxReference<Lap> const& lap : created)
            lap->setSplitTimes({10 * TD_ONE_SECOND, 10 * TD_ONE_SECOND});
        return run;
    }

    // Replaces the whole selection within one begin/end pair. The events are processed afterwards
    // so that work the dock has queued is done before the test looks at the result.
    void select(LapList const& laps)
    {
        state.state->beginSelectingLaps();
        state.state->clearLapSelection();
        state.state->selectLaps(LapSet(laps.begin(), laps.end()));
        state.state->endSelectingLaps();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MapWidget> makeDock()
    {
        auto widget = std::make_unique<MapWidget>();
        widget->resize(400, 300);
        widget->show();
        // Child widgets count as visible only once the window is shown, which the check on
        // labelNoData depends on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        QCoreApplication::processEvents();
        return widget;
    }

    // Declared first, so it is built before the other members and destroyed after them, and
    // catches what they cause in between.
    MessageCatcher messages;
    ScopedPlotState state;
    JyxReference<MemoryStore> store{new MemoryStore};
    // Stays null until a test calls makeDock; resetting it in TearDown does nothing for a test
    // that builds its own window.
    std::unique_ptr<MapWidget> dock;
};

// Current Values above the map grows with every channel; the map keeps its room below it.
TEST_F(MapWidgetTest, ADockAboveThatWantsItAllLeavesTheMapItsMinimum)
{
    // A table that asks for the height of all its rows.
    struct AllRows : QTableWidget
    {
        AllRows()
            : QTableWidget(60, 3)
        {
        }
        // Once a row is 12 pixels high, 60 rows plus 30 ask for 750, more than the 700 pixels of
        // the whole window, so the docks have to compete for the height.
        QSize sizeHint() const override { return QSize(300, verticalHeader()->length() + 30); }
    };
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* values = new AllRows;
    auto* valuesDock = new QDockWidget(QStringLiteral("Current Values"));
    valuesDock->setWidget(values);
    auto* mapDock = new QDockWidget(QStringLiteral("Track Map"));
    // The docks take over their widgets and the window takes over the docks, so the window on the
    // stack deletes them all when the test ends.
    auto* map = new MapWidget;
    mapDock->setWidget(map);
    window.addDockWidget(Qt::RightDockWidgetArea, valuesDock);
    window.addDockWidget(Qt::RightDockWidgetArea, mapDock);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GE(map->height(), MapWidget::MINIMUM_HEIGHT);
    EXPECT_GE(map->width(), MapWidget::MINIMUM_WIDTH);
}

TEST_F(MapWidgetTest, ShowsAtMostTwentyLaps)
{
    dock = makeDock();
    // Five laps more than the limit. The trace count and the index by lap are both checked, since
    // a lap listed without a trace would lead to a wrong lookup.
    JyxReference<::Run> const run = makeRun(25, makeLayout());
    select(run->getLaps());
    EXPECT_EQ(dock->getPlot()->getTraceCount(), 20);
    EXPECT_EQ(dock->getTraceIndexByLap().size(), 20);
    EXPECT_TRUE(dock->isShowingMap());
    EXPECT_GT(dock->getPlot()->getBaseScale(), 0);
}

TEST_F(MapWidgetTest, LapsWithoutGpsOrDistanceAreLeftOut)
{
    dock = makeDock();
    EXPECT_FALSE(dock->isShowingMap());
    JyxReference<TrackLayout> const layout = makeLayout();
    JyxReference<::Run> const good = makeRun(1, layout);
    JyxReference<::Run> const noGps = makeRun(1, layout, false, true);
    JyxReference<::Run> const noDistance = makeRun(1, layout, true, false, Location2D(47.3, 8.6));
    // Only the first lap has both position and distance; each of the others lacks one of the two.
    select({good->getLaps().first(), noGps->getLaps().first(), noDistance->getLaps().first()});
    ASSERT_EQ(dock->getTraceIndexByLap().size(), 1);
    EXPECT_TRUE(dock->getTraceIndexByLap().contains(good->getLaps().first()));

    select({noGps->getLaps().first(), noDistance->getLaps().first()});
    EXPECT_FALSE(dock->isShowingMap());
    EXPECT_TRUE(dock->findChild<QLabel*>("labelNoData")->isVisible());
    // The trace of the earlier selection has to be gone as well, not just covered by the message.
    EXPECT_EQ(dock->getPlot()->getTraceCount(), 0);
}

TEST_F(MapWidgetTest, RotationWrapsAndIsKeptPerLayout)
{
    JyxReference<TrackLayout> const first = makeLayout(0);
    JyxReference<TrackLayout> const second = makeLayout(45.8);
    JyxReference<::Run> const a = makeRun(2, first);
    JyxReference<::Run> const b = makeRun(1, second, true, true, Location2D(51.5, -0.25));
    dock = makeDock();
    select(a->getLaps());
    ASSERT_TRUE(dock->getRotateLeftAction()->isEnabled());

    // -180 and 180 are the same direction, so a step past either end continues from the other:
    // left of -180 comes 179, right of 180 comes -179.
    dock->setRotation(-180);
    dock->getRotateLeftAction()->trigger();
    EXPECT_EQ(dock->getRotation(), 179);
    dock->setRotation(180);
    dock->getRotateRightAction()->trigger();
    EXPECT_EQ(dock->getRotation(), -179);
    dock->getResetRotationAction()->trigger();
    EXPECT_EQ(dock->getRotation(), 0);
    dock->getRotationSlider()->setValue(-30);
    EXPECT_EQ(dock->getRotation(), -30);
    // The dock turns at once, but the layout gets the new value from a queued save, so events must
    // run before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->getDisplayRotation(), -30);
    // The view turned by the rotation: the scene's x axis points 30 degrees up on screen.
    QLineF const axis(dock->getPlot()->transform().map(QPointF(0, 0)), dock->getPlot()->transform().map(QPointF(1, 0)));
    // QLineF measures angles counter-clockwise, while a positive rotation turns the view
    // clockwise; -30 therefore reads as 30. Taking the line between two mapped points cancels any
    // shift of the view.
    EXPECT_NEAR(axis.angle(), 30, 1e-6);

    // Another layout brings its own rotation; the last one is saved before switching, even
    // while its deferred save is still queued.
    dock->setRotation(31.9);
    // Fractions are cut off, not rounded: 31.9 is saved as 31, and the 45.8 of the second layout
    // is shown as 45.
    select(b->getLaps());
    EXPECT_EQ(first->getDisplayRotation(), 31);
    EXPECT_EQ(dock->getRotation(), 45);
    EXPECT_EQ(dock->getRotationSlider()->value(), 45);
    select(a->getLaps());
    EXPECT_EQ(dock->getRotation(), 31);

    // Two layouts at once: no rotation, controls off.
    select({a->getLaps().first(), b->getLaps().first()});
    EXPECT_EQ(dock->getRotation(), 0);
    EXPECT_FALSE(dock->getRotationSlider()->isEnabled());
    EXPECT_FALSE(dock->getRotateLeftAction()->isEnabled());
    EXPECT_FALSE(dock->getResetRotationAction()->isEnabled());
    // Leaving the second layout saved the whole degrees shown, so its 45.8 has become 45. Neither
    // layout may pick up the 0 of the mixed selection.
    EXPECT_EQ(second->getDisplayRotation(), 45);
    EXPECT_EQ(first->getDisplayRotation(), 31);
}

TEST_F(MapWidgetTest, CursorBarsFollowEachLap)
{
    JyxReference<::Run> const run = makeRun(2, makeLayout());
    dock = makeDock();
    select(run->getLaps());
    JyxReference<Lap> const lap1 = run->getLaps().at(0);
    JyxReference<Lap> const lap2 = run->getLaps().at(1);
    // Traces are looked up by lap, so the test does not depend on the order in which the plot
    // added them.
    Trace* const trace1 = dock->getPlot()->getTrace(dock->getTraceIndexByLap().value(lap1));
    Trace* const trace2 = dock->getPlot()->getTrace(dock->getTraceIndexByLap().value(lap2));

    CursorPosition position;
    position.rawValue = 5;
    // The laps stand at different positions, 5 and 12, while rawValue is 5. A bar placed by the
    // shared value instead of its lap's own would be wrong for lap2.
    position.lapPositions.insert(lap1, DataPosition(5, 10));
    position.lapPositions.insert(lap2, DataPosition(12, 24));
    dock->handleCursorPositionChanged(position);
    EXPECT_TRUE(trace1->getDrawable().cursorMarker->isVisible());
    EXPECT_TRUE(trace2->getDrawable().cursorMarker->isVisible());
    QPointF const at5 = trace1->getDrawable().cursorMarker->pos();
    QPointF const at12 = trace2->getDrawable().cursorMarker->pos();
    // Exact comparison works because the expected point takes the same route as the bar: the
    // trace's location, projected around the plot's own centre.
    EXPECT_EQ(at5, dataToMap(trace1->getLocationAt(5), dock->getPlot()->projectionCenter));
    EXPECT_EQ(at12, dataToMap(trace2->getLocationAt(12), dock->getPlot()->projectionCenter));
    EXPECT_NE(at5, at12);

    position.lapPositions.remove(lap2);
    // Covers both ways of having no position: lap2 has no entry at all, lap1 has one filled with
    // NaN.
    position.lapPositions[lap1] = DataPosition(NAN, NAN);
    dock->handleCursorPositionChanged(position);
    EXPECT_FALSE(trace1->getDrawable().cursorMarker->isVisible());
    EXPECT_FALSE(trace2->getDrawable().cursorMarker->isVisible());
}

TEST_F(MapWidgetTest, ZoomEntriesFollowTheLimits)
{
    JyxReference<::Run> const run = makeRun(1, makeLayout());
    dock = makeDock();
    select(run->getLaps());
    MapPlot* const plot = dock->getPlot();
    // A hundred times the base scale is the upper end, where zooming in is off. One step out must
    // enable it again without a new selection.
    plot->setCurrentScale(100 * plot->getBaseScale());
    EXPECT_FALSE(dock->getZoomInAction()->isEnabled());
    EXPECT_TRUE(dock->getZoomOutAction()->isEnabled());
    dock->getZoomOutAction()->trigger();
    EXPECT_TRUE(dock->getZoomInAction()->isEnabled());
    // A request for 0 ends at the lower limit, where zooming out is off; zooming to the lap then
    // restores the base scale.
    plot->setCurrentScale(0);
    EXPECT_FALSE(dock->getZoomOutAction()->isEnabled());
    dock->getZoomToLapAction()->trigger();
    EXPECT_TRUE(dock->getZoomOutAction()->isEnabled());
    EXPECT_NEAR(plot->getCurrentScale(), plot->getBaseScale(), 1e-9);
}

TEST_F(MapWidgetTest, SatelliteSwitchStartsAsTheUserLeftIt)
{
    {
        JyxUserSettings settings;
        // Removes the value written by SetUp, so that the dock meets a user who has never touched
        // the switch.
        settings.remove(GRAPHS_GPS_IMAGE);
    }
    dock = makeDock();
    EXPECT_TRUE(dock->getGpsImageAction()->isChecked());
    // Showing the default must not store it: the key stays absent until the user decides.
    EXPECT_FALSE(JyxUserSettings().contains(GRAPHS_GPS_IMAGE));
    dock.reset();

    JyxUserSettings::setGpsImageVisibility(false);
    // A second dock is built because the test is about the state a dock starts with.
    dock = makeDock();
    EXPECT_FALSE(dock->getGpsImageAction()->isChecked());
    EXPECT_FALSE(dock->getPlot()->isGpsImageEnabled());
    // Setting up the action must not write a value back over the user's choice.
    EXPECT_FALSE(JyxUserSettings::getGpsImageVisibility());
    dock->getGpsImageAction()->setChecked(true);
    EXPECT_TRUE(JyxUserSettings::getGpsImageVisibility());
    EXPECT_TRUE(dock->getPlot()->isGpsImageEnabled());
    dock->getGpsImageAction()->setChecked(false);
}

TEST_F(MapWidgetTest, GridSwitchFollowsTheSharedState)
{
    JyxReference<::Run> const run = makeRun(1, makeLayout());
    dock = makeDock();
    select(run->getLaps());
    state.state->setGridVisibility(true);
    EXPECT_TRUE(dock->getGridAction()->isChecked());
    EXPECT_TRUE(dock->getPlot()->getGridItem());
    // Now the other direction: the action changes the shared state, and the plot drops its grid
    // item with it.
    dock->getGridAction()->trigger();
    EXPECT_FALSE(state.state->getGridVisibility());
    EXPECT_FALSE(dock->getPlot()->getGridItem());

    dock->getSelectModeAction()->setChecked(true);
    EXPECT_EQ(dock->getPlot()->dragMode(), QGraphicsView::RubberBandDrag);
    dock->getSelectModeAction()->setChecked(false);
    EXPECT_EQ(dock->getPlot()->dragMode(), QGraphicsView::ScrollHandDrag);

    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The texts must be set again to the same words.
    QCoreApplication::sendEvent(dock.get(), &change);
    EXPECT_EQ(dock->getGridAction()->text(), "Show Grid Lines");
    EXPECT_EQ(dock->windowTitle(), "Track Map");
}

} // namespace
} // namespace pellwick::test

// The map view: zoom limits around the fitted scale, resizes, the zoom rectangle, markers of
// constant pixel size, the latitude/longitude grid and the one picture of all paths.

#include "MapFixtures.h"

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QWheelEvent>

namespace pellwick::test {
namespace {

// Exercises a shown map plot of 400 by 300 pixels with real wheel, mouse and resize events, and
// checks the resulting scale, scene items and pixels. Most limits are relative to the base scale,
// the one at which all traces fit the view, so tests read it after adding circuits and express
// zooms as multiples of it. Traces have to be added between beginAddingTraces() and
// endAddingTraces(), with the projection centre set before the first one. The last part compares
// pictures of the whole view to show that drawing the paths together changes nothing visible.
class MapPlotTest : public ::testing::Test
{
protected:
    bool sendWheel(int angle)
    {
        QPointF const centre(plot->viewport()->width() / 2.0, plot->viewport()->height() / 2.0);
        QWheelEvent event(centre, plot->viewport()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A new event counts as accepted, so the flag is cleared first. The return value then
        // tells whether the plot used the wheel or left it for a widget further out.
        event.setAccepted(false);
        QCoreApplication::sendEvent(plot->viewport(), &event);
        return event.isAccepted();
    }

    // Declared before the plot so that it is set up first and outlives it.
    ScopedPlotState state;
    std::unique_ptr<MapPlot> plot = shownPlot();
    Circuit circuit;
};

TEST_F(MapPlotTest, WheelStopsAtTenTimesTheFittedScale)
{
    addCircuits(*plot, {circuit});
    double const base = plot->getBaseScale();
    ASSERT_GT(base, 0);
    // Just below the limit, so that a single notch, 120 in Qt's units, would overshoot and has to
    // be cut back to 10.
    plot->setCurrentScale(9.95 * base);
    QSignalSpy maxZoom(plot.get(), &MapPlot::atMaxZoom);
    EXPECT_TRUE(sendWheel(120));
    EXPECT_NEAR(plot->getCurrentScale(), 10 * base, 1e-9 * base);
    ASSERT_FALSE(maxZoom.isEmpty());
    EXPECT_TRUE(maxZoom.last().at(0).toBool());

    // A notch at the limit is still accepted although nothing changes. Otherwise the wheel would
    // start to scroll whatever surrounds the map as soon as the limit is reached.
    EXPECT_TRUE(sendWheel(120));
    EXPECT_NEAR(plot->getCurrentScale(), 10 * base, 1e-9 * base);

    // One notch out: 15 % less.
    EXPECT_TRUE(sendWheel(-120));
    EXPECT_NEAR(plot->getCurrentScale(), 8.5 * base, 1e-6 * base);
    EXPECT_FALSE(maxZoom.last().at(0).toBool());
}

TEST_F(MapPlotTest, ZoomOutStopsAtThreeQuartersOfTheFittedScale)
{
    addCircuits(*plot, {circuit});
    double const base = plot->getBaseScale();
    plot->setCurrentScale(0.8 * base);
    QSignalSpy minZoom(plot.get(), &MapPlot::atMinZoom);
    // 20 % less than 0.8 would be 0.64, which is below the limit, so the scale stops at 0.75.
    plot->zoomOut(20);
    EXPECT_NEAR(plot->getCurrentScale(), 0.75 * base, 1e-9 * base);
    ASSERT_EQ(minZoom.size(), 1);
    EXPECT_TRUE(minZoom.at(0).at(0).toBool());
    plot->zoomIn(20);
    // The step is taken from the current scale: 0.75 * 1.2 = 0.9. Leaving the limit is reported
    // with false.
    EXPECT_NEAR(plot->getCurrentScale(), 0.9 * base, 1e-9 * base);
    EXPECT_FALSE(minZoom.last().at(0).toBool());
}

TEST_F(MapPlotTest, WithoutTracesTheScaleIsOneAtBothLimits)
{
    QSignalSpy minZoom(plot.get(), &MapPlot::atMinZoom);
    QSignalSpy maxZoom(plot.get(), &MapPlot::atMaxZoom);
    // With no traces there is nothing to fit, so the requested 3 is replaced by 1 and both zoom
    // directions are reported as exhausted.
    plot->setCurrentScale(3);
    EXPECT_DOUBLE_EQ(plot->getCurrentScale(), 1.0);
    ASSERT_EQ(minZoom.size(), 1);
    ASSERT_EQ(maxZoom.size(), 1);
    EXPECT_TRUE(minZoom.at(0).at(0).toBool());
    EXPECT_TRUE(maxZoom.at(0).at(0).toBool());

    QTransform const before = plot->transform();
    plot->zoomToCompleteLap();
    // Fitting an empty map has to leave the transform alone, since there is no extent to divide
    // by.
    EXPECT_EQ(plot->transform(), before);
    EXPECT_DOUBLE_EQ(plot->getBaseScale(), 1.0);
}

TEST_F(MapPlotTest, ResizeRefitsAndKeepsTheUsersZoom)
{
    addCircuits(*plot, {circuit});
    double const base = plot->getBaseScale();
    plot->setCurrentScale(3 * base);
    plot->resize(600, 450);
    // The refit comes on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot->getBaseScale() != base; }, 30000));
    double const newBase = plot->getBaseScale();
    // Both sides grow by half, so the fitted scale should grow by nearly as much. The factor 1.2
    // leaves room for fixed pixel margins.
    EXPECT_GT(newBase, base * 1.2);
    // What is kept is the absolute scale, three times the old base and not three times the new
    // one.
    EXPECT_NEAR(plot->getCurrentScale(), 3 * base, 1e-6 * base);

    // Still at the fitted scale: a resize simply refits.
    plot->zoomToCompleteLap();
    plot->resize(400, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot->getBaseScale() != newBase; }, 30000));
    EXPECT_NEAR(plot->getCurrentScale(), plot->getBaseScale(), 1e-9);
    // Back at the first size the fit gives the first base scale again, so repeated resizes do not
    // drift.
    EXPECT_NEAR(plot->getBaseScale(), base, 1e-6 * base);
}

TEST_F(MapPlotTest, KeepingTheLapInViewPassesTheWheelOnAndRefitsOnResize)
{
    addCircuits(*plot, {circuit});
    plot->keepCompleteLapInView = true;
    double const scale = plot->getCurrentScale();
    // The unaccepted event can travel on to an enclosing widget, which may scroll with it.
    EXPECT_FALSE(sendWheel(120));
    EXPECT_DOUBLE_EQ(plot->getCurrentScale(), scale);
    plot->setCurrentScale(2 * scale);
    plot->resize(500, 300);
    // In this mode the user's zoom is discarded on resize, and the refit is complete when resize()
    // returns. Unlike in the test before, there is no wait for the event loop.
    EXPECT_NEAR(plot->getCurrentScale(), plot->getBaseScale(), 1e-9);
}

TEST_F(MapPlotTest, ZoomRectangle)
{
    addCircuits(*plot, {circuit});
    plot->setDragMode(QGraphicsView::RubberBandDrag);
    QTransform const before = plot->transform();
    // A click without movement spans an empty rectangle. Zooming to it would mean dividing by
    // zero, so the transform has to stay as it was.
    QTest::mousePress(plot->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(plot->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(plot->transform(), before);
    ASSERT_TRUE(plot->getSelectionOverlay());
    EXPECT_FALSE(plot->getSelectionOverlay()->isVisible());

    double const scale = plot->getCurrentScale();
    QTest::mousePress(plot->viewport(), Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(plot->viewport(), QPoint(250, 200));
    EXPECT_TRUE(plot->getSelectionOverlay()->isVisible());
    QTest::mouseRelease(plot->viewport(), Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_FALSE(plot->getSelectionOverlay()->isVisible());
    // The rectangle measures 100 by 100 pixels in a view of 400 by 300. The ratios are 4 across
    // and 3 down, and the smaller one decides so that the whole rectangle stays visible.
    EXPECT_NEAR(plot->getCurrentScale(), 3 * scale, 0.1 * scale);

    // Hand scrolling takes the handler off: a drag no longer zooms.
    plot->setDragMode(QGraphicsView::ScrollHandDrag);
    double const zoomed = plot->getCurrentScale();
    QTest::mousePress(plot->viewport(), Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseRelease(plot->viewport(), Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_DOUBLE_EQ(plot->getCurrentScale(), zoomed);
}

TEST_F(MapPlotTest, MarkersKeepTheirPixelSizeAtEveryZoom)
{
    auto const latitude = circuit.latitude(60);
    // Two segments meeting at 30 give the split marker that is read below. They are set before
    // addTrace() receives the series.
    latitude->segments = {{0, 30, "Split 1", "S1"}, {30, 60, "Split 2", "S2"}};
    plot->beginAddingTraces();
    plot->projectionCenter = circuit.centre;
    ASSERT_EQ(plot->addTrace(latitude, circuit.longitude(60)), 0);
    plot->enableGpsImage(false);
    plot->endAddingTraces(true);
    Trace* const trace = plot->getTrace(0);
    for (double zoom : {1.0, 2.5, 7.0}) {
        plot->setCurrentScale(zoom * plot->getBaseScale());
        QCoreApplication::processEvents();
        double const s = plot->getCurrentScale();
        // The rectangles are in scene units, so their size times the scale is the size on screen.
        // It has to stay at 14, 1 and 16 pixels while the scale changes sevenfold.
        EXPECT_NEAR(trace->getDrawable().startFinishMarker->rect().height() * s, 14, 1e-9) << zoom;
        EXPECT_NEAR(trace->getDrawable().splitMarkers[0]->rect().width() * s, 1, 1e-9) << zoom;
        EXPECT_NEAR(trace->getDrawable().cursorMarker->rect().height() * s, 16, 1e-9) << zoom;
    }
    // The grabbed start/finish bar is 14 pixels long whatever the zoom (cosmetic pen included).
    plot->setCursorPosition(5, 10);
    plot->hideCursor(-1);
    plot->setCursorPosition(0, 10);
    EXPECT_TRUE(trace->getDrawable().cursorMarker->isVisible());
    plot->hideCursor(0);
    EXPECT_FALSE(trace->getDrawable().cursorMarker->isVisible());
}

// The start/finish line of this circuit lies on its eastern edge: fitted to the lap, at any size
// and turned, the view keeps the whole marker (and its pen) inside.
TEST_F(MapPlotTest, TheFittedLapKeepsTheStartFinishMarkerInsideTheView)
{
    struct Case
    {
        QSize size;
        double rotation;
    };
    for (Case const c : {Case{{400, 300}, 0}, Case{{220, 120}, 0}, Case{{300, 300}, 90}, Case{{500, 200}, 30}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2 turned %3").arg(c.size.width()).arg(c.size.height()).arg(c.rotation)
                         .toStdString());
        plot->resize(c.size);
        // rotate() adds to the current transform, so the turn and scale of the case before have to
        // be dropped first.
        plot->resetTransform();
        plot->rotate(c.rotation);
        auto const latitude = circuit.latitude(60);
        latitude->segments = {{0, 60, "Lap", "L"}};
        // Removes the trace of the case before, so that the new one gets index 0 again.
        plot->clear();
        plot->beginAddingTraces();
        plot->projectionCenter = circuit.centre;
        ASSERT_EQ(plot->addTrace(latitude, circuit.longitude(60)), 0);
        plot->enableGpsImage(false);
        plot->endAddingTraces(true);
        plot->zoomToCompleteLap();
        QCoreApplication::processEvents();
        QGraphicsRectItem const* const marker = plot->getTrace(0)->getDrawable().startFinishMarker.data();
        ASSERT_TRUE(marker);
        // The cosmetic pen of 3 pixels reaches 1.5 pixels beyond the marker's rectangle.
        QRect const drawn
            = plot->mapFromScene(marker->mapToScene(marker->rect())).boundingRect().adjusted(-2, -2, 2, 2);
        EXPECT_TRUE(plot->viewport()->rect().contains(drawn))
            << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    }
}

TEST_F(MapPlotTest, GridSpacing)
{
    struct Case
    {
        double span;
        double maxLines;
        // The spacing is span divided by lines, raised to a round step where needed. 0.25 / 125 =
        // 0.002 is round already, while 0.3 / 1 = 0.3 goes up to 0.4, so the number of lines stays
        // within the maximum.
        double spacing;
    } const cases[] = {{0.25, 125, 0.002}, {0.25, 62.5, 0.004}, {1, 10, 0.1}, {2.5, 100, 0.025}, {0.3, 1, 0.4}};
    for (Case const& c : cases)
        EXPECT_NEAR(MapPlot::gridSpacing(c.span, c.maxLines), c.spacing, c.spacing * 1e-9) << c.span << " " << c.maxLines;

    plot->resize(600, 400);
    EXPECT_DOUBLE_EQ(plot->maxGridLines(), 125);
    plot->resize(300, 200);
    // Half the width and height allow half as many lines, so their density on screen stays the
    // same. The result is not rounded to a whole number.
    EXPECT_DOUBLE_EQ(plot->maxGridLines(), 62.5);
}

TEST_F(MapPlotTest, GridLinesAreBuiltAndSwitchedOff)
{
    addCircuits(*plot, {circuit});
    plot->refreshGridLines(true);
    QGraphicsPathItem* const grid = plot->getGridItem();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->zValue(), -1);
    EXPECT_EQ(grid->pen().color(), ColorScheme::COLOR_SCHEME_DARK.grid);
    // The box grows by 12.5 times the traces' extent; every line is one cubic segment.
    QRectF const box = plot->getGridBox();
    double const spacingY = MapPlot::gridSpacing(box.height(), plot->maxGridLines());
    double const spacingX = MapPlot::gridSpacing(box.width(), plot->maxGridLines());
    // Lines lie on whole multiples of the spacing, so the difference of the two floors counts the
    // multiples inside the box, first for latitude and then for longitude.
    int const lines = int(std::floor(box.bottom() / spacingY) - std::floor(box.top() / spacingY))
                      + int(std::floor(box.right() / spacingX) - std::floor(box.left() / spacingX));
    // A cubic segment takes four path elements, one move and three for the curve. The tolerance of
    // 2 allows one line at the edge in each direction.
    int const segments = grid->path().elementCount() / 4;
    EXPECT_NEAR(segments, lines, 2);
    plot->refreshGridLines(false);
    EXPECT_FALSE(plot->getGridItem());
    EXPECT_FALSE(plot->isGridVisible());
}

TEST_F(MapPlotTest, GridBoxStopsAtThePole)
{
    Circuit polar;
    polar.centre = Location2D(89.99, 10);
    polar.latitudeRadius = 0.005;
    addCircuits(*plot, {polar});
    QRectF const box = plot->getGridBox();
    // The traces reach 89.985 to 89.995 degrees. Growing by 12.5 * 0.01 = 0.125 would put the
    // northern edge at 90.12, so it is cut at 90, while the southern edge keeps its full margin at
    // 89.86.
    EXPECT_DOUBLE_EQ(box.y() + box.height(), 90.0);
    EXPECT_NEAR(box.y(), 89.985 - 12.5 * 0.01, 1e-6);
    plot->refreshGridLines(true);
    EXPECT_TRUE(plot->getGridItem());
}

TEST_F(MapPlotTest, ClearKeepsTheCentreAndTheView)
{
    addCircuits(*plot, {circuit});
    QTransform const before = plot->transform();
    plot->clear();
    EXPECT_EQ(plot->getTraceCount(), 0);
    // The scene has to be completely empty, so grid, markers and picture go along with the paths.
    // The transform and projection centre are settings of the view and stay.
    EXPECT_TRUE(plot->scene()->items().isEmpty());
    EXPECT_EQ(plot->transform(), before);
    EXPECT_EQ(plot->projectionCenter, circuit.centre);
}

} // namespace
} // namespace pellwick::test

namespace pellwick::test {
namespace {

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(QImage const& a, QImage const& b)
{
    // The loops run over the size of the first picture, so callers have to make sure that the
    // second is no smaller. Alpha is not compared.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QColor const p(a.pixel(x, y));
            QColor const q(b.pixel(x, y));
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    return largest;
}

// The paths of all laps are drawn together into one picture of the view: cursor bars that move
// copy the few pixels below them from it instead of stroking every lap's path again. The map
// looks as with every path drawn on its own, also after what changes the paths' look: the zoom,
// a turn and the colour scheme.
TEST_F(MapPlotTest, CursorBarsMoveOverOnePictureOfThePaths)
{
    plot->setRenderHints(QPainter::Antialiasing);
    Circuit wider = circuit;
    // The second lap is larger and of another colour, so the two paths stay distinguishable and a
    // missing one would show up in the comparison.
    wider.latitudeRadius *= 1.3;
    wider.longitudeRadius *= 1.2;
    plot->beginAddingTraces();
    plot->projectionCenter = circuit.centre;
    plot->addTrace(circuit.latitude(60, QColor(200, 40, 40)), circuit.longitude(60, QColor(200, 40, 40)));
    plot->addTrace(wider.latitude(60, QColor(40, 200, 60)), wider.longitude(60, QColor(40, 200, 60)));
    plot->enableGpsImage(false);
    plot->endAddingTraces(true);
    QCoreApplication::processEvents();
    TraceLayerItem* const layer = plot->getTraceLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->paths().size(), 2);
    // Painting once makes the shared picture, and the count read next is the baseline for the
    // cursor moves.
    plot->grab();
    int const draws = layer->pictureDraws();
    EXPECT_GE(draws, 1);
    for (double x : {5.0, 12.0, 20.0, 33.0}) {
        plot->setCursorPosition(0, x);
        plot->setCursorPosition(1, x + 1);
        QCoreApplication::processEvents();
        // Each round paints the view again with both bars in new places. Without this grab the
        // unchanged count would prove nothing.
        plot->grab();
    }
    EXPECT_EQ(layer->pictureDraws(), draws) << "a moving bar stroked the paths again";

    plot->setCurrentScale(1.7 * plot->getBaseScale());
    plot->rotate(30);
    QCoreApplication::processEvents();
    plot->grab();
    // A new scale and turn make the stored picture stale, so it has to be drawn again and not
    // merely transformed.
    EXPECT_GT(layer->pictureDraws(), draws);
    GlobalState::instance()->setColorScheme(ColorScheme::COLOR_SCHEME_LIGHT);
    QCoreApplication::processEvents();
    QImage const layered = plot->grab().toImage();
    // With the layer emptied, the next grab shows the paths drawn one by one, which is the
    // reference for the picture taken just before.
    layer->clear();
    QImage const direct = plot->grab().toImage();
    ASSERT_EQ(layered.size(), direct.size());
    // Two levels out of 255 allow for rounding when antialiased edges are blended through an
    // intermediate picture.
    EXPECT_LE(largestDifference(layered, direct), 2);
    // The paths are there at all: the picture is more than its background.
    QImage background(direct.size(), direct.format());
    background.fill(direct.pixel(0, 0));
    // Two empty maps would also pass the comparison above. A corner pixel serves as background,
    // and a difference of over 100 shows that something was drawn in a clearly different colour.
    EXPECT_GT(largestDifference(direct, background), 100);
}

} // namespace
} // namespace pellwick::test

// The cursor marker drawn from its prepared stroke looks exactly like the library's stroke of the
// same line, wherever it lies, whatever its pen, on screen and in a scaled export.

#include "support_PlotFixtures.h"

#include "plots/base/CursorMarker.h"
#include "plots/base/JyxPlot.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

struct MarkerCase
{
    char const* name;
    QPen pen;
    QPointF from;
    QPointF to;
    bool antialiased;
};

QPen pen(QColor const& color, qreal width, Qt::PenCapStyle cap)
{
    QPen result(color);
    result.setWidthF(width);
    result.setCapStyle(cap);
    return result;
}

// A plot with one line on the cursor layer, clipped to the axis rectangle, drawn by the given item.
struct MarkerPlot
{
    MarkerPlot(QCPItemLine* (*make)(QCustomPlot*), MarkerCase const& c)
    {
        plot.resize(240, 160);
        plot.setBackground(QBrush(QColor(30, 30, 40)));
        plot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
        QCPItemLine* line = make(&plot);
        line->setLayer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
        line->setClipAxisRect(plot.axisRect());
        line->setAntialiased(c.antialiased);
        line->setPen(c.pen);
        for (QCPItemPosition* position : {line->start, line->end})
            position->setType(QCPItemPosition::ptAbsolute);
        line->start->setCoords(c.from);
        line->end->setCoords(c.to);
        plot.replot();
        QCoreApplication::processEvents();
    }
    JyxPlot plot;
};

QCPItemLine* libraryLine(QCustomPlot* plot) { return new QCPItemLine(plot); }
QCPItemLine* marker(QCustomPlot* plot) { return new CursorMarker(plot); }

} // namespace

TEST(CursorMarker, LooksLikeTheLibraryStroke)
{
    QColor const orange(240, 140, 20);
    MarkerCase const cases[] = {
        {"round capped, as the rows draw it", pen(orange, 3, Qt::RoundCap), {100, 80}, {110, 80}, true},
        {"without antialiasing", pen(orange, 3, Qt::RoundCap), {100, 80}, {110, 80}, false},
        {"square cap, half-transparent", pen(QColor(20, 200, 90, 128), 2, Qt::SquareCap), {60, 50}, {90, 50}, true},
        {"wide flat pen", pen(Qt::white, 7, Qt::FlatCap), {40, 100}, {52, 100}, true},
        {"fractional width", pen(orange, 2.5, Qt::RoundCap), {120, 70}, {130, 70}, true},
        {"cut by the axis rectangle's left edge", pen(orange, 3, Qt::RoundCap), {-20, 80}, {30, 80}, true},
        {"slanted", pen(orange, 3, Qt::RoundCap), {100, 70}, {110, 75}, true},
        {"off whole pixels", pen(orange, 3, Qt::RoundCap), {100.5, 80.25}, {110.5, 80.25}, true},
    };
    for (MarkerCase const& c : cases) {
        MarkerPlot library(libraryLine, c);
        MarkerPlot prepared(marker, c);
        QImage const expected = library.plot.grab().toImage();
        EXPECT_TRUE(prepared.plot.grab().toImage() == expected) << c.name;
        // Drawn a second time from the kept picture, and into a scaled export.
        prepared.plot.replot();
        EXPECT_TRUE(prepared.plot.grab().toImage() == expected) << c.name;
        EXPECT_TRUE(prepared.plot.toPixmap(480, 320, 2.0).toImage() == library.plot.toPixmap(480, 320, 2.0).toImage())
            << c.name;
    }
}

TEST(CursorMarker, FollowsAPenChange)
{
    MarkerCase const first{"first", pen(Qt::red, 3, Qt::RoundCap), {100, 80}, {110, 80}, true};
    MarkerPlot prepared(marker, first);
    QCPItemLine* line = qobject_cast<QCPItemLine*>(prepared.plot.item(0));
    ASSERT_TRUE(line);
    QPen const blue = pen(Qt::blue, 4, Qt::RoundCap);
    line->setPen(blue);
    prepared.plot.replot();
    MarkerCase const second{"second", blue, {100, 80}, {110, 80}, true};
    MarkerPlot library(libraryLine, second);
    EXPECT_TRUE(prepared.plot.grab().toImage() == library.plot.grab().toImage());
}

// Markers of the same pen share one picture: markers of several pens on one plot, and a marker
// whose picture went when the shared set started again after many pens, still look like the
// library's strokes.
TEST(CursorMarker, SharedPicturesStayTheirPens)
{
    QPen const red = pen(Qt::red, 3, Qt::RoundCap);
    QPen const blue = pen(Qt::blue, 3, Qt::RoundCap);
    auto build = [&](QCPItemLine* (*make)(QCustomPlot*), JyxPlot& plot) {
        plot.resize(240, 160);
        plot.setBackground(QBrush(QColor(30, 30, 40)));
        plot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
        int y = 40;
        for (QPen const& each : {red, blue, red}) {
            QCPItemLine* line = make(&plot);
            line->setLayer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
            line->setClipAxisRect(plot.axisRect());
            line->setPen(each);
            for (QCPItemPosition* position : {line->start, line->end})
                position->setType(QCPItemPosition::ptAbsolute);
            line->start->setCoords(100, y);
            line->end->setCoords(110, y);
            y += 20;
        }
        plot.replot();
        QCoreApplication::processEvents();
    };
    JyxPlot library;
    build(libraryLine, library);
    JyxPlot prepared;
    build(marker, prepared);
    QImage const expected = library.grab().toImage();
    EXPECT_TRUE(prepared.grab().toImage() == expected);

    // Many other pens drawn elsewhere start the shared set again.
    MarkerCase c{"other", red, {100, 80}, {110, 80}, true};
    MarkerPlot others(marker, c);
    QCPItemLine* other = qobject_cast<QCPItemLine*>(others.plot.item(0));
    ASSERT_TRUE(other);
    for (int i = 0; i < 300; ++i) {
        other->setPen(pen(QColor(i % 256, 100, 200), 3, Qt::RoundCap));
        others.plot.replot();
    }
    prepared.replot();
    EXPECT_TRUE(prepared.grab().toImage() == expected);
}

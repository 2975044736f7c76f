// The plot widget: screen refresh of a hinted replot, queued replots that share one, curves drawn
// again only when they changed, and the dimmed highlight of a hovered or dragged row.

#include "support_PlotFixtures.h"

#include "plots/base/JyxGraph.h"
#include "plots/base/JyxItemText.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Records the rectangles of the paint events a widget receives.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    QList<QRect> rects;
};

struct ShownPlot
{
    ShownPlot()
    {
        plot.resize(300, 200);
        plot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
        plot.replot();
        QCoreApplication::processEvents();
    }
    JyxPlot plot;
};

struct RefreshCase
{
    char const* name;
    QCustomPlot::RefreshPriority priority;
    QRectF hint;
    bool immediateHint;
    bool wholeWidget;
    bool synchronous;
};

TEST(JyxPlot, ReplotRefreshesTheHintOrTheWholeWidget)
{
    RefreshCase const cases[] = {
        {"queued with a hint", QCustomPlot::rpQueuedRefresh, QRectF(10, 0, 20, 300), false, false, false},
        {"empty hint away from the origin", QCustomPlot::rpQueuedRefresh, QRectF(5, 5, 0, 0), false, true, false},
        {"no hint", QCustomPlot::rpRefreshHint, QRectF(), false, true, false},
        {"immediate", QCustomPlot::rpImmediateRefresh, QRectF(10, 0, 20, 300), false, true, true},
        {"hint while immediate refresh is asked", QCustomPlot::rpRefreshHint, QRectF(10, 0, 20, 300), true, true,
         true},
    };
    for (RefreshCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ShownPlot shown;
        shown.plot.setPlottingHint(QCP::phImmediateRefresh, c.immediateHint);
        PaintSpy spy(&shown.plot);
        shown.plot.replot(c.priority, c.hint);
        if (c.synchronous) {
            ASSERT_EQ(spy.rects.size(), 1);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(spy.rects.isEmpty());
        QRect const expected = c.wholeWidget ? shown.plot.rect() : QRect(10, 0, 20, 200);
        EXPECT_EQ(spy.rects.first(), expected);
    }
}

TEST(JyxPlot, CursorRefreshRefreshesOnlyItsRectangle)
{
    ShownPlot shown;
    PaintSpy spy(&shown.plot);
    shown.plot.refreshCursorLayers(QRectF(40, 10, 8, 30));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.rects.size(), 1);
    EXPECT_EQ(spy.rects.first(), QRect(40, 10, 8, 30));
}

// A plot with three graphs of data on the default axes and a cursor marker above them.
struct CurvePlot : ShownPlot
{
    CurvePlot()
    {
        for (int g = 0; g < 3; ++g) {
            auto* graph = new JyxGraph(plot.xAxis, plot.yAxis);
            QVector<double> keys, values;
            for (int i = 0; i <= 100; ++i) {
                keys.append(i);
                values.append(std::sin(i / 10.0 + g));
            }
            graph->setData(keys, values, true);
            graph->setPen(QPen(QColor(50 + 60 * g, 200, 100)));
            graphs.append(graph);
        }
        plot.xAxis->setRange(0, 100);
        plot.yAxis->setRange(-1.5, 1.5);
        cursor = new QCPItemLine(&plot);
        cursor->setLayer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
        cursor->start->setType(QCPItemPosition::ptAbsolute);
        cursor->end->setType(QCPItemPosition::ptAbsolute);
        cursor->setPen(QPen(Qt::blue, 3));
        plot.replot();
    }

    QList<int> renders() const
    {
        QList<int> counts;
        for (JyxGraph* graph : graphs)
            counts.append(graph->renderCount());
        return counts;
    }

    void moveCursor(int x)
    {
        cursor->start->setCoords(x, 20);
        cursor->end->setCoords(x, 180);
        plot.refreshCursorLayers(QRectF(x - 30, 0, 60, 200));
    }

    QList<JyxGraph*> graphs;
    QCPItemLine* cursor = nullptr;
};

TEST(JyxPlot, CursorMovesDrawNoCurve)
{
    CurvePlot shown;
    QList<int> const before = shown.renders();
    for (int x = 50; x < 250; x += 10)
        shown.moveCursor(x);
    EXPECT_EQ(shown.renders(), before);
}

TEST(JyxPlot, CurvesAreDrawnOnceAfterWhatChangesThem)
{
    struct Trigger
    {
        char const* name;
        std::function<void(CurvePlot&)> change;
        bool redraws;
    };
    Trigger const triggers[] = {
        {"key range", [](CurvePlot& p) { p.plot.xAxis->setRange(10, 90); }, true},
        {"value range", [](CurvePlot& p) { p.plot.yAxis->setRange(-2, 2); }, true},
        {"data", [](CurvePlot& p) { p.graphs[1]->addData(101, 0.5); }, true},
        {"removed data", [](CurvePlot& p) { p.graphs[2]->removeDataBefore(5); }, true},
        {"line style", [](CurvePlot& p) { p.graphs[0]->setLineStyle(QCPGraph::lsStepLeft); }, true},
        {"scatter style", [](CurvePlot& p) { p.graphs[0]->setScatterStyle(QCPScatterStyle::ssDisc); }, true},
        {"adaptive sampling", [](CurvePlot& p) { p.graphs[0]->setAdaptiveSampling(false); }, true},
        {"resize", [](CurvePlot& p) { p.plot.resize(320, 210); QCoreApplication::processEvents(); }, true},
        {"invalidateGraphsCache", [](CurvePlot& p) { p.plot.invalidateGraphsCache(); }, true},
        {"same line style", [](CurvePlot& p) { p.graphs[0]->setLineStyle(QCPGraph::lsLine); }, false},
        {"pen of the base class", [](CurvePlot& p) { p.graphs[0]->setPen(QPen(Qt::red)); }, false},
    };
    for (Trigger const& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        CurvePlot shown;
        QList<int> const before = shown.renders();
        trigger.change(shown);
        shown.moveCursor(120);
        QCoreApplication::processEvents();
        shown.moveCursor(130);
        QList<int> const after = shown.renders();
        for (int g = 0; g < before.size(); ++g)
            EXPECT_EQ(after[g] - before[g], trigger.redraws ? 1 : 0) << "graph " << g;
    }
}

// Requests for a replot from the event loop (the library asks for one after every step of a
// drag, the rows after a change) share one; none is left to run once a full replot has drawn what
// they asked for, as a cursor refresh does while the curves are stale. A request after that
// full replot gets its own.
TEST(JyxPlot, QueuedReplotsAreLeftOutAfterAFullOne)
{
    CurvePlot shown;
    QList<int> const before = shown.renders();
    auto drawnSince = [&](int times) {
        QList<int> const now = shown.renders();
        for (int g = 0; g < before.size(); ++g)
            EXPECT_EQ(now[g] - before[g], times) << "graph " << g;
    };
    shown.plot.xAxis->setRange(10, 90);
    shown.plot.replot(QCustomPlot::rpQueuedReplot);
    static_cast<QCustomPlot&>(shown.plot).replot(QCustomPlot::rpQueuedReplot);
    shown.moveCursor(120);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    drawnSince(1);

    shown.plot.xAxis->setRange(20, 80);
    shown.plot.replot(QCustomPlot::rpQueuedReplot);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    drawnSince(2);
}

TEST(JyxPlot, PictureAfterCursorMovesEqualsAFullRender)
{
    CurvePlot shown;
    for (int x = 40; x < 260; x += 7)
        shown.moveCursor(x);
    QCoreApplication::processEvents();
    QImage const moved = shown.plot.grab().toImage();
    shown.plot.invalidateGraphsCache();
    shown.plot.replot();
    QImage const full = shown.plot.grab().toImage();
    EXPECT_TRUE(moved == full);
    // The marker is there, where it was put last.
    EXPECT_TRUE(near(moved.pixelColor(257, 100), QColor(Qt::blue), 30));
}

// A refresh of several rectangles that overlap draws an item reaching into them once: a
// half-transparent slanted line through the overlap looks as a full render draws it, and the
// screen gets the rectangles.
TEST(JyxPlot, SeveralRectanglesDrawAnItemOnceWhereTheyOverlap)
{
    CurvePlot shown;
    shown.cursor->setPen(QPen(QColor(0, 0, 255, 120), 3));
    PaintSpy spy(&shown.plot);
    for (int x = 60; x < 200; x += 13) {
        shown.cursor->start->setCoords(x, 20);
        shown.cursor->end->setCoords(x + 20, 180);
        spy.rects.clear();
        shown.plot.refreshCursorLayers(
            QVector<QRectF>{QRectF(x - 30, 0, 80, 110), QRectF(x - 30, 90, 80, 110)});
        QCoreApplication::processEvents();
        ASSERT_EQ(spy.rects.size(), 1);
        EXPECT_EQ(spy.rects.first(), QRect(x - 30, 0, 80, 200));
    }
    QImage const moved = shown.plot.grab().toImage();
    shown.plot.invalidateGraphsCache();
    shown.plot.replot();
    EXPECT_TRUE(moved == shown.plot.grab().toImage());
}

// Value texts and markers that are hidden leave nothing behind on a cursor refresh, and show again
// when shown; each text is drawn inside its box.
TEST(JyxPlot, CursorItemsHiddenAndShownAgainMatchAFullRender)
{
    CurvePlot shown;
    QList<JyxItemText*> texts;
    for (QString const& string : {QStringLiteral("-12.345"), QStringLiteral("Lap 3")}) {
        auto* text = new JyxItemText(&shown.plot);
        text->setLayer(QStringLiteral("legend"));
        text->position->setType(QCPItemPosition::ptAbsolute);
        text->position->setCoords(150, 60 + 40 * texts.size());
        text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setColor(Qt::red);
        text->setText(string);
        texts.append(text);
    }
    auto matchesFullRender = [&shown] {
        QImage const moved = shown.plot.grab().toImage();
        shown.plot.invalidateGraphsCache();
        shown.plot.replot();
        QImage const full = shown.plot.grab().toImage();
        return moved == full;
    };
    QRectF const whole(0, 0, 300, 200);
    shown.plot.refreshCursorLayers(whole);
    QCoreApplication::processEvents();
    EXPECT_TRUE(matchesFullRender());
    QImage const image = shown.plot.grab().toImage();
    for (JyxItemText* text : texts) {
        QRect const box = text->boundingRect().toAlignedRect();
        int inside = 0;
        int outside = 0;
        for (int y = box.top() - 6; y <= box.bottom() + 6; ++y)
            for (int x = box.left() - 6; x <= box.right() + 6; ++x)
                if (near(image.pixelColor(x, y), QColor(Qt::red), 60))
                    ++(box.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 5) << qPrintable(text->text());
        EXPECT_EQ(outside, 0) << qPrintable(text->text());
    }

    for (JyxItemText* text : texts)
        text->setVisible(false);
    shown.cursor->setVisible(false);
    // Twice: the second refresh finds the layers empty already.
    shown.plot.refreshCursorLayers(QRectF(100, 0, 100, 200));
    shown.plot.refreshCursorLayers(QRectF(100, 0, 100, 200));
    QCoreApplication::processEvents();
    EXPECT_TRUE(matchesFullRender());
    shown.plot.refreshCursorLayers(QRectF(100, 0, 100, 200));
    texts.first()->setVisible(true);
    shown.cursor->setVisible(true);
    shown.moveCursor(60);
    shown.plot.refreshCursorLayers(whole);
    QCoreApplication::processEvents();
    EXPECT_TRUE(matchesFullRender());
    EXPECT_TRUE(near(shown.plot.grab().toImage().pixelColor(60, 100), QColor(Qt::blue), 30));
}

// The library's selection rectangle lies on a layer of its own that a cursor move draws only
// while the rectangle is dragged out: before, during and after a drag the picture after cursor
// moves is the full render's.
TEST(JyxPlot, CursorMovesBesideASelectionRectangleMatchAFullRender)
{
    struct RectAccess : QCPSelectionRect
    {
        using QCPSelectionRect::moveSelection;
        using QCPSelectionRect::startSelection;
    };
    CurvePlot shown;
    QCPSelectionRect* selection = shown.plot.selectionRect();
    ASSERT_NE(selection, nullptr);
    auto matchesFullRender = [&shown] {
        QCoreApplication::processEvents();
        QImage const moved = shown.plot.grab().toImage();
        shown.plot.invalidateGraphsCache();
        shown.plot.replot();
        return moved == shown.plot.grab().toImage();
    };
    auto sweep = [&shown] {
        for (int x = 40; x < 260; x += 23)
            shown.moveCursor(x);
    };
    selection->setPen(QPen(Qt::red, 2));
    sweep();
    EXPECT_TRUE(matchesFullRender());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(220, 160), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    (selection->*&RectAccess::startSelection)(&press);
    (selection->*&RectAccess::moveSelection)(&move);
    ASSERT_TRUE(selection->isActive());
    sweep();
    EXPECT_TRUE(matchesFullRender());
    EXPECT_TRUE(near(shown.plot.grab().toImage().pixelColor(50, 100), QColor(Qt::red), 60));

    selection->cancel();
    sweep();
    EXPECT_TRUE(matchesFullRender());
    EXPECT_FALSE(near(shown.plot.grab().toImage().pixelColor(50, 100), QColor(Qt::red), 60));
}

TEST(JyxPlot, PaintBuffersDoNotGrowWithTheGraphs)
{
    CurvePlot shown;
    qint64 const few = shown.plot.paintBufferBytes();
    for (int g = 0; g < 50; ++g)
        new JyxGraph(shown.plot.xAxis, shown.plot.yAxis);
    shown.plot.replot();
    EXPECT_EQ(shown.plot.paintBufferBytes(), few);
    EXPECT_LE(few, qint64(6) * shown.plot.width() * shown.plot.height() * 4);
}

// Two rows without axes on a plain background: what is dimmed shows at half brightness.
struct TwoRows : ShownPlot
{
    TwoRows()
    {
        plot.resize(200, 200);
        QCoreApplication::processEvents();
        plot.setBackground(QBrush(QColor(200, 120, 40)));
        plot.plotLayout()->clear();
        plot.plotLayout()->setRowSpacing(0);
        for (int i = 0; i < 2; ++i) {
            auto* rect = new QCPAxisRect(&plot, false);
            rect->setAutoMargins(QCP::msNone);
            rect->setMargins(QMargins());
            plot.plotLayout()->addElement(i, 0, rect);
            rows.append(rect);
        }
        plot.replot();
    }
    QList<QCPAxisRect*> rows;
};

TEST(JyxPlot, HighlightDimsAllButTheBandOfTheElement)
{
    QColor const full(200, 120, 40);
    QColor const half(100, 60, 20);
    QColor const quarter(50, 30, 10);

    TwoRows shown;
    ASSERT_EQ(shown.rows[1]->outerRect(), QRect(0, 100, 200, 100));
    shown.plot.setHoveredElement(shown.rows[1]);
    QImage image = shown.plot.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(50, 95), full));   // 10 px above the row belongs to its band
    EXPECT_TRUE(near(image.pixelColor(50, 88), half));   // above the band
    EXPECT_TRUE(near(image.pixelColor(50, 185), full));
    EXPECT_TRUE(near(image.pixelColor(50, 195), half));  // the band ends 10 px above the bottom

    shown.plot.setDraggedElement(shown.rows[0]);
    image = shown.plot.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(50, 40), full));     // dragged: clear
    EXPECT_TRUE(near(image.pixelColor(50, 150), half));    // hovered: dimmed once
    EXPECT_TRUE(near(image.pixelColor(50, 195), quarter)); // the rest: twice

    shown.plot.setHoveredElement(nullptr);
    shown.plot.setDraggedElement(nullptr);
    image = shown.plot.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(50, 195), full));
}

} // namespace

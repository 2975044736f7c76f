// One histogram plot: stacking, axes and their ticks, label thinning, the hover readout and bar
// labels, dimming (pixels), and the lifetime of bars and labels across rebuilds.

#include "support_PlotFixtures.h"
#include "TestSupport.h"

#include "plots/histogram/HistogramTicker.h"
#include "plots/histogram/HistogramWidget.h"
#include "plots/histogram/HistogramsWidget.h"

#include "model/values/Units.h"
#include "model/views/DataHistogramView.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace pellwick::test {
namespace {

// A histogram of given container values.
class FixedHistogram : public HistogramView
{
public:
    // The start is the left edge of the first container, not its middle. The containers follow
    // without gaps, one for each value.
    FixedHistogram(double start, double width, QVector<double> values, QColor color = QColor(200, 40, 40))
        : start(start)
        , width(width)
        , values(std::move(values))
        , color(color)
    {
    }

    double getContainerStart() override { return start; }
    // Derived from the number of values, so the range always fits them: four values from 2750 in
    // steps of 500 end at 4750.
    double getContainerEnd() override { return start + width * values.size(); }
    double getContainerWidth() override { return width; }
    double getMinValue() override { return 0; }
    // Needs at least one value, because the iterator found is dereferenced.
    double getMaxValue() override { return *std::max_element(values.begin(), values.end()); }
    QString getXLabel() override { return QStringLiteral("RPM"); }
    QString getYLabel() override { return QStringLiteral("Time"); }
    // Without an x unit the axis label is the bare "RPM" that the tests expect.
    Unit const* getXUnit() override { return nullptr; }
    Unit const* getDisplayXUnit() override { return nullptr; }
    Unit const* getYUnit() override { return Unit::getSpecificUnit(Unit::Specific(32)); }
    Unit const* getDisplayYUnit() override { return Unit::getSpecificUnit(Unit::Specific(32)); }
    // An index outside the values gives NaN instead of an out-of-range access.
    double getValue(int i) override { return values.value(i, std::nan("")); }
    // The requested range and count are ignored; the containers stay as they were constructed.
    QVector<double> getValues(double, double, int) override { return values; }
    QVector<double> getValues() override { return values; }
    QColor getColor() override { return color; }

    double start;
    double width;
    QVector<double> values;
    QColor color;
};

// With the default start and width the middle of container i is 3000 + 500 * i, which is how the
// tests choose their hover keys: 3500 is container 1 and 8000 is container 10.
JyxReference<HistogramView> fixed(QVector<double> values, QColor color = QColor(200, 40, 40), double start = 2750,
                                  double width = 500)
{
    return JyxReference<HistogramView>(new FixedHistogram(start, width, std::move(values), color));
}

class HistogramWidgetTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The plot goes first, so that messages from its destruction are checked as well. The one
        // message tolerated below comes from Qt platform plugins without support for size hints;
        // any other fails the test.
        plot.reset();
        for (QString const& problem : messages.problems())
            EXPECT_EQ(problem, QStringLiteral("This plugin does not support propagateSizeHints()"));
    }

    // The plot is sized and exposed before it gets its views, so pixel positions refer to a real
    // layout. The fixture keeps ownership of the returned pointer. Assigning a new plot would
    // build it while the old one still lives, so tests that open a second one reset the first
    // beforehand.
    HistogramWidget* open(QList<JyxReference<HistogramView>> const& views, int width = 600, int height = 400)
    {
        plot = std::make_unique<HistogramWidget>(true);
        plot->resize(width, height);
        plot->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        plot->addViews(views, true);
        return plot.get();
    }

    // The widget position of a plot coordinate.
    QPointF at(double key, double value = 0.1) const
    {
        // Uses the axis ranges of the moment: a position has to be computed after a range change
        // or a resize, not kept across it.
        return QPointF(plot->xAxis->coordToPixel(key), plot->yAxis->coordToPixel(value));
    }

    // Declared before the plot, so it is constructed earlier and destroyed later and can hear
    // everything the plot reports. The colour scheme likewise stands before a plot is built.
    MessageCatcher messages;
    ScopedPlotState scheme{ColorScheme::COLOR_SCHEME_DARK};
    std::unique_ptr<HistogramWidget> plot;
};

TEST_F(HistogramWidgetTest, ContainerLayoutFromAValueRange)
{
    struct Case
    {
        // The first line is the input; the second is the expected left edge, container width and
        // right edge.
        double start, width;
        double first, containerWidth, end;
    };
    QList<Case> const cases = {
        // 3012 to 13870 RPM in 22 containers: middles on multiples of 500.
        {3012, (13870.0 - 3012) / 22, 2750, 500, 13750},
        // Constant values: one container about a tenth of the value wide, centred on it.
        {5000, 0, 4750, 500, 5250},
        {-0.5, 0, -0.525, 0.05, -0.475},
        {0, 0, -0.5, 1, 0.5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.start);
        // For the first case the raw width of about 493.5 rounds to 500, the middle nearest to
        // 3012 is 3000, and half a container less gives 2750; 22 containers then end at 13750. A
        // width of 0 stands for constant values and gives one container although 22 are asked for.
        // Its width follows the magnitude, so -0.5 gives a positive 0.05.
        HistogramsWidget::ContainerProperties const p = HistogramsWidget::containersFor(c.start, c.width, 22);
        EXPECT_NEAR(p.start, c.first, 1e-9);
        EXPECT_NEAR(p.width, c.containerWidth, 1e-9);
        EXPECT_NEAR(p.end, c.end, 1e-9);
    }
    HistogramsWidget::ContainerProperties const p = HistogramsWidget::containersFor(3012, (13870.0 - 3012) / 22, 22);
    DataHistogramView const view(constantSeries(5000), p.start, p.width, p.end, Qt::red);
    // The cast is needed because getRangeValues() is not const. The middles come from the layout
    // and not from the data: the series is constant, yet all 22 are there, the last at 3000 + 21 *
    // 500 = 13500.
    QVector<double> const middles = const_cast<DataHistogramView&>(view).getRangeValues();
    ASSERT_EQ(middles.size(), 22);
    EXPECT_EQ(middles.first(), 3000);
    EXPECT_EQ(middles.last(), 13500);
}

TEST_F(HistogramWidgetTest, TwoLapsStackTheFirstOnTopAndNameTheTimeInLap)
{
    JyxReference<HistogramView> const first = fixed({1, 3, 0, 2}, QColor(200, 40, 40));
    JyxReference<HistogramView> const second = fixed({2, 1, 1, 0}, QColor(40, 40, 200));
    open({first, second});
    HistogramBars* const top = plot->getBarsByView().value(first);
    HistogramBars* const bottom = plot->getBarsByView().value(second);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->barBelow(), bottom);
    EXPECT_EQ(bottom->barAbove(), top);
    EXPECT_EQ(plot->yAxis->label(), QStringLiteral("Time In Lap [s]"));
    EXPECT_EQ(plot->xAxis->label(), QStringLiteral("RPM"));
    // The total runs over both laps, 6 s and 4 s, and is the base for percentages.
    EXPECT_EQ(plot->getTotal(), 10);
    EXPECT_EQ(HistogramWidget::axisTicks(plot->xAxis), QVector<double>({3000, 3500, 4000, 4500}));
    // Ticks stand on the container middles, while the axis reaches the outer edges, half a
    // container further on either side.
    EXPECT_EQ(plot->xAxis->range(), QCPRange(2750, 4750));

    // The top of the stack is drawn in the first lap's colour (lightened on the dark scheme).
    QImage const image = plot->grab().toImage();
    // In container 1 the second lap fills 0 to 1 s and the first lap 1 to 4 s, so 3.5 lies in the
    // upper bar and 0.5 in the lower one.
    QPointF const topOfStack = at(3500, 3.5);
    EXPECT_TRUE(near(image.pixelColor(topOfStack.toPoint()), QColor(200, 40, 40).lighter(125)));
    QPointF const below = at(3500, 0.5);
    EXPECT_TRUE(near(image.pixelColor(below.toPoint()), QColor(40, 40, 200).lighter(125)));

    plot.reset();
    open({first});
    // A single lap gets a different label; the two spaces before the unit are part of the expected
    // text.
    EXPECT_EQ(plot->yAxis->label(), QStringLiteral("Time  [s]"));
}

TEST_F(HistogramWidgetTest, LeftAxisTakesEightStepsAndTheRightOneShowsPercent)
{
    // Largest stack 3 of 6 s: step roundRange(3 / 8) = 0.4, top 3.2 s; 3.2 / 6 = 53.3 %.
    open({fixed({1, 3, 0, 2})});
    EXPECT_NEAR(plot->yAxis->range().upper, 8 * 0.4, 1e-12);
    EXPECT_EQ(plot->yAxis->range().lower, 0);
    QVector<double> const ticks = HistogramWidget::axisTicks(plot->yAxis);
    // Eight steps give nine ticks, as zero counts too.
    ASSERT_EQ(ticks.size(), 9);
    EXPECT_NEAR(ticks.last(), 3.2, 1e-12);
    EXPECT_NEAR(plot->yAxis2->range().upper, 3.2 / 6 * 100, 1e-9);
    QVector<double> const percent = HistogramWidget::axisTicks(plot->yAxis2);
    ASSERT_EQ(percent.size(), 9);
    // The right axis rounds its ticks on its own: one left step of 0.4 s out of 6 s would be 6.67
    // %, but the first tick above zero is at 8 %.
    EXPECT_NEAR(percent.at(1), 8, 1e-12);
    EXPECT_TRUE(plot->yAxis2->visible());
    EXPECT_EQ(plot->yAxis2->label(), QStringLiteral("Percent (%)"));

    // All empty: 0 to 10 in steps of 1, right axis 0 to 100.
    plot.reset();
    // With a total of 0 there is no share to derive the right axis from, so both axes take fixed
    // ranges.
    open({fixed({0, 0, 0})});
    EXPECT_EQ(plot->yAxis->range(), QCPRange(0, 10));
    EXPECT_EQ(HistogramWidget::axisTicks(plot->yAxis).size(), 11);
    EXPECT_EQ(HistogramWidget::axisTicks(plot->yAxis).at(1), 1);
    EXPECT_EQ(plot->yAxis2->range(), QCPRange(0, 100));
}

TEST_F(HistogramWidgetTest, LabelsThinToEveryPowerOfTwo)
{
    QVector<QString> labels;
    for (int i = 0; i < 20; ++i)
        labels.append(QString::number(i));
    struct Case
    {
        int needed;
        int available;
        int every;
    };
    // The whole part of needed / available is the exponent: 0.9 keeps every label, 1.5 every
    // second, 2.5 every fourth and 3.5 every eighth. With no space available nothing is thinned,
    // which also avoids a division by zero.
    QList<Case> const cases = {{90, 100, 1}, {150, 100, 2}, {250, 100, 4}, {350, 100, 8}, {350, 0, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.needed);
        QVector<QString> const thinned = HistogramWidget::thinLabels(labels, c.needed, c.available);
        // Dropped labels become empty strings instead of being removed, so the list keeps its
        // length and each label stays with its tick.
        for (int i = 0; i < labels.size(); ++i)
            EXPECT_EQ(thinned.at(i), i % c.every == 0 ? labels.at(i) : QString()) << i;
    }

    // A narrow plot thins its container labels; a wide one keeps them.
    open({fixed(QVector<double>(22, 1.0))}, 1600, 300);
    QVector<QString> wide = plot->refreshAxisLabels(plot->xAxis);
    EXPECT_EQ(wide.count(QString()), 0);
    plot->resize(300, 300);
    QVector<QString> const narrow = plot->refreshAxisLabels(plot->xAxis);
    // Keeping every second of 22 labels already leaves 11 empty, so this holds from the first
    // thinning step on.
    EXPECT_GT(narrow.count(QString()), 10);
    // Index 0 is a multiple of every step, so the first label survives any thinning.
    EXPECT_EQ(narrow.first(), QStringLiteral("3000"));
}

TEST_F(HistogramWidgetTest, BorderBetweenContainersPicksTheLeftOne)
{
    open({fixed({1, 2, 3, 0})});
    HistogramBars* const bars = plot->getBarsByView().first();
    // 3250 is the right edge of container 0 and the left edge of container 1. A container owns its
    // right edge but not its left one, so 2750 at the very start hits nothing.
    EXPECT_EQ(bars->hitTest(QPointF(3250, 0)), 0);
    EXPECT_EQ(bars->hitTest(QPointF(3249, 0)), 0);
    EXPECT_EQ(bars->hitTest(QPointF(3253, 0)), 1);
    EXPECT_EQ(bars->hitTest(QPointF(2750, 0)), -1);
    // An empty bar is never hit.
    EXPECT_EQ(bars->hitTest(QPointF(4500, 0)), -1);
}

TEST_F(HistogramWidgetTest, ReadoutShowsTimeAndShareAndStaysBelowTheAxisTop)
{
    // 22 narrow containers: the readout is wider than one of them.
    QVector<double> values(22, 1.0);
    // The values add up to 12.345 + 149.5 + 20 * 1 = 181.845 s, of which 12.345 s is 6.789 %.
    // Container 1 is the highest bar and serves the check against the axis top.
    values[0] = 12.345;
    values[1] = 169.5 - 20;
    open({fixed(values)});
    plot->hoverAt(at(3000));
    QCPItemText* const text = plot->getValueText();
    ASSERT_TRUE(text->visible());
    EXPECT_EQ(text->text(), QStringLiteral("12.345 s\n6.789 %"));

    HistogramBars* const bars = plot->getBarsByView().first();
    QFontMetrics const metrics(text->font());
    // Half the width of the wider text line, converted from pixels to axis units so that it can be
    // compared with container edges.
    double const half =
        bars->pixelWidthToValueWidth(std::max(metrics.horizontalAdvance(QStringLiteral("12.345 s")),
                                              metrics.horizontalAdvance(QStringLiteral("6.789 %")))) / 2;
    // Half a container is 250. Only a wider readout would stick out to the left of the first
    // container, so without this the next check would not exercise the shift.
    ASSERT_GT(half, 250);
    // The text is centred on its position. Instead of 3000 it moves right until its left edge
    // stands 50, a tenth of a container, inside the axis start.
    EXPECT_NEAR(text->position->coords().x(), 2750 + half + 50, 1e-9);

    // The highest bar: the readout block ends at the axis top at the latest.
    plot->hoverAt(at(3500));
    // The space the readout takes above its position, in axis units: one font height plus two line
    // spacings.
    double const block = bars->pixelHeightToValueHeight(metrics.height() + 2 * metrics.lineSpacing());
    EXPECT_LE(text->position->coords().y() + block, plot->yAxis->range().upper + 1e-9);

    // Off the bars: hidden.
    plot->hoverAt(QPointF(1, 1));
    EXPECT_FALSE(text->visible());
}

TEST_F(HistogramWidgetTest, BarLabelsOnlyWithSeveralLapsAndJoinedAtTheEnds)
{
    QVector<double> small(22, 1.0);
    open({fixed(small)});
    // Bars of 1 s on a scale to 100 leave plenty of room above, so missing space cannot be the
    // reason for the hidden labels.
    plot->yAxis->setRange(0, 100);
    plot->hoverAt(at(8000));
    HistogramBars* const only = plot->getBarsByView().first();
    // The hover did register; with one lap the bar's own labels stay hidden all the same.
    EXPECT_EQ(only->getHoveredIndex(), 10);
    EXPECT_FALSE(only->getLeftLabel()->visible());
    EXPECT_FALSE(only->getRightLabel()->visible());

    plot.reset();
    // The second lap adds no time, so the total stays 22 s and the first lap's 1 s is 1 / 22 =
    // 4.545 %.
    QVector<double> empty(22, 0.0);
    JyxReference<HistogramView> const first = fixed(small, QColor(200, 40, 40));
    JyxReference<HistogramView> const second = fixed(empty, QColor(40, 40, 200));
    open({first, second}, 1600, 600);
    // Room above the stacks for the labels.
    plot->yAxis->setRange(0, 100);
    plot->hoverAt(at(8000));
    HistogramBars* const top = plot->getBarsByView().value(first);
    HistogramBars* const bottom = plot->getBarsByView().value(second);
    EXPECT_TRUE(top->getLeftLabel()->visible());
    EXPECT_TRUE(top->getRightLabel()->visible());
    EXPECT_EQ(top->getLeftLabel()->text(), QStringLiteral("1.000 s"));
    EXPECT_EQ(top->getRightLabel()->text(), QStringLiteral("4.545 %"));
    // The lap without time in that container reads 0, never NaN.
    EXPECT_EQ(bottom->getHoveredIndex(), 10);
    // Both texts are joined because it does not matter here which label carries the percentage.
    QString const bottomTexts = bottom->getLeftLabel()->text() + bottom->getRightLabel()->text();
    EXPECT_TRUE(bottomTexts.contains(QStringLiteral("0.000 %")));
    EXPECT_FALSE(bottomTexts.contains(QStringLiteral("nan")));

    // Near either end the pair collapses to one label with the joint text.
    plot->hoverAt(at(3000));
    // The first container has no room to its left, so only the right label remains; at 13500, the
    // last container, it is the other way round.
    EXPECT_FALSE(top->getLeftLabel()->visible());
    EXPECT_TRUE(top->getRightLabel()->visible());
    EXPECT_EQ(top->getRightLabel()->text(), QStringLiteral("1.000 s / 4.545 %"));
    plot->hoverAt(at(13500));
    EXPECT_TRUE(top->getLeftLabel()->visible());
    EXPECT_FALSE(top->getRightLabel()->visible());
    EXPECT_EQ(top->getLeftLabel()->text(), QStringLiteral("1.000 s / 4.545 %"));

    // Leaving the plot hides everything and undims.
    QEvent leave(QEvent::Leave);
    // sendEvent() delivers at once, so the checks can follow without running the event loop.
    QCoreApplication::sendEvent(plot.get(), &leave);
    EXPECT_FALSE(plot->getValueText()->visible());
    EXPECT_EQ(top->getHoveredIndex(), -1);
    EXPECT_FALSE(top->getLeftLabel()->visible());
}

TEST_F(HistogramWidgetTest, HoverDimsOtherBarsButNotTheirPens)
{
    QColor const lap(200, 40, 40);
    // Equal bars of 2 s, so a height of 1 is well inside each of them and away from the outlines.
    open({fixed({2, 2, 2, 2}, lap)});
    QColor const drawn = lap.lighter(125);
    plot->hoverAt(at(3500));
    QImage const image = plot->grab().toImage();
    // Inside the hovered bar: full colour. Inside another: the colour at alpha 0.1 over black.
    EXPECT_TRUE(near(image.pixelColor(at(3500, 1).toPoint()), drawn));
    // The lightened colour is (250, 50, 50), which leaves about (25, 5, 5) at a tenth of its
    // strength. The comparison gets a tolerance for rounding in the blending.
    QColor const dimmed(qRound(drawn.red() * 0.1), qRound(drawn.green() * 0.1), qRound(drawn.blue() * 0.1));
    EXPECT_TRUE(near(image.pixelColor(at(4000, 1).toPoint()), dimmed, 3)) << image.pixelColor(at(4000, 1).toPoint()).name().toStdString();
    // The outline of the dimmed bar keeps its strength: its antialiased left edge is far brighter
    // than a pen dimmed with the fill could be.
    int const edge = qRound(plot->xAxis->coordToPixel(4000 - 0.45 * 500));
    // The bar fills 0.9 of its container, so its left edge is at 4000 - 225 = 3775. The row is
    // taken at half the bar's height, clear of its top and bottom outlines.
    int const y = at(4000, 1).toPoint().y();
    int brightest = 0;
    // Antialiasing may spread the outline over neighbouring pixels, so the brightest of five
    // around the computed edge counts.
    for (int x = edge - 2; x <= edge + 2; ++x)
        brightest = std::max(brightest, image.pixelColor(x, y).red());
    // Half of 250 is 125, far above the 25 or so of the dimmed fill.
    EXPECT_GT(brightest, drawn.red() / 2);
}

TEST_F(HistogramWidgetTest, RebuildsAndHoversKeepThePlottablesAndItems)
{
    open({fixed({1, 2, 3}), fixed({3, 2, 1})});
    int const plottables = plot->plottableCount();
    int const items = plot->itemCount();
    EXPECT_EQ(plottables, 2);
    // One readout for the plot plus a left and a right label for each of the two bars.
    EXPECT_EQ(items, 5);
    for (int i = 0; i < 100; ++i) {
        // Each round rebuilds and then hovers over another of the three containers. Bars or labels
        // created anew without removing the old ones would pile up in the plot and show in the
        // counts below.
        plot->rebuildGraph();
        plot->hoverAt(at(3000 + (i % 3) * 500));
    }
    EXPECT_EQ(plot->plottableCount(), plottables);
    EXPECT_EQ(plot->itemCount(), items);
}

TEST_F(HistogramWidgetTest, AHoverRepaintsOnceWhateverTheStack)
{
    QList<JyxReference<HistogramView>> views;
    for (int i = 0; i < 5; ++i)
        views.append(fixed({1, 2, 3, 4}, QColor::fromHsv(i * 60, 200, 200)));
    open(views, 1200, 800);
    plot->yAxis->setRange(0, 100);
    // Created after the plot is open and its range set, so the repaints of the setup are not
    // counted.
    QSignalSpy replots(plot.get(), &QCustomPlot::afterReplot);
    QMouseEvent move(QEvent::MouseMove, at(3500), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The event is handled before this returns, so the one repaint has to happen within the
    // handler; one put off to the event loop would not be counted yet.
    QCoreApplication::sendEvent(plot.get(), &move);
    EXPECT_EQ(replots.size(), 1);
    // All five bars of the stack take the index of the container under the pointer, and together
    // they still cost a single repaint.
    for (HistogramBars* bars : plot->getBarsFromTop())
        EXPECT_EQ(bars->getHoveredIndex(), 1);
}

} // namespace
} // namespace pellwick::test

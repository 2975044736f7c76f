// The histograms as the main window shows them, with more laps chosen than they draw: 34 laps, one
// graph per lap of RPM, in windows of ordinary sizes. Switched to through the toolbar and scrolled
// through the view's own scroll bar.

#include "support_MainWindowFixture.h"

#include "windows/main/MainWindowForm.h"

#include "plots/histogram/HistogramsWidget.h"

#include <QAction>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include <cmath>

using namespace pellwick::test;

namespace {

class HistogramsInMainWindowTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        window.reset();
        MainWindowFixture::TearDown();
    }

    // A stint of `laps` laps of 60 s, the engine speed rising and falling through each.
    RunRef makeStint(int laps)
    {
        QList<QList<qint64>> splits;
        for (int i = 0; i < laps; ++i)
            splits.append({60000});
        RunRef const run = makeRun(splits);
        record(run, channel(Channel::TYPE_RPM), [](double t) { return 9000 + 3000 * std::sin(t / 4) + 10 * t; },
               laps * 60.0);
        return run;
    }

    // The rectangle of a widget in the coordinates of another that contains it.
    static QRect rectIn(QWidget* widget, QWidget* ancestor)
    {
        return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
    }

    std::unique_ptr<TestWindow> window;
};

// 20 of 34 laps, one graph each: the window keeps its size (the lap cards below stay in it), no
// graph is shorter than its axis titles (so the "Percent (%)" titles of graphs one under the other
// never run into each other), and the view's scroll bar brings every graph into view, the lowest
// with the engine speed's axis last.
TEST_F(HistogramsInMainWindowTest, TwentyGraphsScrollAndKeepTheirTitlesWhole)
{
    OffscreenMessages messages;
    RunRef const run = makeStint(34);
    window = showStandardWindow();
    chooseFirstLaps(run, 34);
    window->form()->actionHistogram->trigger();
    settleViews();
    auto* view = qobject_cast<HistogramsWidget*>(window->centralView());
    ASSERT_TRUE(view);
    if (!view->getOneHistogramPerLapAction()->isChecked())
        view->getOneHistogramPerLapAction()->trigger();

    for (QSize const size : {QSize(1600, 1000), QSize(1280, 720)}) {
        SCOPED_TRACE(size.height());
        window->resize(size);
        settleViews();
        EXPECT_EQ(window->height(), size.height()) << "the graphs made the window grow";
        EXPECT_EQ(window->width(), size.width());
        EXPECT_TRUE(window->rect().contains(rectIn(window->lapInfoArea(), window.get())))
            << "the lap cards lie inside the window";

        QList<HistogramWidget*> plots;
        for (QPointer<HistogramWidget> const& plot : view->getHistogramWidgets())
            if (plot)
                plots.append(plot);
        ASSERT_EQ(plots.size(), 20);
        for (HistogramWidget* plot : plots) {
            for (QCPAxis* axis : {plot->yAxis, plot->yAxis2}) {
                int const title = QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label());
                EXPECT_GE(plot->axisRect()->height(), title) << axis->label().toStdString();
            }
        }

        QScrollArea* const area = view->getScrollArea();
        QScrollBar* const bar = area->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        QRect const shown = area->viewport()->rect();
        for (int value : {bar->minimum(), bar->maximum()}) {
            bar->setValue(value);
            settleViews();
            HistogramWidget* const end = value == bar->minimum() ? plots.first() : plots.last();
            EXPECT_TRUE(shown.contains(rectIn(end, area->viewport())))
                << "the " << (end == plots.last() ? "last" : "first") << " graph in view";
        }
        EXPECT_TRUE(plots.last()->showsXAxisLabels());
        EXPECT_FALSE(plots.first()->showsXAxisLabels());
    }
}

} // namespace

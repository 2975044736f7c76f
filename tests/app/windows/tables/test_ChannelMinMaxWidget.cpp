// The minimum/average/maximum table: columns per toggle and channel, headers, the marking of
// each column's extremes, hidden laps and channels, row labels over several runs, and the
// incremental updates of changed laps.

#include "support_OffscreenMessages.h"
#include "support_TablesFixture.h"

#include "windows/tables/ChannelMinMaxWidget.h"

#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>

using namespace pellwick::test;

namespace {

// Half a period of the sine spans one lap, which makes the profile return to the edge value at
// both ends.
constexpr double PI = 3.14159265358979323846;
// Must agree with the 10000 ms laps made by laps(); otherwise the peaks would drift out of their
// laps.
constexpr double LAP_SECONDS = 10.0;

// A profile that is `edge` at every lap boundary and edge + peak[lap] in the middle of the lap,
// so no lap's extremes leak into its neighbours.
std::function<double(double)> perLap(QList<double> const& peaks, double edge = 0.0)
{
    // With peaks {9000, 8000} and edge 1000, t = 5 falls in lap 0 at u = 0.5 and gives 10000. The
    // last sample, t = 20, would index a third lap; the clamp keeps it in lap 1 at u = 1, where
    // the sine is practically 0. Peaks must not be empty.
    return [peaks, edge](double t) {
        int const lap = std::min(static_cast<int>(t / LAP_SECONDS), static_cast<int>(peaks.size()) - 1);
        double const u = (t - lap * LAP_SECONDS) / LAP_SECONDS;
        return edge + peaks.at(lap) * std::sin(PI * u);
    };
}

// Each lap gets a single split of 10 s, so the split is also the whole lap time.
QList<QList<qint64>> laps(int count)
{
    QList<QList<qint64>> splits;
    for (int i = 0; i < count; ++i)
        splits.append({10000});
    return splits;
}

} // namespace

// Fixture that reads the widget's table back as short texts. A test prepares channels, runs and
// settings, selects the runs, and then calls open(). The cell helpers below expect an item at the
// given place and would dereference null in a hidden channel's columns.
class MinMaxTable : public TablesFixture
{
protected:
    void TearDown() override
    {
        // The widget uses the store and follows the shared state, so it goes before the base class
        // clears the selection and closes the store.
        widget.reset();
        TablesFixture::TearDown();
    }

    void open()
    {
        widget = std::make_unique<ChannelMinMaxWidget>(store);
        widget->resize(900, 500);
        widget->show();
        // Finishes the refreshes queued by building and showing the widget, so tests start from a
        // filled table.
        settle();
    }
    QTableWidget* table() const { return widget->table(); }
    // The first column of a channel's statistics.
    int firstColumn(ChannelRef const& channel) const
    {
        // Each channel takes as many columns as statistics are checked, after the lap time in
        // column 0. With Min and Max checked, the second channel starts at 2 * 1 + 1 = 3. The
        // channel must be among the shown ones: indexOf() gives -1 for others, and the result is
        // then no column of that channel.
        int const k = int(widget->minimumAction()->isChecked()) + int(widget->averageAction()->isChecked()) +
                      int(widget->maximumAction()->isChecked());
        return k * widget->getShownChannels().indexOf(channel) + 1;
    }
    // Reads the number kept in the item's data rather than the cell's text, so comparisons do not
    // depend on formatting.
    double value(int row, int column) const { return table()->item(row, column)->data(Qt::UserRole + 10).toDouble(); }
    bool bold(int row, int column) const { return table()->item(row, column)->font().weight() == 75; }
    // Puts a cell's look into a short code: "." for no mark, "least", "greatest" or "both" by
    // background, then "*" for bold and "g" for grey text. The greatest value in bold reads
    // "greatest*", a hidden lap's cell ".g". Styles are compared along with colours because an
    // unset brush still has a colour.
    QString mark(int row, int column) const
    {
        QTableWidgetItem const* item = table()->item(row, column);
        QBrush const background = item->background();
        QString code = QStringLiteral(".");
        if (isGradient(background))
            code = QStringLiteral("both");
        else if (background.style() != Qt::NoBrush && background.color() == ChannelMinMaxWidget::GREATEST_BRUSH.color())
            code = QStringLiteral("greatest");
        else if (background.style() != Qt::NoBrush && background.color() == ChannelMinMaxWidget::LEAST_BRUSH.color())
            code = QStringLiteral("least");
        if (bold(row, column))
            code += '*';
        if (item->foreground().style() != Qt::NoBrush && item->foreground().color() == QColor(Qt::gray))
            code += 'g';
        return code;
    }
    // One code per row from top to bottom, so a whole column is compared at once and a mark left
    // on a wrong row shows up.
    QStringList columnMarks(int column) const
    {
        QStringList marks;
        for (int row = 0; row < table()->rowCount(); ++row)
            marks.append(mark(row, column));
        return marks;
    }

    OffscreenMessages messages;
    std::unique_ptr<ChannelMinMaxWidget> widget;
};

TEST_F(MinMaxTable, TogglesStartFromTheSettings)
{
    struct Case
    {
        bool min, avg, max;
        bool checkedMin, checkedAvg, checkedMax;
    };
    // The first three values are stored, the last three expected. With nothing stored as selected,
    // the view falls back to Min and Max; other choices are taken as they are.
    QList<Case> const cases = {
        {false, false, false, true, false, true},
        {false, true, false, false, true, false},
        {true, true, true, true, true, true},
    };
    for (Case const& c : cases) {
        JyxUserSettings::setMinMaxMinSelected(c.min);
        JyxUserSettings::setMinMaxAvgSelected(c.avg);
        JyxUserSettings::setMinMaxMaxSelected(c.max);
        // A new view for each case, because the settings decide the toggles at construction.
        ChannelMinMaxWidget view(store);
        EXPECT_EQ(view.minimumAction()->isChecked(), c.checkedMin);
        EXPECT_EQ(view.averageAction()->isChecked(), c.checkedAvg);
        EXPECT_EQ(view.maximumAction()->isChecked(), c.checkedMax);
    }
}

TEST_F(MinMaxTable, ColumnsPerCheckedStatisticAndChannelInPriorityOrder)
{
    // The channels are made in a different order from the expected columns, so the order of
    // creation cannot pass for the priority.
    ChannelRef const temperature = channel(Channel::TYPE_TEMPERATURE);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    speed->setShortDisplayName(QStringLiteral("Speed"));
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = makeRun(laps(2));
    record(run, rpm, perLap({9000, 8000}, 1000), 20);
    record(run, speed, perLap({30, 20}), 20);
    record(run, temperature, perLap({90, 80}), 20);
    state->selectRun(run);
    open();
    // The hint may not lie visibly over the middle of the table once there is data to show.
    EXPECT_FALSE(widget->hintLabel()->isVisible() && widget->childAt(widget->rect().center()) == widget->hintLabel());

    // Default priority (RPM, Speed, ...) first, then the others by name.
    ChannelList const shown = widget->getShownChannels();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 2), (ChannelList{rpm, speed}));
    EXPECT_TRUE(shown.contains(temperature));
    // More channels than the three recorded may be shown, so the column counts below are expressed
    // through n.
    int const n = shown.size();
    EXPECT_EQ(table()->columnCount(), 2 * n + 1);
    // Header texts have three lines: channel, statistic and unit. The time column leaves the first
    // one empty.
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), QStringLiteral("\nTime\n(s)"));
    EXPECT_EQ(table()->horizontalHeaderItem(3)->text(), QStringLiteral("Speed\nMin\n[km/h]"));
    EXPECT_EQ(table()->horizontalHeaderItem(4)->text(), QStringLiteral("Speed\nMax\n[km/h]"));
    // The peak in the middle of lap 1 is 1000 + 9000. The minimum below is the bare edge value at
    // the start of lap 2.
    EXPECT_DOUBLE_EQ(value(0, 2), 10000.0); // RPM Max of lap 1
    EXPECT_DOUBLE_EQ(value(1, 1), 1000.0);  // RPM Min of lap 2

    // Averages join between minima and maxima; the choice is stored.
    widget->averageAction()->trigger();
    EXPECT_EQ(table()->columnCount(), 3 * n + 1);
    // Column 2 held the RPM maximum before; the average now pushes it to column 3.
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text().section('\n', 1, 1), QStringLiteral("Avg"));
    EXPECT_TRUE(JyxUserSettings::getMinMaxAvgSelected());
    // All three are checked at this point, so these calls turn them off one by one. Unlike at
    // construction, an empty choice is kept here, and the lap times remain as the only column.
    widget->minimumAction()->trigger();
    widget->averageAction()->trigger();
    widget->maximumAction()->trigger();
    EXPECT_EQ(table()->columnCount(), 1);
    EXPECT_FALSE(JyxUserSettings::getMinMaxMaxSelected());
}

// A change of a shown channel (here its short name) reaches the view through the queued call,
// which the test main would report as a member that does not exist.
TEST_F(MinMaxTable, AChannelChangeIsFollowed)
{
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    speed->setShortDisplayName(QStringLiteral("Speed"));
    RunRef const run = makeRun(laps(2));
    record(run, speed, perLap({30, 20}), 20);
    state->selectRun(run);
    open();
    // A renaming leaves the channel's position alone, so the same column is read before and after
    // it.
    int const column = firstColumn(speed);
    EXPECT_EQ(table()->horizontalHeaderItem(column)->text(), QStringLiteral("Speed\nMin\n[km/h]"));

    speed->setShortDisplayName(QStringLiteral("Vel"));
    // The header is rewritten by a queued call, so reading it before this point would still find
    // the old name.
    settle();
    EXPECT_EQ(table()->horizontalHeaderItem(column)->text(), QStringLiteral("Vel\nMin\n[km/h]"));
}

TEST_F(MinMaxTable, HiddenChannelKeepsHiddenColumnsWithoutCells)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const temperature = channel(Channel::TYPE_TEMPERATURE);
    // Has to be written before open(), so that the widget already starts with the temperature
    // hidden.
    JyxUserSettings::writeIdsTo({temperature->getId()}, MIN_MAX_CHANNEL_HIDDEN);
    RunRef const run = makeRun(laps(2));
    record(run, rpm, perLap({9000, 8000}), 20);
    record(run, temperature, perLap({90, 80}), 20);
    state->selectRun(run);
    open();
    // A hidden channel still counts in getShownChannels(), so its columns keep their place and the
    // columns of other channels do not shift.
    int const column = firstColumn(temperature);
    EXPECT_TRUE(table()->isColumnHidden(column));
    EXPECT_TRUE(table()->isColumnHidden(column + 1));
    // Its cells are not even created. That differs from a shown channel without data, whose cells
    // exist with empty text.
    EXPECT_EQ(table()->item(0, column), nullptr);
    EXPECT_FALSE(table()->isColumnHidden(firstColumn(rpm)));
}

TEST_F(MinMaxTable, ExtremesAreMarkedPerColumn)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const throttle = channel(Channel::TYPE_THROTTLE_POSITION);
    RunRef const run = makeRun(laps(4));
    // Max RPM: a tie for the greatest between laps 1 and 2; lap 4 is hidden and would be greatest.
    record(run, rpm, perLap({9000, 9000, 8000, 9900}), 40);
    // Throttle below zero: the least negative minimum is the greatest.
    record(run, throttle, perLap({-2, -1, -3, -0.5}, -1), 40);
    // Lap 4 would hold the greatest value in both channels (9900 and -1.5), so a marking that
    // counted hidden laps would fail below.
    run->getLapAt(3)->setHidden(true);
    state->selectRun(run);
    open();

    int const rpmMin = firstColumn(rpm);
    // Tied laps share the mark: both laps with 9000 are greatest, and 8000 is least. Extremes are
    // also bold.
    EXPECT_EQ(columnMarks(rpmMin + 1), (QStringList{"greatest*", "greatest*", "least*", ".g"}));
    EXPECT_EQ(columnMarks(rpmMin), (QStringList{"both*", "both*", "both*", ".g"})); // all 0
    // Minima -3, -2, -4 (and the hidden lap's -1.5, left out).
    EXPECT_EQ(columnMarks(firstColumn(throttle)), (QStringList{".", "greatest*", "least*", ".g"}));
    // Column 0 is the lap time. The hidden lap's 10 s equal those of the others, yet it is grey
    // and must not be bold as a best lap.
    EXPECT_TRUE(table()->item(3, 0)->foreground().color() == QColor(Qt::gray));
    EXPECT_EQ(table()->item(3, 0)->font().weight() == 75, false);
}

TEST_F(MinMaxTable, OneShownLapIsBothExtremes)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = makeRun(laps(1));
    record(run, rpm, perLap({9000}), 10);
    state->selectRun(run);
    open();
    // With a single value, least and greatest coincide, so the cell gets the gradient of both
    // marks and not just one of them.
    EXPECT_EQ(mark(0, firstColumn(rpm)), "both*");
    EXPECT_EQ(mark(0, firstColumn(rpm) + 1), "both*");
    EXPECT_EQ(table()->item(0, 0)->font().weight(), 75); // the best lap
}

TEST_F(MinMaxTable, RowsOfSeveralRunsCarryTheRunPositionAndStartTime)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const first = makeRun(laps(3), 0);
    RunRef const second = makeRun(laps(6), 30);
    // The out laps take no number, so the lap after each of them counts as lap 1 of its run.
    first->getLapAt(0)->setLapType(Lap::OUT_LAP);
    second->getLapAt(0)->setLapType(Lap::OUT_LAP);
    // Only the first run gets RPM samples; the second one supplies the empty cells checked further
    // down.
    record(first, rpm, perLap({1, 2, 3}), 30);
    state->selectRuns({first, second});
    open();
    // Rows 0 to 2 belong to the first run and rows 3 to 8 to the second.
    ASSERT_EQ(table()->rowCount(), 9);
    auto header = [&](int row) { return table()->verticalHeaderItem(row)->text(); };
    // Formatted with the system locale, as the labels are, so the test does not depend on the
    // machine's time format.
    QString const firstStart = QLocale::system().toString(first->getStartTime().time(), QLocale::ShortFormat);
    QString const secondStart = QLocale::system().toString(second->getStartTime().time(), QLocale::ShortFormat);
    EXPECT_EQ(header(0), firstStart + "\tOut");
    EXPECT_EQ(header(1), QStringLiteral("1-1"));
    EXPECT_EQ(header(3), secondStart + "\tOut");
    // Row 8 is the sixth lap of the second run. Without its out lap that is number 5, hence "2-5".
    EXPECT_EQ(header(8), QStringLiteral("2-5"));
    // The run without RPM data has empty cells there, outside the marking.
    EXPECT_EQ(table()->item(4, firstColumn(rpm))->text(), QString());
    EXPECT_EQ(mark(4, firstColumn(rpm)), ".");

    // With one run left, the labels lose the start time and the run position: "Out", then "1" and
    // "2".
    state->deselectRun(second);
    settle();
    EXPECT_EQ(header(0), QStringLiteral("Out"));
    EXPECT_EQ(header(2), QStringLiteral("2"));
}

TEST_F(MinMaxTable, ALapGainedAfterTheLastRebuildRebuildsInsteadOfOverwritingRowZero)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = makeRun(laps(2));
    // The samples cover 30 s although the two laps end at 20 s, so the lap gained later has data
    // as well.
    record(run, rpm, perLap({9000, 8000, 7000}), 30);
    state->selectRun(run);
    open();
    QString const firstRow = table()->item(0, 0)->text();

    LapRef const gained = run->newLap();
    // The change arrives for a lap that has no row yet. Nothing is settled before the next checks,
    // so they see the table before its rebuild: row 0 must still show lap 1, with only a refresh
    // pending.
    gained->setSplitTimes({ms(9000)});
    EXPECT_EQ(table()->item(0, 0)->text(), firstRow);
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole + 3).value<LapRef>(), run->getLapAt(0));
    EXPECT_TRUE(widget->isRefreshPending());
    settle();
    ASSERT_EQ(table()->rowCount(), 3);
    // The rebuild adds the gained lap as the third row; its 9000 ms read as 9.000 s.
    EXPECT_EQ(table()->item(2, 0)->text(), QStringLiteral("9.000"));
}

TEST_F(MinMaxTable, AnIncrementalUpdateLeavesNoStaleBold)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    RunRef const run = makeRun(laps(3));
    record(run, rpm, perLap({9000, 8000, 9500}), 30);
    // Hidden before opening, so that lap 1 with 9000 is greatest at first although lap 3 has 9500.
    run->getLapAt(2)->setHidden(true);
    state->selectRun(run);
    open();
    int const max = firstColumn(rpm) + 1;
    EXPECT_EQ(columnMarks(max), (QStringList{"greatest*", "least*", ".g"}));

    run->getLapAt(2)->setHidden(false); // rewrites lap 3's row only
    // No pending refresh means that the change was applied at once, without a rebuild. The marks
    // are therefore read without settle().
    EXPECT_FALSE(widget->isRefreshPending());
    // Lap 1 must lose both background and bold although its row was not the one rewritten, since
    // lap 3's 9500 now beats its 9000.
    EXPECT_EQ(columnMarks(max), (QStringList{".", "least*", "greatest*"}));
}

namespace {

// Many channels in a narrow window: the values scroll sideways, the lap times stay whole beside
// the lap labels (a lap time scrolled half out, "4.89" of "1:04.89", read as "24.89" beside "2").
TEST_F(MinMaxTable, TheLapTimesStayWhileTheValuesScrollSideways)
{
    RunRef const run = makeRun(laps(3));
    // Five channels with at least two columns each cannot fit beside the lap times at a width of
    // 300.
    for (Channel::Type type : {Channel::TYPE_RPM, Channel::TYPE_SPEED, Channel::TYPE_TEMPERATURE,
                               Channel::TYPE_WATER_TEMPERATURE, Channel::TYPE_THROTTLE_POSITION})
        record(run, channel(type), perLap({90, 80, 70}, 10), 30);
    state->selectRun(run);
    open();
    widget->resize(300, 260);
    settle();
    QTableWidget* const t = table();
    QScrollBar* const bar = t->horizontalScrollBar();
    // The bar must be able to move further than the time column is wide; otherwise that column
    // would stay partly in view and the comparison below would prove nothing.
    ASSERT_GT(bar->maximum(), t->columnWidth(0));
    // The viewport starts below the horizontal header, so the strip moves up by the header's
    // height and grows by it. It covers the lap time column together with its heading.
    QRect const strip(t->viewport()->geometry().topLeft() - QPoint(0, t->horizontalHeader()->height()),
                      QSize(t->columnWidth(0), t->viewport()->height() + t->horizontalHeader()->height()));
    QImage const before = t->grab(strip).toImage();
    // Half a column width would leave the lap times cut in two if they scrolled along; the maximum
    // would take them out of sight entirely.
    for (int scrolled : {t->columnWidth(0) / 2, bar->maximum()}) {
        bar->setValue(scrolled);
        settle();
        EXPECT_EQ(t->grab(strip).toImage(), before) << scrolled;
    }
    // A picture is saved only if the environment variable names a folder; the checks do not depend
    // on it.
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QStringLiteral("/minmax-scrolled.png"));
    // A click on a lap time still selects the lap's row.
    QTableView* const times = widget->lapTimesView();
    ASSERT_TRUE(times->isVisible());
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view around it.
    QTest::mouseClick(times->viewport(), Qt::LeftButton, {}, times->visualRect(times->model()->index(1, 0)).center());
    EXPECT_TRUE(t->selectionModel()->isRowSelected(1, QModelIndex()));
}

} // namespace

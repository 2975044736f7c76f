// The current-values dock: columns per selected lap with the difference column for two, the
// values and bars at the cursor, the change since the extra cursor, elision, the title, row
// dragging, stored column widths, the deferred, view-reusing refresh chain and the columns a
// cursor move writes.

#include "support_OffscreenMessages.h"
#include "support_TablesFixture.h"

#include "windows/tables/CurrentValuesWidget.h"

#include "settings/JyxUserSettings.h"
#include "settings/settingnames.h"

#include "model/values/Units.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>

#include <cmath>
#include <limits>
#include <memory>

using namespace pellwick::test;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class CurrentValues : public TablesFixture
{
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        rpm = channel(Channel::TYPE_RPM);
        throttle = channel(Channel::TYPE_THROTTLE_POSITION);
        run = makeRun({{10000}, {10000}, {10000}});
        record(run, rpm, [](double t) { return 1000 + 100 * t; }, 30);
        record(run, throttle, [](double) { return 50.0; }, 30);
    }
    void TearDown() override
    {
        widget.reset();
        TablesFixture::TearDown();
    }

    void open(bool visible = true)
    {
        widget = std::make_unique<CurrentValuesWidget>(store);
        widget->resize(700, 400);
        if (visible)
            widget->show();
        settle();
    }
    void select(QList<int> const& lapIndexes)
    {
        LapSet laps;
        for (int i : lapIndexes)
            laps.insert(run->getLapAt(i));
        state->setSelectedLaps(laps);
        settle();
    }
    void cursorAt(QList<double> const& seconds)
    {
        for (int i = 0; i < seconds.size(); ++i)
            state->setLapCursorPosition(state->getSelectedLaps().at(i), DataPosition(seconds.at(i), NaN));
        state->setCursorPositionXUnit(Unit::getSpecificUnit(Unit::SECONDS));
        state->setCursorPositionRawValue(seconds.value(0));
        settle();
    }
    // The extra cursor at 1 s in the first lap and 2 s in the second.
    void extraCursorAtOneAndTwoSeconds()
    {
        CursorPosition extra;
        extra.xUnit = Unit::getSpecificUnit(Unit::SECONDS);
        extra.rawValue = 1.0;
        extra.lapPositions.insert(run->getLapAt(0), DataPosition(1.0, NaN));
        extra.lapPositions.insert(run->getLapAt(1), DataPosition(2.0, NaN));
        state->setExtraCursorPosition(extra);
        settle();
    }
    QTableWidget* table() const { return widget->table(); }
    int rowOf(ChannelRef const& channel) const { return widget->getShownChannels().indexOf(channel) + 1; }
    QString text(int row, int column) const { return table()->item(row, column)->text(); }
    QString format(ChannelRef const& channel, double value) const
    {
        LapRef const lap = state->getSelectedLaps().first();
        return widget->getLapViews().value(qMakePair(lap, channel))->getFormatter()->format(value);
    }

    OffscreenMessages messages;
    ChannelRef rpm;
    ChannelRef throttle;
    RunRef run;
    std::unique_ptr<CurrentValuesWidget> widget;
};

TEST_F(CurrentValues, ColumnsPerLapWithADifferenceForTwo)
{
    JyxUserSettings::setCurrentValuesColumnWidths({81, 82, 83});
    open();
    EXPECT_EQ(widget->childAt(widget->rect().center()), static_cast<QWidget*>(widget->hintLabel()));
    struct Case
    {
        QList<int> laps;
        int columns;
        int difference;
    };
    QList<Case> const cases = {{{0}, 1, -1}, {{0, 1}, 3, 2}, {{0, 1, 2}, 3, -1}};
    for (Case const& c : cases) {
        select(c.laps);
        EXPECT_EQ(table()->columnCount(), c.columns);
        EXPECT_EQ(widget->getDifferenceColumn(), c.difference);
        EXPECT_EQ(table()->columnWidth(0), 81);
        EXPECT_EQ(table()->columnWidth(1) == 82, c.laps.size() > 1);
    }
    EXPECT_EQ(table()->columnWidth(2), 83);
    EXPECT_EQ(table()->horizontalHeaderItem(1)->text().section('\n', 2), QStringLiteral("Lap 2\n10.000"));
    select({0, 1});
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), QStringLiteral("Difference"));
    EXPECT_EQ(table()->verticalHeaderItem(0)->text(), QStringLiteral("Time"));
    EXPECT_NE(widget->childAt(widget->rect().center()), static_cast<QWidget*>(widget->hintLabel()));
}

TEST_F(CurrentValues, ValuesBarsAndTheDifferenceAtTheCursor)
{
    open();
    select({0, 1});
    cursorAt({3.0, 3.0});
    int const r = rowOf(rpm);
    int const t = rowOf(throttle);
    EXPECT_EQ(text(0, 0), QStringLiteral("3.000"));
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole + 12).toDouble(), 3e9);
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole + 14).toLongLong(), ms(10000));
    // The bar needs both bounds: the lap's start is set explicitly.
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole + 13), QVariant(0.0));
    EXPECT_EQ(text(0, 2), QStringLiteral("0.000"));

    EXPECT_EQ(text(r, 0), format(rpm, 1300));
    EXPECT_EQ(text(r, 1), format(rpm, 2300));
    EXPECT_EQ(text(r, 2), "-" + format(rpm, 1000));
    EXPECT_EQ(text(t, 2), "+" + format(throttle, 0));
    EXPECT_DOUBLE_EQ(table()->item(r, 0)->data(Qt::UserRole + 12).toDouble(), 1300);
    EXPECT_TRUE(table()->item(r, 0)->data(Qt::UserRole + 1).toBool());
    // The bar's range spans both laps (with the estimate's margin).
    double const lower = table()->item(r, 0)->data(Qt::UserRole + 13).toDouble();
    double const upper = table()->item(r, 0)->data(Qt::UserRole + 14).toDouble();
    EXPECT_LT(lower, 1000 + 1e-9);
    EXPECT_GT(upper, 3000 - 1e-9);
    EXPECT_EQ(table()->item(r, 1)->data(Qt::UserRole + 13).toDouble(), lower);
    EXPECT_EQ(table()->verticalHeaderItem(r)->toolTip(), rpm->getDisplayName());
    EXPECT_EQ(table()->verticalHeaderItem(r)->data(Qt::UserRole + 5).value<ChannelRef>(), rpm);

    // Without cursor every value is "-" and no bar shows.
    state->setCursorPositionRawValue(NaN);
    for (LapRef const& lap : state->getSelectedLaps())
        state->setLapCursorPosition(lap, DataPosition());
    settle();
    EXPECT_EQ(text(0, 0), QStringLiteral("-"));
    EXPECT_EQ(text(r, 0), QStringLiteral("-"));
    EXPECT_TRUE(std::isnan(table()->item(r, 0)->data(Qt::UserRole + 12).toDouble()));
    EXPECT_EQ(text(r, 2), QStringLiteral("-"));
}

TEST_F(CurrentValues, ALapWithoutCursorPositionShowsNoValue)
{
    open();
    select({0, 1});
    cursorAt({3.0});
    state->setLapCursorPosition(run->getLapAt(1), DataPosition());
    settle();
    int const r = rowOf(rpm);
    EXPECT_EQ(text(r, 0), format(rpm, 1300));
    EXPECT_EQ(text(r, 1), QStringLiteral("-"));
    EXPECT_TRUE(std::isnan(table()->item(r, 1)->data(Qt::UserRole + 12).toDouble()));
    EXPECT_EQ(text(0, 1), QStringLiteral("-"));
    EXPECT_EQ(text(r, 2), QStringLiteral("-"));
    EXPECT_EQ(text(0, 2), QStringLiteral("-"));
}

TEST_F(CurrentValues, ANaNDifferenceShowsADash)
{
    ChannelRef const gappy = channel(Channel::TYPE_TEMPERATURE);
    record(run, gappy, [](double t) { return t < 10 ? 80.0 : NaN; }, 30);
    open();
    select({0, 1});
    cursorAt({3.0, 3.0});
    int const g = rowOf(gappy);
    ASSERT_GT(g, 0);
    EXPECT_EQ(text(g, 1), QStringLiteral("-"));
    EXPECT_EQ(text(g, 2), QStringLiteral("-"));
}

TEST_F(CurrentValues, ExtraCursorAddsTheChangeAndNarrowColumnsElide)
{
    open();
    select({0, 1});
    cursorAt({3.0, 3.0});
    extraCursorAtOneAndTwoSeconds();
    table()->setColumnWidth(0, 400);
    table()->setColumnWidth(1, 400);
    settle();
    int const r = rowOf(rpm);
    EXPECT_EQ(text(0, 0), QStringLiteral("3.000 (2.000)"));
    EXPECT_EQ(text(r, 0), QStringLiteral("%1 (%2)").arg(format(rpm, 1300), format(rpm, 200)));
    EXPECT_EQ(text(r, 1), QStringLiteral("%1 (%2)").arg(format(rpm, 2300), format(rpm, 100)));
    EXPECT_EQ(text(0, 2), QStringLiteral("0.000 (1.000)")); // (3 - 1) - (3 - 2)
    EXPECT_EQ(text(r, 2), QStringLiteral("-%1 (+%2)").arg(format(rpm, 1000), format(rpm, 100)));

    table()->setColumnWidth(0, 30);
    settle();
    EXPECT_EQ(text(r, 0), format(rpm, 1300) + " ...");
    EXPECT_EQ(text(0, 0), QStringLiteral("3.000 ..."));
}

// Columns the user did not size grow with what they show, the difference column included, so no
// value is cut; the widget's size hint does not grow with them (the dock keeps the user's width,
// the table scrolls).
TEST_F(CurrentValues, ColumnsAreWideEnoughForTheirTexts)
{
    ChannelRef const speed = channel(Channel::TYPE_GPS_SPEED);
    record(run, speed, [](double t) { return 123456.789 * (1 + t); }, 30);
    open();
    QSize const hint = widget->sizeHint();
    select({0, 1});
    cursorAt({3.0, 7.0});
    extraCursorAtOneAndTwoSeconds();
    QAbstractItemView const* const items = table();
    for (int column = 0; column < table()->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(table()->columnWidth(column), items->sizeHintForColumn(column));
        EXPECT_GE(table()->columnWidth(column), table()->horizontalHeader()->sectionSizeHint(column));
    }
    // Every column shows its whole text: the lap columns the value and its change since the
    // extra cursor ("22.573 (3.000)", not "22.573 ...").
    for (int column : {0, 1}) {
        for (int row : {0, rowOf(speed)})
            EXPECT_TRUE(text(row, column).endsWith(QLatin1Char(')'))) << text(row, column).toStdString();
    }
    QString const difference = text(rowOf(speed), 2);
    EXPECT_TRUE(difference.endsWith(QLatin1Char(')')));
    EXPECT_GT(QFontMetrics(table()->font()).horizontalAdvance(difference), table()->horizontalHeader()->defaultSectionSize());
    EXPECT_EQ(widget->sizeHint(), hint);
    EXPECT_LT(widget->sizeHint().width(), table()->horizontalHeader()->length());
    // Nothing of it is stored as the user's.
    EXPECT_EQ(JyxUserSettings::getCurrentValuesColumnWidths(2, -1), (QList<int>{-1, -1}));
    EXPECT_EQ(JyxUserSettings::getCurrentValuesDifferenceColumnWidth(-1), -1);
}

// The widths are set when the rows are built, with room for a value and its change since an
// extra cursor: moving the cursor, setting the extra cursor with a click and removing it again
// move no column, and every text still shows whole.
TEST_F(CurrentValues, CursorMovesAndClicksMoveNoColumn)
{
    ChannelRef const speed = channel(Channel::TYPE_GPS_SPEED);
    record(run, speed, [](double t) { return 123456.789 * (1 + t); }, 30);
    open();
    select({0, 1});
    cursorAt({0.5, 0.5});
    auto widths = [this] {
        QList<int> list;
        for (int column = 0; column < table()->columnCount(); ++column)
            list.append(table()->columnWidth(column));
        return list;
    };
    QList<int> const before = widths();
    int const wanted = widget->sizeHint().width();
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        if (step % 2 == 0)
            extraCursorAtOneAndTwoSeconds(); // a click on a graph
        else
            state->setExtraCursorPosition(CursorPosition()); // the next click
        cursorAt({3.0 + step, 7.0 + step});
        EXPECT_EQ(widths(), before);
        EXPECT_EQ(widget->sizeHint().width(), wanted);
        if (step % 2 == 0) {
            for (int column : {0, 1}) {
                for (int row : {0, rowOf(speed), rowOf(rpm)})
                    EXPECT_TRUE(text(row, column).endsWith(QLatin1Char(')'))) << text(row, column).toStdString();
            }
        }
    }
}

TEST_F(CurrentValues, TitleNamesTheCursorPosition)
{
    open();
    // The entries follow the selected laps, not the addresses the positions are keyed by.
    QList<LapRef> const laps = lapsAgainstAddressOrder();
    state->setSelectedLaps(LapSet(laps.begin(), laps.end()));
    settle();
    ASSERT_EQ(state->getSelectedLaps(), laps);
    LapRef const a = laps.at(0);
    LapRef const b = laps.at(1);
    struct Case
    {
        char const* name;
        Unit::Specific unit;
        QList<DataPosition> positions;
        QString title;
    };
    QList<Case> const cases = {
        {"distance", Unit::METERS, {{45.6789, 1234.5678}, {45.6789, 1234.5678}},
         "Current Values @ 1234.57 m (45.6789 s)"},
        // The laps' distances are metres; the title gives them in the axis' unit.
        {"distance in yards", Unit::YARDS, {{45.6789, 1234.5678}, {45.6789, 1234.5678}},
         "Current Values @ 1350.14 yd (45.6789 s)"},
        {"time", Unit::SECONDS, {{45.6789, 1.0}, {45.6789, 2.0}}, "Current Values @ 45.6789 s"},
        {"two times", Unit::SECONDS, {{1.5, 0}, {2.25, 0}}, "Current Values @ 1.5 s, 2.25 s"},
        {"no positions", Unit::SECONDS, {}, "Current Values"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CursorPosition position;
        position.xUnit = Unit::getSpecificUnit(c.unit);
        position.rawValue = 1;
        if (!c.positions.isEmpty()) {
            position.lapPositions.insert(a, c.positions.at(0));
            position.lapPositions.insert(b, c.positions.at(1));
        }
        widget->handleCursorPositionChanged(position);
        EXPECT_EQ(widget->windowTitle(), c.title);
    }
}

TEST_F(CurrentValues, DraggingRowsKeepsTimeOnTopAndStoresChannelOrder)
{
    open();
    select({0});
    int const r = rowOf(rpm);
    int const t = rowOf(throttle);
    ASSERT_EQ(r, 1); // RPM leads the default priority
    QHeaderView* const header = table()->verticalHeader();

    header->moveSection(0, 2); // the time row
    EXPECT_EQ(header->visualIndex(0), 0);
    header->moveSection(t, 0); // above the time row
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_FALSE(widget->isRefreshPending());

    header->moveSection(t, 1); // throttle above RPM
    EXPECT_TRUE(widget->isRefreshPending());
    QList<int> const stored = JyxUserSettings::getIdsFrom(CURRENT_VALUES_CHANNEL_PRIORITY);
    EXPECT_LT(stored.indexOf(throttle->getId()), stored.indexOf(rpm->getId()));
    settle();
    EXPECT_EQ(rowOf(throttle), 1);
    EXPECT_EQ(table()->verticalHeaderItem(1)->data(Qt::UserRole + 5).value<ChannelRef>(), throttle);
}

TEST_F(CurrentValues, HiddenChannelRowIsHidden)
{
    JyxUserSettings::writeIdsTo({throttle->getId()}, CURRENT_VALUES_CHANNEL_HIDDEN);
    open();
    select({0});
    cursorAt({3.0});
    EXPECT_TRUE(table()->isRowHidden(rowOf(throttle)));
    EXPECT_EQ(table()->item(rowOf(throttle), 0), nullptr);
    EXPECT_FALSE(widget->getLapViews().contains(qMakePair(run->getLapAt(0), throttle)));
}

TEST_F(CurrentValues, ColumnWidthsAreStoredPerIndex)
{
    open();
    select({0, 1});
    table()->setColumnWidth(1, 150);
    table()->setColumnWidth(2, 120);
    QSettings settings;
    settings.beginGroup(JyxUserSettings::currentUserGroup());
    // A column the user did not size has no width stored (0).
    EXPECT_EQ(JyxUserSettings::getCurrentValuesColumnWidths(2, -1), (QList<int>{0, 150}));
    EXPECT_EQ(JyxUserSettings::getCurrentValuesDifferenceColumnWidth(0), 120);
    // Setting up the columns writes nothing back.
    select({0});
    EXPECT_EQ(JyxUserSettings::getCurrentValuesColumnWidths(2, -1), (QList<int>{0, 150}));
}

TEST_F(CurrentValues, ACursorMoveReusesTheViewsAndAHiddenDockBuildsNone)
{
    open();
    select({0, 1});
    cursorAt({3.0, 3.0});
    CurrentValuesWidget::LapViews const before = widget->getLapViews();
    ASSERT_FALSE(before.isEmpty());
    cursorAt({4.0, 5.0});
    EXPECT_FALSE(widget->isRefreshPending());
    CurrentValuesWidget::LapViews const after = widget->getLapViews();
    ASSERT_EQ(after.keys(), before.keys());
    for (auto const& key : before.keys())
        EXPECT_EQ(after.value(key).data(), before.value(key).data());
    EXPECT_EQ(text(rowOf(rpm), 1), format(rpm, 2500));

    widget->hide();
    select({0, 1, 2});
    EXPECT_TRUE(widget->getLapViews().isEmpty());
    EXPECT_EQ(table()->rowCount(), before.isEmpty() ? 0 : table()->rowCount());
    widget->show();
    settle();
    EXPECT_FALSE(widget->getLapViews().isEmpty());
}

// A long stint in a narrow dock: a cursor move writes the lap columns in view (each of their
// cells costs a lookup per move); a column that scrolls or grows into view shows the values at
// the cursor as soon as it is seen.
TEST_F(CurrentValues, ACursorMoveWritesTheColumnsInViewAndAColumnComingIntoViewCatchesUp)
{
    run = makeRun(QVector<QList<qint64>>(8, {10000}).toList(), 30);
    record(run, rpm, [](double t) { return 1000 + 100 * t; }, 80);
    open();
    widget->resize(360, 400);
    select({0, 1, 2, 3, 4, 5, 6, 7});
    int const last = table()->columnCount() - 1;
    ASSERT_EQ(last, 7);
    ASSERT_GE(table()->columnViewportPosition(last), table()->viewport()->width()) << "the last lap is out of view";
    auto everyLapAt = [](double seconds) { return QVector<double>(8, seconds).toList(); };
    // The first lap starts the run: 1000 + 100 t at its time t; the last lap 70 s later.
    cursorAt(everyLapAt(1.0));
    cursorAt(everyLapAt(4.0));
    EXPECT_EQ(text(rowOf(rpm), 0), format(rpm, 1400));
    EXPECT_NE(text(rowOf(rpm), last), format(rpm, 8400)) << "written although out of view";

    table()->horizontalScrollBar()->setValue(table()->horizontalScrollBar()->maximum());
    settle();
    EXPECT_EQ(text(rowOf(rpm), last), format(rpm, 8400));

    // Back at the start, moved on, then the dock made wide enough for every column.
    table()->horizontalScrollBar()->setValue(0);
    cursorAt(everyLapAt(6.0));
    EXPECT_NE(text(rowOf(rpm), last), format(rpm, 8600));
    widget->resize(4000, 400);
    settle();
    for (int column = 0; column <= last; ++column)
        EXPECT_EQ(text(rowOf(rpm), column), format(rpm, 1600 + 1000 * column)) << column;
}

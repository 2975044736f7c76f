// Filtering by accepted values per column with a rule per role, sorting by role, the filter
// count that leaves the model alone, saving filters in a settings file, and the proxy under the
// model tester while its source changes.

#include "widgets/MultiSortFilterProxyModel.h"

#include "support_ModelChurn.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace multi_sort_filter_proxy_model_test {

namespace {

using Proxy = MultiSortFilterProxyModel;

// The overloads wrap a range in a variant of its exact type, the form in which the proxy takes
// filter values. The argument's type picks the overload, so a test writes v(...) for each kind of
// range.
QVariant v(Proxy::DateRange r)
{
    return QVariant::fromValue(r);
}
QVariant v(Proxy::TimeRange r)
{
    return QVariant::fromValue(r);
}
QVariant v(Proxy::DateTimeRange r)
{
    return QVariant::fromValue(r);
}
QVariant v(Proxy::ValueRange r)
{
    return QVariant::fromValue(r);
}

// One cell value, one filter value and the expected answer under the rule of a role.
struct MatchCase
{
    // Becomes the end of the generated test's name, so it must be unique in the list and made of
    // letters, digits and underscores.
    char const* name;
    int role;
    QVariant cell;
    QVariant filter;
    bool matches;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of MatchCase.
// Without it a failure would print the raw bytes of the structure.
void PrintTo(MatchCase const& c, std::ostream* os)
{
    *os << c.name;
}

class FilterRule : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(FilterRule, MatchesByTheRoleRule)
{
    Proxy::registerMetaTypes();
    MatchCase const& c = GetParam();
    EXPECT_EQ(Proxy::matches(c.role, c.cell, c.filter), c.matches);
}

QDate const march1(2026, 3, 1);
QDate const march5(2026, 3, 5);
// Built from march1, which must stay above it: objects in one source file are initialised in the
// order of their definitions.
QDateTime const noon(march1, QTime(12, 0));

// Ranges include both ends, so each is tried on an end and just beyond it: a day, a second or a
// millisecond later. The 64-bit cases use 2 to the power of 40, which is 1099511627776 and does
// not fit into 32 bits; as a filter it is also given as text, as happens for 42. Doubles are
// compared exactly, so 0.5000001 does not match 0.5.
INSTANTIATE_TEST_SUITE_P(
    Roles, FilterRule,
    ::testing::Values(
        MatchCase{"TextIgnoresCase", Qt::DisplayRole, "ABC", "abc", true},
        MatchCase{"TextIsWholeNotPart", Qt::DisplayRole, "abcd", "abc", false},
        MatchCase{"DateRangeKeepsFirstDay", Proxy::DateRole, march1, v(Proxy::DateRange{march1, march5}), true},
        MatchCase{"DateRangeKeepsLastDay", Proxy::DateRole, march5, v(Proxy::DateRange{march1, march5}), true},
        MatchCase{"DateRangeDropsNextDay", Proxy::DateRole, march5.addDays(1), v(Proxy::DateRange{march1, march5}),
                  false},
        MatchCase{"TimeRangeBothEnds", Proxy::TimeRole, QTime(8, 0), v(Proxy::TimeRange{QTime(8, 0), QTime(9, 0)}),
                  true},
        MatchCase{"TimeRangeOutside", Proxy::TimeRole, QTime(9, 0, 1), v(Proxy::TimeRange{QTime(8, 0), QTime(9, 0)}),
                  false},
        MatchCase{"DateTimeRangeEnd", Proxy::DateTimeRole, noon, v(Proxy::DateTimeRange{noon.addSecs(-60), noon}),
                  true},
        MatchCase{"DateTimeRangeAfter", Proxy::DateTimeRole, noon.addMSecs(1),
                  v(Proxy::DateTimeRange{noon.addSecs(-60), noon}), false},
        MatchCase{"Int64Equal", Proxy::Int64Role, qlonglong(1) << 40, QString("1099511627776"), true},
        MatchCase{"Int64Differs", Proxy::Int64Role, (qlonglong(1) << 40) + 1, qlonglong(1) << 40, false},
        MatchCase{"IntEqual", Proxy::IntRole, 42, "42", true},
        MatchCase{"DoubleExact", Proxy::DoubleRole, 0.5, 0.5, true},
        MatchCase{"DoubleNotNear", Proxy::DoubleRole, 0.5, 0.5000001, false},
        MatchCase{"CountryEqual", Proxy::CountryRole, int(QLocale::Austria), int(QLocale::Austria), true},
        MatchCase{"ValueRangeLow", Proxy::ValueRangeRole, 3, v(Proxy::ValueRange(3, 7)), true},
        MatchCase{"ValueRangeHigh", Proxy::ValueRangeRole, 7, v(Proxy::ValueRange(3, 7)), true},
        MatchCase{"ValueRangeAbove", Proxy::ValueRangeRole, 8, v(Proxy::ValueRange(3, 7)), false},
        MatchCase{"OtherRoleVariantEquality", Qt::UserRole + 99, 5, 5, true},
        MatchCase{"OtherRoleVariantDiffers", Qt::UserRole + 99, 5, 6, false},
        // A value of the wrong type becomes an empty range: no date or value lies in it...
        MatchCase{"FailedDateRangeMatchesNothing", Proxy::DateRole, march1, "March", false},
        // ... except 0 in the value range {0, 0}.
        MatchCase{"FailedValueRangeIsZeroZero", Proxy::ValueRangeRole, 0, "three to seven", true}),
    [](::testing::TestParamInfo<MatchCase> const& info) { return info.param.name; });

TEST(MultiSortFilterProxyModel, FailedConversionsGiveInvalidAndZeroRanges)
{
    Proxy::registerMetaTypes();
    QVariant const text("not a range");
    EXPECT_FALSE(Proxy::toDateRange(text).from.isValid());
    EXPECT_FALSE(Proxy::toDateRange(text).to.isValid());
    EXPECT_FALSE(Proxy::toTimeRange(text).from.isValid());
    EXPECT_FALSE(Proxy::toTimeRange(text).to.isValid());
    EXPECT_FALSE(Proxy::toDateTimeRange(text).from.isValid());
    EXPECT_FALSE(Proxy::toDateTimeRange(text).to.isValid());
    // A failed value range equals a genuine one from 0 to 0, so callers cannot tell the two apart.
    // Dates and times differ: there the failure shows as invalid ends.
    EXPECT_EQ(Proxy::toValueRange(text), Proxy::ValueRange(0, 0));
    EXPECT_EQ(Proxy::toValueRange(v(Proxy::ValueRange(3, 7))), Proxy::ValueRange(3, 7));
}

// Two columns: a name (display role) and a number (role 314).
class FilteredTable : public ::testing::Test
{
protected:
    // The rows are ABC 3, abcd 7, xyz 8 and abc 8. Two names differ in case alone and two rows
    // share a number, so that a filter on either column can keep more than one row.
    void SetUp() override
    {
        source.setColumnCount(2);
        add("ABC", 3);
        add("abcd", 7);
        add("xyz", 8);
        add("abc", 8);
        proxy.setSourceModel(&source);
        // Column 1 has to be told its role, or its filters would be compared with the displayed
        // text. Column 0 stays with the display text.
        proxy.setColumnFilterRole(1, Proxy::ValueRangeRole);
    }
    void add(QString const& name, int number)
    {
        auto* value = new QStandardItem(QString::number(number));
        // The number is stored as an integer next to its displayed text, since the range rule
        // reads this role.
        value->setData(number, Proxy::ValueRangeRole);
        source.appendRow({new QStandardItem(name), value});
    }
    // Lists the names in the proxy's row order. Without a sort this is the order of the source.
    QStringList shownNames() const
    {
        QStringList names;
        for (int r = 0; r < proxy.rowCount(); ++r)
            names << proxy.index(r, 0).data().toString();
        return names;
    }
    // Rows a brute-force pass over the source accepts with `filters`.
    int bruteCount(QMap<int, QList<QVariant>> const& filters) const
    {
        // Counts without using the proxy's rows or its stored filters. The rule for a single value
        // is still Proxy::matches, which the FilterRule cases cover separately.
        int count = 0;
        for (int r = 0; r < source.rowCount(); ++r) {
            bool ok = true;
            for (auto it = filters.begin(); it != filters.end(); ++it) {
                int const role = it.key() == 1 ? int(Proxy::ValueRangeRole) : int(Qt::DisplayRole);
                QVariant const cell = source.index(r, it.key()).data(role);
                // any_of gives false for an empty list, so a column listed here without values
                // rejects every row, whereas the proxy treats an emptied column as no restriction.
                // Pass columns with at least one value.
                ok = ok && std::any_of(it->begin(), it->end(), [&](QVariant const& f) {
                    return Proxy::matches(role, cell, f);
                });
            }
            count += ok ? 1 : 0;
        }
        return count;
    }

    QStandardItemModel source;
    Proxy proxy;
};

TEST_F(FilteredTable, ValuesOfOneColumnOrColumnsAnd)
{
    QSignalSpy changed(&proxy, &Proxy::filteringChanged);
    proxy.addStringFilter(0, "abc");
    // Case is ignored but the whole text must match, so "abc" keeps ABC and abc and drops abcd.
    EXPECT_EQ(shownNames(), (QStringList{"ABC", "abc"}));
    proxy.addStringFilter(0, "xyz");
    EXPECT_EQ(shownNames(), (QStringList{"ABC", "xyz", "abc"})) << "values of one column: any may match";
    proxy.addValueRangeFilter(1, 3, 7);
    // Of the three rows left, ABC has 3 while xyz and abc have 8, which is beyond the range from 3
    // to 7.
    EXPECT_EQ(shownNames(), (QStringList{"ABC"})) << "columns: every one must match";
    EXPECT_EQ(changed.count(), 3);

    proxy.addStringFilter(0, "xyz");
    EXPECT_EQ(changed.count(), 3) << "an equal value is not added again";

    // The value is found by equality: this is a newly made range and not the stored object.
    proxy.removeFilter(1, v(Proxy::ValueRange(3, 7)));
    EXPECT_EQ(proxy.getFilters(1), QList<QVariant>{});
    EXPECT_EQ(shownNames(), (QStringList{"ABC", "xyz", "abc"})) << "an emptied column restricts nothing";
    proxy.clearFilter();
    EXPECT_EQ(proxy.rowCount(), 4);
    // Taken after the first clear, which had filters to remove, so the comparison covers the
    // second call alone.
    int const signals_ = changed.count();
    proxy.clearFilter();
    EXPECT_EQ(changed.count(), signals_) << "clearing no filters emits nothing";
}

TEST_F(FilteredTable, FilteredRowCountChangesNothingAndEmitsNothing)
{
    // The filters are set before the observers below are connected, so these three changes do not
    // count as refreshes or resets.
    proxy.addStringFilter(0, "xyz");
    proxy.addStringFilter(0, "abc");
    proxy.addValueRangeFilter(1, 8, 8);
    QList<QVariant> const before = proxy.getFilters(0);

    // A window that refreshes its counters on every filter change.
    int refreshes = 0;
    // Calls the count from inside the signal, as a window would. If counting emitted the signal
    // again, this would call itself without end; the assertion leaves the lambda at the tenth
    // round and so stops the recursion with a failure.
    QObject::connect(&proxy, &Proxy::filteringChanged, [&] {
        ++refreshes;
        ASSERT_LT(refreshes, 10) << "the counters' refresh feeds itself";
        proxy.filteredRowCount(0, "ABC");
    });
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelAboutToBeReset);

    struct Case
    {
        QVariant value;
        QMap<int, QList<QVariant>> filters;
    };
    // Asking for a value replaces the values of its own column with that one, while the other
    // columns keep theirs. With column 1 held at 8, "ABC" and "abc" both count the row abc 8,
    // "xyz" counts one row and "none" counts none.
    QList<Case> const cases{
        {"ABC", {{0, {"ABC"}}, {1, {v(Proxy::ValueRange(8, 8))}}}},
        {"abc", {{0, {"abc"}}, {1, {v(Proxy::ValueRange(8, 8))}}}},
        {"xyz", {{0, {"xyz"}}, {1, {v(Proxy::ValueRange(8, 8))}}}},
        {"none", {{0, {"none"}}, {1, {v(Proxy::ValueRange(8, 8))}}}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(proxy.filteredRowCount(0, c.value), bruteCount(c.filters)) << c.value.toString().toStdString();
    // The range from 0 to 100 admits every row, so what remains is column 0 with xyz and abc: the
    // three rows ABC, xyz and abc.
    EXPECT_EQ(proxy.filteredRowCount(1, v(Proxy::ValueRange(0, 100))),
              bruteCount({{0, before}, {1, {v(Proxy::ValueRange(0, 100))}}}));

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(refreshes, 0);
    // Compared as lists, so a count that took a value out and put it back at the end would be
    // noticed.
    EXPECT_EQ(proxy.getFilters(0), before) << "the column keeps its values in their order";

    proxy.addStringFilter(0, "abcd");
    EXPECT_EQ(refreshes, 1) << "one change, one refresh";
}

TEST(MultiSortFilterProxyModel, CountriesSortByAccentFreeEnglishName)
{
    QStandardItemModel source;
    // Given out of order, so that the sort has work to do. By code point an accented capital comes
    // after Z, so such a name would land behind Zimbabwe unless its accent is taken off first.
    QList<QLocale::Country> const countries{QLocale::Austria, QLocale::AlandIslands, QLocale::Algeria,
                                            QLocale::Zimbabwe, QLocale::Afghanistan};
    for (QLocale::Country country : countries) {
        auto* item = new QStandardItem(QLocale::countryToString(country));
        item->setData(int(country), Proxy::CountryRole);
        source.appendRow(item);
    }
    Proxy proxy;
    proxy.setSourceModel(&source);
    // The cells hold the country's number under this role. The expected order follows the names,
    // so the sort has to translate the numbers first.
    proxy.setColumnSortRole(0, Proxy::CountryRole);
    proxy.sort(0);
    QList<int> order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.index(r, 0).data(Proxy::CountryRole).toInt();
    // Independent oracle: the names with accents taken off by hand, in plain order.
    EXPECT_EQ(order, (QList<int>{QLocale::Afghanistan, QLocale::AlandIslands, QLocale::Algeria, QLocale::Austria,
                                 QLocale::Zimbabwe}))
        << QLocale::countryToString(QLocale::AlandIslands).toStdString();
}

TEST(MultiSortFilterProxyModel, SortRulesPerRole)
{
    struct Case
    {
        char const* name;
        int role;
        QVariant lower;
        QVariant higher;
    };
    // Several pairs would come out the other way under a simpler rule: as text "10" is before "9",
    // so the int row and the value range row expect opposite orders for the same numbers.
    QList<Case> const cases{
        {"text ignores accents and case", Qt::DisplayRole, "Émile", "eric"},
        {"invalid date first", Proxy::DateRole, QDate(), QDate(1900, 1, 1)},
        {"invalid time first", Proxy::TimeRole, QTime(), QTime(0, 0)},
        {"int64 by value", Proxy::Int64Role, qlonglong(1) << 40, (qlonglong(1) << 40) + 1},
        {"int by value, not text", Proxy::IntRole, 9, 10},
        {"double by value", Proxy::DoubleRole, -0.5, 0.25},
        {"value range column by text", Proxy::ValueRangeRole, 10, 9},
    };
    // Each pair is asked both ways round. A rule that always answered true, or one that saw the
    // two values as equal, would fail one of the checks.
    for (Case const& c : cases) {
        EXPECT_TRUE(Proxy::lessThanByRole(c.role, c.lower, c.higher)) << c.name;
        EXPECT_FALSE(Proxy::lessThanByRole(c.role, c.higher, c.lower)) << c.name;
    }
    double const nan = std::nan("");
    // NaN is not less than a number and no number is less than NaN, so both questions must give
    // false.
    EXPECT_FALSE(Proxy::lessThanByRole(Proxy::DoubleRole, nan, 1.0));
    EXPECT_FALSE(Proxy::lessThanByRole(Proxy::DoubleRole, 1.0, nan));
}

TEST(MultiSortFilterProxyModel, EveryRangeTypeSurvivesSaveAndRestoreThroughTheSettingsFile)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("user.ini");
    // Column 4 has two values, one with a negative bound, and column 5 mixes an int, a 64-bit
    // integer and a double, so the file has to keep the type as well as the number.
    QMap<int, QList<QVariant>> const filters{
        {0, {"abc", "x y"}},
        {1, {v(Proxy::DateRange{march1, march5})}},
        {2, {v(Proxy::TimeRange{QTime(8, 30), QTime(9, 15, 2)})}},
        {3, {v(Proxy::DateTimeRange{noon, noon.addDays(2)})}},
        {4, {v(Proxy::ValueRange(3, 7)), v(Proxy::ValueRange(-2, 0))}},
        {5, {42, qlonglong(1) << 40, 0.25}},
    };
    {
        // This block ends before the file is opened again, because QSettings writes its pending
        // changes at the latest when it is destroyed. The proxy is declared last and goes first,
        // while its storage and the settings still exist.
        QSettings settings(path, QSettings::IniFormat);
        SettingsFilterStorage storage(settings);
        Proxy proxy;
        proxy.setFilterStorage(&storage);
        for (auto it = filters.begin(); it != filters.end(); ++it)
            for (QVariant const& value : *it)
                proxy.addFilter(it.key(), value);
        proxy.saveFilters("RunSelectionFilter");
    }
    QSettings settings(path, QSettings::IniFormat);
    SettingsFilterStorage storage(settings);
    Proxy restored;
    restored.setFilterStorage(&storage);
    QSignalSpy changed(&restored, &Proxy::filteringChanged);
    restored.restoreFilters("RunSelectionFilter");
    // Six columns come back with one signal, so a listener refreshes once instead of once per
    // value.
    EXPECT_EQ(changed.count(), 1);
    for (auto it = filters.begin(); it != filters.end(); ++it) {
        QList<QVariant> const back = restored.getFilters(it.key());
        ASSERT_EQ(back.size(), it->size()) << it.key();
        for (int i = 0; i < back.size(); ++i) {
            // The type is checked separately because comparing variants can convert numbers: an
            // int 42 and a 64-bit 42 would count as equal.
            EXPECT_EQ(back[i].userType(), it->at(i).userType()) << it.key();
            EXPECT_TRUE(back[i] == it->at(i)) << it.key() << ": " << back[i].toString().toStdString();
        }
    }
    EXPECT_EQ(settings.value("RunSelectionFilter/size").toInt(), filters.size());
    // Entries in a QSettings array are numbered from 1, and the columns are stored in ascending
    // order from 0, so entry 5 holds column 4.
    EXPECT_EQ(settings.value("RunSelectionFilter/5/FilterColumn").toInt(), 4);
}

TEST(MultiSortFilterProxyModel, CleanUnderTheModelTesterWhileTheSourceChanges)
{
    QStandardItemModel source;
    pellwick::test::fillFlat(source, 8, 2);
    Proxy proxy;
    proxy.setSourceModel(&source);
    proxy.addStringFilter(1, "changed");
    proxy.addFilter(1, "r1/1");
    proxy.addFilter(1, "new1/1");
    proxy.removeFilter(1);
    proxy.sort(0, Qt::DescendingOrder);
    // Made after the proxy, so it is destroyed before the model it watches. In this mode it
    // reports a broken model rule as a Qt warning instead of ending the program.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Filters change together with the source, which makes the proxy handle both kinds of change
    // in one run. However often the callback runs, it leaves column 0 with "r3/0" followed by
    // "new0/0", since an equal value is not added twice.
    pellwick::test::churnFlat(source, [&] {
        proxy.addStringFilter(0, "new0/0");
        proxy.addStringFilter(0, "r3/0");
        proxy.removeFilter(0, "new0/0");
        proxy.addStringFilter(0, "new0/0");
    });
    EXPECT_GT(proxy.rowCount(), 0);
}

} // namespace

} // namespace multi_sort_filter_proxy_model_test

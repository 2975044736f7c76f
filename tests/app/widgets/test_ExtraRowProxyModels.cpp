// Extra rows, check boxes kept in the proxy, the checkable list with its "Clear" row, and rows
// disabled by value: what views see, and how per-row state follows source changes.

#include "widgets/NMoreProxyModel.h"

#include "support_ModelChurn.h"

#include "model/entities/Run.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>

namespace {

using pellwick::test::fillFlat;
using pellwick::test::makeRow;

// Tests proxy models that add rows, check boxes or disabled states on top of a source model. Most
// tests fill a small source, put a proxy over it, change one of the two and read the result back
// through indexes, flags and signal spies. Rows are named r0, r1 and so on when filled, so a test
// can tell whether a check moved with its row or stayed at its number. Several tests attach Qt's
// model tester before the source changes, so that it sees the signals of each change.
QStringList column0(QAbstractItemModel const& model)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, 0).data().toString();
    return texts;
}

// Keeps the order of selectedIndexes, which is the order in which the checks were made and not the
// row order. A row checked twice appears twice.
QList<int> checkedRows(SelectProxyModel const& proxy)
{
    QList<int> rows;
    for (QModelIndex const& index : proxy.selectedIndexes())
        rows << index.row();
    return rows;
}

TEST(OneMoreProxyModel, ComboBoxOverThreeRowsShowsFourAndTheLastMapsToNothing)
{
    QStandardItemModel source;
    fillFlat(source, 3, 1);
    OneMoreProxyModel proxy(&source);
    // Extra rows have their own numbers from 0 and follow the source rows, so extra row 0 appears
    // as proxy row 3.
    proxy.addExtraItemData(0, Qt::DisplayRole, "Unknown");
    QComboBox combo;
    combo.setModel(&proxy);
    ASSERT_EQ(combo.count(), 4);
    combo.setCurrentIndex(3);
    EXPECT_EQ(combo.currentText(), "Unknown");
    QModelIndex const chosen = proxy.index(combo.currentIndex(), 0);
    // An invalid source index is how a caller tells an extra row from a real one.
    EXPECT_FALSE(proxy.mapToSource(chosen).isValid());
    EXPECT_EQ(proxy.flags(chosen), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(proxy.mapToSource(proxy.index(2, 0)), source.index(2, 0));
    EXPECT_FALSE(proxy.index(4, 0).isValid()) << "rows beyond the extra rows have no index";
    EXPECT_FALSE(proxy.index(0, 1).isValid());
    EXPECT_FALSE(proxy.data(proxy.index(4, 0)).isValid());
}

TEST(NMoreProxyModel, ExtraRowChangesAreAnnouncedForThatRowOnly)
{
    QStandardItemModel source;
    fillFlat(source, 3, 2);
    NMoreProxyModel proxy(&source);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);

    proxy.addExtraItemData(0, Qt::DisplayRole, "Unknown");
    // The arguments of rowsInserted are parent, first and last, so at(1) and at(2) hold the row
    // range.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 3);
    EXPECT_EQ(inserted.first().at(2).toInt(), 3);
    EXPECT_EQ(changed.count(), 0);

    // Extra row 0 exists by now, so another role on it is a data change and not an insertion.
    proxy.addExtraItemData(0, Qt::UserRole + 55, true);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 3);
    EXPECT_EQ(proxy.index(3, 0).data().toString(), "Unknown") << "the first role is kept";
    EXPECT_TRUE(proxy.index(3, 0).data(Qt::UserRole + 55).toBool());

    // Extra row 2 is set while only extra row 0 exists, so row 1 is created to fill the gap. Both
    // arrive in one insertion as proxy rows 4 and 5, which makes 3 + 3 = 6 rows.
    proxy.setExtraItemData(2, {{Qt::DisplayRole, "third"}});
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.last().at(1).toInt(), 4);
    EXPECT_EQ(inserted.last().at(2).toInt(), 5);
    EXPECT_EQ(proxy.rowCount(), 6);

    proxy.clearExtraItemData();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 3);
    EXPECT_EQ(removed.first().at(2).toInt(), 5);
    proxy.clearExtraItemData();
    EXPECT_EQ(removed.count(), 1) << "no extra rows, nothing announced";
}

TEST(NMoreProxyModel, CleanUnderTheModelTesterAndExtraRowsStayLast)
{
    QStandardItemModel source;
    fillFlat(source, 5, 2);
    NMoreProxyModel proxy(&source);
    proxy.addExtraItemData(0, Qt::DisplayRole, "extra 0");
    proxy.addExtraItemData(1, Qt::DisplayRole, "extra 1");
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Created after the extra rows were added, so the signals it counts stem from the source
    // churn.
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    pellwick::test::churnFlat(source, [&] {
        QStringList const shown = column0(proxy);
        // Guards the next check. Inside the lambda a failed ASSERT leaves only this call, and the
        // churn goes on with its next step.
        ASSERT_EQ(shown.size(), source.rowCount() + 2);
        EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{"extra 0", "extra 1"}));
    });
    EXPECT_GT(changed.count(), 0) << "source data changes are passed on";
}

TEST(NMoreProxyModel, WithoutSourceShowsOnlyExtraRows)
{
    NMoreProxyModel proxy;
    proxy.addExtraItemData(0, Qt::DisplayRole, "only");
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "only");
    EXPECT_FALSE(proxy.mapToSource(proxy.index(0, 0)).isValid());
}

// Gives each test a five-row, two-column source, r0 to r4, under a select proxy. The source is
// declared before the proxy and so is destroyed after it.
class SelectProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillFlat(source, 5, 2);
        proxy.setSourceModel(&source);
    }
    // Returns what setData returns, so tests can see whether the proxy accepted the state.
    bool check(int row, Qt::CheckState state) { return proxy.setData(proxy.index(row, 0), state, Qt::CheckStateRole); }

    QStandardItemModel source;
    SelectProxyModel proxy;
};

TEST_F(SelectProxy, ChecksAreKeptInTheProxyInTheOrderMade)
{
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(check(3, Qt::Checked));
    EXPECT_TRUE(check(1, Qt::Checked));
    EXPECT_TRUE(check(3, Qt::Checked));
    // A repeated check is added again and not merged with the earlier one.
    EXPECT_EQ(checkedRows(proxy), (QList<int>{3, 1, 3}));
    EXPECT_EQ(proxy.index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(source.index(3, 0).data(Qt::CheckStateRole).isValid()) << "the source is not touched";

    // One uncheck removes all entries of the row, so {3, 1, 3} becomes {1}.
    EXPECT_TRUE(check(3, Qt::Unchecked));
    EXPECT_EQ(proxy.index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked)
        << "checked twice, unchecked once: unchecked";
    EXPECT_EQ(checkedRows(proxy), QList<int>{1});
    EXPECT_FALSE(check(1, Qt::PartiallyChecked));
    EXPECT_EQ(checkedRows(proxy), QList<int>{1});
    // Three checks and one uncheck make four signals; the refused partial state announces nothing.
    EXPECT_EQ(changed.count(), 4);

    // Roles other than the check state pass through to the source.
    EXPECT_TRUE(proxy.setData(proxy.index(2, 1), "through", Qt::EditRole));
    EXPECT_EQ(source.index(2, 1).data().toString(), "through");
}

TEST_F(SelectProxy, FlagsAndClearAllEnabledKeepDisabledRows)
{
    source.item(2, 0)->setEnabled(false);
    // Qt's flag values add up: 49 is selectable 1 + user-checkable 16 + enabled 32. The disabled
    // row lacks the 32 and gives 17. Column 1 has no check box and gives 33, also in row 2,
    // because just the item in column 0 was disabled.
    EXPECT_EQ(int(proxy.flags(proxy.index(0, 0))), 49);
    EXPECT_EQ(int(proxy.flags(proxy.index(2, 0))), 17);
    EXPECT_EQ(int(proxy.flags(proxy.index(2, 1))), 33);
    // Checks the disabled row 2 as well, which is why clearAllEnabled has something to leave
    // behind.
    proxy.selectAll();
    EXPECT_EQ(checkedRows(proxy), (QList<int>{0, 1, 2, 3, 4}));
    proxy.clearAllEnabled();
    EXPECT_EQ(checkedRows(proxy), QList<int>{2});
    proxy.clearAll();
    EXPECT_TRUE(checkedRows(proxy).isEmpty());
}

TEST_F(SelectProxy, ChecksFollowTheirRowsWhenTheSourceChanges)
{
    check(1, Qt::Checked);
    check(3, Qt::Checked);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    source.insertRow(0, makeRow("new", 2));
    // The row inserted at the top shifts r1 and r3 from rows 1 and 3 to 2 and 4.
    EXPECT_EQ(checkedRows(proxy), (QList<int>{2, 4}));
    source.removeRows(2, 1); // r1 goes
    // Row 2 held r1, so its check goes with it, and r3 moves up from 4 to 3.
    EXPECT_EQ(checkedRows(proxy), QList<int>{3});
    EXPECT_EQ(proxy.index(3, 0).data().toString(), "r3/0");
    source.sort(0, Qt::DescendingOrder); // a layout change
    ASSERT_EQ(checkedRows(proxy).size(), 1);
    // After the sort the checked row is identified by its text, since its number may have changed.
    EXPECT_EQ(proxy.index(checkedRows(proxy).first(), 0).data().toString(), "r3/0");
    pellwick::test::churnFlat(source);
    EXPECT_TRUE(checkedRows(proxy).isEmpty()) << "a reset forgets the checks";
}

TEST(SelectProxyModel, ChecksFollowMovedRows)
{
    QStringListModel source({"a", "b", "c", "d", "e"});
    SelectProxyModel proxy;
    proxy.setSourceModel(&source);
    // Stacked on the select proxy, so each move must be passed on correctly through two proxies.
    NMoreProxyModel extra(&proxy);
    extra.addExtraItemData(0, Qt::DisplayRole, "last");
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester extraTester(&extra, QAbstractItemModelTester::FailureReportingMode::Warning);
    proxy.setData(proxy.index(1, 0), Qt::Checked, Qt::CheckStateRole); // b
    proxy.setData(proxy.index(3, 0), Qt::Checked, Qt::CheckStateRole); // d
    struct Move
    {
        int first;
        int count;
        int destination;
    };
    // The destination is the row before which the block lands, counted before the move. From abcde
    // the moves give dabce, bceda, bdcea and badce. They cover moves up and down, of single rows
    // and pairs, with checked rows inside and outside the block.
    for (Move const m : {Move{3, 1, 0}, Move{0, 2, 5}, Move{1, 2, 4}, Move{4, 1, 1}}) {
        ASSERT_TRUE(source.moveRows({}, m.first, m.count, {}, m.destination));
        QStringList checked;
        for (QModelIndex const& index : proxy.selectedIndexes())
            checked << index.data().toString();
        // Sorted because the test cares which rows are checked, not in which order they are
        // listed.
        checked.sort();
        EXPECT_EQ(checked, (QStringList{"b", "d"})) << m.first << "+" << m.count << "->" << m.destination;
        EXPECT_EQ(column0(extra).last(), "last");
        EXPECT_EQ(column0(extra).mid(0, 5), source.stringList());
    }
}

class CheckableProxy : public ::testing::Test
{
protected:
    void SetUp() override { fillFlat(source, 3, 1); }
    QStandardItemModel source;
    // Built over a source that is still empty. SetUp fills it afterwards, so the proxy must pick
    // up those rows.
    CheckableProxyModel proxy{&source};
};

TEST_F(CheckableProxy, ClearRowToggleAndFlags)
{
    ASSERT_EQ(proxy.rowCount(), 4);
    // A plain QModelIndex does not follow row changes. This one and row1 stay usable because the
    // test inserts and removes no rows.
    QModelIndex const clear = proxy.index(3, 0);
    EXPECT_EQ(clear.data().toString(), "Clear");
    EXPECT_TRUE(clear.data(CheckableProxyModel::ClearRole).toBool());
    // The call reports success although the row itself stays unchecked.
    EXPECT_TRUE(proxy.setData(clear, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(proxy.isChecked(clear)) << "the Clear row cannot be checked";

    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QModelIndex const row1 = proxy.index(1, 0);
    proxy.toggle(row1);
    EXPECT_TRUE(proxy.isChecked(row1));
    EXPECT_EQ(changed.count(), 1) << "a check change is announced";
    proxy.toggle(row1);
    EXPECT_FALSE(proxy.isChecked(row1));
    // 48 is user-checkable 16 + enabled 32, so neither the ordinary rows nor the Clear row are
    // selectable.
    EXPECT_EQ(int(proxy.flags(row1)), 48);
    EXPECT_EQ(int(proxy.flags(clear)), 48);

    proxy.toggle(row1);
    proxy.clear();
    EXPECT_FALSE(proxy.isChecked(row1));
}

TEST_F(CheckableProxy, ChecksFollowTheirRowsAndGoWithThem)
{
    proxy.toggle(proxy.index(1, 0));
    proxy.toggle(proxy.index(2, 0));
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    source.insertRow(0, makeRow("new", 1));
    EXPECT_FALSE(proxy.isChecked(proxy.index(1, 0)));
    // r1 moved from row 1 to row 2 and took its check along; r2 is now at row 3.
    EXPECT_TRUE(proxy.isChecked(proxy.index(2, 0)));
    EXPECT_EQ(proxy.index(2, 0).data().toString(), "r1/0");
    source.removeRows(2, 1);
    EXPECT_TRUE(proxy.isChecked(proxy.index(2, 0)));
    EXPECT_EQ(proxy.index(2, 0).data().toString(), "r2/0");
    // The rows are now new, r0, r2 and Clear, so the loop also proves that the Clear row is
    // unchecked.
    for (int r = 0; r < proxy.rowCount(); ++r)
        EXPECT_EQ(proxy.isChecked(proxy.index(r, 0)), r == 2) << r;
    EXPECT_EQ(proxy.index(proxy.rowCount() - 1, 0).data().toString(), "Clear");
    pellwick::test::churnFlat(source);
}

TEST(DisabledProxyModel, DisablesListedValuesAndRunsByIdentity)
{
    MemoryStore store;
    RunRef const a = store.newRun();
    RunRef const b = store.newRun();
    QStandardItemModel source;
    for (RunRef const& run : {a, b, RunRef()}) {
        auto* item = new QStandardItem("run");
        item->setData(QVariant::fromValue(run), DisabledProxyModel::RunRole);
        source.appendRow(item);
    }
    DisabledProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setDisabledRole(DisabledProxyModel::RunRole);
    EXPECT_FALSE(proxy.isDisabled(QVariant::fromValue(a))) << "an empty list disables nothing";

    RunRef const copyOfA = a;
    // The list holds a copy of the first reference and a null one. Rows 0 and 2 are hit, and b at
    // row 1 stays enabled.
    proxy.setDisabledItems({QVariant::fromValue(copyOfA), QVariant::fromValue(RunRef())});
    Qt::ItemFlags const off = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    EXPECT_EQ(proxy.flags(proxy.index(0, 0)) & off, Qt::ItemFlags());
    EXPECT_EQ(proxy.flags(proxy.index(1, 0)) & off, off);
    EXPECT_EQ(proxy.flags(proxy.index(2, 0)) & off, Qt::ItemFlags()) << "null equals null";

    // With the role switched to the text, row 1 is disabled too, although its run was never
    // listed. One match in the list is enough.
    proxy.setDisabledRole(Qt::DisplayRole);
    proxy.setDisabledItems({"other", "run"});
    EXPECT_EQ(proxy.flags(proxy.index(1, 0)) & off, Qt::ItemFlags());
}

TEST(DisabledProxyModel, CleanUnderTheModelTesterWhileTheSourceChanges)
{
    QStandardItemModel source;
    fillFlat(source, 6, 2);
    DisabledProxyModel proxy;
    proxy.setSourceModel(&source);
    // No role is set here, so the texts are matched against the default role.
    proxy.setDisabledItems({"r2/0", "new1/0"});
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The state must follow the current text. The churn inserts new1 as its second row, which is
    // disabled on arrival. It then overwrites r2/0 with "changed", which enables that row, and the
    // final reset brings back a disabled r2/0.
    pellwick::test::churnFlat(source, [&] {
        for (int r = 0; r < proxy.rowCount(); ++r) {
            QModelIndex const index = proxy.index(r, 0);
            bool const listed = index.data() == "r2/0" || index.data() == "new1/0";
            ASSERT_EQ(bool(proxy.flags(index) & Qt::ItemIsEnabled), !listed) << r;
        }
    });
}

} // namespace

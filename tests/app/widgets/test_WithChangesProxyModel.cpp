// The edit-buffering proxy: pending edits, inserts and removals shown at once and replayed on
// submit, dropped on revert, and kept exact while the source changes from outside.

#include "widgets/WithChangesProxyModel.h"

#include "support_ModelChurn.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <random>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace with_changes_proxy_model_test {

namespace {

using pellwick::test::fillFlat;
using pellwick::test::makeRow;

// Every cell's edit value, rows in order, children indented beneath their row.
QStringList snapshot(QAbstractItemModel const& model, QModelIndex const& parent = QModelIndex(), QString indent = {})
{
    QStringList lines;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        QStringList cells;
        // A cell without data reads as an empty string, so an unedited pending row equals the
        // blank row that submit creates.
        for (int c = 0; c < model.columnCount(parent); ++c)
            cells << model.index(r, c, parent).data(Qt::EditRole).toString();
        lines << indent + cells.join('|');
        // Children hang beneath column 0. An invalid index here would mean the top level as
        // parent, and the recursion would never end.
        QModelIndex const first = model.index(r, 0, parent);
        if (!first.isValid())
            return lines << "(row without an index)";
        lines << snapshot(model, first, indent + "  ");
    }
    return lines;
}

QStringList column0(QAbstractItemModel const& model)
{
    // Top level only; children are not visited.
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, 0).data(Qt::EditRole).toString();
    return texts;
}

class WithChangesProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Filled before the proxy is attached, so the proxy does not see the filling as outside
        // changes.
        fillFlat(source, 8, 2);
        proxy.setSourceModel(&source);
    }
    // Declared before the proxy, so it outlives the proxy on destruction.
    QStandardItemModel source;
    WithChangesProxyModel proxy;
};

TEST_F(WithChangesProxy, EditsShowAtOnceReachTheSourceOnlyOnSubmitAndRevertRestores)
{
    QSignalSpy made(&proxy, &WithChangesProxyModel::changesMade);
    ASSERT_TRUE(proxy.setData(proxy.index(1, 0), "edited"));
    EXPECT_EQ(proxy.index(1, 0).data(Qt::EditRole).toString(), "edited");
    EXPECT_EQ(source.index(1, 0).data().toString(), "r1/0");
    EXPECT_EQ(made.count(), 1);
    EXPECT_EQ(made.first().first().value<QVector<int>>(), QVector<int>{Qt::EditRole});

    // The source is still untouched, so its snapshot is the state that revert must bring back.
    QStringList const before = snapshot(source);
    QSignalSpy reverted(&proxy, &WithChangesProxyModel::changesReverted);
    proxy.revert();
    EXPECT_EQ(reverted.count(), 1);
    EXPECT_EQ(snapshot(proxy), before);
    EXPECT_FALSE(proxy.hasChanges());

    // An invalid index must be refused without leaving a change behind.
    EXPECT_FALSE(proxy.setData(QModelIndex(), "nothing"));
    EXPECT_FALSE(proxy.hasChanges());
}

TEST_F(WithChangesProxy, RemovalsAndInsertsReplayInOrder)
{
    ASSERT_TRUE(proxy.removeRows(2, 1));
    // With source row 2 gone, later source rows sit one lower in the proxy, so proxy row 5 is
    // source row 6.
    ASSERT_TRUE(proxy.removeRows(5, 1)); // source row 6
    EXPECT_EQ(column0(proxy), (QStringList{"r0/0", "r1/0", "r3/0", "r4/0", "r5/0", "r7/0"}));
    // Six rows are left, so the new ones become rows 6 and 7 and last is 7.
    ASSERT_TRUE(proxy.insertRows(proxy.rowCount(), 2));
    int const last = proxy.rowCount() - 1;
    EXPECT_EQ(proxy.flags(proxy.index(last, 0)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // A pending cell holds an invalid variant until it is edited, not an empty string.
    EXPECT_FALSE(proxy.index(last, 0).data(Qt::EditRole).isValid());
    proxy.setData(proxy.index(last - 1, 0), "a");
    // Set in column 1 only, so this row's column 0 stays blank and the final list ends in "a" and
    // "".
    proxy.setData(proxy.index(last, 1), "b");
    ASSERT_TRUE(proxy.removeRows(3, 2)); // r4 and r5, both recorded at row 3
    // Taken before submit, as the promise the source is then held to. The literal list further
    // down catches the case where both are wrong alike.
    QStringList const shown = snapshot(proxy);

    QSignalSpy submitted(&proxy, &WithChangesProxyModel::changesSubmitted);
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(snapshot(source), shown);
    EXPECT_EQ(column0(source), (QStringList{"r0/0", "r1/0", "r3/0", "r7/0", "a", ""}));
}

TEST_F(WithChangesProxy, RangeOfInsertsAndRemovalsIsChecked)
{
    // Row 7 is the last of eight, so a count of 2 overruns. The whole call is refused rather than
    // removing the one row that exists.
    EXPECT_FALSE(proxy.removeRows(7, 2));
    // Valid insert positions run from 0 to 8, where 8 appends.
    EXPECT_FALSE(proxy.insertRows(9, 1));
    EXPECT_FALSE(proxy.insertRows(0, 0));
    EXPECT_FALSE(proxy.hasChanges());
    ASSERT_TRUE(proxy.insertRows(8, 1));
    EXPECT_FALSE(proxy.insertRows(0, 1, proxy.index(8, 0))) << "no rows beneath a pending row";
}

TEST_F(WithChangesProxy, SubmitWithoutChangesResetsAndSucceeds)
{
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    QSignalSpy submitted(&proxy, &WithChangesProxyModel::changesSubmitted);
    // Even with nothing to replay, submit reports success, resets the model once and signals once.
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(submitted.count(), 1);
}

TEST_F(WithChangesProxy, RevertSignalsBeforeTheResetEnds)
{
    proxy.setData(proxy.index(0, 0), "x");
    QStringList order;
    // Direct connections run at the moment of emission, so the list records the true order. A
    // listener to changesReverted therefore runs while the reset is still open.
    QObject::connect(&proxy, &WithChangesProxyModel::changesReverted, [&] { order << "reverted"; });
    QObject::connect(&proxy, &QAbstractItemModel::modelReset, [&] { order << "reset"; });
    proxy.revert();
    EXPECT_EQ(order, (QStringList{"reverted", "reset"}));
}

TEST_F(WithChangesProxy, OutsideDataChangeIsPassedOnAsAChange)
{
    QSignalSpy made(&proxy, &WithChangesProxyModel::changesMade);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    proxy.removeRows(0, 1);
    // Drops whatever the removal itself reported, so the later count belongs to the outside change
    // alone.
    made.clear();
    source.setData(source.index(3, 1), "outside");
    ASSERT_EQ(changed.count(), 1);
    // Source row 3 maps to proxy row 2 because the proxy has removed row 0.
    EXPECT_EQ(changed.first().first().toModelIndex(), proxy.index(2, 1));
    EXPECT_EQ(made.count(), 1);
    source.setData(source.index(0, 1), "removed in the proxy");
    EXPECT_EQ(changed.count(), 1) << "a cell the proxy removed is not announced";
}

TEST_F(WithChangesProxy, OutsideRemovalOfAnEditedRowDropsTheEditAndMovesLaterOnes)
{
    proxy.setData(proxy.index(3, 0), "edit of r3");
    proxy.setData(proxy.index(5, 0), "edit of r5");
    // The edits are made out of row order on purpose: rows 3, 5, then 1. The outside removal has
    // to drop the first, move the second to row 4 and leave the third alone.
    proxy.setData(proxy.index(1, 1), "edit of r1");
    source.removeRows(3, 1);
    EXPECT_EQ(column0(proxy), (QStringList{"r0/0", "r1/0", "r2/0", "r4/0", "edit of r5", "r6/0", "r7/0"}));
    QStringList const shown = snapshot(proxy);
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(snapshot(source), shown);
    EXPECT_EQ(source.index(4, 0).data().toString(), "edit of r5");
    EXPECT_EQ(source.index(1, 1).data().toString(), "edit of r1");
}

TEST_F(WithChangesProxy, OutsideInsertIsAnnouncedAtItsProxyRow)
{
    proxy.insertRows(0, 1);
    proxy.setData(proxy.index(0, 0), "pending");
    proxy.removeRows(2, 1); // source row 1
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    // In warning mode the tester logs violations instead of aborting. It is attached after the
    // pending changes, so it watches the outside insert.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);

    source.insertRow(3, makeRow("outside", 2)); // after r2, before r3
    ASSERT_EQ(inserted.count(), 1);
    // Source row 3 gains one for the pending row above it and loses one for the removed r1, giving
    // proxy row 3.
    EXPECT_EQ(inserted.first().at(1).toInt(), 3);
    EXPECT_EQ(inserted.first().at(2).toInt(), 3);
    EXPECT_EQ(column0(proxy), (QStringList{"pending", "r0/0", "r2/0", "outside/0", "r3/0", "r4/0", "r5/0", "r6/0",
                                           "r7/0"}));
    QStringList const shown = snapshot(proxy);
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(snapshot(source), shown);
}

TEST_F(WithChangesProxy, CleanUnderTheModelTesterWithPendingChangesWhileTheSourceChanges)
{
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    int round = 0;
    pellwick::test::churnFlat(source, [&] {
        // Keep changes pending through every step: an edit, an insert in the middle, a removal.
        proxy.setData(proxy.index(0, 1), QStringLiteral("edit %1").arg(round++));
        // Above three rows the insert and the removal balance, so the callback itself does not
        // change the row count.
        proxy.insertRows(proxy.rowCount() / 2, 1);
        // Keeps the proxy from being drained and makes sure row 1 exists.
        if (proxy.rowCount() > 3)
            proxy.removeRows(1, 1);
    });
    QStringList const shown = snapshot(proxy);
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(snapshot(source), shown);
}

TEST(WithChangesProxyModel, CleanOverATwoLevelTreeWithChangesPending)
{
    QStandardItemModel source;
    fillFlat(source, 4, 2);
    for (int r = 0; r < 4; ++r) {
        QStandardItem* parent = source.item(r, 0);
        // Three children per row, named by parent and position: c1.0 is the first child of r1.
        for (int c = 0; c < 3; ++c)
            parent->appendRow(makeRow(QStringLiteral("c%1.%2").arg(r).arg(c), 2));
    }
    WithChangesProxyModel proxy;
    proxy.setSourceModel(&source);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);

    // A plain index, not a persistent one, so it is good only until rows move at the top level.
    QModelIndex const parent1 = proxy.index(1, 0);
    proxy.setData(proxy.index(0, 1, parent1), "child edit");
    proxy.insertRows(1, 1, parent1);
    proxy.setData(proxy.index(1, 0, parent1), "child insert");
    proxy.removeRows(0, 1, proxy.index(2, 0));
    // Shifts r1 from proxy row 1 to row 2. From here on parent1 is stale, and the callback below
    // looks the parent up again.
    proxy.insertRows(0, 1);
    proxy.setData(proxy.index(0, 0), "top insert");

    int round = 0;
    // The churn happens beneath r1, source row 1, while the callback edits the same parent through
    // proxy row 2.
    pellwick::test::churnRows(source, source.index(1, 0), [&] {
        proxy.setData(proxy.index(0, 0, proxy.index(2, 0)), QStringLiteral("round %1").arg(round++));
    });
    // Outside changes at the top level too, including the removal of a parent with pending rows.
    source.insertRow(0, makeRow("top outside", 2));
    // The insert above moved r2 from source row 2 to 3. The removal recorded beneath it has to
    // vanish with it, or submit would replay it on another parent.
    source.removeRows(3, 1); // r2, whose first child the proxy removed
    QStringList const shown = snapshot(proxy);
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(snapshot(source), shown);
}

// Random runs of edits, inserts and removals in the proxy mixed with inserts and removals in the
// source: the proxy before submit() must equal the source after it.
class RandomRun : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(RandomRun, ProxyBeforeSubmitEqualsSourceAfterIt)
{
    // The seed fixes the run, so a failing parameter can be repeated with the same build. Other
    // standard libraries or compilers may draw a different sequence.
    std::mt19937 random(GetParam());
    // Gives 0 to n - 1 and needs n of at least 1, which is why callers check for empty row sets
    // first.
    auto const pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Even seeds get a tree, odd ones a flat table.
    bool const tree = GetParam() % 2 == 0;
    QStandardItemModel source;
    fillFlat(source, 6, 2);
    if (tree) {
        // Only the first three rows get children, so parents with and without them both occur.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                source.item(r, 0)->appendRow(makeRow(QStringLiteral("c%1.%2").arg(r).arg(c), 2));
    }
    WithChangesProxyModel proxy;
    proxy.setSourceModel(&source);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    QStringList const original = snapshot(source);

    int tag = 0;
    // Set as soon as a step of the outside kind is drawn. After that the original snapshot no
    // longer serves as the state to revert to.
    bool outside = false;
    for (int step = 0; step < 60; ++step) {
        // A parent: the top level, or (in a tree) a top-level row that exists in the source.
        QModelIndex parent;
        if (tree && pick(2) == 0 && proxy.rowCount() > 0) {
            QModelIndex const candidate = proxy.index(pick(proxy.rowCount()), 0);
            // Rows inserted beneath a cell without columns get none in the source model.
            QModelIndex const sourceCandidate = proxy.mapToSource(candidate);
            // A pending row has no source index and takes no children, so such a candidate is
            // passed over and the step works at the top level.
            if (sourceCandidate.isValid() && source.columnCount(sourceCandidate) > 0)
                parent = candidate;
        }
        // Counts what the proxy shows beneath the parent, pending rows included.
        int const rows = proxy.rowCount(parent);
        QString const text = QStringLiteral("t%1").arg(tag++);
        switch (pick(5)) {
        case 0:
            if (rows > 0)
                proxy.setData(proxy.index(pick(rows), pick(2), parent), text);
            break;
        case 1:
            // rows + 1 positions, so appending is possible too, with one or two rows at a time.
            proxy.insertRows(pick(rows + 1), 1 + pick(2), parent);
            break;
        case 2:
            if (rows > 0) {
                int const row = pick(rows);
                // Keeps the range inside the parent: with 5 rows and row 4 the count can only be
                // 1, with row 3 it is 1 or 2.
                proxy.removeRows(row, 1 + pick(std::min(2, rows - row)), parent);
            }
            break;
        case 3: {
            outside = true;
            QModelIndex const sourceParent = proxy.mapToSource(parent);
            // An invalid index stands for the top level, for which itemFromIndex() returns null;
            // the invisible root item takes its place.
            QStandardItem* item = sourceParent.isValid() ? source.itemFromIndex(sourceParent)
                                                         : source.invisibleRootItem();
            item->insertRow(pick(item->rowCount() + 1), makeRow(text, 2));
            break;
        }
        case 4: {
            outside = true;
            QModelIndex const sourceParent = proxy.mapToSource(parent);
            // Asks the source, not the proxy, so rows that the proxy has already removed can be
            // removed outside as well.
            int const sourceRows = source.rowCount(sourceParent);
            if (sourceRows > 0) {
                int const row = pick(sourceRows);
                source.removeRows(row, 1 + pick(std::min(2, sourceRows - row)), sourceParent);
            }
            break;
        }
        }
    }
    QStringList const shown = snapshot(proxy);
    // Without outside changes the run ends in a revert, checked against the original; otherwise it
    // ends in a submit.
    if (!outside) {
        proxy.revert();
        EXPECT_EQ(snapshot(proxy), original);
        return;
    }
    EXPECT_TRUE(proxy.submit());
    EXPECT_EQ(snapshot(source), shown);
}

// The end of the range is exclusive: seeds 1 to 40, twenty trees and twenty flat tables.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomRun, ::testing::Range(1u, 41u));

TEST(WithChangesProxyModel, RevertAfterRandomEditsRestoresTheSource)
{
    std::mt19937 random(7);
    QStandardItemModel source;
    fillFlat(source, 6, 2);
    WithChangesProxyModel proxy;
    proxy.setSourceModel(&source);
    QStringList const original = snapshot(source);
    for (int step = 0; step < 40; ++step) {
        int const rows = proxy.rowCount();
        // Falls back to 0 when the proxy is empty, which avoids a modulo by zero and is still a
        // valid place to insert.
        int const row = rows > 0 ? int(random() % rows) : 0;
        switch (random() % 3) {
        case 0:
            if (rows > 0)
                proxy.setData(proxy.index(row, 1), step);
            break;
        case 1:
            proxy.insertRows(row, 1);
            break;
        default:
            if (rows > 0)
                proxy.removeRows(row, 1);
        }
    }
    // Makes sure the run really changed something; otherwise the check after the revert would
    // prove nothing.
    EXPECT_NE(snapshot(proxy), original);
    proxy.revert();
    EXPECT_EQ(snapshot(proxy), original);
    // Neither the edits nor the revert may have reached the source, since submit was never called.
    EXPECT_EQ(snapshot(source), original);
}

} // namespace

} // namespace with_changes_proxy_model_test

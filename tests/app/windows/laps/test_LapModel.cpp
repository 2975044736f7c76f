/*
 * Checks the table model that turns the laps of one or more runs into rows, in its summary, full
 * and just-time views. The tests make runs with the fixture, hand them to setRuns() and read cells
 * back through index().data(), which pins the roles and columns of each view. Changes made on the
 * laps themselves have to reach the model as data, column or reset signals, watched by QSignalSpy
 * or QAbstractItemModelTester. Where a run is made outside the loop over the views, a change from
 * one pass is still there in the next unless the pass undoes it.
 */
#include "windows/laps/LapModel.h"

#include "support_LapFixture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>

using pellwick::test::LapFixture;

namespace {

// As wide as a digit, so padded lap numbers line up: lap 5 of 12 is this character followed by
// "5".
QChar const FIGURE_SPACE(0x2007);

class LapModelTest : public LapFixture
{
protected:
    // The just-time view keeps the name in LeftTextRole of column 0; the other two views give it
    // as the display text of that column.
    static QString name(LapModel const& model, int row)
    {
        if (model.getView() == LapModel::JUST_TIME_VIEW)
            return model.index(row, 0).data(LapModel::LeftTextRole).toString();
        return model.index(row, 0).data(Qt::DisplayRole).toString();
    }
    // The rows whose lap time is shown bold.
    static QList<int> boldRows(LapModel const& model)
    {
        // The lap time sits in column 0 of the just-time view, 2 of the full view and 1 of the
        // summary view.
        int const column = model.getView() == LapModel::JUST_TIME_VIEW ? 0 : model.getView() == LapModel::FULL_VIEW ? 2 : 1;
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QVariant const font = model.index(row, column).data(Qt::FontRole);
            // A cell without a font of its own returns an invalid variant, which would otherwise
            // convert to the default font; 75 is the weight of QFont::Bold.
            if (font.isValid() && font.value<QFont>().weight() == 75)
                rows.append(row);
        }
        return rows;
    }
};

} // namespace

TEST_F(LapModelTest, NamesLapsByNumberPaddedToTheLapCount)
{
    RunRef const nine = makeRun(lapTimes(9));
    RunRef const twelve = makeRun(lapTimes(12), {}, 10);
    LapModel model(nullptr, LapModel::SUMMARY_VIEW);

    model.setRuns({nine});
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(name(model, row));
    EXPECT_EQ(names, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

    model.setRuns({twelve});
    EXPECT_EQ(name(model, 4), QString(FIGURE_SPACE) + "5");
    EXPECT_EQ(name(model, 11), QStringLiteral("12"));

    // Two runs: "<position of the run>-<lap>", no padding, runs in start order whatever was given.
    model.setRuns({twelve, nine});
    // 9 + 12 rows. Row 9 + 2 below tells the order of the runs: with the twelve-lap run first it
    // would read "1-12", not "2-3".
    EXPECT_EQ(model.rowCount(), 21);
    EXPECT_EQ(name(model, 2), QStringLiteral("1-3"));
    EXPECT_EQ(name(model, 9 + 2), QStringLiteral("2-3"));
}

TEST_F(LapModelTest, OutAndInLapsAreNamedInEveryView)
{
    for (int view : {LapModel::SUMMARY_VIEW, LapModel::FULL_VIEW, LapModel::JUST_TIME_VIEW}) {
        SCOPED_TRACE(view);
        // Made anew in each pass, because the lap types set below would otherwise carry over into
        // the next view.
        RunRef const run = makeRun(lapTimes(4));
        LapModel model(nullptr, view);
        model.setRuns({run});
        EXPECT_EQ(name(model, 1), QStringLiteral("2"));
        // Marking the first lap as out lap renumbers the laps after it, and repaints them.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        run->getLaps().first()->setLapType(Lap::OUT_LAP);
        run->getLaps().last()->setLapType(Lap::IN_LAP);
        EXPECT_EQ(name(model, 0), QStringLiteral("Out"));
        EXPECT_EQ(name(model, 1), QStringLiteral("1"));
        EXPECT_EQ(name(model, 2), QStringLiteral("2"));
        EXPECT_EQ(name(model, 3), QStringLiteral("In"));
        // Just the top row of each signal is collected, so every one of the four rows has to start
        // a changed range; a single signal spanning rows 0 to 3 would give {0}. The set absorbs
        // repeated signals for a row.
        QSet<int> repainted;
        for (QList<QVariant> const& call : changed)
            repainted.insert(call.at(0).toModelIndex().row());
        EXPECT_EQ(repainted, QSet<int>({0, 1, 2, 3}));
    }
}

TEST_F(LapModelTest, BoldFollowsTheBestNonHiddenLap)
{
    // Row 1 is fastest with 70.5. Once it is hidden, 71.0 in row 2 is the best of the rest.
    RunRef const run = makeRun({72.0, 70.5, 71.0});
    for (int view : {LapModel::SUMMARY_VIEW, LapModel::FULL_VIEW, LapModel::JUST_TIME_VIEW}) {
        SCOPED_TRACE(view);
        LapModel model(nullptr, view);
        model.setRuns({run});
        EXPECT_EQ(boldRows(model), QList<int>({1}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        run->getLaps().at(1)->setHidden(true);
        EXPECT_EQ(boldRows(model), QList<int>({2}));
        // Both the hidden lap and the new best lap are repainted.
        QSet<int> repainted;
        for (QList<QVariant> const& call : changed)
            repainted.insert(call.at(0).toModelIndex().row());
        EXPECT_TRUE(repainted.contains(1) && repainted.contains(2));
        // The run is shared by the three passes, so the lap is shown again to make row 1 the best
        // for the next view.
        run->getLaps().at(1)->setHidden(false);
    }
}

// In every view, the summary view of the import's review included (a package's stand-ins for
// the laps it does not carry are hidden laps).
TEST_F(LapModelTest, HiddenLapsAreGrey)
{
    RunRef const run = makeRun({72.0, 70.5});
    run->getLaps().at(0)->setHidden(true);
    for (int view : {LapModel::SUMMARY_VIEW, LapModel::FULL_VIEW, LapModel::JUST_TIME_VIEW}) {
        LapModel model(nullptr, view);
        model.setRuns({run});
        for (int column = 0; column < model.columnCount(); ++column) {
            EXPECT_EQ(model.index(0, column).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray))
                << view << " " << column;
            // A visible lap returns no brush at all, which leaves the text colour to the view's
            // palette.
            EXPECT_FALSE(model.index(1, column).data(Qt::ForegroundRole).isValid()) << view << " " << column;
        }
    }
}

TEST_F(LapModelTest, OnlyTheFullViewEditsAndOnlyColourAndHidden)
{
    RunRef const run = makeRun({72.0, 70.5});
    LapRef const lap = run->getLaps().at(0);
    LapModel full(nullptr, LapModel::FULL_VIEW);
    full.setRuns({run});

    // The time cell is flagged editable although setData() refuses it, so the flag does not tell
    // whether a value will be taken. The return value and the unchanged lap do.
    EXPECT_TRUE(full.flags(full.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(full.setData(full.index(0, 2), QStringLiteral("1:00.000")));
    EXPECT_FALSE(full.setData(full.index(0, 3), QStringLiteral("wet")));
    EXPECT_EQ(lap->getLapTime(), 72 * TD_ONE_SECOND);
    EXPECT_TRUE(lap->getTags().isEmpty());

    EXPECT_TRUE(full.setData(full.index(0, 1), QColor(Qt::red)));
    EXPECT_EQ(lap->getColor(), QColor(Qt::red));
    EXPECT_TRUE(full.setData(full.index(0, 4), true));
    EXPECT_TRUE(lap->isHidden());
    // The hidden column takes a value in the edit role, the default of setData(), but not in the
    // tool tip role. Row 5 in the next check lies beyond the two laps.
    EXPECT_FALSE(full.setData(full.index(0, 4), false, Qt::ToolTipRole));
    EXPECT_FALSE(full.setData(full.index(5, 4), false));

    for (int view : {LapModel::SUMMARY_VIEW, LapModel::JUST_TIME_VIEW}) {
        LapModel other(nullptr, view);
        other.setRuns({run});
        EXPECT_FALSE(other.setData(other.index(0, 1), QColor(Qt::blue)));
    }
    // Still red from the full view, so neither of the other views let the blue through to the lap.
    EXPECT_EQ(lap->getColor(), QColor(Qt::red));
}

TEST_F(LapModelTest, ARemovedLapResetsToTheRemainingLaps)
{
    RunRef const run = makeRun({72.0, 70.5, 71.0});
    LapModel model(nullptr, LapModel::JUST_TIME_VIEW);
    model.setRuns({run});
    // Attached after setRuns(), so that loading the run cannot supply the reset the test waits
    // for.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    LapRef const removed = run->getLaps().at(1);
    removed->remove();
    // At least one reset is required, not exactly one: a removal may cause several as long as the
    // rows end up right.
    EXPECT_GE(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_NE(model.index(0, 0).data(LapModel::LapRole).value<LapRef>(), removed);
    EXPECT_NE(model.index(1, 0).data(LapModel::LapRole).value<LapRef>(), removed);
}

TEST_F(LapModelTest, TheSummaryViewAnnouncesItsTagColumn)
{
    RunRef const run = makeRun({72.0, 70.5});
    LapModel model(nullptr, LapModel::SUMMARY_VIEW);
    // Watches from before the first setRuns(), so the columns coming and going are checked against
    // the begin and end signals too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setRuns({run});
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    EXPECT_EQ(model.columnCount(), 2);

    // The first tag on any lap brings the third column. It has to arrive as one column insertion,
    // and clearing the last tag as one removal, so that attached views keep up.
    run->getLaps().at(1)->addTag(QStringLiteral("wet"));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("wet"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tags"));

    run->getLaps().at(1)->setTags({});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(LapModelTest, StaysConsistentUnderChangesInEveryView)
{
    RunRef const first = makeRun(lapTimes(12));
    RunRef const second = makeRun(lapTimes(3), {}, 30);
    for (int view : {LapModel::SUMMARY_VIEW, LapModel::FULL_VIEW, LapModel::JUST_TIME_VIEW}) {
        SCOPED_TRACE(view);
        LapModel model(nullptr, view);
        // Any complaint of the tester is a warning, and warnings fail the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setRuns({first, second});
        second->getLaps().at(0)->addTag(QStringLiteral("dry"));
        second->getLaps().at(0)->setHidden(true);
        second->getLaps().at(0)->setColor(QColor(Qt::green));
        // One lap added here and one removed on the next line leave the second run with three
        // laps, which gives the 12 + 3 rows below and the same starting count for the next view.
        second->newLap()->setSplitTimes({60 * TD_ONE_SECOND});
        second->getLaps().at(1)->remove();
        // Handing the model its own runs again must neither duplicate nor lose rows.
        model.setRuns(model.getRuns());
        EXPECT_EQ(model.rowCount(), 12 + 3);
        // Leaves the run without tags, so addTag() is a real change again in the next pass.
        second->getLaps().at(0)->setTags({});
        model.clearRuns(true);
        EXPECT_EQ(model.rowCount(), 0);
    }
}

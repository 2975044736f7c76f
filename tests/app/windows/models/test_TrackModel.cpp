/*
 * Checks the texts, roles and row changes of the track layout model. The fixture opens an
 * SqliteStore, whose new layouts reach an existing model without further calls, and closes it
 * after each test. One test uses a MemoryStore instead, where the model has to announce its
 * insertions itself. Where a model tester is attached, its complaints come out as warnings and
 * fail the test through the message catcher.
 */
#include "windows/models/TrackModel.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Track.h"
#include "store/engine/SqliteStore.h"

#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace {

class TrackModelTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the tables are installed before a fixture
    // opens its store.
    static void SetUpTestSuite() { installLoggerChannelTables(); }

    void TearDown() override { store->close(); }

    // Makes a new track for each call, so two layouts never share one, even under equal track
    // names.
    JyxReference<TrackLayout> layout(QString const& trackName, QString const& layoutName)
    {
        JyxReference<Track> const track = store->newTrack();
        track->setName(trackName);
        JyxReference<TrackLayout> const made = track->newTrackLayout();
        made->setName(layoutName);
        return made;
    }

    JyxReference<Store> store{SqliteStore::getStore(true)};
    pellwick::test::OffscreenMessages messages;
};

TEST_F(TrackModelTest, DisplayAndEditTexts)
{
    struct Case
    {
        QString track;
        QString layout;
        QString display;
        QString edit;
    };
    // The display text is "track (layout)" unless the layout name already contains the track name.
    // That comparison ignores case and the blanks around the track name: " North " is found in
    // "North Loop", and "North" in "north loop". If one name is empty, the other stands alone. The
    // edit text is the layout name, or the track name where the layout has none.
    Case const cases[] = {
        {"North", "Short", "North (Short)", "Short"},
        {" North ", "North Loop", "North Loop", "North Loop"},
        {"North", "north loop", "north loop", "north loop"},
        {"North", "", "North", "North"},
        {"", "Short", "Short", "Short"},
    };
    QList<JyxReference<TrackLayout>> layouts;
    for (Case const& c : cases)
        layouts.append(layout(c.track, c.layout));
    // The null layout comes last, so the rows before it keep the indexes of their cases.
    layouts.append(JyxReference<TrackLayout>());
    TrackModel model(store, layouts, nullptr);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        EXPECT_EQ(model.index(row, 0).data(Qt::DisplayRole).toString(), cases[row].display) << row;
        EXPECT_EQ(model.index(row, 0).data(Qt::EditRole).toString(), cases[row].edit) << row;
        EXPECT_EQ(model.index(row, 0).data(TrackModel::LayoutRole).value<JyxReference<TrackLayout>>(), layouts.at(row));
    }
    // The row of the null layout: it must answer each role with a neutral value instead of
    // reaching into a layout.
    int const unknown = int(std::size(cases));
    EXPECT_EQ(model.index(unknown, 0).data().toString(), "Unknown");
    EXPECT_FALSE(model.index(unknown, 0).data(TrackModel::LayoutRole).value<JyxReference<TrackLayout>>());
    EXPECT_EQ(model.index(unknown, 0).data(TrackModel::CountryRole).toInt(), 0);
    EXPECT_FALSE(model.index(unknown, 0).data(TrackModel::OfficialRole).isValid());
    EXPECT_EQ(model.index(0, 0).data(TrackModel::RightAlignedTextRole).toString(), "0 run(s), 0 lap(s)");
}

TEST_F(TrackModelTest, FollowsTheStoreAndItsLayouts)
{
    // Starts without rows, so the two rows expected below can only come from the store's
    // announcements.
    TrackModel model(store, {}, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    JyxReference<TrackLayout> const a = layout("A", "Full");
    JyxReference<TrackLayout> const b = layout("B", "Full");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOf(b), 1);
    // One edit renames both the layout and its track, as the next two checks show.
    EXPECT_TRUE(model.setData(model.index(0, 0), "Renamed", Qt::EditRole));
    EXPECT_EQ(a->getName(), "Renamed");
    EXPECT_EQ(a->getTrack()->getName(), "Renamed");
    EXPECT_TRUE(model.setData(model.index(0, 0), true, TrackModel::SetOfficialRole));
    EXPECT_TRUE(model.index(0, 0).data(TrackModel::OfficialRole).toBool());
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 1);
    // Layout b moves up from row 1 to row 0, so rowOf() must not return a remembered position.
    EXPECT_EQ(model.rowOf(b), 0);
    EXPECT_TRUE(a->isRemoved());
}

TEST_F(TrackModelTest, InsertedRowsAreAnnouncedAlsoWhenTheStoreIsSilent)
{
    // The memory store does not tell its observers of new layouts: the model inserts the rows
    // itself, announced like every other change of its rows.
    JyxReference<Store> const memory(new MemoryStore);
    TrackModel model(memory, {}, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    int inserted = 0;
    // Adds up the rows of each signal, so one signal for 0 to 1 and two signals of one row both
    // give 2.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](QModelIndex const&, int first, int last) {
        inserted += last - first + 1;
    });
    ASSERT_TRUE(model.insertRows(0, 2));
    EXPECT_EQ(inserted, 2);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(memory->getTrackLayouts().size(), 2);
    // Each inserted row must have a layout of its own, not the same one twice.
    EXPECT_NE(model.index(0, 0).data(TrackModel::LayoutRole).value<JyxReference<TrackLayout>>(),
              model.index(1, 0).data(TrackModel::LayoutRole).value<JyxReference<TrackLayout>>());
}

} // namespace

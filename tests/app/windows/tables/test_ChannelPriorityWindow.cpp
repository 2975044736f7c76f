// The channel order and hidden channels of the channel tables: stored defaults, merging of a
// new order into the stored one, and the dialog's OK, Cancel and Apply.

#include "support_OffscreenMessages.h"
#include "support_TablesFixture.h"

#include "windows/tables/ChannelPriorityWindow.h"

#include "settings/JyxUserSettings.h"

#include "model/foundation/TextUtilities.h"

#include "CutTexts.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pellwick::test;

namespace {

// Each test names its own settings keys, so the stored order and hidden set under test are the
// ones these functions read and write, apart from the keys a real table would pass in.
QString const TEST_PRIORITY_KEY = QStringLiteral("TestChannelPriority");
QString const TEST_HIDDEN_KEY = QStringLiteral("TestChannelHidden");

// Goes through the window's own conversion, so comparing two of these lists checks the order as
// well as the membership.
QList<int> ids(ChannelList const& channels)
{
    return ChannelPriorityWindow::channelIds(channels);
}

// A ChannelSet has no meaningful order, so its ids are compared as a set.
QSet<int> ids(ChannelSet const& channels)
{
    QSet<int> result;
    for (ChannelRef const& channel : channels)
        result.insert(channel->getId());
    return result;
}

// Reads the channels back from the list items in display order, so it shows what OK would take as
// the new order, whatever was offered to the constructor.
QList<ChannelRef> rows(ChannelPriorityWindow const& window)
{
    QList<ChannelRef> result;
    for (int row = 0; row < window.listWidget()->count(); ++row)
        result.append(ChannelPriorityWindow::channelOfRow(window.listWidget(), row));
    return result;
}

// Presses the real button, so the test covers the wiring from the button box to saving and
// closing, not just the slots behind it.
void click(ChannelPriorityWindow& window, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(window.buttonBox()->button(which), Qt::LeftButton);
}

// Moves a row as a drag in the list would.
void moveRow(QListWidget* list, int from, int to)
{
    // takeItem() hands the item to the caller and insertItem() gives it back to the list, so check
    // state and channel travel with it. The index "to" counts rows after the removal: in T, P, Q,
    // moving 2 to 0 gives Q, T, P, and moving 1 to 2 then gives Q, P, T.
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
}

} // namespace

class ChannelPriority : public TablesFixture
{
};

TEST_F(ChannelPriority, FirstReadWritesDefaultsFromExistingChannelsOnly)
{
    ChannelRef const distance = channel(Channel::TYPE_DISTANCE);
    ChannelRef const rpm = channel(Channel::TYPE_RPM);

    // Distance was created first, yet RPM is expected first: the default order follows the
    // window's list of types, not the order in which channels came into the store.
    EXPECT_EQ(ids(ChannelPriorityWindow::getPriorityChannels(store, TEST_PRIORITY_KEY)), ids(ChannelList{rpm, distance}));
    EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_PRIORITY_KEY), ids(ChannelList{rpm, distance}));
    // Reading defaults adds no channel of the other default types to the store.
    EXPECT_EQ(store->getChannels().size(), 2);

    // Later channels of a default type do not change a stored order.
    channel(Channel::TYPE_SPEED);
    EXPECT_EQ(ids(ChannelPriorityWindow::getPriorityChannels(store, TEST_PRIORITY_KEY)), ids(ChannelList{rpm, distance}));
}

// The hidden set is derived once from the visible types and stored: slip is not among them and
// goes in, speed is and stays out. The count at the end pins the size of the visible list, so
// adding or dropping a type there must be matched here.
TEST_F(ChannelPriority, DefaultVisibilityHidesTypesOutsideTheVisibleList)
{
    ChannelRef const slip = channel(Channel::TYPE_SLIP);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);

    ChannelSet const hidden = ChannelPriorityWindow::getHiddenChannels(store, TEST_HIDDEN_KEY);
    EXPECT_TRUE(hidden.contains(slip));
    EXPECT_FALSE(hidden.contains(speed));
    EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY), QList<int>{slip->getId()});
    EXPECT_EQ(ChannelPriorityWindow::defaultVisibleTypes().size(), 34);
}

// An empty list that was written is a user's choice and differs from a key never written. Were the
// two treated alike, RPM would come back as a default priority and slip as hidden by default.
TEST_F(ChannelPriority, KeyWrittenEmptyIsPresentAndStaysEmpty)
{
    channel(Channel::TYPE_RPM);
    channel(Channel::TYPE_SLIP);
    JyxUserSettings::writeIdsTo({}, TEST_PRIORITY_KEY);
    JyxUserSettings::writeIdsTo({}, TEST_HIDDEN_KEY);

    EXPECT_TRUE(ChannelPriorityWindow::getPriorityChannels(store, TEST_PRIORITY_KEY).isEmpty());
    EXPECT_TRUE(ChannelPriorityWindow::getHiddenChannels(store, TEST_HIDDEN_KEY).isEmpty());
    EXPECT_TRUE(JyxUserSettings::getIdsFrom(TEST_PRIORITY_KEY).isEmpty());
}

TEST_F(ChannelPriority, StoredIdsOfMissingOrRemovedChannelsAreSkipped)
{
    ChannelRef const rpm = channel(Channel::TYPE_RPM);
    ChannelRef const speed = channel(Channel::TYPE_SPEED);
    ChannelRef const gear = channel(Channel::TYPE_GEAR);
    // The list mixes an id that belongs to no channel with gear, which is removed only after its
    // id is stored. Reading must drop both and keep RPM before speed.
    JyxUserSettings::writeIdsTo({gear->getId(), 9999, rpm->getId(), speed->getId()}, TEST_PRIORITY_KEY);
    JyxUserSettings::writeIdsTo({speed->getId(), 9999}, TEST_HIDDEN_KEY);
    gear->remove();

    EXPECT_EQ(ids(ChannelPriorityWindow::getPriorityChannels(store, TEST_PRIORITY_KEY)), ids(ChannelList{rpm, speed}));
    EXPECT_EQ(ids(ChannelPriorityWindow::getHiddenChannels(store, TEST_HIDDEN_KEY)), QSet<int>{speed->getId()});
}

TEST_F(ChannelPriority, SavingAnOrderMergesItIntoTheStoredOne)
{
    struct Case
    {
        QList<int> stored;
        QList<int> reordered;
        QList<int> expected;
    };
    // The stored positions of reordered ids are refilled in the new order, other ids keep their
    // place, and what is left over goes to the end. In the first case 7 and 3 free positions 0 and
    // 2, which take 3 and 7; 9 stays between them and 12 is appended. In the last, 2 and 4 free
    // positions 1 and 3, which take 4 and 2.
    QList<Case> const cases = {
        {{7, 9, 3}, {3, 7, 12}, {3, 9, 7, 12}},
        {{}, {4, 5}, {4, 5}},
        {{1, 2, 3}, {}, {1, 2, 3}},
        {{1, 2, 3, 4}, {4, 2}, {1, 4, 3, 2}},
    };
    for (Case const& c : cases) {
        JyxUserSettings::writeIdsTo(c.stored, TEST_PRIORITY_KEY);
        ChannelPriorityWindow::savePriorityChannels(c.reordered, TEST_PRIORITY_KEY);
        EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_PRIORITY_KEY), c.expected);
        // The pure merge must agree with the result that went through the settings; note that it
        // takes the new order first and the stored one second.
        EXPECT_EQ(mergeIdPriorities(c.reordered, c.stored), c.expected);
    }
}

TEST_F(ChannelPriority, SavingVisibilityTouchesOnlyTheGivenIds)
{
    JyxUserSettings::writeIdsTo({1, 2}, TEST_HIDDEN_KEY);
    // The flag means hidden: 2 is taken out, 3 is added, 4 was not stored and stays absent, and 1
    // is not mentioned and so survives. The result is sorted before comparing because the order of
    // hidden ids carries no meaning.
    ChannelPriorityWindow::saveHiddenChannels({{2, false}, {3, true}, {4, false}}, TEST_HIDDEN_KEY);
    QList<int> stored = JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (QList<int>{1, 3}));
}

class ChannelPriorityDialog : public TablesFixture
{
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        p = channel(Channel::TYPE_SPEED);
        q = channel(Channel::TYPE_RPM);
        t = channel(Channel::TYPE_TEMPERATURE);
        x = channel(Channel::TYPE_GEAR);
        // The stored order leaves out q and contains x, which most tests do not offer, so both a
        // channel new to the order and one outside the dialog are covered. The hidden key is
        // written empty so that every row starts checked, whatever the default visibility says.
        JyxUserSettings::writeIdsTo(ids(ChannelList{t, x, p}), TEST_PRIORITY_KEY);
        JyxUserSettings::writeIdsTo({}, TEST_HIDDEN_KEY);
    }

    ChannelRef p, q, t, x;
};

TEST_F(ChannelPriorityDialog, RowsFollowThePriorityThenTheOfferedOrder)
{
    ChannelPriorityWindow window(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    // T and P come first as stored, x is skipped because it is not offered, and q follows because
    // it has no stored place.
    EXPECT_EQ(rows(window), (QList<ChannelRef>{t, p, q}));
    QListWidgetItem const* first = window.listWidget()->item(0);
    EXPECT_EQ(first->text(), t->getDisplayName());
    EXPECT_EQ(first->checkState(), Qt::Checked);
    EXPECT_TRUE(first->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Channel Priority"));
}

TEST_F(ChannelPriorityDialog, OkStoresTheNewOrderAroundChannelsNotOffered)
{
    ChannelPriorityWindow window(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    moveRow(window.listWidget(), 2, 0); // Q, T, P
    moveRow(window.listWidget(), 1, 2); // Q, P, T
    ASSERT_EQ(rows(window), (QList<ChannelRef>{q, p, t}));
    click(window, QDialogButtonBox::Ok);

    EXPECT_EQ(window.result(), QDialog::Accepted);
    // The stored order T, X, P has two positions for offered channels. They take Q and P, X keeps
    // its place between them, and T, left over, is appended.
    EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_PRIORITY_KEY), ids(ChannelList{q, x, p, t}));
}

TEST_F(ChannelPriorityDialog, CancelSavesNothingButKeepsWhatApplySaved)
{
    {
        // Both a check state and the order are changed before Cancel, so either one leaking into
        // the settings would be caught.
        ChannelPriorityWindow window(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
        window.listWidget()->item(1)->setCheckState(Qt::Unchecked);
        moveRow(window.listWidget(), 2, 0);
        click(window, QDialogButtonBox::Cancel);
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_TRUE(JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY).isEmpty());
        EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_PRIORITY_KEY), ids(ChannelList{t, x, p}));
    }
    {
        // The second window starts from the untouched settings, so row 1 is P again. Only the
        // state at the moment of Apply may be stored; T, unchecked afterwards, must not appear.
        ChannelPriorityWindow window(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
        window.listWidget()->item(1)->setCheckState(Qt::Unchecked); // P
        click(window, QDialogButtonBox::Apply);
        EXPECT_EQ(window.result(), 0); // Apply leaves the dialog open
        window.listWidget()->item(0)->setCheckState(Qt::Unchecked); // T, not applied
        click(window, QDialogButtonBox::Cancel);
        EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY), QList<int>{p->getId()});
    }
}

TEST_F(ChannelPriorityDialog, HiddenChannelsNotOfferedStayHidden)
{
    JyxUserSettings::writeIdsTo({x->getId(), q->getId()}, TEST_HIDDEN_KEY);
    // Q is hidden and offered, x hidden but not offered. Show All followed by OK may therefore
    // clear only Q, and Hide All in the second window must add P, Q and T to x without replacing
    // it.
    ChannelPriorityWindow window(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    EXPECT_EQ(window.listWidget()->item(2)->checkState(), Qt::Unchecked); // Q
    window.showAllActionTriggered();
    click(window, QDialogButtonBox::Ok);
    EXPECT_EQ(JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY), QList<int>{x->getId()});

    ChannelPriorityWindow again(store, {p, q, t}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    again.hideAllActionTriggered();
    click(again, QDialogButtonBox::Ok);
    QList<int> hidden = JyxUserSettings::getIdsFrom(TEST_HIDDEN_KEY);
    std::sort(hidden.begin(), hidden.end());
    QList<int> expected = {p->getId(), q->getId(), t->getId(), x->getId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
}

TEST_F(ChannelPriorityDialog, ShowOrHideChannelWithoutCurrentItemChangesNothing)
{
    ChannelPriorityWindow window(store, {p, q}, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    // With no current row there is no channel to act on, so hiding must leave both rows checked
    // rather than fall back to the first.
    window.listWidget()->setCurrentItem(nullptr);
    window.hideChannel();
    EXPECT_EQ(window.listWidget()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(window.listWidget()->item(1)->checkState(), Qt::Checked);

    window.listWidget()->setCurrentRow(1);
    window.hideChannel();
    EXPECT_EQ(window.listWidget()->item(1)->checkState(), Qt::Unchecked);
    window.showChannel();
    EXPECT_EQ(window.listWidget()->item(1)->checkState(), Qt::Checked);
}

// Every name whole in the list, the longest names of the default visible types among them, also
// at the dialog's first size; with PELLWICK_SCREENSHOTS naming a folder, a picture is kept.
TEST_F(ChannelPriorityDialog, LongChannelNamesShowWhole)
{
    ChannelList offered{p, q, t, x};
    for (Channel::Type type : {Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION, Channel::TYPE_GPS_LATERAL_ACCELERATION,
                               Channel::TYPE_ACCELEROMETER_X_AXIS, Channel::TYPE_EXHAUST_TEMPERATURE})
        offered.append(channel(type));
    // Guards the premise of the test: if the long name were ever shortened, the check for cut
    // texts would pass without proving much.
    ASSERT_EQ(offered.at(4)->getDisplayName(), QStringLiteral("GPS Longitudinal Acceleration"));
    OffscreenMessages messages;
    ChannelPriorityWindow window(store, offered, TEST_PRIORITY_KEY, TEST_HIDDEN_KEY);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLayout();
    EXPECT_EQ(cutTexts(&window), QStringList());
    // The width limit keeps the names from being made whole simply by opening a very wide dialog.
    EXPECT_LE(window.width(), 600);
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + QStringLiteral("/channel-priority.png"));
}

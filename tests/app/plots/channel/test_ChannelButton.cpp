// The channel button: its menu, the defaults per vehicle mode, choosing in exclusive and
// multi-choice menus, mode changes, the stored choice and changes of chosen channels.

#include "plots/channel/ChannelButton.h"

#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/values/Measurement.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Types = ChannelButton::DefaultTypes;

// Gives each test an empty in-memory store with one run. Tests add channels to the run first and
// then make a button over it; menu clicks go through withMenuOpen() and clickEntry(). The vehicle
// mode is global state shared by all tests, so it is set to kart before a test and put back to
// kart after it.
class ChannelButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalState::instance()->setMode(Jyx::MODE_KART);
        store = JyxReference<MemoryStore>(new MemoryStore);
        run = store->newRun();
    }
    void TearDown() override { GlobalState::instance()->setMode(Jyx::MODE_KART); }

    // A channel of the type and name; recorded by the run unless told otherwise.
    JyxReference<Channel> channel(Channel::Type type, QString const& name, bool recorded = true)
    {
        JyxReference<Channel> c = store->newChannel();
        c->setType(type);
        c->setDisplayName(name);
        if (recorded) {
            // Ten samples with the values 0 to 9, one TD_ONE_SECOND apart. A channel made without
            // them exists in the store but is not offered by the run, which some tests need.
            QVector<Measurement> samples;
            for (int i = 0; i < 10; ++i)
                samples.append(Measurement(i * TD_ONE_SECOND, i));
            run->newData(c, false)->setRawValues(samples);
        }
        return c;
    }

    std::unique_ptr<ChannelButton> button(bool exclusive, Types const& kart = {}, bool showName = false)
    {
        // The three lists are for car, kart and speedway, in this order. Tests start in kart mode,
        // so the list a test passes in is the one that decides its defaults until it changes the
        // mode.
        return make(runList(), Types{{Channel::TYPE_RPM}}, kart, Types{{Channel::TYPE_SPEED}}, exclusive, showName);
    }

    // The program's icons are not among the test's resources: the button's icon is missing.
    static std::unique_ptr<ChannelButton> make(RunList const& runs, Types const& car, Types const& kart,
                                               Types const& speedway, bool exclusive, bool showName)
    {
        // The catcher has to exist before the button, because the message about the icon comes
        // while the button is constructed.
        pellwick::test::MessageCatcher catcher;
        auto made = std::make_unique<ChannelButton>(runs, car, kart, speedway, exclusive, showName);
        // A message with another text fails the test. No message at all passes too, as the loop
        // then has nothing to compare.
        for (QString const& problem : catcher.problems())
            EXPECT_EQ(problem, "Unknown icon: prioritychannels");
        return made;
    }

    RunList runList() const
    {
        RunList list;
        list.append(run);
        return list;
    }

    // The menu is rebuilt first, so the texts reflect the present runs and channel names.
    // Separators become "|", which lets a test compare the order of entries and separators in one
    // list.
    static QStringList menuTexts(ChannelButton& b)
    {
        b.rebuildMenu();
        QStringList texts;
        for (QAction* action : b.channelMenu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        return texts;
    }

    // Searches the menu as it is, without rebuilding it. The first entry with the text wins; the
    // result is null if there is none, which clickEntry() reports as a failure.
    static QAction* entry(ChannelButton& b, QString const& text)
    {
        for (QAction* action : b.channelMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Opens the menu, runs the step while it is shown, and lets it close.
    static void withMenuOpen(ChannelButton& b, std::function<void(ChannelButtonMenu*)> const& step)
    {
        ChannelButtonMenu* menu = b.channelMenu();
        // The offscreen platform cannot raise a popup or grab the keyboard for it.
        pellwick::test::MessageCatcher catcher;
        // The timer is set before showMenu(), since the step must run from the event loop that is
        // active while the menu is up. Callers check the selection right after this helper, so the
        // step and the closing must be over when showMenu() returns.
        QTimer::singleShot(0, [menu, step] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
            step(menu);
            // A click in the step may already have closed the menu. If it is still open it is
            // closed here, and that closing is what makes a multi-choice button take over the
            // ticks.
            if (menu->isVisible())
                menu->close();
        });
        b.showMenu();
        for (QString const& problem : catcher.problems())
            EXPECT_TRUE(problem.startsWith("This plugin does not support")) << problem.toStdString();
    }

    static void clickEntry(ChannelButtonMenu* menu, QAction* action)
    {
        // A failed ASSERT leaves just this helper: the test is marked as failed and goes on
        // without the click, and the null action is not used.
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    }

    JyxReference<MemoryStore> store;
    RunRef run;
};

// The names mix upper and lower case on purpose. By character code "Speed" would come before
// "rpm"; the expected order ignores case. Brake has the type of a speed, so the order cannot come
// from the types either.
TEST_F(ChannelButtonTest, MenuListsTheChannelsByNameThenReset)
{
    channel(Channel::TYPE_RPM, "rpm");
    channel(Channel::TYPE_SPEED, "Brake");
    channel(Channel::TYPE_SPEED, "Speed");
    auto b = button(false);
    // The run also offers computed channels (time, slip): only ours are looked at.
    QStringList named = menuTexts(*b);
    // remove_if() keeps the order of the entries that stay, so the comparison below still checks
    // the sorting and the place of the separator.
    named.erase(std::remove_if(named.begin(), named.end(),
                               [](QString const& text) {
                                   return !QStringList{"Brake", "rpm", "Speed", "|", "Reset"}.contains(text);
                               }),
                named.end());
    EXPECT_EQ(named, (QStringList{"Brake", "rpm", "Speed", "|", "Reset"}));
    EXPECT_EQ(b->text(), "Channels");

    // Without runs no channel is offered and no default can be found, but the separator and Reset
    // remain.
    auto empty = make(RunList(), {}, {}, {}, false, false);
    EXPECT_EQ(menuTexts(*empty), (QStringList{"|", "Reset"}));
    EXPECT_TRUE(empty->getDefaultChannels().isEmpty());
    EXPECT_EQ(empty->text(), "Channels");
}

TEST_F(ChannelButtonTest, DefaultsFollowTheModeAndThePreferences)
{
    JyxReference<Channel> const rpm = channel(Channel::TYPE_RPM, "RPM");
    // Speed B is created before Speed A, so that picking by creation order and picking by name
    // give different channels.
    JyxReference<Channel> const speedB = channel(Channel::TYPE_SPEED, "Speed B");
    JyxReference<Channel> const speedA = channel(Channel::TYPE_SPEED, "Speed A");
    // Kart: the first preference is missing, the second yields its first channel by name; a
    // second group naming the same channel adds nothing.
    Types const kart{{Channel::TYPE_GPS_SPEED, Channel::TYPE_SPEED}, {Channel::TYPE_SPEED}};
    auto b = button(false, kart);
    EXPECT_EQ(b->getDefaultChannels(), ChannelSet({speedA}));
    // The same button is asked again after each mode change, so it must not hold on to the
    // defaults of the mode it was made in.
    GlobalState::instance()->setMode(Jyx::MODE_CAR);
    EXPECT_EQ(b->getDefaultChannels(), ChannelSet({rpm}));
    GlobalState::instance()->setMode(Jyx::MODE_SPEEDWAY);
    EXPECT_EQ(b->getDefaultChannels(), ChannelSet({speedA}));
    Q_UNUSED(speedB)
}

TEST_F(ChannelButtonTest, MultiChoiceTakesTheTickedEntriesWhenTheMenuCloses)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_RPM, "A");
    JyxReference<Channel> const b2 = channel(Channel::TYPE_SPEED, "B");
    JyxReference<Channel> const c = channel(Channel::TYPE_THROTTLE_POSITION, "C");
    auto b = button(false, Types{{Channel::TYPE_RPM}});
    b->show();
    // Starts with A, the one RPM channel, chosen. This happens before the spy exists, so the
    // counts below cover the menu alone.
    b->selectDefaultChannels();
    QSignalSpy changed(b.get(), &ChannelButton::channelSelectionChanged);

    // Two clicks but one signal: ticks are gathered while the menu is open and applied together
    // when it closes, turning {A} into {A, B, C}.
    withMenuOpen(*b, [&](ChannelButtonMenu* menu) {
        clickEntry(menu, entry(*b, "B"));
        clickEntry(menu, entry(*b, "C"));
        EXPECT_TRUE(menu->isVisible()) << "ticking keeps the menu open";
    });
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a, b2, c}));
    EXPECT_EQ(changed.count(), 1);

    // All three entries start ticked, so one click on each leaves none. An empty set is not taken
    // over and sends nothing, hence the count stays at 1.
    withMenuOpen(*b, [&](ChannelButtonMenu* menu) {
        for (char const* name : {"A", "B", "C"})
            clickEntry(menu, entry(*b, name));
    });
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a, b2, c})) << "unticking all keeps the choice";
    EXPECT_EQ(changed.count(), 1);

    // Unticking C alone would leave A and B. Reset overrides the ticks with the default for kart,
    // which is A.
    withMenuOpen(*b, [&](ChannelButtonMenu* menu) {
        clickEntry(menu, entry(*b, "C"));
        clickEntry(menu, entry(*b, "Reset"));
    });
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a}));
}

// The shown laps lack a chosen channel (another session's RPM): the menu has no entry for it, so
// closing the menu keeps it chosen and its graph returns with laps that have it.
TEST_F(ChannelButtonTest, ClosingTheMenuKeepsChosenChannelsItDidNotOffer)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_SPEED, "A");
    JyxReference<Channel> const b2 = channel(Channel::TYPE_THROTTLE_POSITION, "B");
    // Not recorded, so it is a valid channel of the store that the button's run does not offer.
    JyxReference<Channel> const elsewhere = channel(Channel::TYPE_RPM, "RPM", false);
    auto b = button(false);
    b->show();
    b->selectChannels(ChannelSet({a, elsewhere}), false);
    QSignalSpy changed(b.get(), &ChannelButton::channelSelectionChanged);

    // Opening and closing without a click must neither drop the RPM channel nor send a signal, as
    // the selection is the same as before.
    withMenuOpen(*b, [](ChannelButtonMenu*) {});
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a, elsewhere}));
    EXPECT_EQ(changed.count(), 0);

    // The new selection is the ticked entries A and B together with the chosen channel that had no
    // entry.
    withMenuOpen(*b, [&](ChannelButtonMenu* menu) { clickEntry(menu, entry(*b, "B")); });
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a, b2, elsewhere}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ChannelButtonTest, ExclusiveChoosingTheChosenChannelStillNotifies)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_RPM, "A");
    channel(Channel::TYPE_SPEED, "B");
    auto b = button(true, {}, true);
    b->show();
    b->selectChannel(a);
    QSignalSpy changed(b.get(), &ChannelButton::channelSelectionChanged);
    // The click leaves the selection as it was and still sends one signal. A multi-choice menu
    // differs here: closing it with an unchanged selection sends none.
    withMenuOpen(*b, [&](ChannelButtonMenu* menu) { clickEntry(menu, entry(*b, "A")); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({a}));
    EXPECT_EQ(b->text(), "Channel: A");
}

TEST_F(ChannelButtonTest, ModeChangeDropsOnlyChannelsNoRunOffers)
{
    channel(Channel::TYPE_SPEED, "Speed");
    JyxReference<Channel> const gps = channel(Channel::TYPE_GPS_SPEED, "GPS Speed");
    // The mode is set before the button is made, because the wheel spin channel is offered in
    // speedway mode and the test needs to select it.
    GlobalState::instance()->setMode(Jyx::MODE_SPEEDWAY);
    auto b = button(false);
    JyxReference<Channel> const spin = store->getChannelByType(Channel::TYPE_WHEEL_SPIN);
    ASSERT_TRUE(b->getSelectableChannels().contains(spin));
    b->selectChannels({spin, gps}, false);
    QSignalSpy changed(b.get(), &ChannelButton::channelSelectionChanged);

    // Car mode no longer offers wheel spin, so it is dropped with one signal. The GPS speed is
    // recorded by the run and stays.
    GlobalState::instance()->setMode(Jyx::MODE_CAR);
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({gps}));
    EXPECT_EQ(changed.count(), 1);
    GlobalState::instance()->setMode(Jyx::MODE_KART);
    EXPECT_EQ(changed.count(), 1) << "nothing dropped, nothing sent";
}

TEST_F(ChannelButtonTest, TurningExclusiveReplacesOnlyASelectionOfSeveral)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_RPM, "A");
    JyxReference<Channel> const b2 = channel(Channel::TYPE_SPEED, "B");
    JyxReference<Channel> const c = channel(Channel::TYPE_THROTTLE_POSITION, "C");
    auto b = button(false, Types{{Channel::TYPE_SPEED}});
    b->selectChannels({a, b2, c}, false);
    // An exclusive button can hold one channel, so three chosen ones give way to the default,
    // which in kart mode is B, the speed channel.
    b->setSelectionExclusivity(true);
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({b2}));
    EXPECT_FALSE(b->channelMenu()->keepOpen);
    b->setSelectionExclusivity(false);
    // A single chosen channel already fits an exclusive button. C stays although the default would
    // be B.
    b->selectChannels({c}, false);
    b->setSelectionExclusivity(true);
    EXPECT_EQ(b->getSelectedChannels(), ChannelSet({c}));
}

TEST_F(ChannelButtonTest, SettingsRoundTripInTheIdArrayFormat)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_RPM, "A");
    JyxReference<Channel> const b2 = channel(Channel::TYPE_SPEED, "B");
    JyxReference<Channel> const c = channel(Channel::TYPE_THROTTLE_POSITION, "C");
    auto b = button(false);
    b->selectChannels({a, b2, c}, false);
    b->saveChannelSelectionToSettings("TestChannels");
    {
        JyxUserSettings settings;
        // The value stored under the key itself is the number of ids.
        EXPECT_EQ(settings.value("TestChannels").toInt(), 3);
    }
    QList<int> ids = JyxUserSettings::getIdsFrom("TestChannels");
    // The ids come from a set, so their saved order is not part of what is checked. Both lists are
    // sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    QList<int> expected{a->getId(), b2->getId(), c->getId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);

    auto loaded = button(false);
    QSignalSpy changed(loaded.get(), &ChannelButton::channelSelectionChanged);
    // The object is still referenced here and its id can still be written, but the channel is gone
    // from the store.
    b2->remove();
    // Two of the four ids lead to no usable channel: 999999 is unknown and B was removed. They are
    // skipped, and A and C arrive in one signal.
    JyxUserSettings::writeIdsTo({a->getId(), 999999, b2->getId(), c->getId()}, "TestChannels");
    loaded->loadChannelSelectionFromSettings(store, "TestChannels");
    EXPECT_EQ(loaded->getSelectedChannels(), ChannelSet({a, c}));
    EXPECT_EQ(changed.count(), 1);

    auto exclusive = button(true);
    // For an exclusive button the saved order counts: the first two ids are skipped, C is the
    // first usable one, and A after it is ignored.
    JyxUserSettings::writeIdsTo({999999, b2->getId(), c->getId(), a->getId()}, "TestChannels");
    exclusive->loadChannelSelectionFromSettings(store, "TestChannels");
    EXPECT_EQ(exclusive->getSelectedChannels(), ChannelSet({c}));

    // With no usable id left the selection becomes empty; C from the previous load is not kept.
    JyxUserSettings::writeIdsTo({b2->getId()}, "TestChannels");
    exclusive->loadChannelSelectionFromSettings(store, "TestChannels");
    EXPECT_TRUE(exclusive->getSelectedChannels().isEmpty());
}

TEST_F(ChannelButtonTest, ReportsChangesOfChosenChannelsOnly)
{
    JyxReference<Channel> const a = channel(Channel::TYPE_RPM, "A");
    JyxReference<Channel> const other = channel(Channel::TYPE_SPEED, "B");
    {
        // The inner block ends the button's life before the monitors are checked, while both
        // channels live on.
        auto b = button(true);
        b->selectChannel(a);
        QSignalSpy changed(b.get(), &ChannelButton::channelChanged);
        a->setDisplayName("Renamed");
        other->setDisplayName("Other");
        // An ASSERT, because the next line reads the first recorded signal and there must be one.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().first().value<ChannelRef>(), a);
        // Choosing another channel moves the monitoring along with it, so renaming A afterwards is
        // no longer reported and the count stays at 1.
        b->selectChannel(other);
        a->setDisplayName("Again");
        EXPECT_EQ(changed.count(), 1);
    }
    // The destroyed button is no longer a monitor.
    other->setDisplayName("After");
    EXPECT_TRUE(a->getMonitors().isEmpty());
    EXPECT_TRUE(other->getMonitors().isEmpty());
}

TEST_F(ChannelButtonTest, NamesTheChannelOnlyWhenARunOffersIt)
{
    JyxReference<Channel> const rpm = channel(Channel::TYPE_RPM, "RPM");
    JyxReference<Channel> const elsewhere = channel(Channel::TYPE_SPEED, "Speed", false);
    auto b = button(true, {}, true);
    b->selectChannel(rpm);
    EXPECT_EQ(b->text(), "Channel: RPM");
    // The selection is accepted, but the run has no data for the channel, so the text falls back
    // to the general one.
    b->selectChannel(elsewhere);
    EXPECT_EQ(b->text(), "Channels");
    // The same RPM channel that was named above loses its name once the button has no runs.
    b->setRuns(RunList());
    b->selectChannel(rpm);
    EXPECT_EQ(b->text(), "Channels");
}

TEST(ClickableLineEdit, ReportsLeftClicks)
{
    ClickableLineEdit edit;
    edit.show();
    QSignalSpy clicked(&edit, &ClickableLineEdit::clicked);
    // The right click comes first, so a signal sent for the wrong button shows up as a count other
    // than 0.
    QTest::mouseClick(&edit, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace

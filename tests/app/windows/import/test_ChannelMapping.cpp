// The "Channels" tab: rows for the source columns no table placed, what they offer, one row
// per destination channel, and what the import stores and forgets.

#include "support_ImportFixture.h"
#include "WheelInput.h"

#include "windows/import/UnmappedChannelWidget.h"

#include "model/values/Units.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTest>

using namespace pellwick::test;

namespace {

using ChannelMapping = ImportFixture;

// Gives null when no row has that name. The rows are rebuilt for each run, so a pointer is good
// only until the widget moves to the next one.
UnmappedChannelWidget* rowNamed(ImportWidget& widget, QString const& name)
{
    for (UnmappedChannelWidget* row : widget.mappingRows()) {
        if (row->getParserInfo().name == name)
            return row;
    }
    return nullptr;
}

// Keeps the combo's order, which matters because "Unmapped" and "Ignored" are expected at
// positions 0 and 1.
QStringList itemTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

TEST_F(ChannelMapping, DisallowedTypesAndChannelsWithDataAreNotOffered)
{
    auto widget = start({write("a.fake", "unmapped")});
    // "unmapped" without a number makes one run, whose two unplaced columns give two rows.
    ASSERT_EQ(widget->mappingRows().size(), 2);
    QStringList const offered = itemTexts(rowNamed(*widget, "Probe 7")->channelCombo());
    EXPECT_EQ(offered.mid(0, 2), (QStringList{"Unmapped", "Ignored"}));
    // The parsed store holds this channel without data, so it is offered both as an existing
    // channel and as a new one. GPS Speed is there in the same state, so its absence below is due
    // to its type.
    EXPECT_TRUE(offered.contains("Water Temperature"));
    EXPECT_TRUE(offered.contains("New Water Temperature channel"));
    // The run has RPM data already; GPS types are the system's own.
    for (char const* absent : {"RPM", "GPS Speed", "New GPS Speed channel", "New Latitude channel",
             "New Longitude channel", "New Time channel", "New Corner Radius channel"})
        EXPECT_FALSE(offered.contains(absent)) << absent;
    for (int type : {3, 13, 14, 15, 21, 24, 58, 82, 143, 147, 227})
        EXPECT_FALSE(UnmappedChannelWidget::isAllowedUserCreatedType(type)) << type;
    EXPECT_TRUE(UnmappedChannelWidget::isAllowedUserCreatedType(Channel::TYPE_WATER_TEMPERATURE));
    // The tab counts the rows still waiting for a decision, here both.
    EXPECT_EQ(widget->form()->tabLayoutRunInfoChannels->tabText(1), "Unmapped Channel(s) (2)");
}

TEST_F(ChannelMapping, AChannelClaimedTwiceLeavesTheSecondRowUnmapped)
{
    // A stored mapping is found by parser type and header, so both must match what FakeParser
    // reports. They are stored before start(), which loads the file and fills the rows.
    JyxReference<Channel> const water = store->createChannel(Channel::TYPE_WATER_TEMPERATURE);
    for (char const* header : {"Probe 7", "Probe 8"}) {
        Store::ManualChannelMapping mapping;
        mapping.channel = water;
        mapping.parserType = PARSER_TYPE_AIM_CSV;
        mapping.header = header;
        mapping.parserUnit = Unit::getSpecificUnit(Unit::CELSIUS);
        store->setChannelMapping(mapping);
    }
    auto widget = start({write("a.fake", "unmapped")});
    EXPECT_EQ(rowNamed(*widget, "Probe 7")->getMapState(), UnmappedChannelWidget::ExistingChannel);
    EXPECT_EQ(rowNamed(*widget, "Probe 8")->getMapState(), UnmappedChannelWidget::Unmapped);
    EXPECT_EQ(widget->form()->tabLayoutRunInfoChannels->tabText(1), "Unmapped Channel(s) (1)");

    // Choosing the same channel in the second row takes it from the first.
    UnmappedChannelWidget* second = rowNamed(*widget, "Probe 8");
    // Changing the index in code emits the same signal as a user's choice, and that is what
    // releases the channel in the other row.
    second->channelCombo()->setCurrentIndex(second->channelCombo()->findText("Water Temperature"));
    EXPECT_EQ(rowNamed(*widget, "Probe 7")->getMapState(), UnmappedChannelWidget::Unmapped);
    EXPECT_EQ(second->getMapState(), UnmappedChannelWidget::ExistingChannel);
    // One row gained a channel and the other lost it, so the count stays at 1.
    EXPECT_EQ(widget->form()->tabLayoutRunInfoChannels->tabText(1), "Unmapped Channel(s) (1)");
}

TEST_F(ChannelMapping, UnmappedForgetsAndIgnoredStoresWithoutChannel)
{
    Store::ManualChannelMapping stored;
    stored.channel = store->createChannel(Channel::TYPE_WATER_TEMPERATURE);
    stored.parserType = PARSER_TYPE_AIM_CSV;
    stored.header = "Probe 7";
    stored.parserUnit = Unit::getSpecificUnit(Unit::CELSIUS);
    store->setChannelMapping(stored);

    auto widget = start({write("a.fake", "unmapped")});
    UnmappedChannelWidget* probe7 = rowNamed(*widget, "Probe 7");
    UnmappedChannelWidget* probe8 = rowNamed(*widget, "Probe 8");
    probe7->clearMapping();
    // Index 1 is "Ignored".
    probe8->channelCombo()->setCurrentIndex(1);
    EXPECT_TRUE(probe8->nameLabel()->font().strikeOut());
    EXPECT_FALSE(probe8->unitCombo()->isEnabled());
    // An ignored row counts as decided, so only the cleared Probe 7 is left.
    EXPECT_EQ(widget->form()->tabLayoutRunInfoChannels->tabText(1), "Unmapped Channel(s) (1)");
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);

    // A header with nothing stored comes back with a null channel and ignored off. An ignored
    // column has a null channel too, so only the flag tells them apart.
    EXPECT_FALSE(store->getChannelMapping(PARSER_TYPE_AIM_CSV, "Probe 7").channel);
    EXPECT_FALSE(store->getChannelMapping(PARSER_TYPE_AIM_CSV, "Probe 7").ignored);
    Store::ManualChannelMapping const ignored = store->getChannelMapping(PARSER_TYPE_AIM_CSV, "Probe 8");
    EXPECT_TRUE(ignored.ignored);
    EXPECT_FALSE(ignored.channel);
}

TEST_F(ChannelMapping, ARunWithoutUnmappedColumnsGetsNoRowsOfThePreviousRun)
{
    // The number after "unmapped" is the run count: two runs, of which only the first carries
    // Probe 7 and Probe 8.
    auto widget = start({write("a.fake", "unmapped2")});
    UnmappedChannelWidget* probe = rowNamed(*widget, "Probe 7");
    // Leaves a choice pending on the first run, which must not be carried into the second.
    probe->channelCombo()->setCurrentIndex(probe->channelCombo()->findText("New Water Temperature channel"));
    QTest::mouseClick(widget->form()->buttonIgnoreRun, Qt::LeftButton);
    // Delivers the deferred deletions, so that rows dropped with the first run are really gone
    // before the checks.
    settle();
    // The second run has no such columns: no rows, the tab off, and nothing of Probe 7 in it.
    EXPECT_TRUE(widget->mappingRows().isEmpty());
    EXPECT_FALSE(widget->form()->tabLayoutRunInfoChannels->isTabEnabled(1));
    EXPECT_EQ(widget->form()->tabLayoutRunInfoChannels->currentIndex(), 0);
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
    // The first run was skipped, so the one stored run is the second, which had no water
    // temperature column.
    ASSERT_EQ(store->getRuns().size(), 1);
    EXPECT_FALSE(store->getRuns().first()->getChannelsWithData().containsChannelsWithType(
        Channel::TYPE_WATER_TEMPERATURE));
}

TEST_F(ChannelMapping, UnitsFollowTheChoice)
{
    ParserSrcChannelInfo const info("Probe", "A probe", {{0, 1.0}});
    // A row also works by itself, without an import widget around it.
    UnmappedChannelWidget row(info, store, ChannelList(), PARSER_TYPE_AIM_CSV, Store::ManualChannelMapping(), nullptr);
    EXPECT_EQ(row.getMapState(), UnmappedChannelWidget::Unmapped);
    EXPECT_FALSE(row.unitCombo()->isEnabled());
    EXPECT_EQ(row.nameLabel()->toolTip(), "A probe");
    // While the row is unmapped there is no destination, so the result is null and no channel is
    // made.
    EXPECT_FALSE(row.getOrCreateSelectedDstChannel());
    row.channelCombo()->setCurrentIndex(row.channelCombo()->findText("New Water Temperature channel"));
    EXPECT_EQ(row.getMapState(), UnmappedChannelWidget::NewChannel);
    EXPECT_TRUE(row.unitCombo()->isEnabled());
    // The unit list follows the type of the chosen channel. Looking it up by the role's value
    // keeps the check independent of the displayed text.
    EXPECT_NE(row.unitCombo()->findData(int(Unit::FAHRENHEIT), UnmappedChannelWidget::UnitRole), -1);
    JyxReference<Channel> const made = row.getOrCreateSelectedDstChannel();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getType(), Channel::TYPE_WATER_TEMPERATURE);
}

TEST_F(ChannelMapping, TheWheelScrollsTheListAndLeavesUnfocusedMappingsAlone)
{
    auto widget = start({write("a.fake", "wide")});
    // Thirty rows do not fit into the 500 pixel high window set below, which gives the list
    // something to scroll.
    ASSERT_EQ(widget->mappingRows().size(), 30);
    widget->form()->tabLayoutRunInfoChannels->setCurrentWidget(widget->form()->pageChannelMapping);
    widget->resize(900, 500);
    widget->show();
    widget->activateWindow();
    // A widget has keyboard focus only in the active window, so the focus checks further down
    // depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    QScrollBar* const bar = widget->form()->scrollAreaMappings->verticalScrollBar();
    // Without a scroll range the position could never grow, and the checks below would fail for
    // the wrong reason.
    ASSERT_GT(bar->maximum(), 0);

    // Over a row's channel and unit combos (the unit combo enabled by a mapping): the list scrolls.
    UnmappedChannelWidget* const row = widget->mappingRows().at(1);
    row->channelCombo()->setCurrentIndex(row->channelCombo()->findText("New Water Temperature channel"));
    QList<QComboBox*> const combos{row->channelCombo(), row->unitCombo()};
    for (QComboBox* combo : combos) {
        // Read anew for each combo, because the wheel over the previous one has already moved the
        // list.
        int const scrolled = bar->value();
        int const chosen = combo->currentIndex();
        pellwick::test::wheelDownOver(combo);
        EXPECT_EQ(combo->currentIndex(), chosen) << combo->objectName().toStdString();
        EXPECT_GT(bar->value(), scrolled) << combo->objectName().toStdString();
        EXPECT_FALSE(combo->hasFocus());
    }
    EXPECT_EQ(row->getMapState(), UnmappedChannelWidget::NewChannel);

    // A row added after the list was built is guarded as well (the tab is refilled for each run).
    auto* const added = new UnmappedChannelWidget(ParserSrcChannelInfo("Probe 31", QString(), {{0, 1.0}}), store,
                                                  ChannelList(), PARSER_TYPE_AIM_CSV,
                                                  Store::ManualChannelMapping(), widget.get());
    widget->form()->channelMappingLayout->addWidget(added);
    // Lets the layout take in the new row before the scroll position is read.
    settle();
    int const scrolled = bar->value();
    pellwick::test::wheelDownOver(added->channelCombo());
    // An unguarded combo would have stepped from "Unmapped" to the next entry.
    EXPECT_EQ(added->getMapState(), UnmappedChannelWidget::Unmapped);
    EXPECT_GT(bar->value(), scrolled);

    // Clicked into, the combo takes the wheel and the list stays.
    QComboBox* const combo = row->channelCombo();
    // Gives the combo focus with the reason a click would have, without opening its popup.
    combo->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(combo->hasFocus());
    int const kept = bar->value();
    int const chosen = combo->currentIndex();
    pellwick::test::wheelDownOver(combo);
    // This needs an entry after the chosen one, since a wheel step down at the end of the list
    // changes nothing.
    EXPECT_NE(combo->currentIndex(), chosen);
    EXPECT_EQ(bar->value(), kept);

    // Does nothing unless a screenshot folder is set in the environment. It comes after the checks
    // because it shows and raises the window again.
    saveScreenshot(widget.get(), QStringLiteral("import-channels"));
    widget->form()->tabLayoutRunInfoChannels->setCurrentIndex(0);
    saveScreenshot(widget.get(), QStringLiteral("import-session-info"));
}

} // namespace

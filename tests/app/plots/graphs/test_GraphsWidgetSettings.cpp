// A graphs layout's settings group (first start, migration of the flat keys, the stretch/delta
// pair), the shared switches, the lap-stepping actions, the context menu and the PNG export.

#include "graphs/support_GraphsFixture.h"

#include "settings/settingnames.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pellwick::test;

namespace {

using GraphsSettings = GraphsFixture;

// Separators become "-" because they need not have a text of their own; this way one list
// comparison covers both the entries and where the dividers stand. The menu stays the caller's.
QStringList entryTexts(QMenu const* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST_F(GraphsSettings, AFirstStartWritesTheWholeGroupOfDefaults)
{
    // The defaults come from the open runs' channels.
    state->selectRun(makeRun({30}));
    widget = std::make_unique<GraphsWidget>(store);
    widget->loadSettings(QStringLiteral("GraphSettings_0"));
    JyxUserSettings settings;
    settings.beginGroup(QStringLiteral("GraphSettings_0"));
    // The order of childKeys() depends on the settings backend, so the keys are sorted before they
    // are compared with an alphabetical list.
    QStringList keys = settings.childKeys();
    keys.sort();
    // The comparison is exact: a setting added to the group must be entered here at its
    // alphabetical place, and one that is no longer written fails the test too.
    EXPECT_EQ(keys, QStringList({"GraphsChannelPriority", "GraphsDelta", "GraphsSelectMode", "GraphsSelectedChannels",
                                 "GraphsShowSplits", "GraphsStretch", "GraphsTimeMode", "GraphsValues",
                                 "GraphsZeroOrigins", "Name"}));
    EXPECT_TRUE(settings.value("GraphsValues").toBool());
    EXPECT_FALSE(settings.value("GraphsTimeMode").toBool());
    EXPECT_TRUE(settings.value("GraphsDelta").toBool());
    EXPECT_EQ(settings.value("GraphsSelectedChannels").toList(), QVariantList({speed->getId()}));
}

TEST_F(GraphsSettings, FlatKeysOfOlderVersionsMoveIntoTheFirstLayout)
{
    {
        JyxUserSettings settings;
        // The values for the values and time mode switches are the opposite of the first start's
        // defaults (true and false), so the checks below can tell migrated values from defaults.
        // The delta key is not written, although its default is true: an absent flat key must not
        // fall back to that default.
        settings.setValue(GRAPHS_VALUES, false);
        settings.setValue(GRAPHS_TIME_MODE, true);
        settings.setValue(GRAPHS_ZERO_ORIGINS, true);
        settings.setValue(GRAPHS_STRETCH, true);
        settings.setValue(GRAPHS_SHOW_SPLITS, true);
    }
    JyxUserSettings::writeIdsTo({rpm->getId()}, GRAPHS_SELECTED_CHANNELS);
    state->selectRun(makeRun({30}));
    JyxUserSettings::writeIdsTo({rpm->getId(), speed->getId()}, GRAPHS_CHANNEL_PRIORITY);

    widget = std::make_unique<GraphsWidget>(store);
    widget->loadSettings(QStringLiteral("GraphSettings_0"));
    EXPECT_FALSE(widget->valuesAction->isChecked());
    EXPECT_TRUE(widget->timeModeAction->isChecked());
    EXPECT_TRUE(widget->zeroOriginsAction->isChecked());
    EXPECT_FALSE(widget->deltaAction->isChecked()) << "a missing flat key reads false";
    // The defaults would select speed, so RPM alone can only come from the migrated ids.
    EXPECT_EQ(widget->getChannelButton()->getSelectedChannels(), ChannelSet({rpm}));
    // Priorities are compared as a list, so their order counts as well: RPM was stored before
    // speed.
    EXPECT_EQ(widget->getChannelPriorities(), ChannelList({rpm, speed}));
    {
        JyxUserSettings settings;
        // The keys are moved, not copied. With the flat ones gone, the second layout below has
        // nothing left to migrate.
        for (QString const& key : {GRAPHS_VALUES, GRAPHS_ZERO_ORIGINS, GRAPHS_DELTA, GRAPHS_TIME_MODE, GRAPHS_STRETCH,
                                   GRAPHS_SELECT_MODE, GRAPHS_SHOW_SPLITS, GRAPHS_SELECTED_CHANNELS,
                                   GRAPHS_CHANNEL_PRIORITY})
            EXPECT_FALSE(settings.contains(key)) << qPrintable(key);
        EXPECT_EQ(settings.value("GraphSettings_0/GraphsTimeMode").toBool(), true);
        EXPECT_EQ(settings.value("GraphSettings_0/GraphsChannelPriority").toList(),
                  QVariantList({rpm->getId(), speed->getId()}));
    }
    // A later layout without a group gets the defaults.
    GraphsWidget second(store);
    second.loadSettings(QStringLiteral("GraphSettings_1"));
    EXPECT_TRUE(second.valuesAction->isChecked());
    EXPECT_FALSE(second.timeModeAction->isChecked());
    EXPECT_EQ(second.getChannelButton()->getSelectedChannels(), ChannelSet({speed}));
}

TEST_F(GraphsSettings, DeltaWithoutStretchIsCheckedButDisabledUntilTheLapsChange)
{
    RunRef const run = makeRun({30, 31});
    {
        JyxUserSettings settings;
        // A path with a slash addresses the same entry as beginGroup() followed by the bare key,
        // so the group exists before the widget loads it.
        settings.setValue("GraphSettings_0/GraphsStretch", false);
        settings.setValue("GraphSettings_0/GraphsDelta", true);
        settings.setValue("GraphSettings_0/Name", "Mine");
    }
    widget = std::make_unique<GraphsWidget>(store);
    widget->loadSettings(QStringLiteral("GraphSettings_0"));
    EXPECT_FALSE(widget->stretchAction->isChecked());
    EXPECT_TRUE(widget->deltaAction->isChecked());
    // Checked and enabled are separate: the stored choice survives loading although the action
    // cannot be used yet.
    EXPECT_FALSE(widget->deltaAction->isEnabled());
    EXPECT_EQ(widget->getName(), QStringLiteral("Mine"));
    // Selecting both laps enables the action without any change to the stretch switch; a delta
    // needs at least two laps.
    select(run->getLaps());
    EXPECT_TRUE(widget->deltaAction->isEnabled());
}

TEST_F(GraphsSettings, SharedSwitchesFollowOtherLayoutsAndLapSteppingItsLaps)
{
    RunRef const run = makeRun({30, 31, 32});
    GraphsWidget first(store);
    GraphsWidget second(store);
    for (bool dark : {false, true}) {
        first.darkAction->setChecked(dark);
        EXPECT_EQ(state->getColorScheme() == ColorScheme::COLOR_SCHEME_DARK, dark);
        EXPECT_EQ(second.darkAction->isChecked(), dark);
    }
    // The opposite direction to the loop above: here the shared state changes first and the
    // widget's action has to follow.
    state->setGridVisibility(true);
    EXPECT_TRUE(second.gridAction->isChecked());
    state->setGridVisibility(false);

    struct Case
    {
        int lap;
        bool previous;
        bool next;
    };
    // With a single lap selected, stepping stops at the ends of the run: lap 0 has none before it,
    // lap 2 none after it, and lap 1 has both.
    for (Case const& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.lap);
        select({run->getLapAt(c.lap)});
        EXPECT_EQ(first.previousLapsAction->isEnabled(), c.previous);
        EXPECT_EQ(first.nextLapsAction->isEnabled(), c.next);
    }
}

TEST_F(GraphsSettings, TheContextMenuOffersPropertiesOnChannelRowsOnly)
{
    RunRef const run = makeRun({30, 31});
    open(360, 500);
    choose({speed});
    select(run->getLaps());
    CommonAxisPlot* plot = widget->getPlot();
    // The delta row belongs to no channel and is found under an empty reference. It exists here
    // because two laps are selected.
    ChannelPlot* deltaRow = plot->getPlot(ChannelRef());
    ASSERT_TRUE(deltaRow);
    QStringList const zooms{"Zoom In", "Zoom Out", "Zoom to Selection", "Zoom to Lap", "Export as PNG"};

    // The caller owns the returned menu. The menu depends on the position, and the centre of a
    // row's axis rectangle lies clearly inside that row.
    std::unique_ptr<QMenu> onChannel(
        widget->createContextMenu(plot->getPlot(speed)->getAxisRect()->rect().center()));
    EXPECT_EQ(entryTexts(onChannel.get()), QStringList({"Speed Properties", "-"}) + zooms);
    QSignalSpy asked(widget.get(), &GraphsWidget::channelPropertiesRequested);
    // The list comparison above has established that the first action is the properties entry.
    onChannel->actions().first()->trigger();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().first().value<ChannelRef>(), speed);

    std::unique_ptr<QMenu> onDelta(widget->createContextMenu(deltaRow->getAxisRect()->rect().center()));
    EXPECT_EQ(entryTexts(onDelta.get()), zooms);

    // A zoom entry does what the toolbar's action does.
    double const before = plot->getRange().range.size();
    // Without a properties entry and its separator, index 0 is "Zoom In"; on a channel row it
    // would be the properties entry.
    onDelta->actions().at(0)->trigger();
    EXPECT_LT(plot->getRange().range.size(), before);
}

TEST_F(GraphsSettings, ExportWritesThePlotAtItsSizeAndReportsAFailure)
{
    RunRef const run = makeRun({30});
    open(360, 300);
    choose({speed});
    select({run->getLapAt(0)});
    QTemporaryDir folder;
    QString const name = folder.filePath(QStringLiteral("plot.png"));
    EXPECT_TRUE(widget->exportPng(name));
    // The file is read back from disk. A missing or unreadable one gives a null image, whose size
    // cannot match the plot's.
    QImage const image(name);
    EXPECT_EQ(image.size(), widget->getPlot()->size());

    // The folder "missing" does not exist, so the file cannot be created and the export has to
    // fail.
    QString const unwritable = folder.filePath(QStringLiteral("missing/plot.png"));
    {
        // The catcher lives only around the failing export, so the single problem it counts
        // belongs to that call.
        MessageCatcher catcher;
        EXPECT_FALSE(widget->exportPng(unwritable));
        ASSERT_EQ(catcher.problems().size(), 1);
        EXPECT_TRUE(catcher.problems().first().contains(unwritable));
    }
}

/*
 * Checks which export forms a menu enables for the current selection, and what the export dialog
 * reports once a button is clicked. SetUp records three runs that differ in the channels they
 * carry: position with speed, position alone, speed alone. The menu tests change the selection in
 * the GlobalState and then read the actions, either of a menu that already exists or of one built
 * afterwards. The dialog tests need no selection: they pass channel sets straight to the
 * constructor, work the buttons and query the chosen channels, the frequency and the destination.
 */
#include "windows/laps/ExportDialog.h"
#include "windows/laps/ExportMenu.h"

#include "support_LapFixture.h"

#include "model/values/Data.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using pellwick::test::LapFixture;

namespace {

class ExportTest : public LapFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: makeChannel and makeRun work on the store that the base SetUp
        // creates.
        LapFixture::SetUp();
        latitude = makeChannel(QStringLiteral("Latitude"), Channel::TYPE_LATITUDE);
        longitude = makeChannel(QStringLiteral("Longitude"), Channel::TYPE_LONGITUDE);
        speed = makeChannel(QStringLiteral("Speed"), Channel::TYPE_SPEED);
        // Two laps with all three channels. The runs below have position without speed, then speed
        // without position, and start 10 and 20 minutes later.
        gpsRun = makeRun({70.0, 71.0});
        record(gpsRun, {latitude, longitude, speed});
        otherGpsRun = makeRun({72.0}, {}, 10);
        record(otherGpsRun, {latitude, longitude});
        plainRun = makeRun({73.0, 74.0}, {}, 20);
        record(plainRun, {speed});
    }

    ChannelRef makeChannel(QString const& name, Channel::Type type)
    {
        ChannelRef const channel = store->newChannel();
        channel->setType(type);
        channel->setDisplayName(name);
        return channel;
    }

    // Gives each channel ten samples, one a second from 0 to 9 s, with values 1 to 10. The tests
    // depend only on which channels a run has, not on these values.
    static void record(RunRef const& run, ChannelList const& channels)
    {
        for (ChannelRef const& channel : channels) {
            JyxReference<Data> const data = run->newData(channel, false);
            data->beginAddingMeasurements();
            for (int i = 0; i < 10; ++i)
                data->addMeasurement(i * TD_ONE_SECOND, 1.0 + i);
            data->finishAddingMeasurements();
        }
    }

    // Enabled state of the six forms, in type order.
    static QList<bool> enabled(ExportMenu const& menu)
    {
        QList<bool> result;
        for (int type = ExportMenu::RAW_TSV; type <= ExportMenu::RACERENDER; ++type)
            result.append(menu.action(ExportMenu::ExportType(type))->isEnabled());
        return result;
    }

    ChannelRef latitude, longitude, speed;
    RunRef gpsRun, otherGpsRun, plainRun;
};

} // namespace

TEST_F(ExportTest, RunMenuFollowsTheRunSelection)
{
    state()->selectRun(gpsRun);
    ExportMenu menu(true, nullptr);
    // raw, resampled, own file, Google Earth, DashWare, RaceRender
    EXPECT_EQ(enabled(menu), QList<bool>({true, true, true, true, true, true}));
    EXPECT_NE(menu.action(ExportMenu::JYX_FILE)->toolTip(), QStringLiteral("Not available yet."));

    // Adds a second run to the selection, it does not replace the first. Both have a position, so
    // Google Earth stays on, while the last two forms want a single run and go off.
    state()->selectRun(otherGpsRun);
    EXPECT_EQ(enabled(menu), QList<bool>({true, true, true, true, false, false}));

    state()->deselectRun(gpsRun);
    state()->deselectRun(otherGpsRun);
    // A single run again, now without latitude and longitude: the last two forms return and Google
    // Earth goes off.
    state()->selectRun(plainRun);
    EXPECT_EQ(enabled(menu), QList<bool>({true, true, true, false, true, true}));

    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    EXPECT_EQ(texts, QStringList({"as raw TSV ...", "as interpolated TSV ...", "as Jyx file ...",
                                  "for Google Earth ...", "for DashWare ...", "for RaceRender ..."}));
    // A value that belongs to no form gives an empty text.
    EXPECT_TRUE(ExportMenu::getTranslatedText(ExportMenu::ExportType(6)).isEmpty());
}

TEST_F(ExportTest, LapMenuSingleItemGroupFollowsTheLapCount)
{
    state()->selectRun(gpsRun);
    state()->selectRun(plainRun);
    // Built with two runs selected: it starts from the run count.
    ExportMenu menu(false, nullptr);
    EXPECT_FALSE(menu.action(ExportMenu::DASHWARE)->isEnabled());

    LapList const laps = gpsRun->getLaps();
    // From here the number of selected laps decides. One lap turns the group on although two runs
    // are still selected, the second lap turns it off, and dropping one of the two turns it on
    // again.
    state()->selectLap(laps.at(0));
    EXPECT_TRUE(menu.action(ExportMenu::DASHWARE)->isEnabled());
    EXPECT_TRUE(menu.action(ExportMenu::RACERENDER)->isEnabled());
    state()->selectLap(laps.at(1));
    EXPECT_FALSE(menu.action(ExportMenu::DASHWARE)->isEnabled());
    state()->deselectLap(laps.at(0));
    EXPECT_TRUE(menu.action(ExportMenu::RACERENDER)->isEnabled());
    // Exactly one run, plainRun, is still selected after this, yet the group goes off: once
    // running, the lap menu does not fall back on the run count it started from.
    state()->deselectRun(gpsRun);
    EXPECT_FALSE(menu.action(ExportMenu::RACERENDER)->isEnabled());
}

TEST_F(ExportTest, PanelMenuIsSetUpOnceFromTheSelectedLaps)
{
    state()->selectLap(plainRun->getLaps().at(0));
    // With the second argument false the first four forms are off and only the last two remain.
    ExportMenu readOnly(true, false, nullptr);
    EXPECT_EQ(enabled(readOnly), QList<bool>({false, false, false, false, true, true}));

    // The run of this lap has a position, but the menu built before must not react to the change,
    // unlike the menus in the tests above.
    state()->selectLap(gpsRun->getLaps().at(0));
    EXPECT_FALSE(readOnly.action(ExportMenu::GOOGLE_EARTH)->isEnabled());
    ExportMenu full(true, true, nullptr);
    // Two laps are selected and the last two forms are on all the same, so the lap menu's limit of
    // one does not hold here. Google Earth is on although only one of the two runs has a position.
    EXPECT_EQ(enabled(full), QList<bool>({true, true, true, true, true, true}));

    // The signal name is overloaded; qOverload picks the one that carries the export type.
    QSignalSpy chosen(&full, qOverload<ExportMenu::ExportType>(&ExportMenu::triggered));
    full.action(ExportMenu::RACERENDER)->trigger();
    full.action(ExportMenu::RAW_TSV)->trigger();
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(0).at(0).value<ExportMenu::ExportType>(), ExportMenu::RACERENDER);
    EXPECT_EQ(chosen.at(1).at(0).value<ExportMenu::ExportType>(), ExportMenu::RAW_TSV);
}

TEST_F(ExportTest, GoogleEarthDialogEnablesOnlyThePositionAndKeepsDisabledTicks)
{
    ChannelSet const offered{latitude, longitude, speed};
    // The third argument holds the channels listed, the fourth those whose rows can be changed.
    // Speed is only in the third, so its row is disabled but starts ticked.
    ExportDialog dialog(false, false, offered, ChannelSet{latitude, longitude}, nullptr);
    QAbstractItemModel* const list = dialog.form()->listView->model();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(dialog.selectedChannels(), offered);
    for (int row = 0; row < 3; ++row) {
        bool const position = list->index(row, 0).data().toString() != QStringLiteral("Speed");
        EXPECT_EQ(bool(list->flags(list->index(row, 0)) & Qt::ItemIsEnabled), position);
    }

    // None and all leave disabled rows alone: clearing yields {speed} and not an empty set.
    dialog.noneAction()->trigger();
    EXPECT_EQ(dialog.selectedChannels(), ChannelSet{speed});
    dialog.allAction()->trigger();
    EXPECT_EQ(dialog.selectedChannels(), offered);

    // The dialog is not shown in this test, so isVisible() would be false for its children.
    // isVisibleTo() tells whether a child would appear together with the dialog.
    EXPECT_TRUE(dialog.form()->btnExport->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.form()->btnToFile->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.form()->spinFrequency->isVisibleTo(&dialog));
    dialog.form()->btnExport->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isFileExport());
    EXPECT_EQ(dialog.getFrequency(), 0.0);
}

TEST_F(ExportTest, TextDialogsChooseFrequencyAndDestination)
{
    ChannelSet const offered{latitude, speed};
    {
        // Raw text: no frequency, whatever the spin box holds.
        ExportDialog raw(true, false, offered, {}, nullptr);
        EXPECT_FALSE(raw.form()->labelFrequency->isVisibleTo(&raw));
        EXPECT_FALSE(raw.form()->btnExport->isVisibleTo(&raw));
        EXPECT_TRUE(raw.form()->btnToClipboard->isDefault());
        raw.form()->spinFrequency->setValue(50);
        raw.form()->btnToClipboard->click();
        EXPECT_EQ(raw.result(), QDialog::Accepted);
        EXPECT_FALSE(raw.isFileExport());
        EXPECT_EQ(raw.getFrequency(), 0.0);
    }
    {
        // The second argument, true here, brings up the frequency box, and getFrequency() then
        // returns its value: the initial 10 comes back as 10.0.
        ExportDialog resampled(true, true, offered, {}, nullptr);
        QSpinBox* const spin = resampled.form()->spinFrequency;
        EXPECT_TRUE(spin->isVisibleTo(&resampled));
        EXPECT_EQ(spin->value(), 10);
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), 1000);
        resampled.form()->btnToFile->click();
        EXPECT_TRUE(resampled.isFileExport());
        EXPECT_EQ(resampled.getFrequency(), 10.0);
    }
    {
        ExportDialog cancelled(true, true, offered, {}, nullptr);
        cancelled.form()->pushButtonCancel->click();
        EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    }
}

TEST_F(ExportTest, TheLongestChannelNameShowsWhole)
{
    ChannelRef const longest = makeChannel(QStringLiteral("GPS Longitudinal Acceleration"), Channel::TYPE_SPEED);
    ExportDialog dialog(true, true, ChannelSet{longest, speed, latitude}, {}, nullptr);
    dialog.show();
    // The viewport has its real width only after the window is laid out, so the comparison below
    // has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListView* const list = dialog.form()->listView;
    QModelIndex const row = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                 QStringLiteral("GPS Longitudinal Acceleration"))
                                .value(0);
    // value(0) gives an invalid index if match() finds nothing, and the width check would then say
    // nothing about the name.
    ASSERT_TRUE(row.isValid());
    // The row's check box and text, as the delegate wants them, fit the list's visible width.
    EXPECT_LE(list->sizeHintForIndex(row).width(), list->viewport()->width());
    // A picture is written only if the variable names a folder. The folder must exist, as save()
    // does not create it.
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty())
        dialog.grab().save(folder + QStringLiteral("/export-dialog.png"));
}

TEST_F(ExportTest, ChannelRowsAreSortedCaseSensitively)
{
    ChannelRef const lower = makeChannel(QStringLiteral("alpha"), Channel::TYPE_SPEED);
    ChannelRef const upper = makeChannel(QStringLiteral("Zeta"), Channel::TYPE_SPEED);
    ExportDialog dialog(true, true, ChannelSet{lower, upper, speed}, {}, nullptr);
    QAbstractItemModel* const list = dialog.form()->listView->model();
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names.append(list->index(row, 0).data().toString());
    // Upper case letters have lower character codes: S is 83, Z is 90 and a is 97. Ignoring case,
    // alpha would come first.
    EXPECT_EQ(names, QStringList({"Speed", "Zeta", "alpha"}));
}

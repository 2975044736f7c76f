/*
 * Opens RunPropertiesWindow on runs kept in a MemoryStore, works its widgets as a user would and
 * checks what reaches the run. The window holds edits to itself: the run changes when OK is
 * clicked or applyChanges() is called, while Cancel drops them. Most tests therefore follow one
 * path: fill the run, build the window, edit, close it with a button, then read the run again.
 * Windows often sit in their own block so that each is destroyed before the next opens on the same
 * run. Hooks and settings that outlive a test, such as the import runner, the file chooser, the
 * logged-in user and TZ, are put back by the test that set them.
 */
#include "windows/browser/RunPropertiesWindow.h"
#include "settings/JyxSettings.h"
#include "widgets/Labels.h"

#include "video/VideoManagement.h"
#include "video/VideoSyncDialog.h"
#include "video/player/ExternalClock.h"
#include "widgets/TableHost.h"

#include "model/channels/Channel.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Data.h"

#include "MediaClipWriter.h"
#include "support_BrowserFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <ctime>

using pellwick::test::BrowserFixture;
using pellwick::test::ChangeRecorder;
using pellwick::test::ModalAnswerer;

namespace {

// A store whose transactions fail at the commit; counts rollbacks and cache clearings.
class FailingStore : public MemoryStore
{
public:
    // Public counters, read by the test after a save has failed. Both should stand at 1 then: one
    // failed commit leads to one rollback and one cache clearing.
    int rollbacks = 0;
    int cacheClears = 0;
    // Throws on every call, so a save gets as far as its commit and then has to take its error
    // path. The text "disk full" is expected again in the logged message.
    void commit(QString const&, long long) override { throw StoreException(QStringLiteral("disk full")); }
    // Only counts. The base class rollback is not called, so this store shows that a rollback was
    // requested, not that values were restored.
    void rollback(QString const&, long long) override { ++rollbacks; }
    void clearCache() override
    {
        // Unlike rollback(), this still does the base class work after counting.
        ++cacheClears;
        MemoryStore::clearCache();
    }
};

class RunPropertiesWindowTest : public BrowserFixture
{
protected:
    // Goes through the real button rather than applyChanges(), so the button's connection and the
    // closing of the window are exercised along with the saving.
    static void clickOk(RunPropertiesWindow& window)
    {
        QTest::mouseClick(window.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Returns the entries in the order shown, with the closing "Unknown" entry included, so a
    // comparison checks both content and order.
    static QStringList trackEntries(RunPropertiesWindow& window)
    {
        QStringList texts;
        for (int i = 0; i < window.trackCombo()->count(); ++i)
            texts.append(window.trackCombo()->itemText(i));
        return texts;
    }

    // Latitude and longitude series around the point, so that the run has a GPS midpoint.
    void recordPosition(RunRef const& run, Location2D const& point)
    {
        // Runs once per coordinate, giving the run two separate channels: latitude first, then
        // longitude.
        for (auto [type, value] : {qMakePair(Channel::TYPE_LATITUDE, point.latitude),
                                   qMakePair(Channel::TYPE_LONGITUDE, point.longitude)}) {
            ChannelRef const channel = store->newChannel();
            channel->setType(type);
            JyxReference<Data> const data = run->newData(channel, false);
            // The measurements are added between the begin and finish calls, which bracket the
            // whole series.
            data->beginAddingMeasurements();
            // Five samples at 0 to 4 s, all with the same value, so the middle of the recorded
            // positions is exactly the given point.
            for (int i = 0; i < 5; ++i)
                data->addMeasurement(i * TD_ONE_SECOND, value);
            data->finishAddingMeasurements();
        }
    }

    // A layout whose track lies `metres` north of the point.
    JyxReference<TrackLayout> layoutNorthOf(Location2D const& point, double metres, QString const& name, bool official)
    {
        JyxReference<TrackLayout> const layout = makeLayout(name);
        // The length of one degree of latitude is taken from distanceTo() itself, so the offset is
        // measured by the same formula that is used to check it. At about 111 km per degree, 9999
        // m becomes roughly 0.09 degrees.
        double const metresPerDegree = Location2D(0.0, 0.0).distanceTo(Location2D(1.0, 0.0));
        // Only the latitude moves; with the longitude unchanged the distance is the requested one
        // and does not depend on how far north the point lies.
        layout->getTrack()->setLocation(Location2D(point.latitude + metres / metresPerDegree, point.longitude));
        // The layout and its track get the same flag, so the two never disagree about being
        // official.
        layout->setOfficial(official);
        layout->getTrack()->setOfficial(official);
        return layout;
    }
};

} // namespace

TEST_F(RunPropertiesWindowTest, CancelWritesNothingAndUntouchedOkChangesNothing)
{
    // Nearly every field of the run gets a value, so that a field which does not survive being
    // shown and read back would turn up as a change.
    JyxReference<TrackLayout> const layout = makeLayout(QStringLiteral("Alpha"));
    RunRef const run = makeRun({60.0}, layout, 0, makeDriver(QStringLiteral("Ann")), makeVehicle(QStringLiteral("Kart 1")));
    run->setName(QStringLiteral("Morning"));
    run->setTags({QStringLiteral("wet"), QStringLiteral("new tyres")});
    run->setNotes(QStringLiteral("Pressure 0.8"));
    // The 789 ms matter: an untouched OK that rebuilt the start time from whole seconds would cut
    // them off.
    run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::LocalTime));
    QDateTime const start = run->getStartTime();
    ChangeRecorder recorder;
    // Attached after the setup, so the recorder holds changes made by the windows and none from
    // filling the run.
    run->addMonitor(&recorder);

    {
        RunPropertiesWindow window(store, run, nullptr);
        window.nameEdit()->setText(QStringLiteral("Evening"));
        window.tagsEdit()->setText(QStringLiteral("dry"));
        QTest::mouseClick(window.buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    {
        // The second window is left untouched. Its OK has to find every field equal to the run's
        // value and write none, since even writing an equal value could notify the monitors.
        RunPropertiesWindow window(store, run, nullptr);
        clickOk(window);
    }
    EXPECT_TRUE(recorder.values.isEmpty()) << recorder.values.size() << " changes";
    EXPECT_EQ(run->getName(), QStringLiteral("Morning"));
    EXPECT_EQ(run->getStartTime(), start);
    EXPECT_EQ(run->getStartTime().time().msec(), 789);
    EXPECT_EQ(run->getTrackLayout(), layout);
    // The recorder is a local, so the run must stop reporting to it before it goes out of scope.
    run->removeMonitor(&recorder);
}

TEST_F(RunPropertiesWindowTest, StartInTheRepeatedHourStaysExact)
{
    // The old zone is kept because TZ belongs to the whole process and would otherwise carry over
    // into later tests.
    QByteArray const oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ; setting the variable alone need not change
    // conversions to local time.
    tzset();
    // 01:30 UTC on the last Sunday of October is the second 02:30 of Berlin's night.
    RunRef const run = makeRun({60.0});
    // Berlin's clocks go back at 01:00 UTC, so 00:30 UTC is the first 02:30 (two hours ahead) and
    // 01:30 UTC the second (one hour ahead). The local time by itself cannot tell them apart, and
    // a start rebuilt from the editors could land an hour early.
    QDateTime const start(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC);
    run->setStartTime(start);
    {
        RunPropertiesWindow window(store, run, nullptr);
        // A change elsewhere makes OK really save, while the date and time editors stay untouched.
        window.nameEdit()->setText(QStringLiteral("Night"));
        clickOk(window);
    }
    EXPECT_EQ(run->getName(), QStringLiteral("Night"));
    // Compared as milliseconds since the epoch, so that the instant counts and not the zone in
    // which it is expressed.
    EXPECT_EQ(run->getStartTime().toMSecsSinceEpoch(), start.toMSecsSinceEpoch());
    // A variable that was not set comes back as a null array and has to be unset again; an empty
    // TZ would be a setting of its own.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(RunPropertiesWindowTest, EditedFieldsAreWrittenAndTagsAreCleaned)
{
    RunRef const run = makeRun({60.0});
    // Made before the window, so that Bob is in the store when the driver list is filled.
    DriverRef const bob = makeDriver(QStringLiteral("Bob"));
    RunPropertiesWindow window(store, run, nullptr);
    // Split at the commas this gives "a", blank, "b" with spaces around it, and "a" again.
    // Trimming, dropping the blank and merging the duplicate leave the two tags a and b.
    window.tagsEdit()->setText(QStringLiteral("a, , b , a"));
    window.driverCombo()->setCurrentIndex(window.driverCombo()->findText(QStringLiteral("Bob")));
    window.timeEdit()->setTime(QTime(9, 15, 0, 250));
    clickOk(window);
    EXPECT_EQ(run->getTags(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(run->getDriver(), bob);
    // The editor works in local time while makeRun() stores UTC, so the stored start is converted
    // before comparing. The 250 ms have to arrive too.
    EXPECT_EQ(run->getStartTime().toLocalTime().time(), QTime(9, 15, 0, 250));
}

TEST_F(RunPropertiesWindowTest, ReplacingTimingWithGpsIsTheOnlyRecalculation)
{
    JyxReference<TrackLayout> const layout = makeLayout(QStringLiteral("Alpha"));
    // The layout offers what a GPS recalculation needs: a GPS start/finish and two split points,
    // which are to be copied into the run's source.
    layout->setStartFinishReceiver(TrackReceiver::GPS);
    layout->setSplitPoints({Location2D(50.1, 8.1), Location2D(50.2, 8.2)});
    RunRef const run = makeRun({60.0}, layout);
    // A source of type 1 with a magnet receiver is what the label calls "Original magnet splits".
    // The replacement is stored as type 2.
    SplitSource original;
    original.type = 1;
    original.info.startFinishReceiver = TrackReceiver::MAGNET;
    original.info.magnetCount = 3;
    run->setSplitSource(original);

    RunPropertiesWindow window(store, run, nullptr);
    EXPECT_EQ(window.sourceLabel()->text(), QStringLiteral("Original magnet splits"));
    ASSERT_TRUE(window.replaceTimingButton()->isEnabled());
    EXPECT_EQ(window.replaceTimingButton()->text(), QStringLiteral("Replace timing with GPS"));
    QTest::mouseClick(window.replaceTimingButton(), Qt::LeftButton);
    EXPECT_EQ(window.sourceLabel()->text(), QStringLiteral("Recalculated GPS splits"));
    EXPECT_EQ(run->getSplitSource(), original); // nothing before OK
    clickOk(window);
    SplitSource const stored = run->getSplitSource();
    EXPECT_EQ(stored.type, 2);
    EXPECT_EQ(stored.info.startFinishReceiver, int(TrackReceiver::GPS));
    EXPECT_EQ(stored.info.splitPoints, layout->getSplitPoints());
    // The magnet count of 3 survives: the replacement changes the type, the receiver and the split
    // points, and keeps the rest of the original source.
    EXPECT_EQ(stored.info.magnetCount, 3);
}

TEST_F(RunPropertiesWindowTest, TrackListKeepsNearbyOwnAndUserLayoutsWithUnknownLast)
{
    Location2D const here(50.0, 8.0);
    RunRef const run = makeRun({60.0});
    recordPosition(run, here);
    // 9999 m and 10001 m lie on either side of a 10 km limit, so "Near" is listed and "Far" is
    // not. "Mine" at 500 km stays because it is not official, and "Own" at 400 km because the run
    // uses it.
    layoutNorthOf(here, 9999, QStringLiteral("Near"), true);
    layoutNorthOf(here, 10001, QStringLiteral("Far"), true);
    layoutNorthOf(here, 500000, QStringLiteral("Mine"), false);
    JyxReference<TrackLayout> const own = layoutNorthOf(here, 400000, QStringLiteral("Own"), true);
    run->setTrackLayout(own);

    RunPropertiesWindow window(store, run, nullptr);
    // The layouts were made in the order Near, Far, Mine, Own, so the expected list also shows
    // sorting by name, with "Unknown" after the sorted part.
    EXPECT_EQ(trackEntries(window), (QStringList{QStringLiteral("Mine"), QStringLiteral("Near"), QStringLiteral("Own"),
                                                 QStringLiteral("Unknown")}));
    EXPECT_EQ(window.trackCombo()->currentText(), QStringLiteral("Own"));
}

TEST_F(RunPropertiesWindowTest, ALayoutTheQueryDoesNotListIsListedAndKept)
{
    JyxReference<TrackLayout> const other = makeLayout(QStringLiteral("Zeta"));
    makeLayout(QStringLiteral("Alpha"));
    RunRef const run = makeRun({60.0}, other);
    // A layout of another simulator platform is not among the run's candidates.
    other->setSimulatorPlatform(SimulatorPlatform(1));
    RunPropertiesWindow window(store, run, nullptr);
    EXPECT_EQ(window.trackCombo()->currentText(), QStringLiteral("Zeta"));
    EXPECT_EQ(window.trackCombo()->itemText(window.trackCombo()->count() - 1), QStringLiteral("Unknown"));
    clickOk(window);
    // An untouched OK must leave the run on its layout; falling back to "Alpha" or "Unknown" would
    // lose it without the user having chosen anything.
    EXPECT_EQ(run->getTrackLayout(), other);
}

TEST_F(RunPropertiesWindowTest, PreferGpsNeedsAGpsDistanceChannel)
{
    RunRef const run = makeRun({60.0});
    run->setPreferGPSDistance(true);
    RunPropertiesWindow window(store, run, nullptr);
    EXPECT_FALSE(window.preferGPSDistanceBox()->isEnabled());
    // A disabled box can still be changed from code. OK has to ignore its state while it is
    // disabled, so the run's stored true survives.
    window.preferGPSDistanceBox()->setChecked(false);
    clickOk(window);
    EXPECT_TRUE(run->getPreferGPSDistance());
}

// A session imported before logging in keeps an empty owner: it stays the user's, editable.
TEST_F(RunPropertiesWindowTest, AGuestsRunStaysEditable)
{
    JyxSettings::setMostRecentUser(JyxSettings::User(QStringLiteral("me"), QStringLiteral("me"), QStringLiteral("Me"),
                                                     {}, {}, QDateTime::currentDateTimeUtc(), {}));
    RunRef const run = makeRun({60.0});
    // The owner is stored as an empty text, which differs from having no owner property, and must
    // not be taken for another user's id although "me" is logged in.
    run->setProperty(WithProperties::OWNER_ID, QStringLiteral(""));
    {
        RunPropertiesWindow window(store, run, nullptr);
        EXPECT_FALSE(window.isReadOnly());
        EXPECT_TRUE(window.nameEdit()->isEnabled());
    }
    // The logged-in user is a setting and not part of the fixture's store, so the test clears it
    // itself.
    JyxSettings::clearMostRecentUser();
}

TEST_F(RunPropertiesWindowTest, AnotherUsersRunIsReadOnlyAndOkWritesNothing)
{
    RunRef const run = makeRun({60.0});
    run->setName(QStringLiteral("Theirs"));
    run->setProperty(WithProperties::OWNER_ID, QStringLiteral("someone-else"));
    // With a runner installed, the disabled reimport button cannot be put down to there being
    // nothing to run the import. It returns an empty set.
    RunPropertiesWindow::setImportRunner([](StoreRef const&, QStringList const&, QWidget*) { return RunSet(); });
    ChangeRecorder recorder;
    run->addMonitor(&recorder);
    {
        RunPropertiesWindow window(store, run, nullptr);
        EXPECT_TRUE(window.isReadOnly());
        // The element type is spelled out because the accessors return pointers to different
        // widget classes.
        for (QWidget* control : std::initializer_list<QWidget*>{window.nameEdit(), window.trackCombo(),
                                                              window.driverCombo(), window.tagsEdit(),
                                                              window.reimportButton()})
            EXPECT_FALSE(control->isEnabled());
        // setText() also works on a disabled edit, so OK meets a text that differs from the run's
        // name and still must not write it.
        window.nameEdit()->setText(QStringLiteral("Mine now"));
        clickOk(window);
    }
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_EQ(run->getName(), QStringLiteral("Theirs"));
    run->removeMonitor(&recorder);
    // The runner is static and would stay in place for later windows; an empty function removes
    // it.
    RunPropertiesWindow::setImportRunner({});
}

TEST_F(RunPropertiesWindowTest, AFailedSaveRollsBackClearsTheCacheAndSaysSo)
{
    JyxReference<FailingStore> failing(new FailingStore);
    // The failing store also becomes the program's current one, so the window and the global state
    // work on the same store.
    state()->setStore(failing);
    RunRef const run = failing->newRun();
    // Must exist before the save: the error box is modal and blocks applyChanges() until the
    // answerer's timer clicks it away.
    ModalAnswerer answerer;
    pellwick::test::MessageCatcher caught;
    {
        RunPropertiesWindow window(failing, run, nullptr);
        window.nameEdit()->setText(QStringLiteral("Lost"));
        // Called directly instead of through OK, so that its return value can be checked.
        EXPECT_FALSE(window.applyChanges());
    }
    EXPECT_EQ(failing->rollbacks, 1);
    EXPECT_EQ(failing->cacheClears, 1);
    // The whole list is compared, so exactly one box may have come up.
    EXPECT_EQ(answerer.titles, QStringList{QStringLiteral("Session Properties")});
    EXPECT_TRUE(caught.problems().contains(QStringLiteral("Session properties not saved: disk full")));
    // TearDown() resets and closes whichever store is current, so the fixture's own store goes
    // back first.
    state()->setStore(store);
}

TEST_F(RunPropertiesWindowTest, VideoClearingIsKeptOnlyByOk)
{
    RunRef const run = makeRun({60.0});
    VideoRef const video = run->newVideo();
    // No file lies at this path, which is why aligning is disabled below although a video is set.
    video->setPath(QFileInfo(QStringLiteral("/nowhere/clip.mp4")));
    video->setAngle(Video::DEFAULT_ANGLE);
    {
        RunPropertiesWindow window(store, run, nullptr);
        EXPECT_EQ(window.videoNameLabel()->text(), QStringLiteral("clip.mp4"));
        // The clearing cross is a character the label's font draws, not a missing-glyph box.
        QString const cross = window.clearVideoLabel()->text();
        // Stops the test on any other length, since reading the first character of an empty text
        // would be out of range.
        ASSERT_EQ(cross.size(), 1);
        EXPECT_TRUE(QFontMetrics(window.clearVideoLabel()->font()).inFont(cross.at(0)));
        EXPECT_FALSE(window.syncVideoButton()->isEnabled());
        window.on_labelClearVideo_clicked();
        EXPECT_TRUE(window.videoNameLabel()->text().isEmpty());
        QTest::mouseClick(window.buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    // Clearing emptied only the window's working list; after Cancel the run still has its video.
    EXPECT_EQ(run->getDefaultVideos().size(), 1);
    {
        RunPropertiesWindow window(store, run, nullptr);
        window.on_labelClearVideo_clicked();
        clickOk(window);
    }
    EXPECT_TRUE(run->getDefaultVideos().isEmpty());
}

namespace {

// "..." makes the chapters of the chosen recording the working videos, back to back from 0 (1 ns
// for parser type 12); "Align" is on exactly when the first chapter's file is there.
TEST_F(RunPropertiesWindowTest, AChosenVideoBringsItsChaptersAndAlignNeedsTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    pellwick::test::ClipSpec spec;
    spec.sound = false;
    spec.seconds = 2.0;
    QStringList chapters;
    // The camera names the first chapter GOPR0004 and the second GP010004, so both files belong to
    // one recording.
    for (QString const& name : {QStringLiteral("GOPR0004.MP4"), QStringLiteral("GP010004.MP4")}) {
        chapters.append(folder.filePath(name));
        // An empty text from writeClip() means success; otherwise the text appears in the failure.
        ASSERT_EQ(pellwick::test::writeClip(chapters.last(), spec), QString());
    }
    for (int parserType : {12, 3}) {
        RunRef const run = makeRun({60.0});
        run->setParserType(ParserType(parserType));
        RunPropertiesWindow window(store, run, nullptr);
        EXPECT_TRUE(window.findVideoButton()->isEnabled());
        EXPECT_FALSE(window.syncVideoButton()->isEnabled());
        // The chooser hands over the second chapter, yet the label must show the first: any
        // chapter brings in the whole recording. The function is removed right after the click, as
        // it refers to a local of this test.
        VideoManagement::setVideoFileChooser([&](QWidget*, QString const&) { return chapters.last(); });
        window.findVideoButton()->click();
        VideoManagement::setVideoFileChooser({});
        EXPECT_EQ(window.videoNameLabel()->text(), QStringLiteral("GOPR0004.MP4"));
        EXPECT_TRUE(window.syncVideoButton()->isEnabled());
        clickOk(window);
        QList<qint64> offsets;
        for (VideoRef const& video : run->getDefaultVideos())
            offsets.append(video->getOffset());
        // The chapters are 2 s long, so type 12 gives offsets of 1 ns and 2 s plus 1 ns, while
        // type 3 gives 0 and 2 s.
        qint64 const first = parserType == 12 ? 1 : 0;
        EXPECT_EQ(offsets, (QList<qint64>{first, first + 2 * TD_ONE_SECOND}));
    }
    // A first chapter whose file is gone cannot be aligned.
    RunRef const run = makeRun({60.0});
    VideoRef const video = run->newVideo();
    video->setPath(QFileInfo(folder.filePath(QStringLiteral("gone.mp4"))));
    video->setAngle(Video::DEFAULT_ANGLE);
    RunPropertiesWindow window(store, run, nullptr);
    EXPECT_FALSE(window.syncVideoButton()->isEnabled());
}

} // namespace

namespace {

// "Align" opens the alignment dialog on the working videos: its OK lays them out again from the
// offset set there, which the window's own OK then stores; its Cancel changes nothing.
TEST_F(RunPropertiesWindowTest, AlignRewritesTheVideoOffsetsOnlyWhenTheDialogIsAccepted)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    pellwick::test::ClipSpec spec;
    spec.sound = false;
    spec.seconds = 2.0;
    for (QString const& name : {QStringLiteral("GOPR0007.MP4"), QStringLiteral("GP010007.MP4")})
        ASSERT_EQ(pellwick::test::writeClip(folder.filePath(name), spec), QString());
    QString const first = folder.filePath(QStringLiteral("GOPR0007.MP4"));

    // The dialog's data side is moved to 30 s, well away from the stored offset of 0, and the
    // dialog answered; the offset it then showed (s) and the offsets stored in the end.
    auto align = [&](QDialogButtonBox::StandardButton answer) {
        RunRef const run = makeRun({60.0});
        // A minute of data to align with.
        ChannelRef const speed = store->newChannel();
        speed->setType(Channel::TYPE_SPEED);
        QVector<Measurement> samples;
        // 61 samples, one a second from 0 to 60 s, reach well beyond the 30 s the dialog is moved
        // to.
        for (int second = 0; second <= 60; ++second)
            samples.append(Measurement(second * TD_ONE_SECOND, 20.0 + second % 7));
        run->newData(speed, false)->setRawValues(samples);
        // Stores the two chapters at 0 and 2 s before the window opens; these are the offsets a
        // cancelled alignment must leave.
        VideoManagement::addChaptersToRun(run, first);
        RunPropertiesWindow window(store, run, nullptr);
        // Not-a-number stands for "dialog not answered yet". It makes the poll answer only once,
        // and if the dialog never appears the comparison with -20 fails.
        double shown = std::nan("");
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        // The click on "Align" does not return while the dialog is open, so the dialog is worked
        // from this timer, which fires inside the dialog's own event loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* const modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<VideoSyncDialog*>(modal); dialog && std::isnan(shown)) {
                dialog->seekData(30);
                shown = dialog->getOffset();
                dialog->form()->buttonBox->button(answer)->click();
            } else if (modal && waited.elapsed() > 10000) {
                // Another modal window still open after 10 s is rejected, so the test fails on its
                // checks instead of hanging. The call is queued and runs once this handler has
                // returned.
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
        });
        poll.start(10);
        window.syncVideoButton()->click();
        // The window is confirmed in both cases, so an unchanged result after the dialog's Cancel
        // comes from that Cancel and not from discarding the window.
        clickOk(window);
        QList<qint64> offsets;
        for (VideoRef const& video : run->getDefaultVideos())
            offsets.append(video->getOffset());
        return qMakePair(shown, offsets);
    };
    auto const [accepted, rewritten] = align(QDialogButtonBox::Ok);
    ASSERT_LT(accepted, -20);
    // The dialog shows seconds while videos store time units. A shown -30 would give chapters at
    // -30 s and -28 s.
    qint64 const start = qint64(accepted * double(TD_ONE_SECOND));
    EXPECT_EQ(rewritten, (QList<qint64>{start, start + 2 * TD_ONE_SECOND}));
    auto const [cancelled, kept] = align(QDialogButtonBox::Cancel);
    ASSERT_LT(cancelled, -20);
    EXPECT_EQ(kept, (QList<qint64>{0, 2 * TD_ONE_SECOND}));
}

} // namespace

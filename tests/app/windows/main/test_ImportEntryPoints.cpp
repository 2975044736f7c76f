// The selection after an import, the folder a file import starts in and remembers, and the offer
// to create tracks for imported runs without laps.

#include "support_MainWindowFixture.h"

#include "../tracks/support_OvalRun.h"

#include "windows/import/ImportWidget.h"
#include "windows/import/ImportWindow.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionWidget.h"
#include "windows/tracks/TrackPrompts.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportedFiles.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"

#include "model/entities/Track.h"

#include <QProgressDialog>

#include <QDateTime>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace pellwick::test;

namespace {

// Checks what the main window does once files or runs come in: which runs and laps it selects,
// which folder it remembers and which runs it offers new tracks for. Most tests build runs with
// runAt(), hand them to handleRunsImported() and read the result from the fixture's shared state;
// one goes through the real import window with a CSV file. What is already selected decides what
// an import adds, so tests that loop over cases deselect their runs before the next round.
class ImportEntryPointsTest : public MainWindowFixture
{
protected:
    // The window without its lap panel: the panel selects the best lap of each session it opens,
    // and these cases look at the selection the import makes itself.
    std::unique_ptr<TestWindow> makeWindowWithoutPanel()
    {
        // Deleting a child widget also takes it out of its parent, so the window does not delete
        // it again. Tests with this window must not use the panel afterwards.
        std::unique_ptr<TestWindow> window = makeWindow();
        delete window->lapSelectionWidget();
        return window;
    }

    // A run started at hh:mm (a null time for "") with one lap per lap time (ms).
    RunRef runAt(QString const& hhmm, QList<qint64> const& lapMs = {60000})
    {
        // Each lap becomes a list of one split, so its lap time is exactly the value given:
        // {64000, 61000} makes two laps of 64 s and 61 s.
        QList<QList<qint64>> splits;
        for (qint64 lap : lapMs)
            splits.append({lap});
        RunRef const run = makeRun(splits);
        // The date is the same for all runs, so their order in time is the order of their hh:mm
        // texts.
        run->setStartTime(hhmm.isEmpty() ? QDateTime()
                                         : QDateTime(QDate(2024, 5, 1), QTime::fromString(hhmm, "hh:mm"), Qt::UTC));
        return run;
    }

    static QStringList startsOf(RunSet const& runs)
    {
        // Sorted, because the set promises no order. Runs with equal starts stay separate entries,
        // which the case with 10:40 twice depends on.
        QStringList starts;
        for (RunRef const& run : runs)
            starts.append(run->getStartTime().isValid() ? run->getStartTime().toString("hh:mm") : QStringLiteral("-"));
        starts.sort();
        return starts;
    }
};

TEST_F(ImportEntryPointsTest, AnImportIntoAnEmptySelectionSelectsTheThreeNewestStarts)
{
    OffscreenMessages messages;
    auto window = makeWindowWithoutPanel();
    struct Case
    {
        QStringList starts;
        QStringList selected;
    };
    // Three counts starts, not runs: the two runs at 10:40 share the third newest start, so four
    // runs are selected. A run without a start time is left out even when fewer than three others
    // exist, and with no start at all nothing is selected.
    Case const cases[] = {
        {{"10:00", "10:20", "10:40", "11:00", "11:20"}, {"10:40", "11:00", "11:20"}},
        {{"10:00", "10:40", "10:40", "11:00", "11:20"}, {"10:40", "10:40", "11:00", "11:20"}},
        {{"10:00", "", "11:00"}, {"10:00", "11:00"}},
        {{"", ""}, {}},
    };
    for (Case const& test : cases) {
        RunSet imported;
        for (QString const& start : test.starts)
            imported.insert(runAt(start));
        window->handleRunsImported(imported);
        EXPECT_EQ(startsOf(state->getSelectedRunSet()), test.selected) << test.starts.join(' ').toStdString();
        // values() gives a list of its own, so deselecting does not change what the loop walks
        // through. The next case needs the selection empty again.
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
    }
}

TEST_F(ImportEntryPointsTest, OneRunGetsItsThreeFastestLapsThatAreNotHidden)
{
    OffscreenMessages messages;
    auto window = makeWindowWithoutPanel();
    struct Case
    {
        QList<qint64> lapMs;
        QList<int> hidden;
        QList<qint64> selectedMs;
    };
    // The hidden numbers are positions in lapMs. With 1 and 3 hidden, 61000 and 60000 drop out and
    // the two slower laps are both taken, since fewer than three remain.
    Case const cases[] = {
        {{64000, 61000, 63000, 60000, 62000}, {}, {60000, 61000, 62000}},
        {{64000, 61000, 63000, 60000}, {1, 3}, {63000, 64000}},
        {{64000, 61000}, {1}, {64000}},
        {{64000, 61000}, {0, 1}, {}},
    };
    for (Case const& test : cases) {
        RunRef const run = runAt("10:00", test.lapMs);
        // The laps have to be hidden before the import is handled, because that call makes the
        // choice.
        for (int index : test.hidden)
            run->getLaps().at(index)->setHidden(true);
        window->handleRunsImported(RunSet{run});
        // Lap times come back in nanoseconds: 60000 ms is read as 60000000000 and divided by
        // 1000000 to compare with the case.
        QList<qint64> selected;
        for (LapRef const& lap : state->getUnsortedSelectedLaps())
            selected.append(lap->getLapTime() / 1000000);
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, test.selectedMs);
        state->deselectRun(run);
    }
}

// An export of one segment (a test run): its only lap is hidden as the in lap, and is selected
// at once after the import through the import window, and again when the session is reopened.
// The import's copy of the file lands in the data folder.
TEST_F(ImportEntryPointsTest, AOneSegmentSessionShowsItsLapAtOnce)
{
    OffscreenMessages messages;
    installLoggerChannelTables();
    QTemporaryDir folder;
    QByteArray text = "\"Format\",\"AiM CSV File\"\n\"Session\",\"Test\"\n\"Vehicle\",\"Car\"\n\"Racer\",\"Bob\"\n"
                      "\"Sample Rate\",\"20\"\n\"Duration\",\"5.000\"\n\n\"Time\",\"RPM\"\n\"s\",\"rpm\"\n\n";
    // Both ends are included, so 101 rows run from 0.000 to 5.000 s in steps of 0.05 s, matching
    // the header's rate of 20 and duration of 5.000.
    for (int row = 0; row <= 100; ++row)
        text += "\"" + QByteArray::number(row * 0.05, 'f', 3) + "\",\"" + QByteArray::number(1000 + row) + "\"\n";
    QFile file(folder.filePath("test.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out what is still buffered; the import opens the file by name and has to find
    // all of it.
    file.close();

    auto window = makeWindow();
    RunSet imported;
    {
        ImportWindow import(window.get());
        import.setStore(JyxReference<Store>(store));
        import.setFileNames({file.fileName()});
        import.show();
        import.loadFirstFile();
        ASSERT_TRUE(import.widget()->getCurrentRun());
        // Connected before the click, so the signal cannot be missed. The runs are kept outside
        // the block because the checks come after the import window is gone.
        QObject::connect(&import, &ImportWindow::runsImported, window.get(), [&](RunSet const& runs) {
            imported = runs;
            window->handleRunsImported(runs);
        });
        // exec() blocks until the import window closes, so the click has to come first.
        QTest::mouseClick(import.widget()->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
        import.exec();
    }
    settle();
    // Stops the test before begin() of an empty set would be dereferenced.
    ASSERT_EQ(imported.size(), 1);
    RunRef const run = *imported.begin();
    // The import keeps its copy of the file in the data folder, where the session's properties
    // look for it.
    EXPECT_TRUE(QFileInfo::exists(QDir(sourceFileFolder(run->getSourceFileChecksum())).filePath("test.csv")));
    ASSERT_EQ(run->getLapCount(), 1);
    LapRef const segment = run->getFirstLap();
    EXPECT_TRUE(segment->isHidden());
    EXPECT_EQ(state->getUnsortedSelectedLaps(), LapSet{segment});
    // Looks the card up anew on each call, since reopening the session may build another one. A
    // missing or collapsed card gives false before the list is touched.
    auto shownSelected = [&] {
        QPointer<SessionWidget> const card = window->lapSelectionWidget()->sessionWidget(run);
        return card && card->isExpanded() && card->findChild<QListView*>()->selectionModel()->selectedIndexes().size() == 1;
    };
    EXPECT_TRUE(shownSelected());

    // No import takes part here: the lap has to be selected by reopening the session, which is why
    // this test keeps the lap panel.
    state->deselectRun(run);
    settle();
    state->selectRun(run);
    settle();
    EXPECT_EQ(state->getUnsortedSelectedLaps(), LapSet{segment});
    EXPECT_TRUE(shownSelected());
}

TEST_F(ImportEntryPointsTest, RunsImportedBesideASelectionAreAddedOnlyUpToThree)
{
    OffscreenMessages messages;
    auto window = makeWindowWithoutPanel();
    RunRef const open = runAt("09:00", {65000, 61000, 62000, 63000});
    state->selectRun(open);
    // The count starts at zero, so the three laps found below are those the import chose.
    state->clearLapSelection();

    // Four imported: the selection stays, and its one run gets its three fastest laps.
    RunSet four;
    // One open run and four new ones make five, over the limit of three, so none of the four is
    // added, not even the two that would fit.
    for (char const* start : {"10:00", "10:20", "10:40", "11:00"})
        four.insert(runAt(QString::fromLatin1(start)));
    window->handleRunsImported(four);
    EXPECT_EQ(state->getSelectedRunSet(), RunSet{open});
    EXPECT_EQ(state->getUnsortedSelectedLaps().size(), 3);

    // Two imported: all three runs, no further laps.
    state->clearLapSelection();
    // One open run and two new ones make exactly three, which is still allowed.
    RunSet const two{runAt("12:00"), runAt("12:20")};
    window->handleRunsImported(two);
    EXPECT_EQ(state->getSelectedRunSet().size(), 3);
    EXPECT_TRUE(state->getUnsortedSelectedLaps().isEmpty());

    // Nothing imported changes nothing.
    window->handleRunsImported(RunSet());
    EXPECT_EQ(state->getSelectedRunSet().size(), 3);
}

TEST_F(ImportEntryPointsTest, AFileImportRemembersTheFolderOnlyWhenTheCallerGaveNoUsableOne)
{
    OffscreenMessages messages;
    auto window = makeWindowWithoutPanel();
    QTemporaryDir callerFolder;
    QTemporaryDir chosenFolder;
    QString const chosen = chosenFolder.filePath(QStringLiteral("a.csv"));
    // The test window returns this list as the user's choice of files and records the folder and
    // filters it was asked with.
    window->openAnswer = QStringList{chosen};

    struct Case
    {
        QString folder;
        QString remembered; // before
        QString expectedStart;
        QString rememberedAfter;
    };
    QString const missing = callerFolder.filePath(QStringLiteral("gone"));
    // The caller's folder wins if it exists, then the remembered one if it exists, then the home
    // folder. In the last case the caller's folder is usable, so "/elsewhere" stays remembered
    // although the file came from another folder.
    Case const cases[] = {
        {QString(), QString(), QDir::homePath(), chosenFolder.path()},
        {missing, missing, QDir::homePath(), chosenFolder.path()},
        {missing, callerFolder.path(), callerFolder.path(), chosenFolder.path()},
        {callerFolder.path(), QStringLiteral("/elsewhere"), callerFolder.path(), QStringLiteral("/elsewhere")},
    };
    for (Case const& test : cases) {
        JyxUserSettings::setLastOpenedDirectory(test.remembered);
        window->importedFiles.clear();
        window->importFromFile(test.folder, QStringList());
        EXPECT_EQ(window->openFolderAsked, test.expectedStart) << test.folder.toStdString();
        EXPECT_EQ(JyxUserSettings::getLastOpenedDirectory(), test.rememberedAfter) << test.folder.toStdString();
        EXPECT_EQ(window->importedFiles, QStringList{chosen});
        // The caller passed no filters, yet the question had some; filters that are given go
        // through unchanged, as checked below.
        EXPECT_FALSE(window->openFiltersAsked.isEmpty());
    }

    // No file chosen: nothing remembered, no import.
    JyxUserSettings::setLastOpenedDirectory(QString());
    window->openAnswer.clear();
    window->importedFiles.clear();
    window->importFromFile(QString(), {QStringLiteral("Text (*.txt)")});
    EXPECT_EQ(window->openFiltersAsked, QStringList{QStringLiteral("Text (*.txt)")});
    EXPECT_TRUE(JyxUserSettings::getLastOpenedDirectory().isEmpty());
    EXPECT_TRUE(window->importedFiles.isEmpty());
}

TEST_F(ImportEntryPointsTest, TracksAreOfferedForImportedRunsWithoutLapsAndWithGoodGps)
{
    OffscreenMessages messages;
    JyxSettings::setMode(Jyx::MODE_KART);
    auto window = makeWindowWithoutPanel();
    OvalRun oval;
    // A copy that differs in pdop alone, so GPS quality is the only reason for it to be left out.
    OvalRun poor = oval;
    poor.pdop = 3; // below the kart minimum
    RunRef const good = oval.makeRun(store);
    RunRef const poorGps = poor.makeRun(store);
    RunRef const withLayout = oval.makeRun(store, store->newTrack()->newTrackLayout());
    RunRef const withLaps = oval.makeRun(store);
    withLaps->newLap()->addSplitTime(60 * TD_ONE_SECOND);
    RunRef const noGps = runAt("10:00");

    window->checkForMissingGPSSplitsAfterImport(RunSet{good, poorGps, withLayout, withLaps, noGps});
    ASSERT_EQ(window->tracksOffered.size(), 1);
    EXPECT_EQ(window->tracksOffered.first(), RunList{good});

    // Nothing to offer: no dialog.
    window->tracksOffered.clear();
    window->checkForMissingGPSSplitsAfterImport(RunSet{poorGps, withLayout, withLaps, noGps});
    window->checkForMissingGPSSplitsAfterImport(RunSet());
    EXPECT_TRUE(window->tracksOffered.isEmpty());

    // A cancelled quality check offers nothing.
    QString label;
    TrackPrompts::setProgressObserver([&](QProgressDialog* progress) {
        label = progress->labelText();
        progress->cancel();
    });
    window->checkForMissingGPSSplitsAfterImport(RunSet{good});
    // The observer outlives the test unless it is removed, and it holds a reference to the local
    // label.
    TrackPrompts::setProgressObserver({});
    EXPECT_EQ(label, "Checking GPS quality of imported session(s)...");
    EXPECT_TRUE(window->tracksOffered.isEmpty());
}

} // namespace

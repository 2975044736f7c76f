// The track management window's track files (Save, Load) and its split-point editing with the
// recalculation of the sessions that follows.

#include "support_SplitPointsFixture.h"

#include "windows/tables/RunSplitTimeAnalysisTable.h"
#include "windows/tracks/SetSplitsDialog.h"

#include "import/package/JyxParser.h"
#include "model/foundation/JyxDataStream.h"
#include "model/values/ValueFormatter.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace track_files_test {

namespace {

using namespace pellwick::test;

// Stands in for the user at the window's prompts: a test sets fileAnswer, recalculateAnswer or
// cancelProgress before it triggers an action, then reads what the hooks recorded in
// proposedNames, informations and the two counters. The store, the name prompt's nameAnswer and
// the collected errors come from the base fixture.
class TrackFilesTest : public SplitPointsFixture
{
protected:
    void SetUp() override
    {
        SplitPointsFixture::SetUp();
        // With the sessions filter on, a layout is listed only if it has a run. That is why the
        // tests below create their layouts with at least one run, and why a freshly loaded track
        // would stay hidden if loading did not switch the filter off.
        JyxUserSettings::setShowOnlyUsedTracks(true);
        // The proposed name is recorded for a save; a load leaves the marker "<load>" instead. The
        // returned list stands for the files picked in the dialog, and an empty list for a
        // cancelled dialog.
        TrackPrompts::setTrackFileQuestion([this](QWidget*, bool save, QString const& proposed) {
            proposedNames.append(save ? proposed : QStringLiteral("<load>"));
            return fileAnswer;
        });
        // Text and details are joined into one string so that a single comparison covers the
        // message and the paths listed under it.
        TrackPrompts::setInformationMessage([this](QWidget*, QString const& text, QString const& details) {
            informations.append(text + QStringLiteral(" | ") + details);
        });
        TrackPrompts::setRecalculateQuestion([this](QWidget*) {
            ++recalculateQuestions;
            return recalculateAnswer;
        });
        // The dialog is recognised by its label text, so new wording in the program must be
        // repeated here or progressDialogs stays at 0. Cancelling from inside the observer acts as
        // a user who presses Cancel as soon as the dialog appears.
        TrackPrompts::setProgressObserver([this](QProgressDialog* progress) {
            // The splits dialog's own progress (reading the runs) is not counted.
            if (progress->labelText() != "Recalculating laps...")
                return;
            ++progressDialogs;
            if (cancelProgress)
                progress->cancel();
        });
    }

    void TearDown() override
    {
        TrackPrompts::setTrackFileQuestion({});
        TrackPrompts::setInformationMessage({});
        TrackPrompts::setRecalculateQuestion({});
        SplitPointsFixture::TearDown();
    }

    // A track file of one layout named `name`, written by the program's writer.
    QString trackFile(QString const& fileName, QString const& name, QLocale::Country country = QLocale::France)
    {
        // The layout is built in a store of its own, so that it can reach the window's store only
        // by being loaded from the file. Made in the window's store, it would already be there
        // before the load and the name checks would prove nothing.
        JyxReference<Store> const scratch = SqliteStore::getStore(true);
        JyxReference<Track> const track = scratch->newTrack();
        track->setName(name);
        track->setCountry(country);
        JyxReference<TrackLayout> const made = track->newTrackLayout();
        made->setName(name);
        // The fixture's own layouts are of type KART, so CAR tells a test that the values came
        // from the file.
        made->setType(TrackLayout::CAR);
        made->setSplitPoints(along({0, 300}));
        QString const path = folder.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        JyxDataStream stream(&file);
        // QDataStream encodes some types differently from version to version, so this number has
        // to match the one set in layoutsIn.
        stream.setVersion(17);
        JyxParser::exportOTrackFile(made, stream);
        // Closing flushes the buffered bytes, so the file is complete when the window opens it by
        // its path.
        file.close();
        scratch->close();
        return path;
    }

    // The layouts a track file holds, read back by the program's reader.
    static QStringList layoutsIn(QString const& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        stream.setVersion(17);
        // The parser is given no store to fill, and the layouts are taken from the store it
        // returns. Their names are copied out before that store is closed.
        JyxReference<Store> const read = JyxParser::parseOTrackFile(stream, JyxReference<Store>(), QString());
        QStringList names;
        for (JyxReference<TrackLayout> const& each : read->getTrackLayouts())
            names.append(each->getName());
        read->close();
        return names;
    }

    static void trigger(QAction* action)
    {
        // The window refreshes its list through the event loop after the store has changed, so the
        // events are settled before the caller looks at rows or messages.
        action->trigger();
        settleTracks();
    }

    static QStringList layoutNames(JyxReference<Store> const& store)
    {
        QStringList names;
        for (JyxReference<TrackLayout> const& each : store->getTrackLayouts())
            names.append(each->getName());
        // Sorted, so that the expected lists do not depend on the order in which the store returns
        // its layouts.
        names.sort();
        return names;
    }

    // A fresh directory for each test, removed with its files when the fixture is destroyed.
    QTemporaryDir folder;
    // The hook does not use this up: the same paths are answered again until a test changes them,
    // which lets one file be loaded twice in a row.
    QStringList fileAnswer;
    QStringList proposedNames;
    QStringList informations;
    TrackPrompts::Recalculation recalculateAnswer = TrackPrompts::Recalculation::None;
    int recalculateQuestions = 0;
    int progressDialogs = 0;
    bool cancelProgress = false;
};

TEST_F(TrackFilesTest, ProposedFileNamesLoseTheRemovedCharacters)
{
    struct Case
    {
        char const* name;
        char const* file;
    };
    // "A/B: test?" loses the slash, colon and question mark but keeps its inner space, which gives
    // "AB test". A name made of removed characters alone leaves the bare extension, with no
    // substitute name. In the third case the tab inside the name disappears without leaving a
    // space, and the blanks at both ends go too.
    for (Case const& c : {Case{"A/B: test?", "AB test.otrack"}, Case{"|<>!\\/:?\"@#$%^&*~{}[]`", ".otrack"},
             Case{"  Spa\tFrancorchamps \n", "SpaFrancorchamps.otrack"}})
        EXPECT_EQ(TrackManagementWindow::proposedTrackFileName(QString::fromUtf8(c.name)), c.file) << c.name;
    // The name is cut to 255 characters before the extension is added: 300 letters become 255, and
    // the 7 characters of ".otrack" make 262.
    EXPECT_EQ(TrackManagementWindow::proposedTrackFileName(QString(300, QLatin1Char('x'))).size(), 255 + 7);
}

TEST_F(TrackFilesTest, SaveAppliesANewTrackFirstAndTheFileReadsBack)
{
    auto window = open();
    nameAnswer = QStringLiteral("A/B: test?");
    trigger(window->newAction());
    // Save is available although the new track is still a working copy that the store does not
    // know.
    ASSERT_TRUE(window->saveAction()->isEnabled());
    fileAnswer = QStringList{folder.filePath(QStringLiteral("saved.otrack"))};
    trigger(window->saveAction());
    EXPECT_EQ(proposedNames, QStringList{"AB test.otrack"});
    // Apply was not pressed, so the layout can be in the store only because Save applied it before
    // writing. The removed characters concern the file name alone: the store and the file keep
    // "A/B: test?" in full.
    EXPECT_EQ(layoutNames(store), QStringList{"A/B: test?"});
    EXPECT_EQ(layoutsIn(fileAnswer.first()), QStringList{"A/B: test?"});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TrackFilesTest, AFailedSaveIsReportedAndLeavesNoFile)
{
    layout("Zolder", QLocale::Belgium, 1);
    auto window = open();
    // QFile does not create missing directories, so opening this path for writing fails.
    fileAnswer = QStringList{folder.filePath(QStringLiteral("missing/folder/Zolder.otrack"))};
    trigger(window->saveAction());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(fileAnswer.first())) << errors.first().toStdString();
    EXPECT_FALSE(QFile::exists(fileAnswer.first()));
    // Cancelling the file dialog writes nothing and says nothing.
    fileAnswer.clear();
    trigger(window->saveAction());
    // The count still stands at the one error of the failed save.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(TrackFilesTest, LoadReadsTheGoodFilesAndNamesTheOthers)
{
    QString const good = trackFile(QStringLiteral("good.otrack"), QStringLiteral("Magny-Cours"));
    QString const badMagic = folder.filePath(QStringLiteral("bad.otrack"));
    {
        QFile file(badMagic);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        // The number matches that of the well-formed file below, so the leading string is what
        // sets this file apart.
        stream << QStringLiteral("NotATrackFile") << qint32(39);
    }
    // A well-formed file without a layout (no track, no layout): nothing of it is usable.
    QString const noLayout = folder.filePath(QStringLiteral("empty.otrack"));
    {
        QFile file(noLayout);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        stream.setVersion(17);
        stream << QStringLiteral("JyxBinaryTrackFile") << qint32(39) << qint32(0) << qint32(0);
    }
    // Zolder has a run and is listed under the sessions filter. Magny-Cours will have none, so it
    // can show up only if loading switches the filter off.
    layout("Zolder", QLocale::Belgium, 1);
    auto window = open();
    ASSERT_TRUE(window->showTracksWithRunsAction()->isChecked());
    // One readable and one unreadable file in the same load: the bad one must not stop the good
    // one, and it is reported afterwards with its path in the details.
    fileAnswer = QStringList{good, badMagic};
    trigger(window->loadAction());
    EXPECT_EQ(layoutNames(store), (QStringList{"Magny-Cours", "Zolder"}));
    ASSERT_EQ(informations.size(), 1);
    EXPECT_EQ(informations.first(), "Sorry, I was unable to read 1 file(s). | " + badMagic);
    // The new track is listed at once: the sessions filter is off.
    EXPECT_FALSE(window->showTracksWithRunsAction()->isChecked());
    EXPECT_EQ(rows(*window), (QStringList{"Magny-Cours", "Zolder"}));
    // Zolder was created earlier, so the loaded layout is expected at the end of the store's list.
    // The values checked next are those that trackFile wrote: CAR, the two points at 0 and 300,
    // and France as the default country.
    JyxReference<TrackLayout> const loaded = store->getTrackLayouts().last();
    EXPECT_EQ(loaded->getType(), TrackLayout::CAR);
    EXPECT_EQ(loaded->getSplitPoints().size(), 2);
    ASSERT_TRUE(loaded->getTrack());
    EXPECT_EQ(loaded->getTrack()->getCountry(), QLocale::France);

    fileAnswer = QStringList{noLayout};
    trigger(window->loadAction());
    // A load that yields nothing usable leaves the store as it was and adds one more message.
    EXPECT_EQ(layoutNames(store), (QStringList{"Magny-Cours", "Zolder"}));
    ASSERT_EQ(informations.size(), 2);
    EXPECT_EQ(informations.last(), "Sorry, I was unable to read 1 file(s). | " + noLayout);
}

TEST_F(TrackFilesTest, LoadAsksBeforeOverwritingALayoutOfTheSameNormalizedName)
{
    QString const file = trackFile(QStringLiteral("zolder.otrack"), QStringLiteral("ZOLDER"));
    // "Zölder" and "ZOLDER" count as the same name because letter case and diacritics are ignored
    // when names are compared.
    JyxReference<TrackLayout> const existing = layout(QStringLiteral("Zölder"), QLocale::Belgium, 1);
    auto window = open();
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // The hook captures `answer` by reference, so changing the variable between the two loads
    // changes the reply without installing the hook again.
    TrackPrompts::setOverwriteQuestion([&](QWidget*, QString const& name, QMessageBox::StandardButtons) {
        asked.append(name);
        return answer;
    });
    fileAnswer = QStringList{file};
    trigger(window->loadAction());
    // The question shows the name as it stands in the file, not the spelling held in the store.
    EXPECT_EQ(asked, QStringList{"ZOLDER"});
    EXPECT_EQ(layoutNames(store), QStringList{"Zölder"});
    EXPECT_EQ(existing->getType(), TrackLayout::KART);

    answer = QMessageBox::Yes;
    trigger(window->loadAction());
    EXPECT_EQ(layoutNames(store), QStringList{"ZOLDER"});
    // The overwrite writes into the existing layout instead of replacing the object: the reference
    // taken before the load shows the new name and type, and the store still holds a single
    // layout.
    EXPECT_EQ(existing->getName(), "ZOLDER");
    EXPECT_EQ(existing->getType(), TrackLayout::CAR);
    EXPECT_EQ(rows(*window), QStringList{"ZOLDER"});
    // A file whose layout the user declined was readable, so it is not reported as a failure.
    EXPECT_TRUE(informations.isEmpty());
}

TEST_F(TrackFilesTest, LoadAppliesPendingEditsFirst)
{
    layout("Zolder", QLocale::Belgium, 1);
    auto window = open();
    nameAnswer = QStringLiteral("Typed");
    trigger(window->newAction());
    fileAnswer = QStringList{trackFile(QStringLiteral("spa.otrack"), QStringLiteral("Spa"))};
    trigger(window->loadAction());
    // "Typed" existed only as a working copy when Load was triggered, so finding it in the store
    // shows that the pending edits were written as part of the load.
    EXPECT_EQ(layoutNames(store), (QStringList{"Spa", "Typed", "Zolder"}));
    EXPECT_EQ(rows(*window), (QStringList{"Spa", "Typed", "Zolder"}));
}

// Runs a split-point edit through the real window, with the splits dialog replaced by a function
// that sets the points and accepts. What follows the dialog is the program's own path: detecting a
// change, asking which sessions to recalculate, showing progress and cutting the laps anew.
class SplitEditTest : public TrackFilesTest
{
protected:
    // Opens the window on the layout and runs Edit... with a splits dialog that sets `points`.
    void editSplits(bool recalculateAll, JyxReference<TrackLayout> const& layout, LocationList const& points)
    {
        // The points are captured by value because the runner stays installed after this call has
        // returned.
        TrackPrompts::setSplitsDialogRunner([points](SetSplitsDialog& dialog) {
            dialog.getTrackLayout()->setSplitPoints(points);
            return int(QDialog::Accepted);
        });
        TrackManagementWindow window(store, recalculateAll, layout, nullptr);
        settleTracks();
        QPushButton* const button = window.form()->pushButtonEditSplitPoints;
        if (!recalculateAll) {
            // Inside this helper a failed ASSERT leaves only the helper, and the calling test goes
            // on.
            ASSERT_TRUE(button->isEnabled());
        }
        // The slot is looked up by its name at run time, so renaming it in the window means
        // changing this string as well. Calling it this way does not depend on whether the button
        // is enabled.
        QMetaObject::invokeMethod(&window, "on_pushButtonEditSplitPoints_clicked");
        settleTracks();
        // The window is destroyed when this function returns, so the row text and the name are
        // copied into members for the test to read.
        QListWidgetItem const* const current = window.form()->listTracks->currentItem();
        rowAfterEdit = current ? current->text() : QString();
        nameAfterEdit = window.form()->lineEditName->text();
    }

    // The current row of the window and the name its Properties tab shows after the last edit.
    QString rowAfterEdit;
    QString nameAfterEdit;
};

TEST_F(SplitEditTest, TheEditedTrackStaysSelected)
{
    // The edited layout sits between two others in the list, so a selection that fell back to the
    // first or the last row would be noticed.
    gpsLayout(QStringLiteral("Alpha"), along({0}));
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0}));
    gpsLayout(QStringLiteral("Zandvoort"), along({0}));
    RunRef const run = oval.makeRun(store, layout);
    for (auto answer : {TrackPrompts::Recalculation::None, TrackPrompts::Recalculation::AllSessions}) {
        recalculateAnswer = answer;
        // The second point moves from 300 to 500 between the rounds. With equal points the second
        // round would count as unchanged and the recalculation would not run.
        editSplits(false, layout, along({0, answer == TrackPrompts::Recalculation::None ? 300.0 : 500.0}));
        EXPECT_EQ(rowAfterEdit, "Oval");
        EXPECT_EQ(nameAfterEdit, "Oval");
    }
    EXPECT_GT(run->getLapCount(), 1);
}

TEST_F(SplitEditTest, UnchangedPointsAskNothing)
{
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0, 500}));
    RunRef const run = oval.makeRun(store, layout);
    editSplits(false, layout, along({0, 500}));
    EXPECT_EQ(recalculateQuestions, 0);
    EXPECT_EQ(progressDialogs, 0);
    // A run fresh from makeRun has one lap, so a count of 1 means that its laps were not cut.
    EXPECT_EQ(run->getLapCount(), 1);
}

TEST_F(SplitEditTest, TheAnswerChoosesTheSessions)
{
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0}));
    JyxReference<TrackLayout> const other = gpsLayout(QStringLiteral("Elsewhere"));
    RunRef const first = oval.makeRun(store, layout);
    RunRef const second = oval.makeRun(store, layout, QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    RunRef const elsewhere = oval.makeRun(store, other);
    // The selected run is the open session. This one belongs to another layout, so OpenSessions
    // finds nothing to do for the edited layout.
    GlobalState::instance()->selectRun(elsewhere);

    // No session of this layout is open: nothing is recalculated.
    recalculateAnswer = TrackPrompts::Recalculation::OpenSessions;
    // Each edit in this test uses a different second point (500, 400, 300, 200), because unchanged
    // points would skip the question altogether.
    editSplits(false, layout, along({0, 500}));
    EXPECT_EQ(recalculateQuestions, 1);
    EXPECT_EQ(progressDialogs, 0);
    EXPECT_EQ(first->getLapCount(), 1);

    GlobalState::instance()->selectRun(second);
    editSplits(false, layout, along({0, 400}));
    EXPECT_EQ(progressDialogs, 1);
    // Only the selected run is cut into laps; the other run on the same layout keeps its single
    // lap.
    EXPECT_EQ(first->getLapCount(), 1);
    EXPECT_GT(second->getLapCount(), 1);
    EXPECT_EQ(elsewhere->getLapCount(), 1);

    recalculateAnswer = TrackPrompts::Recalculation::None;
    editSplits(false, layout, along({0, 300}));
    // The counter is cumulative, so staying at 1 means that this edit recalculated nothing.
    EXPECT_EQ(progressDialogs, 1);
    EXPECT_EQ(first->getLapCount(), 1);

    recalculateAnswer = TrackPrompts::Recalculation::AllSessions;
    editSplits(false, layout, along({0, 200}));
    EXPECT_EQ(progressDialogs, 2);
    EXPECT_GT(first->getLapCount(), 1);
    // AllSessions covers the sessions of the edited layout, not those of the whole store.
    EXPECT_EQ(elsewhere->getLapCount(), 1);
    // Lap 0 is the out lap, so index 1 is the first full one. Two points, start/finish and one
    // split, divide it into two sectors.
    EXPECT_EQ(first->getLaps().at(1)->getSplitTimes().size(), 2);
}

TEST_F(SplitEditTest, RecalculateAllSetsGpsReceiversWithoutAskingAndCancelKeepsTheRest)
{
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0}));
    // Both receivers start as IR so that the switch to GPS can be seen.
    layout->setStartFinishReceiver(TrackReceiver::IR);
    layout->setSplitReceiver(TrackReceiver::IR);
    RunRef const run = oval.makeRun(store, layout);

    cancelProgress = true;
    editSplits(true, layout, along({0, 500}));
    EXPECT_EQ(recalculateQuestions, 0);
    // Cancelling stops the recalculation but does not undo the edit: the receivers stay at GPS
    // while the run keeps its single lap.
    EXPECT_EQ(layout->getStartFinishReceiver(), TrackReceiver::GPS);
    EXPECT_EQ(layout->getSplitReceiver(), TrackReceiver::GPS);
    EXPECT_EQ(progressDialogs, 1);
    EXPECT_EQ(run->getLapCount(), 1);

    cancelProgress = false;
    editSplits(true, layout, along({0, 400}));
    EXPECT_EQ(recalculateQuestions, 0);
    EXPECT_GT(run->getLapCount(), 1);
}

TEST_F(SplitEditTest, TheSelectedLapsAreSelectedAgainAfterTheRecalculation)
{
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0, 500}));
    RunRef const watched = oval.makeRun(store, layout);
    RunRef const other = oval.makeRun(store, layout, QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    // The runs are cut into laps first, because a fresh run has a single lap and the test needs
    // laps 1 and 2 to select.
    ASSERT_TRUE(watched->recalculateLapsWithGPSTiming());
    ASSERT_TRUE(other->recalculateLapsWithGPSTiming());
    GlobalState* const state = GlobalState::instance();
    state->selectRuns({watched, other});
    auto numbers = [state](RunRef const& run) {
        QList<int> shown;
        for (LapRef const& lap : state->getSelectedLaps(run))
            shown.append(lap->getLapNumberInRun());
        // Sorted, so that the comparison does not depend on the order in which the selection is
        // returned.
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    LapSet chosen;
    for (LapRef const& lap : watched->getLaps()) {
        if (lap->getLapNumberInRun() == 1 || lap->getLapNumberInRun() == 2)
            chosen.insert(lap);
    }
    ASSERT_EQ(chosen.size(), 2);
    state->setSelectedLaps(chosen);
    // The spy is created after the selection was made, so it counts only the changes caused by the
    // edit.
    QSignalSpy changes(state, &GlobalState::lapSelectionChanged);

    recalculateAnswer = TrackPrompts::Recalculation::AllSessions;
    editSplits(false, layout, along({0, 300, 700}));
    ASSERT_EQ(progressDialogs, 1);
    // The laps had two sectors before the edit and have three now, so these are new lap objects.
    // The selection can therefore carry over only by lap number.
    ASSERT_EQ(watched->getLaps().at(1)->getSplitTimes().size(), 3) << "the laps were made anew";
    EXPECT_EQ(numbers(watched), (QList<int>{1, 2}));
    EXPECT_TRUE(numbers(other).isEmpty());
    // The old laps are removed by the recalculation, and none of them may linger in the selection.
    for (LapRef const& lap : state->getSelectedLaps())
        EXPECT_FALSE(lap->isRemoved());
    EXPECT_EQ(changes.count(), 1) << "one change: the views never show no lap";
}

// The split times table's row of a lap: its header, lap time and sector cells, joined by "|".
QString splitTableRow(RunRef const& run, int row)
{
    RunSplitTimeAnalysisTable table;
    table.setSplitCount(run->getSplitCount(true));
    table.setRun(run);
    table.refreshData();
    // The row header comes first, followed by the cells in column order. For three sectors this
    // gives five parts: header, lap time and three sector times.
    QStringList cells{table.verticalHeaderItem(row)->text()};
    for (int column = 0; column < table.columnCount(); ++column)
        cells.append(table.item(row, column)->text());
    return cells.join(QLatin1Char('|'));
}

TEST_F(SplitEditTest, TheOutLapShowsItsTimeUnderTheLastSectorAlsoAfterTheStoreIsReopened)
{
    // The user's store in a file: what it keeps is what the next start shows.
    QString const file = folder.filePath(QStringLiteral("user.jyxdb"));
    store->close();
    // The file store takes the place of the fixture's `store`, because the helpers and the window
    // work on that member.
    store = SqliteStore::getStore(file, nullptr, false);
    JyxReference<TrackLayout> const layout = gpsLayout(QStringLiteral("Oval"), along({0}));
    // Only the id is kept, since the run has to be fetched again from the reopened store.
    qint64 const runId = oval.makeRun(store, layout)->getId();

    recalculateAnswer = TrackPrompts::Recalculation::AllSessions;
    editSplits(false, layout, along({0, 298.77, 647.51}));
    ASSERT_EQ(progressDialogs, 1);

    // The out lap runs from the start of the run to the first start/finish crossing: it passed
    // neither split, so its first two sectors are empty and the whole time is the last one's.
    qint64 const firstPass = qint64(oval.firstPass() * double(TD_ONE_SECOND));
    auto check = [&](RunRef const& run) {
        ASSERT_TRUE(run);
        LapList const laps = run->getLaps();
        // There are two laps more than oval.laps, the out lap being one of them.
        ASSERT_EQ(laps.size(), oval.laps + 2);
        QList<qint64> const out = laps.first()->getSplitTimes();
        ASSERT_EQ(out.size(), 3);
        EXPECT_EQ(out.at(0), 0);
        EXPECT_EQ(out.at(1), 0);
        // Dividing the difference by TD_ONE_MSECOND turns it into milliseconds, so the tolerance
        // is 50 ms.
        EXPECT_NEAR(double(out.at(2) - firstPass) / double(TD_ONE_MSECOND), 0.0, 50.0);
        EXPECT_EQ(laps.at(1)->getSplitTimes().size(), 3);
        QString const outTime = formatTimeDelta(out.at(2), false);
        // The expected time is formatted from the stored sector value, so the row is compared
        // exactly, without the tolerance used above. The single arg call fills both places marked
        // %1.
        EXPECT_EQ(splitTableRow(run, 0), QStringLiteral("Out|%1|0.000|0.000|%1").arg(outTime));
    };
    {
        SCOPED_TRACE("as recalculated");
        check(store->getRunById(int(runId)));
    }
    // The store is closed, the reference dropped and closeStore called for the path before the
    // file is opened again, so that the second check reads laps from disk and not objects still in
    // memory.
    store->close();
    store.clear();
    SqliteStore::closeStore(file);
    store = SqliteStore::getStore(file, nullptr, false);
    {
        SCOPED_TRACE("after reopening the store");
        check(store->getRunById(int(runId)));
    }
}

} // namespace

namespace {

using namespace pellwick::test;

// The window after two track files were loaded next to a few layouts of the user's: the picture a
// person sees. Saved when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with
// QT_QPA_PLATFORM=xcb to look at it as drawn on a screen).
TEST_F(TrackFilesTest, TheWindowAfterATwoFileLoad)
{
    layout("Circuit Zolder", QLocale::Belgium, 2);
    layout("Karting Genk", QLocale::Belgium, 3);
    layout("TT Circuit Assen", QLocale::Netherlands, 1);
    auto window = open();
    window->resize(760, 520);
    window->show();
    fileAnswer = QStringList{trackFile(QStringLiteral("magny.otrack"), QStringLiteral("Circuit de Nevers Magny-Cours")),
        trackFile(QStringLiteral("lemans.otrack"), QStringLiteral("Le Mans Bugatti"))};
    trigger(window->loadAction());
    select(*window, "Le Mans Bugatti");
    settleTracks();
    // "Circuit de Nevers" comes before "Circuit Zolder" because the list ignores letter case; in
    // plain character order the capital Z would sort before the small d.
    EXPECT_EQ(rows(*window),
        (QStringList{
            "Circuit de Nevers Magny-Cours", "Circuit Zolder", "Karting Genk", "Le Mans Bugatti", "TT Circuit Assen"}));
    EXPECT_EQ(window->form()->lineEditName->text(), "Le Mans Bugatti");
    // From here on `folder` is this string and hides the fixture's temporary directory, which
    // trackFile has already used above. Without the variable the checks still run and no picture
    // is written.
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        window->grab().save(folder + QStringLiteral("/track-files-loaded.png"));
        window->form()->tabWidgetRight->setCurrentWidget(window->form()->tabProperties);
        // The tab just switched to has to be laid out before it is grabbed.
        settleTracks();
        window->grab().save(folder + QStringLiteral("/track-files-loaded-properties.png"));
    }
}

} // namespace

} // namespace track_files_test

// The set splits dialog: the runs on offer, the list of start, splits and finish with their
// distances, Delete, what OK and Cancel write, and cancelled searches.

#include "support_SplitPointsFixture.h"

#include "CutTexts.h"

#include "windows/tracks/SetSplitsDialog.h"

#include "widgets/Labels.h"
#include "widgets/ListViews.h"

#include "model/channels/ChannelOrder.h"
#include "model/entities/Driver.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QLocale>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace pellwick::test;

namespace {

// Runs the dialog on the fixture's store without a user: tests feed it through its trace widget,
// combo and action, and read the result back from its form. The dialog relabels its list later,
// from the event loop, so tests call settleTracks() between a change and a look at the rows.
class SetSplitsDialogTest : public SplitPointsFixture
{
protected:
    // Without a layout the dialog stays empty, which suits tests that feed distances by hand. With
    // one, setTrackLayout() has to return true; a test of a cancelled search has to build its
    // dialog itself. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value.
    std::unique_ptr<SetSplitsDialog> open(JyxReference<TrackLayout> const& layout = {})
    {
        auto dialog = std::make_unique<SetSplitsDialog>(store, nullptr);
        if (layout) {
            EXPECT_TRUE(dialog->setTrackLayout(layout));
        }
        settleTracks();
        return dialog;
    }

    // Reads the texts as the list holds them, so one comparison covers the row's name, the
    // rounding and the unit.
    static QStringList rows(SetSplitsDialog const& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.form()->listSplits->count(); ++i)
            texts.append(dialog.form()->listSplits->item(i)->text());
        return texts;
    }

    static QStringList offered(SetSplitsDialog const& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.form()->comboSelectedRun->count(); ++i)
            texts.append(dialog.form()->comboSelectedRun->itemText(i));
        return texts;
    }

    // Emits the trace widget's own signal in its place, so the labels can be tested without a run.
    // The first distance belongs to the start and the last to the finish; NaN stands for a point
    // the lap did not hit.
    static void report(SetSplitsDialog& dialog, QList<double> const& distances)
    {
        emit dialog.lapTrace()->splitDistancesChanged(distances);
    }

    // The store's distance channels, GPS distance made first (the lowest id).
    ChannelList distanceChannels()
    {
        // The return values are dropped: the calls are made for the channels they leave in the
        // store, and their order decides which one gets the lower id.
        store->getChannelByType(Channel::TYPE_GPS_DISTANCE);
        store->getChannelByType(Channel::TYPE_DISTANCE);
        return channelsInIdOrder(store->getDistanceChannels());
    }

    // The display unit of the store's first distance channel (lowest id).
    void setDistanceUnit(Unit::Specific unit)
    {
        ChannelList const channels = distanceChannels();
        // A fatal assertion leaves only this helper, not the test that called it. It keeps first()
        // from being called on an empty list.
        ASSERT_FALSE(channels.isEmpty());
        channels.first()->setDisplayUnit(Unit::getSpecificUnit(unit));
    }
};

TEST_F(SetSplitsDialogTest, TheListNamesStartSplitsAndFinishWithTheirDistances)
{
    auto dialog = open();
    struct Case
    {
        QList<double> distances;
        Unit::Specific unit;
        QStringList expected;
    };
    // Distances go in as metres and are converted before rounding to two decimals: 312.45 m is
    // 0.31245 km and reads 0.31km, 1177.2 m reads 1.18km. A single distance has no start and
    // finish to tell apart and is named Lap Length. No distances at all leave the list empty.
    Case const cases[] = {
        {{0, 312.45, NaN}, Unit::METERS, {"Start", "Split 1 - 312.45m", "Finish - Not Hit"}},
        {{0, 312.45, NaN, 1177.2}, Unit::KILOMETERS, {"Start", "Split 1 - 0.31km", "Split 2 - Not Hit", "Finish - 1.18km"}},
        {{NaN}, Unit::METERS, {"Lap Length - Not Hit"}},
        {{}, Unit::METERS, {}},
    };
    // One dialog serves all cases, so the list has to go from three rows to four, then to one,
    // then to none, without keeping old rows.
    for (Case const& test : cases) {
        setDistanceUnit(test.unit);
        report(*dialog, test.distances);
        settleTracks();
        EXPECT_EQ(rows(*dialog), test.expected);
        // An empty list is replaced by a page with a label, so both the rows and the visible page
        // are checked.
        EXPECT_EQ(dialog->form()->stackedListWidget->currentWidget(),
                  test.expected.isEmpty() ? dialog->form()->pageNoSplitsLabel : dialog->form()->pageSplitList);
        for (int i = 0; i < test.distances.size(); ++i) {
            // Each row also carries its distance unrounded and in metres, whatever unit the text
            // uses: the row reading 0.31km still holds 312.45. NaN never equals itself, hence the
            // second half of the comparison.
            double const carried = dialog->form()->listSplits->item(i)->data(Qt::UserRole).toDouble();
            EXPECT_TRUE(carried == test.distances.at(i) || (std::isnan(carried) && std::isnan(test.distances.at(i))));
        }
    }
}

TEST_F(SetSplitsDialogTest, DistancesAreInTheUnitOfTheLowestDistanceChannelOrInMetres)
{
    auto dialog = open();
    ChannelList const channels = distanceChannels();
    // Both channels are needed: with only one, the choice between them would not be tested.
    ASSERT_EQ(channels.size(), 2);
    // Several: the lowest id decides, whatever the set's order.
    channels.at(0)->setDisplayUnit(Unit::getSpecificUnit(Unit::KILOMETERS));
    // The other channel gets a unit that would show at once if it were picked: 1500 m is 1.50km
    // but about 4921 feet.
    for (int i = 1; i < channels.size(); ++i)
        channels.at(i)->setDisplayUnit(Unit::getSpecificUnit(Unit::FEET));
    report(*dialog, {0, 1500});
    settleTracks();
    EXPECT_EQ(rows(*dialog), QStringList({"Start", "Finish - 1.50km"}));

    // None: metres.
    for (JyxReference<Channel> const& channel : channels)
        channel->remove();
    // The removal loop ran over the list taken earlier, not over the store's own set. This makes
    // sure no channel is left to supply a unit, so the metres below are the fallback.
    ASSERT_TRUE(store->getDistanceChannels().isEmpty());
    report(*dialog, {0, 1500});
    settleTracks();
    EXPECT_EQ(rows(*dialog), QStringList({"Start", "Finish - 1500.00m"}));
}

// Reports only mark the list as out of date; the texts are written once the event loop runs, from
// the last report. A drag that sends many reports therefore costs one relabelling.
TEST_F(SetSplitsDialogTest, ABurstOfReportsRelabelsTheListOnce)
{
    auto dialog = open();
    int relabelled = 0;
    QObject::connect(dialog->form()->listSplits->model(), &QAbstractItemModel::dataChanged,
                     [&](QModelIndex const&, QModelIndex const&, QVector<int> const& roles) {
                         // Only changes of the text count. Changes to data under other roles, such
                         // as the distance a row carries, also emit dataChanged and would spoil
                         // the number.
                         if (roles.contains(Qt::DisplayRole))
                             ++relabelled;
                     });
    report(*dialog, {0, 100, 200});
    report(*dialog, {0, 110, 210});
    report(*dialog, {0, 120, 220});
    // Nothing has run the event loop yet, so no text may have been written.
    EXPECT_EQ(relabelled, 0);
    settleTracks();
    // Three rows written once give 3. Relabelling on each of the three reports would give 9.
    EXPECT_EQ(relabelled, 3) << "one text per row";
    EXPECT_EQ(rows(*dialog), QStringList({"Start", "Split 1 - 120.00m", "Finish - 220.00m"}));
}

TEST_F(SetSplitsDialogTest, RunsWithGoodEnoughGpsAreOfferedByDriverAndStart)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Oval", along({0, 450, 800}));
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    OvalRun poor = oval;
    // This run differs from the others only in its pdop, so that alone can keep it out of the
    // combo.
    poor.pdop = 3;
    // The runs are made with the latest start first, so the order expected below cannot be the
    // order in which they were made.
    RunRef const later = oval.makeRun(store, layout, start.addSecs(3600));
    RunRef const below = poor.makeRun(store, layout, start.addSecs(1800));
    RunRef const first = oval.makeRun(store, layout, start);
    JyxReference<Driver> const ann = store->newDriver();
    ann->setName("Ann");
    first->setDriver(ann);

    auto dialog = open(layout);
    // Formatted with the default locale, as the expected combo text is, so the test does not
    // depend on the machine's language.
    QString const firstStart = QLocale().toString(start, QLocale::ShortFormat);
    QString const laterStart = QLocale().toString(start.addSecs(3600), QLocale::ShortFormat);
    // A run without a driver is offered by its start alone. The run of half past ten is the one
    // with the poor pdop and is missing.
    EXPECT_EQ(offered(*dialog), QStringList({"Ann on " + firstStart, laterStart}));
    QComboBox* const combo = dialog->form()->comboSelectedRun;
    EXPECT_EQ(combo->itemData(0, SetSplitsDialog::RUN_ROLE).value<RunRef>(), first);
    EXPECT_TRUE(combo->isEnabled());
    // The trace widget chose the layout's first good run; the combo follows it.
    ASSERT_TRUE(dialog->lapTrace()->getRun());
    EXPECT_EQ(combo->itemData(combo->currentIndex(), SetSplitsDialog::RUN_ROLE).value<RunRef>(),
              dialog->lapTrace()->getRun());
    EXPECT_EQ(dialog->form()->stackedTraceWidget->currentWidget(), dialog->form()->pageLapTrace);
    EXPECT_EQ(dialog->form()->labelTrackName->text(), "Oval");
    // The distances of the oval's points along a lap, within one GPS step, in metres with two decimals.
    QStringList const texts = rows(*dialog);
    // Three points make four rows, because the point at 0 both opens and closes the lap: Start,
    // 450, 800, Finish.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.first(), "Start");
    // Speed divided by the sampling rate is the distance between two fixes, the tolerance for the
    // comparison below.
    double const step = oval.straightSpeed / oval.rate;
    struct Row
    {
        QString name;
        double metres;
    };
    Row const expected[] = {{"Split 1", 450}, {"Split 2", 800}, {"Finish", oval.length()}};
    for (int i = 0; i < 3; ++i) {
        QRegularExpressionMatch const match
            = QRegularExpression("^" + expected[i].name + " - (\\d+\\.\\d\\d)m$").match(texts.at(i + 1));
        // The pattern insists on two decimals and the unit m, then captures the number alone. The
        // index i + 1 skips the Start row, which has no distance.
        ASSERT_TRUE(match.hasMatch()) << texts.at(i + 1).toStdString();
        EXPECT_NEAR(match.captured(1).toDouble(), expected[i].metres, step) << texts.at(i + 1).toStdString();
    }

    // Choosing a run shows it.
    combo->setCurrentIndex(1 - combo->currentIndex());
    // The index was flipped with 1 - current, which reaches the other run whichever was chosen
    // first, as long as exactly two are offered.
    EXPECT_EQ(dialog->lapTrace()->getRun(), combo->itemData(combo->currentIndex(), SetSplitsDialog::RUN_ROLE).value<RunRef>());
    EXPECT_EQ(dialog->form()->stackedTraceWidget->currentWidget(), dialog->form()->pageLapTrace);
}

TEST_F(SetSplitsDialogTest, ARunThatMissesTheLineShowsNoDataAndNoDistances)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Oval", along({0, 450}));
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    oval.makeRun(store, layout, start);
    // A later run of the layout that was driven elsewhere.
    OvalRun away = oval;
    // Only the place changes, not the quality of the GPS, so the run is still offered although it
    // never comes near the layout's points.
    away.centre = Location2D(51.0, 5.9);
    RunRef const elsewhere = away.makeRun(store, layout, start.addSecs(3600));
    auto dialog = open(layout);
    ASSERT_EQ(dialog->form()->listSplits->count(), 3);
    QComboBox* const combo = dialog->form()->comboSelectedRun;
    ASSERT_EQ(combo->count(), 2);
    // The run that does cross the line is preselected, so choosing index 1 is a real change.
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    settleTracks();
    EXPECT_EQ(dialog->form()->stackedTraceWidget->currentWidget(), dialog->form()->pageNoDataLabel);
    // The rows stay, one per point plus the finish, and only their distances go. Start carries no
    // distance, so it reads the same as for a good run.
    EXPECT_EQ(rows(*dialog), QStringList({"Start", "Split 1 - Not Hit", "Finish - Not Hit"}));
}

TEST_F(SetSplitsDialogTest, DeleteRemovesTheSelectedPointButNeverTheOnlyRow)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Oval", along({0, 450, 800}));
    oval.makeRun(store, layout);
    auto dialog = open(layout);
    QListWidget* const list = dialog->form()->listSplits;
    QAction* const remove = dialog->deleteAction();
    ASSERT_EQ(list->count(), 4);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";

    // The rows are Start, Split 1, Split 2, Finish, so row 2 is the point at 800. Removing it
    // leaves the points at 0 and 450 and three rows.
    list->setCurrentRow(2);
    EXPECT_TRUE(remove->isEnabled());
    remove->trigger();
    settleTracks();
    ASSERT_EQ(dialog->lapTrace()->getSplitPoints().size(), 2);
    EXPECT_EQ(rows(*dialog).size(), 3);

    // The finish row takes the start/finish point away.
    list->setCurrentRow(2);
    // Row 2 is now Finish, which stands for the point at 0. Once it is gone, the point at 450 is
    // the only one left and takes over as start and finish.
    remove->trigger();
    settleTracks();
    ASSERT_EQ(dialog->lapTrace()->getSplitPoints().size(), 1);
    EXPECT_LT(dialog->lapTrace()->getSplitPoints().first().location.distanceTo(oval.pointAt(450)), 1e-6);

    // Hovering a point makes its row current.
    emit dialog->lapTrace()->splitPointHovered(1);
    // One point still gives two rows, Start and Finish, so index 1 exists. The hovered index is
    // used as the row number directly.
    EXPECT_EQ(list->currentRow(), 1);

    // A single distance gives the lone Lap Length row. Delete has to stay disabled even with that
    // row selected.
    report(*dialog, {NaN});
    settleTracks();
    list->setCurrentRow(0);
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(SetSplitsDialogTest, OkWritesThePointsBeforeTheDialogClosesAndCancelWritesNothing)
{
    for (bool const ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Each pass has a layout of its own, so the points written by OK cannot reach the Cancel
        // pass.
        JyxReference<TrackLayout> const layout = gpsLayout(ok ? "Accepted" : "Rejected", along({0}));
        oval.makeRun(store, layout);
        auto dialog = open(layout);
        // The click adds a second point to the trace widget; the layout keeps its single point
        // until the dialog writes.
        click(*dialog->lapTrace(), 450);
        ASSERT_EQ(dialog->lapTrace()->getSplitPoints().size(), 2);
        // The value -1 means accepted was never emitted, which is what Cancel has to leave behind.
        int pointsWhenAccepted = -1;
        // The count is read while the signal is being emitted. Finding 2 there proves the points
        // were written first, so code that reacts to accepted can read the layout.
        QObject::connect(dialog.get(), &QDialog::accepted, [&] { pointsWhenAccepted = layout->getSplitPoints().size(); });
        dialog->form()->buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(pointsWhenAccepted, ok ? 2 : -1);
        EXPECT_EQ(layout->getSplitPoints().size(), ok ? 2 : 1);
    }
}

TEST_F(SetSplitsDialogTest, ALayoutWithoutRunsOffersNothingAndOkWritesNothing)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Empty", along({0, 450}));
    auto dialog = open(layout);
    // With no run to choose from, both the combo and the list are disabled, though the list still
    // shows the layout's points.
    EXPECT_FALSE(dialog->form()->comboSelectedRun->isEnabled());
    EXPECT_FALSE(dialog->form()->listSplits->isEnabled());
    EXPECT_EQ(dialog->form()->stackedTraceWidget->currentWidget(), dialog->form()->pageNoDataLabel);
    EXPECT_EQ(dialog->form()->labelNoData->text(),
              "Could not find data for this track.\nPlease import some sessions with GPS data to create splits.");
    EXPECT_EQ(rows(*dialog), QStringList({"Start", "Split 1 - Not Hit", "Finish - Not Hit"}));
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    // The points are compared as a whole, not just counted, so a rewrite with other positions
    // would be noticed too.
    EXPECT_EQ(layout->getSplitPoints(), along({0, 450}));
}

TEST_F(SetSplitsDialogTest, CancellingEitherSearchReportsFalse)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Oval", along({0}));
    oval.makeRun(store, layout);
    for (QString const cancelled : {"Finding all track data ...", "Finding best run ..."}) {
        SCOPED_TRACE(cancelled.toStdString());
        QStringList seen;
        // The observer is handed each progress dialog, notes its label and cancels the one under
        // test. The list of labels shows how far setTrackLayout() got.
        TrackPrompts::setProgressObserver([&](QProgressDialog* progress) {
            seen.append(progress->labelText());
            if (progress->labelText() == cancelled)
                progress->cancel();
        });
        // Made directly, because open() expects setTrackLayout() to succeed.
        SetSplitsDialog dialog(store, nullptr);
        EXPECT_FALSE(dialog.setTrackLayout(layout));
        // The cancelled search has to be the last one seen: no further search starts after a
        // cancel. Cancelling the first gives one label and an empty combo; cancelling the second
        // gives two labels and one run.
        EXPECT_EQ(seen.last(), cancelled);
        // The runs were offered before the search for the best one.
        EXPECT_EQ(dialog.form()->comboSelectedRun->count(), seen.size() == 2 ? 1 : 0);
    }
}

// The oval run with its driver and three points on a shown dialog: the picture a person sees.
// Saved when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb to look
// at it as drawn on a screen).
TEST_F(SetSplitsDialogTest, TheOvalRunWithThreePointsAsShown)
{
    JyxReference<TrackLayout> const layout = gpsLayout("Karting Genk", along({0, 450, 800}));
    QDateTime const start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    RunRef const run = oval.makeRun(store, layout, start);
    RunRef const later = oval.makeRun(store, layout, start.addSecs(3600));
    JyxReference<Driver> const ann = store->newDriver();
    ann->setName("Ann Peeters");
    run->setDriver(ann);
    // The longer text comes second.
    JyxReference<Driver> const nicholas = store->newDriver();
    nicholas->setName("Nicholas Thornbury");
    later->setDriver(nicholas);
    auto dialog = open(layout);
    dialog->show();
    settleTracks();
    // Hovers between the points at 0 and 450, so the picture includes the hover state while the
    // number of points stays three.
    hover(*dialog->lapTrace(), 300);
    settleTracks();

    Ui_SetSplitsDialog* const ui = dialog->form();
    EXPECT_EQ(ui->stackedTraceWidget->currentWidget(), ui->pageLapTrace);
    EXPECT_EQ(dialog->lapTrace()->form()->stack->currentWidget(), dialog->lapTrace()->form()->pageMap);
    ASSERT_EQ(ui->listSplits->count(), 4);
    // Nothing is cut: every row's text fits the list, the combo shows its runs whole.
    QComboBox const* const combo = ui->comboSelectedRun;
    // Every entry is measured, not only the current one, so the combo must be wide enough for the
    // longer name before it is chosen.
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_GE(combo->width(), comboBoxWidthFor(combo, combo->itemText(i))) << combo->itemText(i).toStdString();
    // The viewport's width leaves out the frame and a visible scroll bar, so it is the room the
    // text really has.
    QFontMetrics const metrics(ui->listSplits->font());
    for (int i = 0; i < ui->listSplits->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(ui->listSplits->item(i)->text()), ui->listSplits->viewport()->width()) << i;
    settleLayout();
    // The layout has to settle first: widths read earlier could still be those from before the
    // last change.
    EXPECT_EQ(cutTexts(dialog.get()), QStringList());

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        dialog->grab().save(folder + QStringLiteral("/set-splits.png"));
        // grab() renders the dialog itself, while grabWindow(0) takes the whole screen with
        // whatever surrounds the dialog. The screen pointer is tested because there may be no
        // primary screen.
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/set-splits-screen.png"));
    }
}

// The bands of rows of the image that hold ink (text drawn dark on the light window): one per
// line of text.
int inkLines(QImage const& image)
{
    // Counts the steps from a blank row to a row with ink. Rows of blank, ink, ink, blank, ink
    // give 2; an image without ink gives 0. Lines are told apart only by a blank row between them,
    // so two that touch count as one.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        // The scan of a row stops at its first dark pixel; one is enough to mark the row. Grey
        // runs from 0 for black to 255 for white, so pale edge pixels above the limit do not
        // count.
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 96;
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

// A long track name in the large type, on the drawn dialog: shown whole on lines of its own,
// broken between its words, the left side as wide as its longest word and never wider than the
// trace. Only a word too long for any left side is cut; the tool tip holds the name.
TEST_F(SetSplitsDialogTest, ALongTrackNameIsShownWholeOnLinesOfItsOwn)
{
    struct Case
    {
        QString name;
        bool whole;
    };
    Case const cases[] = {
        {QStringLiteral("Pellwick Kartódromo Internacional de Portimão"), true},
        {QStringLiteral("Circuit Motorsportarenaoscherslebenhockenheimringnordschleife"), false},
    };
    JyxReference<TrackLayout> const layout = gpsLayout("Oval", along({0, 450, 800}));
    oval.makeRun(store, layout);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A fresh dialog for each name, so the width found for one name cannot influence the next.
        auto dialog = open(layout);
        // As the track window hands the name of its working copy.
        dialog->setTrackName(c.name);
        dialog->show();
        settleTracks();
        settleLayout();

        Ui_SetSplitsDialog* const ui = dialog->form();
        QLabel* const label = ui->labelTrackName;
        // The tool tip holds the full name in both cases, also where the label shows it whole.
        EXPECT_EQ(label->toolTip(), c.name);
        if (c.whole) {
            EXPECT_EQ(label->text(), c.name);
        } else {
            EXPECT_TRUE(label->text().startsWith(QLatin1String("Circuit Motorsport"))) << label->text().toStdString();
            // The cut text ends in the ellipsis character U+2026, a single character and not three
            // dots.
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
        }
        QFontMetrics const metrics(label->font());
        // Wrapping happens only between words, so the name fits when each word by itself is no
        // wider than the label. For the cut name the ellipsis is measured as part of its word.
        QStringList const words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString const& word : words)
            EXPECT_LE(metrics.horizontalAdvance(word), label->contentsRect().width()) << word.toStdString();
        EXPECT_EQ(cutTexts(dialog.get()), QStringList());
        EXPECT_LE(ui->frameLeft->width(), ui->stackedTraceWidget->width());

        // Drawn: one band of ink per line of the wrapped name, more than one.
        int const lines = metrics.boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap,
                                               label->text()).height()
            / metrics.lineSpacing();
        // The expected number of lines comes from the font metrics and this one from the pixels
        // drawn, so a line that is laid out but hidden makes them differ. At least two are
        // required, or the name would not have wrapped at all.
        int const drawn = inkLines(label->grab().toImage());
        EXPECT_GE(drawn, 2);
        EXPECT_EQ(drawn, lines);

        QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
        if (!folder.isEmpty() && c.whole)
            dialog->grab().save(folder + QStringLiteral("/set-splits-long-name.png"));
    }
}

} // namespace

// The create-track dialog after an import: a new GPS layout for a run, the set splits dialog on it,
// the laps of the runs driven at the same place, the rows, and giving up.

#include "support_SplitPointsFixture.h"

#include "windows/tracks/CreateTrackAndSetSplitsDialog.h"
#include "windows/tracks/SetSplitsDialog.h"

#include "widgets/Labels.h"

#include "model/entities/Track.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

using namespace pellwick::test;

namespace {

QString const UNKNOWN = QStringLiteral("Unknown GPS Track");

class CreateTrackTest : public SplitPointsFixture
{
protected:
    // The set splits dialog's answer: the oval's line and two splits, then OK (or Cancel).
    void answerSetSplits(bool accept)
    {
        TrackPrompts::setSplitsDialogRunner([this, accept](SetSplitsDialog& dialog) {
            ++setSplitsDialogs;
            LapTraceWidget* const trace = dialog.lapTrace();
            trace->addSplitPoint(LapTraceWidget::SplitPoint(oval.pointAt(0)));
            for (double metres : {450.0, 800.0})
                trace->addSplitPoint(LapTraceWidget::SplitPoint(
                    oval.pointAt(metres), LapTraceWidget::Position(oval.timeAt(metres), metres)));
            dialog.form()->buttonBox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return dialog.result();
        });
    }

    // A run standing `metres` north of `from`, with its GPS midpoint exactly that far as the
    // midpoints are compared. Near the equator the latitudes are fine enough for that.
    RunRef runNorthOf(Location2D const& from, double metres)
    {
        RunRef const run = store->newRun();
        run->setStartTime(QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC));
        JyxReference<Data> const latitude = run->newData(store->getChannelByType(Channel::TYPE_LATITUDE), false);
        run->newData(store->getChannelByType(Channel::TYPE_LONGITUDE), false)
            ->setRawValues({Measurement(0, from.longitude), Measurement(TD_ONE_SECOND, from.longitude)});
        run->newFirstLap()->addSplitTime(TD_ONE_SECOND);
        double value = from.latitude + metres / Location2D::METRES_PER_DEGREE;
        for (int step = 0; step < 1000; ++step) {
            latitude->setRawValues({Measurement(0, value), Measurement(TD_ONE_SECOND, value)});
            double const distance = run->getGPSMidpoint().distanceTo(from);
            if (distance == metres)
                break;
            value = std::nextafter(value, distance < metres ? 90.0 : -90.0);
        }
        return run;
    }

    static bool showsButton(CreateTrackAndSetSplitsRow const* row)
    {
        return row->form()->stackedWidget->currentWidget() == row->form()->pageButton;
    }

    // The text on the track page: a layout's name (in full in the tool tip, as the page may be
    // too narrow for it) or "Processing..."; empty on the button page.
    static QString trackLabel(CreateTrackAndSetSplitsRow const* row)
    {
        QLabel const* const label = row->form()->labelTrackName;
        if (row->form()->stackedWidget->currentWidget() != row->form()->pageTrackLabel)
            return QString();
        return label->toolTip().isEmpty() ? label->text() : label->toolTip();
    }

    int unknownLayouts()
    {
        int count = 0;
        for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts())
            count += layout->getName() == UNKNOWN ? 1 : 0;
        return count;
    }

    int setSplitsDialogs = 0;
};

TEST_F(CreateTrackTest, RunsDrivenAtTheSamePlaceGetTheNewLayoutAndLaps)
{
    oval.centre = Location2D(0.0008, 9.3);
    QDateTime const ten(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    RunRef const first = oval.makeRun(store, {}, ten);
    RunRef const second = oval.makeRun(store, {}, ten.addSecs(3600));
    OvalRun north = oval;
    north.centre.latitude += 15000 / Location2D::METRES_PER_DEGREE;
    RunRef const away = north.makeRun(store, {}, ten.addSecs(7200));
    RunRef const tenKilometres = runNorthOf(first->getGPSMidpoint(), 10000);
    ASSERT_EQ(tenKilometres->getGPSMidpoint().distanceTo(first->getGPSMidpoint()), 10000.0);
    RunRef const known = oval.makeRun(store, gpsLayout("Spa", along({0})), ten.addSecs(9000));
    RunList const runs{first, second, away, tenKilometres, known};

    CreateTrackAndSetSplitsDialog dialog(store, runs, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Create splits?");
    EXPECT_EQ(dialog.form()->label->text(),
              "The following session(s) you imported has(s) no laps. Would you like to create laps for it(s) using "
              "GPS?");
    ASSERT_EQ(dialog.form()->listWidget->count(), 5);
    EXPECT_EQ(dialog.row(0)->form()->labelRunName->elidedText(),
              first->getName() + " - " + QLocale().toString(ten, QLocale::ShortFormat));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(showsButton(dialog.row(i))) << i;
    EXPECT_EQ(trackLabel(dialog.row(4)), "Spa");

    // While the runs are worked on, rows without a layout wait with their buttons off; a row
    // shows its new layout as soon as its run is done.
    auto shown = [&](int index) {
        CreateTrackAndSetSplitsRow const* const row = dialog.row(index);
        QString const label = trackLabel(row);
        if (!label.isEmpty())
            return label;
        return QString(row->form()->buttonCreateTrack->isEnabled() ? "button" : "button off");
    };
    QStringList during;
    QObject::connect(&dialog, &CreateTrackAndSetSplitsDialog::finishProcessingRun, [&](RunRef const& run) {
        int const index = runs.indexOf(run);
        if (index == 0) {
            for (int i = 0; i < runs.size(); ++i)
                during.append(shown(i));
        } else {
            during.append(shown(index));
        }
    });
    answerSetSplits(true);
    emit dialog.row(0)->form()->buttonCreateTrack->clicked();
    EXPECT_EQ(setSplitsDialogs, 1);

    JyxReference<TrackLayout> const made = first->getTrackLayout();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), UNKNOWN);
    EXPECT_EQ(made->getStartFinishReceiver(), TrackReceiver::GPS);
    EXPECT_EQ(made->getSplitReceiver(), TrackReceiver::GPS);
    EXPECT_EQ(made->getSplitPoints().size(), 3);
    EXPECT_TRUE(made->getTrack());
    EXPECT_EQ(second->getTrackLayout(), made);
    EXPECT_FALSE(away->getTrackLayout());
    EXPECT_FALSE(tenKilometres->getTrackLayout());
    EXPECT_EQ(known->getTrackLayout()->getName(), "Spa");
    // Three full laps between the four passes, and the parts before and after them.
    for (RunRef const& run : {first, second}) {
        LapList const laps = run->getLaps();
        ASSERT_EQ(laps.size(), 5);
        EXPECT_NEAR(laps.at(0)->getLapTime() / 1e9, oval.firstPass(), 0.05);
        for (int i = 1; i < 4; ++i) {
            EXPECT_NEAR(laps.at(i)->getLapTime() / 1e9, oval.lapTime(), 0.05) << i;
            EXPECT_FALSE(laps.at(i)->isHidden()) << i;
        }
        EXPECT_EQ(laps.at(4)->getLapType(), Lap::IN_LAP);
        EXPECT_TRUE(laps.at(4)->isHidden());
    }
    EXPECT_EQ(away->getLapCount(), 1);

    EXPECT_EQ(during, QStringList({UNKNOWN, "Processing...", "Processing...", "Processing...", "Spa", UNKNOWN,
                                   "button off", "button off", "Spa"}));
    EXPECT_EQ(trackLabel(dialog.row(0)), UNKNOWN);
    EXPECT_TRUE(dialog.row(0)->form()->labelCheckmark->isVisibleTo(dialog.row(0)));
    EXPECT_EQ(trackLabel(dialog.row(1)), UNKNOWN);
    EXPECT_TRUE(showsButton(dialog.row(2)));
    EXPECT_TRUE(showsButton(dialog.row(3)));
    EXPECT_TRUE(dialog.row(2)->form()->buttonCreateTrack->isEnabled());

    // A renamed layout shows in the rows that had it from the start.
    known->getTrackLayout()->setName("Spa-Francorchamps");
    EXPECT_EQ(trackLabel(dialog.row(4)), "Spa-Francorchamps");
}

TEST_F(CreateTrackTest, GivingUpTakesTheNewLayoutBack)
{
    RunRef const run = oval.makeRun(store);
    RunRef const other = oval.makeRun(store);
    int const tracks = store->getTracks().size();
    CreateTrackAndSetSplitsDialog dialog(store, {run, other}, nullptr);
    struct Case
    {
        char const* name;
        bool cancelProgress;
    };
    for (Case const test : {Case{"set splits cancelled", false}, Case{"search cancelled", true}, Case{"again", false}}) {
        SCOPED_TRACE(test.name);
        answerSetSplits(false);
        TrackPrompts::setProgressObserver([&](QProgressDialog* progress) {
            if (test.cancelProgress) {
                progress->cancel();
            }
        });
        emit dialog.row(0)->form()->buttonCreateTrack->clicked();
        EXPECT_FALSE(run->getTrackLayout());
        EXPECT_FALSE(other->getTrackLayout());
        EXPECT_EQ(unknownLayouts(), 0);
        EXPECT_EQ(store->getTracks().size(), tracks);
        EXPECT_TRUE(showsButton(dialog.row(0)));
        EXPECT_EQ(run->getLapCount(), 1);
    }
    EXPECT_EQ(setSplitsDialogs, 2);
}

// Three imported runs at three circuits, the first one processed: the picture a person sees.
// Saved when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
TEST_F(CreateTrackTest, ThreeImportedRunsOneProcessedAsShown)
{
    QDateTime const ten(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    RunList runs;
    for (int i = 0; i < 3; ++i) {
        OvalRun elsewhere = oval;
        elsewhere.centre.latitude += i * 30000 / Location2D::METRES_PER_DEGREE;
        runs.append(elsewhere.makeRun(store, {}, ten.addSecs(i * 3600)));
        runs.last()->setName(QStringLiteral("Session %1 with a rather long name").arg(i + 1));
    }
    CreateTrackAndSetSplitsDialog dialog(store, runs, nullptr);
    dialog.show();
    answerSetSplits(true);
    emit dialog.row(0)->form()->buttonCreateTrack->clicked();
    settleTracks();

    EXPECT_EQ(trackLabel(dialog.row(0)), UNKNOWN);
    EXPECT_TRUE(showsButton(dialog.row(1)));
    EXPECT_TRUE(showsButton(dialog.row(2)));
    // The rows fit the list: the button and the layout's name are whole.
    for (int i = 0; i < 3; ++i) {
        CreateTrackAndSetSplitsRow const* const row = dialog.row(i);
        EXPECT_LE(row->geometry().right(), dialog.form()->listWidget->viewport()->width()) << i;
        QPushButton const* const button = row->form()->buttonCreateTrack;
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << i;
    }
    // A name wider than the page is shortened with an ellipsis, not clipped.
    QLabel const* const name = dialog.row(0)->form()->labelTrackName;
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());

    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        dialog.grab().save(folder + QStringLiteral("/create-track.png"));
        if (QScreen* const screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/create-track-screen.png"));
    }
}

} // namespace

/*
 * Checks the strip that shows one card per selected lap, with its time, its difference to the best
 * lap and a driver or vehicle name. The tests select laps in the GlobalState, call settle() so
 * that the queued rebuild runs, and then read the labels of the cards. Changes of the cursor, the
 * driver or the vehicle are read back without settle(), since they reach existing cards directly.
 * Cursor positions are handed to the area by a plain call, with no plot involved.
 */
#include "windows/laps/LapInfoArea.h"

#include "support_LapFixture.h"

#include "AddressOrder.h"
#include "CutTexts.h"

#include "model/values/Units.h"

#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using pellwick::test::higherAddressFirst;
using pellwick::test::LapFixture;
using pellwick::test::settle;

namespace {

class LapInfoAreaTest : public LapFixture
{
protected:
    // Gives null for a lap without a card, and the helpers below dereference the result. Select
    // the lap and call settle() before using them.
    LapInfoWidget* card(LapRef const& lap) const { return area->getCards().value(lap); }
    QString delta(LapRef const& lap) const { return card(lap)->form()->labelDelta->text(); }
    // Looks the colour up under the role the label itself draws its text with, so the check holds
    // whichever role that is.
    QColor deltaColor(LapRef const& lap) const
    {
        QLabel* const label = card(lap)->form()->labelDelta;
        return label->palette().color(QPalette::Active, label->foregroundRole());
    }
    // 75 is QFont::Bold on Qt's weight scale of 0 to 99.
    bool bold(LapRef const& lap) const { return card(lap)->form()->labelTime->font().weight() == 75; }

    // Tries the numbers 0 to 199 and returns the first unit of the type, or null if none matches.
    // Numbers without a unit are skipped.
    static Unit const* unitOfType(Unit::UnitType type)
    {
        for (int specific = 0; specific < 200; ++specific) {
            Unit const* const unit = Unit::getSpecificUnit(Unit::Specific(specific));
            if (unit && unit->unitType == type)
                return unit;
        }
        return nullptr;
    }

    // A distance series of 20 m/s over 70 s in each run.
    void recordDistance(QList<RunRef> const& runs)
    {
        // One channel serves all the given runs. Each series has 71 points, from 0 to 1400 at 70
        // s.
        ChannelRef const distance = store->newChannel();
        distance->setType(Channel::TYPE_DISTANCE);
        for (RunRef const& run : runs) {
            JyxReference<Data> const data = run->newData(distance, false);
            data->beginAddingMeasurements();
            for (int i = 0; i <= 70; ++i)
                data->addMeasurement(i * TD_ONE_SECOND, i * 20.0);
            data->finishAddingMeasurements();
        }
    }

    // Created with the fixture object, so before SetUp makes a store current, and destroyed after
    // TearDown has closed it. The area has to cope with both.
    std::unique_ptr<LapInfoArea> area{new LapInfoArea(nullptr)};
};

} // namespace

TEST_F(LapInfoAreaTest, ShowsDifferencesToTheBestLap)
{
    RunRef const slowRun = makeRun({62.345});
    RunRef const fastRun = makeRun({61.0}, {}, 30);
    LapRef const slow = slowRun->getLaps().at(0);
    LapRef const fast = fastRun->getLaps().at(0);
    state()->selectLaps({slow, fast});
    settle();
    ASSERT_EQ(area->getCards().size(), 2);

    // 62.345 - 61.0 = 1.345. The best lap is compared with itself and shows zero.
    EXPECT_EQ(delta(slow), QStringLiteral("+1.345"));
    EXPECT_EQ(deltaColor(slow), QColor(Qt::darkRed));
    EXPECT_FALSE(bold(slow));
    EXPECT_EQ(delta(fast), QStringLiteral("+0.000"));
    EXPECT_TRUE(bold(fast));
    EXPECT_EQ(card(slow)->form()->labelTime->text(), QStringLiteral("1:02.345"));

    // On a distance axis: at the cursor's distance the slower lap was 0.2 s ahead.
    Unit const* const metres = unitOfType(Unit::TYPE_LENGTH);
    ASSERT_NE(metres, nullptr);
    CursorPosition position;
    position.xUnit = metres;
    position.rawValue = 500.0;
    // The differences come from these times: 30.0 - 30.2 = -0.2 for the slower lap. The recorded
    // series would put both laps at 500 after 25 s and give zero; it only has to exist.
    position.lapPositions.insert(slow, DataPosition(30.0, 500.0));
    position.lapPositions.insert(fast, DataPosition(30.2, 500.0));
    // Conversion needs a distance series; without one the whole lap times count.
    area->handleCursorPositionChanged(position);
    EXPECT_EQ(delta(slow), QStringLiteral("+1.345"));

    recordDistance({slowRun, fastRun});
    area->handleCursorPositionChanged(position);
    EXPECT_EQ(delta(slow), QStringLiteral("-0.200"));
    EXPECT_EQ(deltaColor(slow), QColor(Qt::darkGreen));
    EXPECT_EQ(delta(fast), QStringLiteral("+0.000"));

    // On a time axis the lap times count again.
    position.xUnit = unitOfType(Unit::TYPE_TIME);
    area->handleCursorPositionChanged(position);
    EXPECT_EQ(delta(slow), QStringLiteral("+1.345"));

    // An invalid difference makes the card fall back on the lap times, text and colour alike.
    card(slow)->updateDiffTime(TD_INVALID);
    EXPECT_EQ(delta(slow), QStringLiteral("+1.345"));
    EXPECT_EQ(deltaColor(slow), QColor(Qt::darkRed));
}

TEST_F(LapInfoAreaTest, EqualTimesMakeTheFirstInSelectionOrderBold)
{
    // The first lap in selection order lies at the higher address, so that the cards' own order
    // would name the other one.
    RunRef const one = makeRun({70.0});
    RunRef const other = makeRun({70.0});
    auto const [early, late] = higherAddressFirst(one->getLaps().at(0), other->getLaps().at(0));
    // Both runs start at the same minute by default. Moving one back by 30 minutes settles the
    // selection order, and passing the laps in reverse below shows that the order of the call does
    // not count.
    late->getRun()->setStartTime(early->getRun()->getStartTime().addSecs(30 * 60));
    state()->selectLaps({late, early});
    settle();
    EXPECT_TRUE(bold(early));
    EXPECT_FALSE(bold(late));

    // The differences on a distance axis are taken to that same lap.
    recordDistance({one, other});
    CursorPosition position;
    position.xUnit = unitOfType(Unit::TYPE_LENGTH);
    position.rawValue = 500.0;
    position.lapPositions.insert(early, DataPosition(30.0, 500.0));
    position.lapPositions.insert(late, DataPosition(30.2, 500.0));
    area->handleCursorPositionChanged(position);
    // Early is the reference, so late shows 30.2 - 30.0 = +0.200.
    EXPECT_EQ(delta(early), QStringLiteral("+0.000"));
    EXPECT_EQ(delta(late), QStringLiteral("+0.200"));
}

TEST_F(LapInfoAreaTest, ABurstOfChangesCostsOneRebuild)
{
    RunRef const run = makeRun(lapTimes(10));
    // Lets pending rebuilds finish first, otherwise one of them could be counted with the burst.
    settle();
    int const before = area->rebuildCount();
    for (LapRef const& lap : run->getLaps())
        state()->selectLap(lap);
    settle();
    EXPECT_EQ(area->rebuildCount(), before + 1);
    EXPECT_EQ(area->getCards().size(), 10);

    // A removed lap loses its card at once.
    LapRef const gone = run->getLaps().at(4);
    // No settle() follows, so the card must be gone by the time remove() returns and not at the
    // next rebuild.
    gone->remove();
    EXPECT_FALSE(area->getCards().contains(gone));
}

TEST_F(LapInfoAreaTest, TheCloseButtonDeselectsTheLap)
{
    RunRef const run = makeRun({70.0, 71.0});
    state()->selectLaps({run->getLaps().at(0), run->getLaps().at(1)});
    settle();
    LapRef const closed = run->getLaps().at(1);
    card(closed)->form()->buttonClose->click();
    // The selection changes within the click, while the card itself goes only with the queued
    // rebuild, hence the settle() before the cards are read.
    EXPECT_FALSE(state()->isLapSelected(closed));
    settle();
    EXPECT_EQ(area->getCards().keys(), QList<LapRef>({run->getLaps().at(0)}));
}

TEST_F(LapInfoAreaTest, CardsNameTheDriverElseTheVehicle)
{
    RunRef const run = makeRun({70.0});
    LapRef const lap = run->getLaps().at(0);
    state()->selectLap(lap);
    settle();
    EXPECT_EQ(card(lap)->form()->labelDriverName->text(), QStringLiteral("Unknown"));
    VehicleRef const vehicle = store->newVehicle();
    vehicle->setName(QStringLiteral("Kart"));
    // The label follows each change at once. The vehicle's name stands in only until a driver is
    // set, and renaming that driver updates the card too.
    run->setVehicle(vehicle);
    EXPECT_EQ(card(lap)->form()->labelDriverName->text(), QStringLiteral("Kart"));
    DriverRef const driver = store->newDriver();
    driver->setName(QStringLiteral("Ann"));
    run->setDriver(driver);
    EXPECT_EQ(card(lap)->form()->labelDriverName->text(), QStringLiteral("Ann"));
    driver->setName(QStringLiteral("Bea"));
    EXPECT_EQ(card(lap)->form()->labelDriverName->text(), QStringLiteral("Bea"));
}

// A long driver name beside a lap time and a difference shows whole, also after a rename; no card
// is narrower than the least width.
TEST_F(LapInfoAreaTest, ALongDriverNameShowsWhole)
{
    RunRef const run = makeRun({89.0});
    RunRef const best = makeRun({81.751}, {}, 30);
    DriverRef const driver = store->newDriver();
    driver->setName(QStringLiteral("Nicholas Thornbury"));
    run->setDriver(driver);
    DriverRef const other = store->newDriver();
    other->setName(QStringLiteral("Ann"));
    best->setDriver(other);
    // The cards show 1:29.000 with +7.249 and 1:21.751 with +0.000, so the long name shares its
    // card with a nonzero difference.
    state()->selectLaps({run->getLaps().at(0), best->getLaps().at(0)});
    area->resize(1200, 20);
    area->show();
    settle();
    pellwick::test::settleLayout();
    ASSERT_EQ(area->getCards().size(), 2);
    EXPECT_EQ(pellwick::test::cutTexts(area.get()), QStringList());
    EXPECT_GE(card(best->getLaps().at(0))->width(), 275);

    // The new name is longer than the one the cards were laid out for, so the card has to make
    // room again while it is visible.
    driver->setName(QStringLiteral("Annelies Vandersteen-Peeters"));
    settle();
    pellwick::test::settleLayout();
    EXPECT_EQ(pellwick::test::cutTexts(area.get()), QStringList());
}

TEST_F(LapInfoAreaTest, WheelEventsAreConsumed)
{
    struct Counter : QWidget
    {
        int wheels = 0;
        void wheelEvent(QWheelEvent* event) override
        {
            ++wheels;
            event->accept();
        }
    } parent;
    // The parent owns the strip and deletes it at the end of the test.
    LapInfoArea* const strip = new LapInfoArea(&parent);
    strip->resize(300, 20);
    parent.show();
    for (int delta : {120, -120, 1}) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A new event counts as accepted. Clearing that first means the check below can pass only
        // if the strip accepts it.
        wheel.ignore();
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
        EXPECT_TRUE(wheel.isAccepted());
    }
    // A wheel event that the strip did not accept would travel on to the parent and be counted
    // there.
    EXPECT_EQ(parent.wheels, 0);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

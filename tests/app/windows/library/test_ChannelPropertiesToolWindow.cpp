/*
 * Tests the properties window of a single channel, which has no Apply step: each change of a
 * widget is written to the channel at once. A test makes a channel, opens the window on it, works
 * the widgets and reads the channel right after each step. The name the window opened with is kept
 * as the fallback for an emptied field. Further cases are a channel without a unit, a window
 * without a channel and a long name that has to fit.
 */
#include "windows/library/ChannelPropertiesToolWindow.h"

#include "model/values/Units.h"

#include "CutTexts.h"
#include "support_LibraryFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>

using ChannelPropertiesToolWindowTest = pellwick::test::LibraryFixture;

TEST_F(ChannelPropertiesToolWindowTest, EachKeystrokeRenamesAndAnEmptiedFieldGetsTheOpeningNameBack)
{
    ChannelRef const speed = makeChannel(QStringLiteral("Speed"));
    ChannelPropertiesToolWindow window(speed, nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Speed Properties"));
    QLineEdit* name = window.form()->lineEditName;
    // With everything selected, the first key replaces "Speed" instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Ve"));
    EXPECT_EQ(speed->getDisplayName(), QStringLiteral("Ve"));
    QTest::keyClick(name, Qt::Key_L);
    EXPECT_EQ(speed->getDisplayName(), QStringLiteral("Vel"));

    // Emptying the field never leaves the channel nameless; leaving it restores the first name.
    name->clear();
    EXPECT_EQ(speed->getDisplayName(), QStringLiteral("Vel"));
    // Sent by hand, since clear() does not emit it. The name that returns is the opening "Speed",
    // not the last good one, "Vel".
    emit name->editingFinished();
    EXPECT_EQ(name->text(), QStringLiteral("Speed"));
    EXPECT_EQ(speed->getDisplayName(), QStringLiteral("Speed"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Speed Properties"));

    QLineEdit* shortName = window.form()->lineEditShortName;
    shortName->setText(QStringLiteral("V"));
    EXPECT_EQ(speed->getShortDisplayName(), QStringLiteral("V"));
    shortName->clear();
    emit shortName->editingFinished();
    EXPECT_EQ(speed->getShortDisplayName(), QStringLiteral("Spe"));
}

// Unlike in the channel dialog, a unit chosen here stays with the one channel: "Distance" goes to
// kilometres and "GPS Distance" keeps its metres.
TEST_F(ChannelPropertiesToolWindowTest, SmoothingScalingAndUnitGoStraightToThisChannelAlone)
{
    ChannelRef const distance = makeChannel(QStringLiteral("Distance"), Channel::TYPE_DISTANCE);
    ChannelRef const gpsDistance = makeChannel(QStringLiteral("GPS Distance"), Channel::TYPE_GPS_DISTANCE);
    for (ChannelRef const& channel : {distance, gpsDistance})
        channel->setDisplayUnit(Unit::getSpecificUnit(Unit::METERS));
    distance->setSmoothing(0);
    ChannelPropertiesToolWindow window(distance, nullptr);
    QSlider* slider = window.form()->sliderSmoothing;
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_EQ(window.form()->labelSmoothing->text(), QStringLiteral("0 ms"));
    EXPECT_FALSE(window.form()->chkScaled->isChecked());

    slider->setValue(550);
    EXPECT_EQ(distance->getSmoothing(), 550.0);
    slider->setValue(slider->minimum());
    // The slider's minimum is stored as 0.0, not as the number of that position.
    EXPECT_EQ(distance->getSmoothing(), 0.0);
    EXPECT_EQ(window.form()->labelSmoothing->text(), QStringLiteral("0 ms"));

    window.form()->chkScaled->setChecked(true);
    EXPECT_EQ(distance->getDisplayBounds(), qMakePair(0.0, 1.0));
    window.form()->chkScaled->setChecked(false);
    // Unscaled means NaN bounds, which only isnan() can detect.
    EXPECT_TRUE(std::isnan(distance->getDisplayBounds().first));

    QComboBox* units = window.form()->comboUnit;
    units->setCurrentIndex(units->findData(int(Unit::KILOMETERS)));
    EXPECT_EQ(distance->getDisplayUnit()->specific, Unit::KILOMETERS);
    EXPECT_EQ(gpsDistance->getDisplayUnit()->specific, Unit::METERS);
}

TEST_F(ChannelPropertiesToolWindowTest, NoDisplayUnitDisablesTheListAndNoChannelShowsNothing)
{
    ChannelRef const bare = makeChannel(QStringLiteral("Bare"));
    // Without a unit there is no unit type to list alternatives for, so the combo box stays empty.
    bare->setDisplayUnit(nullptr);
    ChannelPropertiesToolWindow window(bare, nullptr);
    EXPECT_EQ(window.form()->comboUnit->count(), 0);
    EXPECT_FALSE(window.form()->comboUnit->isEnabled());
    window.makeReadOnly();
    EXPECT_FALSE(window.form()->lineEditName->isEnabled());
    EXPECT_FALSE(window.form()->chkScaled->isEnabled());

    ChannelPropertiesToolWindow none(ChannelRef(), nullptr);
    // Nothing is queued to close this window, so exec() has to return by itself. If it entered its
    // event loop, the test would hang.
    EXPECT_EQ(none.exec(), QDialog::Rejected);
    EXPECT_FALSE(none.isVisible());
}

TEST_F(ChannelPropertiesToolWindowTest, ALongChannelNameAndItsSettingsShowWhole)
{
    ChannelRef const acceleration
        = makeChannel(QStringLiteral("GPS Longitudinal Acceleration"), Channel::TYPE_LONGITUDINAL_ACCELERATION);
    // The long name, its unit and a four-digit smoothing value together put the layout under
    // pressure.
    acceleration->setDisplayUnit(Unit::getSpecificUnit(Unit::GRAVITY));
    acceleration->setSmoothing(1250);
    ChannelPropertiesToolWindow window(acceleration, nullptr);
    window.show();
    // Sizes are final only once the window is exposed and the layout has settled, so the texts are
    // measured after both.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pellwick::test::settleLayout();
    EXPECT_EQ(pellwick::test::cutTexts(&window), QStringList());
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + QStringLiteral("/channel-properties.png"));
}

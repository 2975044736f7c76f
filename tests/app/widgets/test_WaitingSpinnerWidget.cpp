#include "widgets/WaitingSpinnerWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>

TEST(WaitingSpinnerWidget, StartsHiddenWithTheDefaultGeometryAndInterval)
{
    QWidget parent;
    parent.resize(200, 100);
    WaitingSpinnerWidget spinner(&parent);
    EXPECT_TRUE(spinner.isHidden());
    EXPECT_FALSE(spinner.isSpinning());
    EXPECT_EQ(spinner.timerInterval(), 31); // 1000 / (20 lines * pi/2 turns per second)
    EXPECT_EQ(spinner.size(), QSize(40, 40)); // 2 * (inner radius 10 + length 10); width not counted
    spinner.setLineWidth(30);
    EXPECT_EQ(spinner.size(), QSize(40, 40));
    spinner.setInnerRadius(5);
    spinner.setLineLength(7);
    EXPECT_EQ(spinner.size(), QSize(24, 24));
}

TEST(WaitingSpinnerWidget, RoundnessIsClampedToPercent)
{
    WaitingSpinnerWidget spinner;
    struct Case { double given; double stored; };
    for (Case const c : {Case{150, 100}, Case{-5, 0}, Case{42.5, 42.5}, Case{100, 100}}) {
        spinner.setRoundness(c.given);
        EXPECT_EQ(spinner.roundness(), c.stored) << c.given;
    }
}

TEST(WaitingSpinnerWidget, StartCentresDisablesAndStepsStopRestores)
{
    QWidget parent;
    parent.resize(201, 101);
    WaitingSpinnerWidget spinner(&parent);
    parent.show();
    spinner.start();
    EXPECT_TRUE(spinner.isSpinning());
    EXPECT_TRUE(spinner.isVisible());
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_EQ(spinner.pos(), QPoint(201 / 2 - 20, 101 / 2 - 20));
    EXPECT_EQ(spinner.currentCounter(), 0);
    // Each step of the widget's timer moves the bright bar one line on, round the ring. No event
    // loop runs here, so the steps are the test's own.
    QTimer* const steps = spinner.findChild<QTimer*>();
    ASSERT_TRUE(steps);
    EXPECT_TRUE(steps->isActive());
    EXPECT_EQ(steps->interval(), spinner.timerInterval());
    QMetaObject::invokeMethod(steps, "timeout");
    QMetaObject::invokeMethod(steps, "timeout");
    EXPECT_EQ(spinner.currentCounter(), 2);
    for (int i = 2; i < spinner.numberOfLines(); ++i)
        QMetaObject::invokeMethod(steps, "timeout");
    EXPECT_EQ(spinner.currentCounter(), 0);

    spinner.setNumberOfLines(12);
    EXPECT_EQ(spinner.currentCounter(), 0);
    EXPECT_EQ(spinner.timerInterval(), int(1000 / (12 * spinner.revolutionsPersSecond()))); // 53 ms
    EXPECT_EQ(spinner.timerInterval(), 53);

    spinner.stop();
    EXPECT_FALSE(spinner.isSpinning());
    EXPECT_TRUE(spinner.isHidden());
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(spinner.currentCounter(), 0);
}

TEST(WaitingSpinnerWidget, StopWithoutStartEnablesTheParentAndUncentredSpinnersStayPut)
{
    QWidget parent;
    parent.resize(300, 300);
    parent.setEnabled(false);
    WaitingSpinnerWidget spinner(&parent, false, true);
    spinner.move(3, 4);
    spinner.stop();
    EXPECT_TRUE(parent.isEnabled());
    spinner.start();
    EXPECT_EQ(spinner.pos(), QPoint(3, 4));
    spinner.stop();

    WaitingSpinnerWidget window(Qt::ApplicationModal, nullptr, true, true);
    window.move(7, 9);
    window.start();
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    window.stop();
}

TEST(WaitingSpinnerWidget, TrailFadesBehindTheBrightBar)
{
    QColor const black(Qt::black);
    // Threshold with the defaults: ceil(19 * 0.8) = 16; the step is (1 - min) / 17.
    double const minimum = 3.14159265358979 / 100.0;
    double const step = (1.0 - minimum) / 17.0;
    EXPECT_EQ(WaitingSpinnerWidget::currentLineColor(0, 20, 80, 3.14159265358979, black), black);
    EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(1, 20, 80, 3.14159265358979, black).alphaF(), 1 - step, 1e-3);
    EXPECT_NEAR(
        WaitingSpinnerWidget::currentLineColor(16, 20, 80, 3.14159265358979, black).alphaF(), 1 - 16 * step, 1e-3);
    EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(17, 20, 80, 3.14159265358979, black).alphaF(), minimum, 1e-3);
    EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary(3, 5, 20), 2);
    EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary(5, 3, 20), 18);
}

TEST(WaitingSpinnerWidget, PaintsTheBrightBarDarkAndTheTrailFainter)
{
    WaitingSpinnerWidget spinner(nullptr, false, false);
    spinner.setLineWidth(4);
    QImage const image = spinner.grab().toImage();
    ASSERT_EQ(image.size(), QSize(40, 40));
    // Black bars over the window background: the fainter a bar, the lighter its pixels.
    int const background = qGray(image.pixel(20, 20)); // the hub is empty
    // Bar 0 points right from the centre: between inner radius and the end of the bar.
    int const bright = qGray(image.pixel(20 + 15, 20));
    // Bar 5 points straight down (90 degrees), far back in the trail.
    int const behind = qGray(image.pixel(20, 20 + 15));
    EXPECT_LT(bright, 10);
    EXPECT_GT(behind, bright + 50);
    EXPECT_LT(behind, background);
}

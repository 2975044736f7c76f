// Clickable labels: click against double click by the timer, hovering from the cursor position,
// the close cross, the track header strip and the elided label, checked through their signals,
// their timers and grabbed images.

#include "widgets/Labels.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// A label shown on screen, with helpers that move the cursor and send mouse input to it.
class LabelFixture : public ::testing::Test
{
protected:
    // Each test begins with the label exposed and the cursor off it. moveAway comes last because
    // mapToGlobal gives the real screen position once the window has been placed, and because
    // hover counts in the tests start from the not-hovered state.
    void SetUp() override
    {
        label.setText("text");
        label.resize(40, 20);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        moveAway();
    }
    void hover()
    {
        // The label judges hovering from the cursor position, so the real cursor is moved before
        // the Enter event is sent. An event alone would leave the two in disagreement.
        QCursor::setPos(label.mapToGlobal(QPoint(20, 10)));
        QTest::mouseMove(&label, QPoint(20, 10));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&label, &enter);
    }
    void moveAway()
    {
        // The point (300, 300) lies far outside the 40 x 20 label. The Leave event follows the
        // move, so the label finds the cursor gone when it handles the event.
        QCursor::setPos(label.mapToGlobal(QPoint(300, 300)));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &leave);
    }
    void press() { QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(20, 10)); }
    void release() { QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(20, 10)); }
    // Sends the bare double-click event, so a test has to spell out the presses and releases
    // around it in the order a platform delivers them.
    void doubleClickEvent()
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(20, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &event);
    }

    // Built anew for each test, so a running timer, a set icon or a hover state cannot carry over
    // from one test to the next.
    ClickableLabel label;
};

TEST_F(LabelFixture, ClickTimerIsZeroWithoutADoubleClickReceiverAnd200WithOne)
{
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    hover();
    press();
    release();
    EXPECT_TRUE(label.clickTimer().isActive());
    EXPECT_EQ(label.clickTimer().interval(), 0);
    EXPECT_EQ(clicked.count(), 0) << "not before the event loop turns";
    // A zero timer fires on the next turn of the event loop, which wait runs. The 30000 ms are an
    // upper bound for slow machines, as wait returns at the signal.
    ASSERT_TRUE(clicked.wait(30000));
    EXPECT_EQ(clicked.count(), 1);

    // Connecting this spy is what gives doubleClicked its receiver and so changes the delay. It
    // must therefore be made after the zero-interval checks above.
    QSignalSpy doubled(&label, &ClickableLabel::doubleClicked);
    press();
    release();
    EXPECT_TRUE(label.clickTimer().isActive());
    EXPECT_EQ(label.clickTimer().interval(), ClickableLabel::DOUBLE_CLICK_DELAY_MS);
    ASSERT_TRUE(clicked.wait(30000));
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(doubled.count(), 0);
}

TEST_F(LabelFixture, DoubleClickEmitsOnlyDoubleClicked)
{
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy doubled(&label, &ClickableLabel::doubleClicked);
    hover();
    press();
    release();
    press();
    // The first release has already started the click timer, so this event has to stop it;
    // otherwise a click would follow the double click.
    doubleClickEvent();
    release();
    // wait counts just the signals that arrive while it runs, so doubleClicked has to come from
    // the event loop after the last release, not from inside the event handler.
    ASSERT_TRUE(doubled.wait(30000));
    QCoreApplication::processEvents(); // with no click timer running, nothing can follow
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(label.clickTimer().isActive());
}

TEST_F(LabelFixture, ReleaseOffTheLabelEmitsNothingAndOtherButtonsAskForAMenu)
{
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy menu(&label, &QWidget::customContextMenuRequested);
    QSignalSpy hovered(&label, &ClickableLabel::hoverChanged);
    hover();
    press();
    // Leaving before the release is what cancels the click: the button goes up while the cursor is
    // no longer over the label.
    moveAway();
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(label.clickTimer().isActive());
    QCoreApplication::processEvents(); // with no click timer running, nothing can follow
    EXPECT_EQ(clicked.count(), 0);
    // One change from hover and one from moveAway. The leave in SetUp is not counted, as the spy
    // did not exist then.
    ASSERT_EQ(hovered.count(), 2);
    EXPECT_TRUE(hovered.at(0).first().toBool());
    EXPECT_FALSE(hovered.at(1).first().toBool());

    hover();
    // The point (7, 8) differs from the (20, 10) used elsewhere, which shows that the menu request
    // carries the position of this very press.
    QTest::mousePress(&label, Qt::RightButton, {}, QPoint(7, 8));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.first().first().toPoint(), QPoint(7, 8));
    EXPECT_EQ(label.stateFlags(), ClickableLabel::Hovered) << "a right press does not press the label";
}

TEST_F(LabelFixture, IconsPerStateAndTextWithoutIcons)
{
    // Each icon has one solid colour, so the single pixel (8, 8) in its middle tells which of them
    // the label shows.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap green(16, 16);
    green.fill(Qt::green);
    EXPECT_EQ(label.text(), "text");
    label.setHoverIcon(QIcon(green), 16);
    EXPECT_FALSE(label.hoverHighlight()) << "a hover icon turns the shade off";
    EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull()) << "no normal icon: nothing but text";
    EXPECT_EQ(label.text(), "text");
    hover();
    ASSERT_FALSE(label.pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).toImage().pixel(8, 8), QColor(Qt::green).rgb());
    // Set while the label is already hovered. The press then has to show red although the green
    // hover icon still applies, so pressed wins over hovered.
    label.setPressedIcon(QIcon(red), 16);
    press();
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).toImage().pixel(8, 8), QColor(Qt::red).rgb());
    release();
    moveAway();
    EXPECT_EQ(label.text(), "text") << "clearing the icon keeps the text";
}

TEST_F(LabelFixture, ShadeWhileHoveredFadesOutInFiveSteps)
{
    hover();
    label.repaint();
    EXPECT_EQ(label.highlightAlpha(), ClickableLabel::HIGHLIGHT_ALPHA);
    EXPECT_TRUE(label.hoverFadeTimer().isActive());
    moveAway();
    // The timeout handler is called directly, so the steps do not depend on the clock. Each call
    // takes 10 off, and the sixth shows that the value stays at 0 instead of going on to -10.
    QList<int> steps;
    for (int i = 0; i < 6; ++i) {
        label.handleHoverFadeTimeout();
        steps << label.highlightAlpha();
    }
    EXPECT_EQ(steps, (QList<int>{40, 30, 20, 10, 0, 0}));
    EXPECT_FALSE(label.hoverFadeTimer().isActive());
}

// Dark pixels of the close cross inside its 11 x 11 box near the right edge.
int crossPixels(QImage const& image)
{
    // For a 40 x 20 image r is 39 and m is 9, so the loops visit x from 19 to 30 and y from 3 to
    // 14. The image must be at least 21 wide and 13 high, or pixels outside it would be read.
    int const r = image.width() - 1;
    int const m = (image.height() - 1) / 2;
    int dark = 0;
    for (int x = r - 20; x <= r - 9; ++x)
        for (int y = m - 6; y <= m + 5; ++y)
            dark += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
    return dark;
}

TEST(CloseLabel, CrossOnlyWhileHoveredAndNotPressed)
{
    QWidget window;
    window.setStyleSheet("background: white");
    auto* label = new CloseLabel(&window);
    // With the shade off, the cross is what hovering adds to the grabbed image, and the dark pixel
    // count is not disturbed.
    label->setHoverHighlight(false);
    label->setGeometry(10, 10, 40, 20);
    window.resize(80, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The point (70, 35) is inside the window but beyond the label, which ends at x 49 and y 29.
    QCursor::setPos(window.mapToGlobal(QPoint(70, 35)));
    EXPECT_EQ(crossPixels(label->grab().toImage()), 0);

    QCursor::setPos(label->mapToGlobal(QPoint(20, 10)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(label, &enter);
    ASSERT_EQ(label->stateFlags(), ClickableLabel::Hovered);
    int const shown = crossPixels(label->grab().toImage());
    // Two crossing diagonals of eleven share their centre and cover 21 pixels, so a bound of 11
    // leaves room for pixels painted lighter than the limit of 60.
    EXPECT_GE(shown, 11) << "two diagonals of eleven pixels";

    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(crossPixels(label->grab().toImage()), 0) << "not while pressed";
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(crossPixels(label->grab().toImage()), shown);
}

TEST(TrackLabel, GradientTitleElidedAndCloseForwarded)
{
    QString const title = "A very long track layout name that cannot fit in the strip at all";
    QWidget window; // a top-level strip's minimum width would go to the platform window
    TrackLabel& strip = *new TrackLabel(title, &window);
    strip.resize(200, 24);
    window.resize(200, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(strip.minimumWidth(), 65);
    EXPECT_EQ(strip.closeLabel()->width(), 25);
    EXPECT_FALSE(strip.closeLabel()->hoverHighlight());

    QString const shown = strip.displayedTitle();
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    QFont bold = strip.font();
    bold.setWeight(QFont::Bold);
    // Measured in bold, the weight the title is drawn in; the normal weight would come out
    // narrower. At a width of 200 the shortened title may take up 160 pixels.
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(shown), strip.width() - 40);

    QImage const image = strip.grab().toImage();
    // Column 170 lies in the part kept free of title ink, from x 166 on, so the first and last
    // rows there show the bare gradient. The tolerance of 2 absorbs rounding.
    QRgb const top = image.pixel(strip.width() - 30, 0);
    QRgb const bottom = image.pixel(strip.width() - 30, image.height() - 1);
    EXPECT_NEAR(qRed(top), 204, 2);
    EXPECT_NEAR(qRed(bottom), 178, 2);
    EXPECT_EQ(qRed(top), qBlue(top)) << "grey";
    // No ink of the title in the room left for the close cross.
    for (int x = strip.width() - 34; x < strip.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_GT(qGray(image.pixel(x, y)), 150) << x << "," << y;

    QSignalSpy clicked(&strip, &TrackLabel::clicked);
    // The signal is emitted directly, so this checks the forwarding alone, without hovering,
    // pressing or the click timer.
    emit strip.closeLabel()->clicked();
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ElidedLabel, DrawsItsOwnTextShortenedToItsWidth)
{
    ElidedLabel label;
    // Two hundred wide letters cannot fit into 60 pixels, so the label has to shorten them. The
    // fixed black on white lets the count below tell ink from background.
    label.setElidedText(QString(200, 'W'));
    label.resize(60, 20);
    label.setStyleSheet("background: white; color: black");
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_TRUE(label.text().isEmpty()) << "independent of the label's own text";
    QImage const image = label.grab().toImage();
    int ink = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 20);
}

} // namespace

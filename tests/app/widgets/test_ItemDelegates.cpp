// The value-bar delegate's geometry and drawing, the click delegate, the right-text delegate and
// the wait button.

#include "widgets/ItemDelegates.h"
#include "widgets/WaitButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <cmath>

namespace {

using Bar = ProgressBarItemDelegate;

// Tests item delegates and wait buttons by the pixels, rectangles, return values and signals they
// produce. Bar geometry is checked first as pure arithmetic, and the painting tests then look for
// the same edges in an off-screen image. The other delegates are fed hand-made events or painted
// directly, with no view involved. The wait button test runs once for each of two button types and
// follows the position of the animation through a resize.
TEST(ProgressBarItemDelegate, BarGeometry)
{
    double const nan = std::nan("");
    // A full bar is W - 2 = 98 pixels long and covers 9 to 106. Half way gives 49 pixels, 9 to 57.
    QRect const cell(10, 0, 100, 20); // x1 = 10, W = 100
    struct Case
    {
        char const* name;
        double value, minimum, maximum;
        int left, right; // inclusive; right < left means no bar
    };
    QList<Case> const cases{
        {"at the minimum", 5, 5, 15, 0, -1},
        {"below the minimum", 1, 5, 15, 0, -1},
        {"NaN", nan, 5, 15, 0, -1},
        {"minimum equals maximum", 5, 5, 5, 0, -1},
        {"at the maximum: W - 2 wide from x1 - 1", 15, 5, 15, 9, 106},
        {"above the maximum", 99, 5, 15, 9, 106},
        {"half way", 10, 5, 15, 9, 57}, // length 49: right = 10 + 49 - 2
        {"reversed bounds", 10, 15, 5, 9, 57},
    };
    for (Case const& c : cases) {
        QRect const bar = Bar::barRect(cell, c.value, c.minimum, c.maximum);
        // Cases without a bar have no edges to compare, so they end here.
        if (c.right < c.left) {
            EXPECT_TRUE(bar.isNull()) << c.name;
            continue;
        }
        EXPECT_EQ(bar.left(), c.left) << c.name;
        EXPECT_EQ(bar.right(), c.right) << c.name;
        EXPECT_EQ(bar.top(), 3) << c.name;
        EXPECT_EQ(bar.bottom(), 16) << c.name;
    }
    // The usual start one pixel left of the cell would be -1 here and is held at 0.
    EXPECT_EQ(Bar::barRect(QRect(0, 0, 50, 20), 1, 0, 1).left(), 0) << "a cell at x 0 starts the bar at 0";
    EXPECT_TRUE(Bar::barRect(QRect(0, 0, 1, 20), 1, 0, 1).isNull()) << "a cell one pixel wide has no room";
}

// Paints one cell whose item carries all its values as roles, with a range from 0 to 10. The image
// is larger than the cell and filled with blue, so pixels that were not painted stand out from the
// white cell background.
class BarPainting : public ::testing::Test
{
protected:
    QImage paint(double value, bool selected = false)
    {
        QStandardItemModel model;
        auto* item = new QStandardItem;
        item->setData(true, Bar::DrawBarRole);
        item->setData(value, Bar::ValueRole);
        item->setData(0.0, Bar::MinimumRole);
        item->setData(10.0, Bar::MaximumRole);
        item->setData(QColor(200, 0, 0), Bar::ColorRole);
        item->setData(QBrush(Qt::white), Qt::BackgroundRole);
        model.appendRow(item);

        QImage image(130, 24, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QStyleOptionViewItem option;
        // The cell covers x 10 to 109 and y 2 to 21, so the bar rows 3 to 16 of the geometry test
        // become 5 to 18 here.
        option.rect = QRect(10, 2, 100, 20);
        // The active state makes the style read the Active colour group, the one whose highlight
        // is set below.
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        option.palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 200, 0));
        QPainter painter(&image);
        Bar delegate;
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    }
    // The thresholds leave room for the shades of the gradient. White fails on its green, and the
    // blue fill and green highlight fail on their lack of red.
    static bool isBar(QRgb pixel) { return qRed(pixel) > 100 && qGreen(pixel) < 50 && qBlue(pixel) < 50; }
};

TEST_F(BarPainting, FullBarCoversTheCellLessTwoPixels)
{
    QImage const image = paint(10);
    int const y = 12;
    EXPECT_TRUE(isBar(image.pixel(9, y)));
    EXPECT_TRUE(isBar(image.pixel(106, y)));
    EXPECT_FALSE(isBar(image.pixel(107, y)));
    EXPECT_EQ(image.pixel(108, y), qRgb(255, 255, 255)) << "the cell's own background";
    // Row 3 lies inside the cell but above the top of the bar at row 5.
    EXPECT_EQ(image.pixel(60, 3), qRgb(255, 255, 255)) << "no bar in the top margin";
    // Lighter at the top of the bar than at its bottom.
    EXPECT_GT(qRed(image.pixel(50, 5)), qRed(image.pixel(50, 18)));
}

TEST_F(BarPainting, NoBarAtTheMinimumAndHighlightWhenSelected)
{
    QImage const empty = paint(0);
    for (int x = 0; x < empty.width(); ++x)
        ASSERT_FALSE(isBar(empty.pixel(x, 12))) << x;
    // The value is at the minimum again, so no bar hides the highlight, which must win over the
    // item's white background.
    QImage const selected = paint(0, true);
    EXPECT_EQ(selected.pixel(60, 12), qRgb(0, 200, 0)) << "selected cells draw on the highlight colour";
}

TEST(ItemClickDelegate, ConsumesTheLeftPressOnlyAndEmits)
{
    QStandardItemModel model;
    auto* item = new QStandardItem("checkable");
    // Checkable on purpose: a standard delegate would toggle such an item on a click, which the
    // last check rules out.
    item->setCheckable(true);
    model.appendRow(item);
    ItemClickDelegate delegate;
    QSignalSpy clicked(&delegate, &ItemClickDelegate::itemClicked);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 20);
    QModelIndex const index = model.index(0, 0);
    auto const send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(5, 5), button, button, Qt::NoModifier);
        // Called through the base class, where editorEvent is public. The result true means that
        // the event was consumed.
        return static_cast<QAbstractItemDelegate&>(delegate).editorEvent(&event, &model, option, index);
    };
    EXPECT_TRUE(send(QEvent::MouseButtonPress, Qt::LeftButton));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toModelIndex(), index);
    EXPECT_FALSE(send(QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, Qt::LeftButton));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(item->checkState(), Qt::Unchecked) << "no check-box toggling by the base delegate";
}

TEST(RightAlignedTextDelegate, DrawsTheRightTextAtTheRightEnd)
{
    QStandardItemModel model;
    // The normal text is empty, so any ink in the image comes from the right-hand text.
    auto* item = new QStandardItem("");
    item->setData("WWWW", RightAlignedTextDelegate::RightTextRole);
    model.appendRow(item);
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        RightAlignedTextDelegate delegate;
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // Looks for a dark pixel in the columns from `from` up to but not including `to`. Faint edges
    // from text smoothing, at grey 128 or lighter, do not count.
    auto const inkIn = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(120, 195));
    EXPECT_FALSE(inkIn(0, 100));
    EXPECT_FALSE(inkIn(196, 200)) << "five pixels kept free at the right";
}

// An empty fixture template; the typed suite runs the same test body with both button classes.
template <class Button>
class WaitButtons : public ::testing::Test
{
};
using WaitButtonTypes = ::testing::Types<WaitButton, WaitToolButton>;
TYPED_TEST_SUITE(WaitButtons, WaitButtonTypes);

TYPED_TEST(WaitButtons, WaitingStartsStopsAndFollowsResizes)
{
    TypeParam button;
    button.resize(120, 30);
    // A child widget counts as visible only while its parent is shown, so the visibility checks
    // below need this.
    button.show();
    button.stopWaiting(); // without a start: only hides
    EXPECT_FALSE(button.isWaiting());
    EXPECT_FALSE(button.animation()->isVisible());
    button.startWaiting();
    EXPECT_TRUE(button.isWaiting());
    EXPECT_TRUE(button.animation()->isVisible());
    // The animation sits 26 pixels from the right edge, at x 94. Vertically it uses height - 1 in
    // whole numbers: 29 / 2 - 7 = 7.
    EXPECT_EQ(button.animation()->pos(), QPoint(120 - 26, 29 / 2 - 7));
    EXPECT_EQ(button.animation()->size(), QSize(TypeParam::ANIMATION_SIZE, TypeParam::ANIMATION_SIZE));
    button.resize(200, 41);
    // The resize alone is not relied on to move the animation. Grabbing renders the button at
    // once, and the paint puts it at x 174 and y 40 / 2 - 7 = 13.
    button.grab(); // paints
    EXPECT_EQ(button.animation()->pos(), QPoint(200 - 26, 40 / 2 - 7)) << "placed again by the next paint";
    button.stopWaiting();
    EXPECT_FALSE(button.isWaiting());
    EXPECT_FALSE(button.animation()->isVisible());
}

} // namespace

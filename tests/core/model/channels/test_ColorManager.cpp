/*
 * Checks which colours the manager hands out, how it takes them back and how it draws a colour
 * swatch. checkoutColor without an argument picks the next hue from a fixed sequence, avoiding
 * those in use; with an argument it records the given colour. returnColor and clear free colours
 * again, so the result of a checkout depends on the calls before it, and each test starts with its
 * own manager.
 */
#include "model/channels/ColorManager.h"

#include <gtest/gtest.h>

namespace {

QList<int> hues(QList<QColor> const& colours)
{
    QList<int> result;
    for (QColor const& c : colours)
        result.append(c.hsvHue());
    return result;
}

} // namespace

TEST(ColorManager, FirstHuesComeInTheSequenceOrder)
{
    ColorManager manager;
    QList<int> got;
    for (int i = 0; i < 13; ++i)
        got.append(manager.checkoutColor().hsvHue());
    // Each hue is the one before plus 138, wrapped at 359: 276 + 138 = 414, which gives 55.
    QList<int> const expected{0, 138, 276, 55, 193, 331, 110, 248, 27, 165, 303, 82, 220};
    EXPECT_EQ(got, expected);
    QColor const first = manager.getColorsInUse().constFirst();
    EXPECT_EQ(first, QColor::fromHsv(0, 255, 255, 255));
    EXPECT_EQ(first.hsvSaturation(), 255);
    EXPECT_EQ(first.value(), 255);
    EXPECT_EQ(first.alpha(), 255);
}

TEST(ColorManager, ReturnedHueIsReused)
{
    ColorManager manager;
    QColor const red = manager.checkoutColor();
    manager.checkoutColor();
    manager.returnColor(red);
    EXPECT_EQ(hues(manager.getColorsInUse()), QList<int>{138});
    EXPECT_EQ(manager.checkoutColor().hsvHue(), 0);
    // A free hue later in the sequence than another free one is not taken first.
    ColorManager other;
    for (int i = 0; i < 4; ++i)
        other.checkoutColor();
    // The colours are built anew, so they are matched by value. 276 is returned first, yet 138 is
    // taken next because it comes earlier in the sequence.
    other.returnColor(QColor::fromHsv(276, 255, 255, 255));
    other.returnColor(QColor::fromHsv(138, 255, 255, 255));
    EXPECT_EQ(other.checkoutColor().hsvHue(), 138);
}

TEST(ColorManager, AchromaticColourBlocksNoHue)
{
    ColorManager manager;
    // Grey has no hue and Qt reports -1 for it, so hue 0 must still be free.
    QColor const grey(128, 128, 128);
    EXPECT_EQ(manager.checkoutColor(grey), grey);
    EXPECT_EQ(manager.checkoutColor().hsvHue(), 0);
    EXPECT_EQ(manager.getColorsInUse().size(), 2);
}

TEST(ColorManager, WhenEveryHueIsTakenTheSequenceStartsAgain)
{
    QList<int> all;
    // Hues 0 to 358 are all those the sequence can reach, since 359 is prime and steps of 138 pass
    // through every one.
    for (int hue = 0; hue < 359; ++hue)
        all.append(hue);
    EXPECT_EQ(ColorManager::chooseHue(all), 0);
    QList<int> zeroTwice = all;
    zeroTwice.append(0);
    // Hue 0 is now used twice and the others once, so the choice moves on to 138.
    EXPECT_EQ(ColorManager::chooseHue(zeroTwice), 138);
    EXPECT_EQ(ColorManager::chooseHue({}), 0);
    EXPECT_EQ(ColorManager::chooseHue({-1, -1}), 0);

    ColorManager manager;
    for (int hue = 0; hue < 359; ++hue)
        manager.checkoutColor(QColor::fromHsv(hue, 255, 255, 255));
    EXPECT_EQ(manager.checkoutColor().hsvHue(), 0);
    EXPECT_EQ(manager.checkoutColor().hsvHue(), 138);
}

TEST(ColorManager, ReturnAndClear)
{
    ColorManager manager;
    // Returning a colour that was never checked out must do no harm.
    manager.returnColor(Qt::red);
    manager.clear();
    EXPECT_TRUE(manager.getColorsInUse().isEmpty());
    manager.checkoutColor(Qt::blue);
    manager.checkoutColor(Qt::blue);
    manager.returnColor(Qt::blue);
    // The same colour can be in use twice, and one return frees only one of them.
    EXPECT_EQ(manager.getColorsInUse().size(), 1);
    manager.clear();
    EXPECT_TRUE(manager.getColorsInUse().isEmpty());
}

TEST(ColorManager, SwatchIsA13By13RectangleAtOneOneFor16By16)
{
    QImage const image = ColorManager::newSwatchImage(QColor(Qt::red), 16, 16);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // Outline from (1, 1) to (14, 14): 13 pixels apart; everything outside is transparent.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(qAlpha(image.pixel(i, 0)), 0) << i;
        EXPECT_EQ(qAlpha(image.pixel(0, i)), 0) << i;
        EXPECT_EQ(qAlpha(image.pixel(i, 15)), 0) << i;
        EXPECT_EQ(qAlpha(image.pixel(15, i)), 0) << i;
    }
    for (int i = 1; i <= 14; ++i) {
        EXPECT_EQ(image.pixel(i, 1), qRgb(0, 0, 0)) << i;
        EXPECT_EQ(image.pixel(1, i), qRgb(0, 0, 0)) << i;
        EXPECT_EQ(image.pixel(i, 14), qRgb(0, 0, 0)) << i;
        EXPECT_EQ(image.pixel(14, i), qRgb(0, 0, 0)) << i;
    }
    // Inside: lighter at the top, the colour itself near the bottom.
    QColor const top = QColor::fromRgb(image.pixel(7, 2));
    // Row 13 is the last one inside the outline, which runs along row 14.
    QColor const bottom = QColor::fromRgb(image.pixel(7, 13));
    EXPECT_EQ(qAlpha(image.pixel(7, 7)), 255);
    EXPECT_EQ(bottom.rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(top.rgb(), QColor(Qt::red).lighter(150).rgb());
}

TEST(ColorManager, InvalidColourGivesATransparentSwatch)
{
    QImage const image = ColorManager::newSwatchImage(QColor(), 16, 16);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // ASSERT ends the test at the first visible pixel instead of reporting up to 256 of them.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(ColorManager, RandomColourIsSaturatedAndBright)
{
    for (int i = 0; i < 20; ++i) {
        QColor const c = ColorManager::randomColor();
        // Qt gives -1 as the hue of a colour without one, so this also rules out greys.
        EXPECT_GE(c.hsvHue(), 0);
        // The hue stays within 0 to 255, although HSV hues run up to 359.
        EXPECT_LE(c.hsvHue(), 255);
        EXPECT_EQ(c.hsvSaturation(), 255);
        EXPECT_EQ(c.value(), 255);
    }
}

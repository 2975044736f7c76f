// The boxes of a text item and of an axis label, in widget pixels.

#include "plots/base/AxisLabelBox.h"
#include "plots/base/JyxItemText.h"
#include "plots/base/JyxPlot.h"

#include <gtest/gtest.h>

namespace {

// The position alignment says which point of the box sits on the item's position. One box of known
// size goes through four alignments, so a wrong offset shows in plain numbers.
TEST(JyxItemText, BoxFollowsThePositionAlignment)
{
    JyxPlot plot;
    plot.resize(300, 200);
    // The constructor registers the item with the plot, which owns it from then on. That is why it
    // leaves through removeItem() and not through a delete.
    auto* text = new JyxItemText(&plot);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->setText(QStringLiteral("8"));
    QFont font = text->font();
    font.setPixelSize(8);
    text->setFont(font);
    QRect const measured = QFontMetrics(text->font()).boundingRect(QRect(), Qt::TextDontClip | Qt::AlignCenter,
                                                                   QStringLiteral("8"));
    // A larger text would make the padding below negative. With a measured width of 5, the left
    // padding becomes 35 and the box 40 wide, whatever font is installed.
    ASSERT_LE(measured.width(), 40);
    ASSERT_LE(measured.height(), 12);
    // Padding makes the box exactly 40 x 12.
    text->setPadding(QMargins(40 - measured.width(), 12 - measured.height(), 0, 0));
    text->position->setCoords(100.4, 50);

    struct Case
    {
        Qt::Alignment alignment;
        QRectF box;
    };
    // The fraction in x = 100.4 checks that the box lands on whole pixels: centred, it would start
    // at 100.4 - 20 = 80.4 and is expected at 80. In y, centring gives 50 - 6 = 44 and bottom
    // alignment 50 - 12 = 38.
    Case const cases[] = {
        {Qt::AlignCenter, QRectF(80, 44, 40, 12)},
        {Qt::AlignLeft | Qt::AlignTop, QRectF(100, 50, 40, 12)},
        {Qt::AlignRight | Qt::AlignBottom, QRectF(60, 38, 40, 12)},
        {Qt::AlignLeft | Qt::AlignVCenter, QRectF(100, 44, 40, 12)},
    };
    for (Case const& c : cases) {
        text->setPositionAlignment(c.alignment);
        EXPECT_EQ(text->boundingRect(), c.box) << int(c.alignment);
    }
    EXPECT_EQ(plot.itemCount(), 1);
    EXPECT_TRUE(plot.removeItem(text));
}

// Value strings are measured from their glyphs' advances, other strings by laying them out: either
// way the box is the one the font's metrics give the text, for every text alignment.
TEST(JyxItemText, BoxOfAnyStringIsTheMeasuredText)
{
    JyxPlot plot;
    plot.resize(300, 200);
    auto* text = new JyxItemText(&plot);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->position->setCoords(0, 0);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setPadding(QMargins(1, 2, 3, 4));
    QString const strings[] = {QStringLiteral("0"),      QStringLiteral("-12.345"), QStringLiteral("1:23.456"),
                               QStringLiteral("+1,5"),   QStringLiteral("1111.1"),  QStringLiteral("Speed 12"),
                               QStringLiteral("1 2  ")};
    Qt::Alignment const alignments[] = {Qt::AlignTop | Qt::AlignHCenter, Qt::AlignLeft | Qt::AlignTop,
                                        Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignBottom};
    for (int pixelSize : {9, 13, 17}) {
        QFont font = text->font();
        font.setPixelSize(pixelSize);
        text->setFont(font);
        for (Qt::Alignment alignment : alignments) {
            text->setTextAlignment(alignment);
            for (QString const& string : strings) {
                text->setText(string);
                QSize const measured = QFontMetrics(font).boundingRect(QRect(), Qt::TextDontClip | int(alignment),
                                                                       string).size();
                // The padding adds 1 + 3 = 4 to the width and 2 + 4 = 6 to the height.
                EXPECT_EQ(text->boundingRect().size(), QSizeF(measured.width() + 4, measured.height() + 6))
                    << pixelSize << " " << int(alignment) << " " << qPrintable(string);
            }
        }
    }
    EXPECT_TRUE(plot.removeItem(text));
}

TEST(AxisLabelBox, LabelTextFromTheAxisEdgeMovedRightBy10AndWidenedBy10)
{
    JyxPlot plot;
    plot.resize(400, 300);
    plot.setViewport(plot.rect());
    QCPAxisRect* rect = plot.axisRect();
    // Automatic margins would make room for the labels set further down and move the edges the
    // cases count from.
    rect->setAutoMargins(QCP::msNone);
    rect->setMargins(QMargins(50, 20, 60, 30));
    plot.yAxis2->setVisible(true);
    plot.yAxis->setOffset(3);
    plot.yAxis2->setOffset(4);
    plot.replot();
    // The margins take effect with the replot. QRect::right() is the last pixel inside, so 400 -
    // 60 gives 339, not 340.
    ASSERT_EQ(rect->left(), 50);
    ASSERT_EQ(rect->right(), 339);
    QFontMetrics const metrics(plot.font());
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2})
        axis->setLabel(QStringLiteral("Speed"));
    QRect const text = metrics.boundingRect(QRect(), Qt::TextDontClip, QStringLiteral("Speed"));

    struct Case
    {
        QCPAxis* axis;
        int edge;
    };
    // The offsets push the value axes outwards, to 50 - 3 = 47 and 339 + 4 = 343. With the 10
    // added, the yAxis box starts 57 to the right of the measured text.
    Case const cases[] = {{plot.xAxis, 50}, {plot.yAxis, 50 - 3}, {plot.yAxis2, 339 + 4}};
    for (Case const& c : cases) {
        QRect const box = getLabelRect(c.axis, metrics);
        EXPECT_EQ(box.left(), text.left() + c.edge + 10);
        EXPECT_EQ(box.width(), text.width() + 10);
        EXPECT_EQ(box.top(), text.top());
        EXPECT_EQ(box.height(), text.height());
    }
}

} // namespace

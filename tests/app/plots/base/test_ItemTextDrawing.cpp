// Value texts are written from prepared glyphs on raster painters: left-aligned, the picture is
// the one the library's own text drawing gives, for numbers of every kind and colours. (Centred,
// the prepared text stands on a whole pixel where the library may centre it between two.)

#include "plots/base/JyxItemText.h"
#include "plots/base/JyxPlot.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage drawn(bool prepared, QString const& value, QColor const& color, Qt::Alignment alignment)
{
    JyxPlot plot;
    plot.resize(200, 80);
    plot.setBackground(QBrush(QColor(30, 30, 40)));
    plot.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
    QCPItemText* text = prepared ? new JyxItemText(&plot) : new QCPItemText(&plot);
    text->setLayer(QString::fromLatin1(JyxPlot::CURSOR_LAYER));
    text->setClipToAxisRect(false);
    text->setColor(color);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setTextAlignment(alignment);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->position->setCoords(37, 41);
    text->setText(value);
    plot.replot();
    QCoreApplication::processEvents();
    return plot.grab().toImage();
}

} // namespace

TEST(JyxItemText, NumbersLookLikeTheLibrarysText)
{
    QString const values[] = {QStringLiteral("0"), QStringLiteral("-12.345"), QStringLiteral("1:23.456"),
                              QStringLiteral("+1,5"), QStringLiteral("98765.4321")};
    QColor const colors[] = {QColor(240, 140, 20), QColor(20, 200, 90, 128), Qt::white};
    Qt::Alignment const alignments[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignLeft | Qt::AlignVCenter};
    for (QString const& value : values)
        for (QColor const& color : colors)
            for (Qt::Alignment alignment : alignments)
                EXPECT_TRUE(drawn(true, value, color, alignment) == drawn(false, value, color, alignment))
                    << value.toStdString() << " " << color.name(QColor::HexArgb).toStdString() << " "
                    << int(alignment);
}

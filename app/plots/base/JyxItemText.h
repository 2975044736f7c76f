#pragma once
// JyxItemText: a text item that reports the box it is drawn in, so that its owner can refresh
// only that box on screen. Like every item of QCustomPlot 2.1 it registers itself with its plot
// when it is made: remove it with QCustomPlot::removeItem, never with delete.

#include <qcustomplot.h>

#include <QStaticText>

class JyxItemText : public QCPItemText
{
    Q_OBJECT

public:
    explicit JyxItemText(QCustomPlot* plot);

    // The text with its padding, placed by the position alignment at the position's pixel point,
    // rounded to whole pixels. The rotation is not taken into account.
    QRectF boundingRect() const;

protected:
    // Unrotated texts without a frame or fill are drawn from a prepared static text: a moving
    // cursor redraws every value text at each step. Others are drawn by the library.
    void draw(QCPPainter* painter) override;

private:
    // The measured text box, kept while text, font, alignment and padding stay the same: the
    // value texts of a row are measured many times while they are stacked.
    QSizeF textBoxSize() const;

    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable Qt::Alignment m_measuredAlignment;
    mutable QMargins m_measuredPadding;
    mutable QSizeF m_measuredSize;
    mutable bool m_measured = false;
    QStaticText m_staticText;
    QFont m_staticFont;
};

#pragma once
// JyxItemText: a text item that reports the box it is drawn in, so that its owner can refresh
// only that box on screen. Like every item of QCustomPlot 2.1 it registers itself with its plot
// when it is made: remove it with QCustomPlot::removeItem, never with delete.

#include <qcustomplot.h>

class JyxItemText : public QCPItemText
{
    Q_OBJECT

public:
    explicit JyxItemText(QCustomPlot* plot);

    // The text with its padding, placed by the position alignment at the position's pixel point,
    // rounded to whole pixels. The rotation is not taken into account.
    QRectF boundingRect() const;
    // The same box for the text standing at the pixel point.
    QRectF boundingRectAt(QPointF const& point) const;
    // The size of that box, wherever the text stands.
    QSizeF boxSize() const { return textBoxSize(); }

    // True when draw() writes the text from prepared glyphs.
    bool drawnPlainly() const;

protected:
    // Unrotated one-line texts without a frame or fill are drawn on raster painters from prepared
    // glyphs: a moving cursor redraws every value text at each step. Others, and every text of a
    // vector export, are drawn by the library. Either way the painter is left as it was found but
    // for its pen, brush and font.
    void draw(QCPPainter* painter) override;

private:
    // The laid-out strings of one font and alignment, shared by every text item that uses them.
    struct FontLayouts;

    // The measured text box, kept while text, font, alignment and padding stay the same: the
    // value texts of a row are measured many times while they are stacked.
    QSizeF textBoxSize() const;
    // The layouts of the item's font and alignment: a moving cursor writes new value strings at
    // every step, and laying a string out costs more than the rest of a cursor step.
    FontLayouts& fontLayouts() const;

    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable Qt::Alignment m_measuredAlignment;
    mutable QMargins m_measuredPadding;
    mutable QSizeF m_measuredSize;
    mutable bool m_measured = false;
    // The shared layouts of the font and alignment last used, and which they were.
    mutable FontLayouts* m_layouts = nullptr;
    mutable QFont m_layoutsFont;
    mutable Qt::Alignment m_layoutsAlignment;
};

#pragma once
// CursorMarker: the short horizontal line a row draws at the value under the cursor. A moving
// cursor redraws every marker at each step, so a marker on whole pixels is drawn from a picture
// of its stroke made once per pen and length, placed where the stroke would be drawn: the
// result is the stroke's own antialiased picture. Markers that are slanted, off whole pixels,
// cut by their clip rectangle, with line endings, or drawn through a scaled painter (exports)
// are stroked as the library strokes them. Like every item of QCustomPlot 2.1 it registers
// itself with its plot when it is made: remove it with QCustomPlot::removeItem, never delete.

#include <qcustomplot.h>

#include <QImage>

class CursorMarker : public QCPItemLine
{
    Q_OBJECT

public:
    explicit CursorMarker(QCustomPlot* plot);

protected:
    void draw(QCPPainter* painter) override;

private:
    // The stroke of the current pen over the given length, from a point `margin` pixels (plus the
    // painter's fraction of a pixel) in from the picture's left and top edges.
    QImage const& strokePicture(int length, QPainter::RenderHints hints, QPointF const& offset);

    QImage m_picture;
    QPen m_picturePen;
    int m_pictureLength = -1;
    QPainter::RenderHints m_pictureHints;
    QPointF m_pictureOffset;
    int m_margin = 0;
};

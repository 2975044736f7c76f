#pragma once
// CursorMarker: the short horizontal line a row draws at the value under the cursor. A moving
// cursor redraws every marker at each step, so a marker on whole pixels is drawn from a picture
// of its stroke made once per pen and length (shared by the markers of the same pen, cut to the
// pixels the stroke covers), placed where the stroke would be drawn: the result is the stroke's
// own antialiased picture. Markers that are slanted, off whole pixels, cut by their clip
// rectangle, with line endings, or drawn through a scaled painter (exports) are stroked as the
// library strokes them. Either way the painter is left as it was found. Like every item of
// QCustomPlot 2.1 it registers
// itself with its plot when it is made: remove it with QCustomPlot::removeItem, never delete.

#include <qcustomplot.h>

#include <QImage>

#include <memory>

class CursorMarker : public QCPItemLine
{
    Q_OBJECT

public:
    explicit CursorMarker(QCustomPlot* plot);

protected:
    void draw(QCPPainter* painter) override;

private:
    // The stroke of a pen over a length, cut to the pixels it covers; `corner` is the picture's
    // top-left pixel relative to the stroke's start.
    struct Picture
    {
        QPen pen;
        int length = 0;
        QPainter::RenderHints hints;
        QPointF offset;
        QImage image;
        QPoint corner;
    };

    // The picture of the current pen over the given length, stroked with the painter's fraction
    // of a pixel (offset) and hints.
    Picture const& strokePicture(int length, QPainter::RenderHints hints, QPointF const& offset);
    static std::unique_ptr<Picture> makePicture(QPen const& pen, int length, QPainter::RenderHints hints,
                                                QPointF const& offset);
    // Counts the restarts of the shared set of pictures.
    static int& generation();

    Picture const* m_picture = nullptr;
    int m_pictureGeneration = -1;
    QPen m_picturePen;
    int m_pictureLength = -1;
    QPainter::RenderHints m_pictureHints;
    QPointF m_pictureOffset;
};

#pragma once
// One lap on the track map: its GPS path on the map plane, a bar across the path at the
// start/finish line, a smaller bar at the end of every sector but the last, and a bar for the data
// cursor. The bars are Markers: filled rectangles that keep their size in pixels at any zoom and
// lie across the direction of travel.
//
// A trace reads the lap's latitude and longitude (degrees) from two data views whose x is the
// time in seconds from the lap start. It is projected once, at construction, around the centre
// given then. Its items enter a scene only through addToScene; releasing them (clear() or the
// trace's destruction) takes them out of it. The trace follows GlobalState's colour scheme.

#include "settings/ColorScheme.h"

#include "model/foundation/JyxReference.h"
#include "model/values/Location2D.h"
#include "model/views/DataView.h"

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QPen>
#include <QPixmap>
#include <QTransform>
#include <QVector>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRectF>
#include <QSharedPointer>

class QGraphicsScene;

class Marker : public QGraphicsRectItem
{
public:
    Marker(double pixelHeight, double pixelWidth, QColor const& brushColor, QColor const& penColor, double scale,
           QGraphicsItem* parent);
    ~Marker() override;

    // Sizes the bar for a view scale in pixels per metre; nothing for a scale of 0.
    void rescale(double scale);

    double getPixelHeight() const { return pixelHeight; }
    double getPixelWidth() const { return pixelWidth; }

private:
    double pixelHeight;
    double pixelWidth;
};

// The path of a lap. Its bounds are the path's own plus half the pen width (3), taken from the
// points alone: stroking a path of tens of thousands of points for its outline, as the plain
// item does on every pen change, costs far more than drawing it.
class TracePathItem : public QGraphicsPathItem
{
public:
    static constexpr double PEN_WIDTH = 3.0;

    explicit TracePathItem(QPainterPath const& path);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
};

// The paths of the traces of a map, drawn together from one picture of the view's size. A cursor
// bar that moves uncovers a few pixels of the paths below it: those are copied from the picture
// instead of stroking every lap's path again, so a cursor move costs the same for 2 laps or 20.
// The picture is drawn anew when the view's transform, size or pixel ratio, the painter's hints,
// or a path's pen or visibility changed since; painting on anything but a widget (an export)
// strokes the paths directly.
//
// The paths added draw nothing themselves while the layer holds them (ItemHasNoContents); they
// stay in the scene with their bounds and their visibility. The layer does not own them: the
// owner takes them out (clear) before it deletes them. The layer stacks where it was added: the
// owner adds it below the bars of the traces.
class TraceLayerItem : public QGraphicsItem
{
public:
    TraceLayerItem();
    ~TraceLayerItem() override;

    void addPath(TracePathItem* path);
    // Gives every path its own drawing back.
    void clear();
    QList<TracePathItem*> paths() const { return layered; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, QStyleOptionGraphicsItem const* option, QWidget* widget) override;

    // How often the picture was drawn (tests, measurements).
    int pictureDraws() const { return draws; }

private:
    // What the picture was drawn with: it is drawn anew when any of it differs.
    struct Key
    {
        QTransform transform;
        QSize size;
        qreal pixelRatio = 0;
        int hints = 0;
        QVector<QPair<bool, QPen>> looks;

        bool operator==(Key const& other) const;
    };
    void drawPaths(QPainter* painter) const;
    QVector<QPair<bool, QPen>> looks() const;

    QList<TracePathItem*> layered;
    QRectF bounds;
    QPixmap picture;
    Key drawnWith;
    int draws = 0;
};

class Trace : public QObject
{
    Q_OBJECT

public:
    // At most this many points per path, one every TD_PER_SAMPLES of the lap.
    static constexpr int MAX_SAMPLES = 50000;
    static constexpr qint64 TD_PER_SAMPLES = 100000000;

    struct MapDrawable
    {
        QSharedPointer<TracePathItem> path;
        QSharedPointer<Marker> cursorMarker;
        QSharedPointer<Marker> startFinishMarker;
        QList<QSharedPointer<Marker>> splitMarkers;
    };

    Trace(JyxReference<DataView> const& latitudeView, JyxReference<DataView> const& longitudeView, double scale,
          Location2D const& center, QObject* parent);
    ~Trace() override;

    QSharedPointer<Marker> addTrackMarker(double x, double pixelHeight, double pixelWidth, QColor const& color,
                                          double scale);
    Location2D getLocationAt(double x);
    // Degrees in the scene's frame (y down), across which the bars are laid.
    double getHeadingAt(double x);

    void addToScene(QGraphicsScene* scene);
    void setCursorPosition(double x);
    void hideCursor();
    void showSplits();
    void hideSplits();
    void scale(double s);
    QRectF getBoundingRect() const;
    QRectF getLatLonBoundingRect();
    void clear();

    MapDrawable const& getDrawable() const { return drawable; }

public slots:
    void handleColorSchemeChanged(ColorScheme const& scheme);

private:
    JyxReference<DataView> latitudeView;
    JyxReference<DataView> longitudeView;
    MapDrawable drawable;
    Location2D projectionCenter;
};

#pragma once
// MapPlot: the track map. A graphics view with a scene of its own in which the GPS paths of laps
// (Traces) are drawn on the flat metric plane of MapProjection around `projectionCenter`, over a
// latitude/longitude grid and a satellite image. The user zooms with the wheel, with zoom steps
// or by dragging a rectangle, between 0.75 and 10 times the scale at which all traces fit the
// view (`baseScale`); the owner may rotate the view. Markers keep their pixel size at any zoom.
//
// Users: clear(), beginAddingTraces(), set projectionCenter, addTrace per lap (keep the index;
// -1 means no trace), showSplits() or hideSplits(), endAddingTraces(resetZoom), then
// enableGpsImage(setting). Cursor moves go to setCursorPosition(index, x).
//
// The satellite image: one image per latitude/longitude box, fetched from the image service
// (JyxSettings::getMapImageService(), which must be an https address, through getNetwork()), read
// as PNG only and kept as a PNG file in the folder "imageCache" of the data folder. Failures are
// silent (an address that is not https is logged): the map has no image.
// At most one request runs per plot; it is aborted when a newer one starts, the image is
// switched off, the plot is cleared or the current traces need no request, so a late reply never
// places an image. Images are requested and stored at most MAX_IMAGE_SIDE pixels a side and
// stretched to the scene box.

#include "plots/map/MapProjection.h"
#include "plots/map/Trace.h"
#include "settings/ColorScheme.h"

#include "model/values/Location2D.h"

#include <QGraphicsView>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QSslCertificate>

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QNetworkReply;
class RubberBandMouseHandler;

class MapPlot : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr int MAX_IMAGE_SIDE = 4096;
    static constexpr qint64 MAX_IMAGE_BYTES = 32 * 1024 * 1024;
    static constexpr double MIN_ZOOM = 0.75;
    static constexpr double MAX_ZOOM = 10.0;
    // Pixels kept free around the traces when they are fitted into the view: room for half the
    // start/finish marker (14 pixels long, turned with the track) and its pen.
    static constexpr double MARKER_ROOM = 10.0;

    explicit MapPlot(QWidget* parent = nullptr);
    ~MapPlot() override;

    static double getRadiusAt(Location2D const& location);
    Location2D mapToData(QPointF const& point) const;
    static QPair<QPointF, QPointF> calculateCubicBezierControlPoints(QPointF const& start, double t1,
        QPointF const& pointAtT1, double t2, QPointF const& pointAtT2, QPointF const& end);

    void beginAddingTraces();
    int addTrace(JyxReference<DataView> const& latitudeView, JyxReference<DataView> const& longitudeView);
    void endAddingTraces(bool resetZoom);
    void clear();
    void showSplits();
    void hideSplits();
    void setCursorPosition(int traceIndex, double x);
    void hideCursor(int traceIndex);
    void refreshGridLines(bool visible);
    void setDragMode(QGraphicsView::DragMode mode);
    void fitInView(QRectF const& rect);
    // Fits `rect` with MARKER_ROOM pixels free on every side.
    void fitWithMarkerRoom(QRectF const& rect);

    double getCurrentScale() const;
    void setCurrentScale(double scale);
    void resetScaleAndZoom();
    void rescale();
    void rescaleLater();
    void descaleConstantSizedDrawablesLater();
    double getBaseScale() const { return baseScale; }

    QRectF getTraceBoundingRect() const;
    QRectF getTraceLatLonBoundingRect() const;
    int getTraceCount() const { return traces.size(); }
    Trace* getTrace(int index) const { return traces.value(index).data(); }
    TraceLayerItem* getTraceLayer() const { return traceLayer.data(); }
    bool isGridVisible() const { return gridVisible; }
    QGraphicsPathItem* getGridItem() const { return gridItem.data(); }
    QGraphicsRectItem* getSelectionOverlay() const { return selectionOverlay.data(); }

    // The grid's latitude/longitude box (x west, y south, degrees) and the spacing of its lines
    // for a span in degrees when at most `maxLines` lines may be drawn.
    QRectF getGridBox() const;
    static double gridSpacing(double span, double maxLines);
    // The largest number of grid lines per axis for the plot's size.
    double maxGridLines() const;

    void updateSelectionOverlayColors();

    // The satellite image.
    void enableGpsImage(bool enabled);
    bool isGpsImageEnabled() const { return gpsImageEnabled; }
    void removeGpsImage();
    void setGpsImage();
    QPair<QRectF, QRectF> scaleBoundingRectForGpsQuery() const;
    bool isArcGisRequestCached(QRectF const& geographicBox) const;
    static QString getCacheFileName(QRectF const& geographicBox);
    static QString getCacheFolder();
    static QString getCacheBaseName(QRectF const& geographicBox);
    // The pixel size asked of the service for a scene box: its size in metres, scaled down
    // (aspect kept) to at most MAX_IMAGE_SIDE a side.
    static QSizeF requestedImageSize(QRectF const& sceneBox);
    static QString constructArcGisQueryString(QRectF const& geographicBox, QRectF const& sceneBox);
    void sendArcGisQuery(QString const& address, QRectF const& geographicBox, QRectF const& sceneBox);
    void scaleAndCacheGpsImage(QImage image, QRectF const& geographicBox, QRectF const& sceneBox);
    void placeGpsImage(QPixmap const& pixmap, QRectF const& sceneBox);
    QGraphicsPixmapItem* getGpsImageItem() const { return gpsImageItem.data(); }
    bool isImageRequestRunning() const { return !pendingImageReply.isNull(); }
    // Authorities trusted for the image service besides the system's (tests).
    void setTrustedCertificates(QList<QSslCertificate> const& certificates) { trustedCertificates = certificates; }

    Location2D projectionCenter;
    bool keepCompleteLapInView = false;

signals:
    void atMaxZoom(bool reached);
    void atMinZoom(bool reached);
    void rotationChanged(double degrees);

public slots:
    void zoomIn(int percent = 20);
    void zoomOut(int percent = 20);
    void zoomToCompleteLap();
    void handleColorSchemeChanged(ColorScheme const& scheme);
    void zoomChanged(QPoint const& start, QPoint const& end);
    void selectionChanged(QPoint const& start, QPoint const& end);
    void refreshGridLines();
    void descaleConstantSizedDrawables();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void abortImageRequest();
    void handleImageReply(QNetworkReply* reply, QRectF const& geographicBox, QRectF const& sceneBox);
    // The PNG image of a reply or a cache file, or a null image when the bytes are no PNG image
    // within MAX_IMAGE_SIDE pixels a side.
    static QImage readBoundedImage(QIODevice* device);

    QList<QSharedPointer<Trace>> traces;
    // Draws the paths of all traces, below their bars.
    QSharedPointer<TraceLayerItem> traceLayer;
    QSharedPointer<QGraphicsPathItem> gridItem;
    QSharedPointer<QGraphicsRectItem> selectionOverlay;
    QSharedPointer<RubberBandMouseHandler> rubberBandHandler;
    QSharedPointer<QGraphicsPixmapItem> gpsImageItem;
    bool rescalePending = false;
    double baseScale = 1.0;
    bool gridVisible = true;
    bool addingTraces = false;
    bool gpsImageEnabled = true;
    QPointer<QNetworkReply> pendingImageReply;
    QString pendingImageAddress;
    QList<QSslCertificate> trustedCertificates;
    ColorScheme colorScheme;
};

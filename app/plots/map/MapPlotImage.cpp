// The satellite image behind the track map: the boxes, the cache, the request and its reply.

#include "plots/map/MapPlot.h"

#include "application/JyxApplication.h"
#include "settings/JyxSettings.h"

#include "model/platform/BoundedImage.h"
#include "model/platform/JyxNetworkAccessManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

namespace {

QString const EXPORT_PATH = QStringLiteral("/arcgis/rest/services/World_Imagery/MapServer/export");
QString const QUERY_TEMPLATE = QStringLiteral(
    "bbox=%1&bboxSR=4326&layers=&layerDefs=&size=%2&imageSR=&format=png&transparent=false&dpi=&time="
    "&layerTimeOptions=&dynamicLayers=&gdbVersion=&mapScale=&f=image");
QString const COMMA = QStringLiteral("%2C");

QString boxNumber(double value)
{
    return QStringLiteral("%1").arg(value, 10, 'f', 6, QLatin1Char(' '));
}

double bound(double lower, double value, double upper)
{
    return std::max(lower, std::min(upper, value));
}

} // namespace

void MapPlot::enableGpsImage(bool enabled)
{
    gpsImageEnabled = enabled;
    if (enabled) {
        setGpsImage();
    } else {
        abortImageRequest();
        removeGpsImage();
    }
}

void MapPlot::removeGpsImage()
{
    gpsImageItem.reset();
}

QPair<QRectF, QRectF> MapPlot::scaleBoundingRectForGpsQuery() const
{
    QRectF const g = getTraceLatLonBoundingRect();
    QRectF const s = getTraceBoundingRect();
    double const margin = 0.15 * std::max(g.width(), g.height());
    double const west = bound(-180, g.x() - margin, 180);
    double const south = bound(-90, g.y() - margin, 90);
    double const east = bound(-180, g.x() + g.width() + margin, 180);
    double const north = bound(-90, g.y() + g.height() + margin, 90);
    QRectF const geographic(west, south, east - west, north - south);
    double const rx = g.width() != 0 ? geographic.width() / g.width() : 0;
    double const ry = g.height() != 0 ? geographic.height() / g.height() : 0;
    QRectF const sceneBox(s.x() * rx, s.y() * ry, s.width() * rx, s.height() * ry);
    return qMakePair(geographic, sceneBox);
}

QString MapPlot::getCacheFolder()
{
    return JyxApplication::dataFolder() + QStringLiteral("/imageCache/");
}

QString MapPlot::getCacheBaseName(QRectF const& box)
{
    QString name = QStringLiteral("%1d%2d%3d%4")
                       .arg(QString::number(box.x(), 'f', 3), QString::number(box.y() + box.height(), 'f', 3),
                            QString::number(box.x() + box.width(), 'f', 3), QString::number(box.y(), 'f', 3));
    name.replace(QLatin1Char('.'), QLatin1Char('a'));
    name.replace(QLatin1Char('-'), QLatin1Char('b'));
    return name + QStringLiteral(".png");
}

QString MapPlot::getCacheFileName(QRectF const& geographicBox)
{
    return getCacheFolder() + getCacheBaseName(geographicBox);
}

bool MapPlot::isArcGisRequestCached(QRectF const& geographicBox) const
{
    return QFile::exists(getCacheFileName(geographicBox));
}

QSizeF MapPlot::requestedImageSize(QRectF const& sceneBox)
{
    double const w = std::abs(sceneBox.width());
    double const h = std::abs(sceneBox.height());
    double const largest = std::max(w, h);
    double const factor = largest > MAX_IMAGE_SIDE ? MAX_IMAGE_SIDE / largest : 1.0;
    return QSizeF(w * factor, h * factor);
}

QString MapPlot::constructArcGisQueryString(QRectF const& geographicBox, QRectF const& sceneBox)
{
    if (geographicBox.width() > 1 || geographicBox.height() > 1)
        return QString();
    // The service takes the box as xmin, ymin, xmax, ymax.
    QString const box = boxNumber(geographicBox.x()) + COMMA + boxNumber(geographicBox.y()) + COMMA
                        + boxNumber(geographicBox.x() + geographicBox.width()) + COMMA
                        + boxNumber(geographicBox.y() + geographicBox.height());
    QSizeF const size = requestedImageSize(sceneBox);
    QString const pixels = QString::number(size.width(), 'g') + COMMA + QString::number(size.height(), 'g');
    QString const service = JyxSettings::getMapImageService();
    if (!isHttpsServiceAddress(service)) {
        qWarning().noquote() << "The satellite image service address is not https; no image is fetched:" << service;
        return QString();
    }
    return service + EXPORT_PATH + QLatin1Char('?') + QUERY_TEMPLATE.arg(box, pixels);
}

QImage MapPlot::readBoundedImage(QIODevice* device)
{
    // PNG only: no other image reader ever sees what the service sent or what lies in the cache.
    return BoundedImage::read(device, BoundedImage::PNG, MAX_IMAGE_SIDE);
}

void MapPlot::setGpsImage()
{
    QPair<QRectF, QRectF> const boxes = scaleBoundingRectForGpsQuery();
    QRectF const& geographic = boxes.first;
    if (!(geographic.width() > 0) || !(geographic.height() > 0)) {
        abortImageRequest();
        return;
    }
    if (isArcGisRequestCached(geographic)) {
        QString const fileName = getCacheFileName(geographic);
        QFile file(fileName);
        QImage image;
        if (file.open(QIODevice::ReadOnly))
            image = readBoundedImage(&file);
        file.close();
        if (!image.isNull()) {
            abortImageRequest();
            placeGpsImage(QPixmap::fromImage(image), boxes.second);
            return;
        }
        // A damaged file would hide the image of this box for good: fetch it again.
        QFile::remove(fileName);
    }
    QString const address = constructArcGisQueryString(geographic, boxes.second);
    if (address.isEmpty()) {
        abortImageRequest();
        return;
    }
    sendArcGisQuery(address, geographic, boxes.second);
}

void MapPlot::abortImageRequest()
{
    QNetworkReply* const reply = pendingImageReply.data();
    pendingImageReply.clear();
    // A reply whose response has begun stops at once. One that may still be looking up its host
    // is left to end by itself (aborted then, Qt reports its error twice and loses track of the
    // request) and stops as soon as its response begins; its image is never used.
    if (reply && reply->isRunning() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        reply->abort();
}

void MapPlot::sendArcGisQuery(QString const& address, QRectF const& geographicBox, QRectF const& sceneBox)
{
    // Building a map asks for its image twice (end of the batch, then the owner's switch): the
    // request already running for the same image goes on.
    if (pendingImageReply && address == pendingImageAddress)
        return;
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    if (!trustedCertificates.isEmpty()) {
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.setCaCertificates(configuration.caCertificates() + trustedCertificates);
        request.setSslConfiguration(configuration);
    }
    abortImageRequest();
    // A reply lives until it ends, also when the map goes first (see abortImageRequest).
    QNetworkReply* const reply = getNetwork()->get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    pendingImageReply = reply;
    pendingImageAddress = address;
    // The cap ends a reply as soon as it is known to pass it: a body announced larger when the
    // headers come, or more received than it allows. Progress signals are not used for this: they
    // are held back for a while after the request starts, and a server that announces a huge body
    // and then sends nothing would keep the request running.
    QPointer<MapPlot> const map(this);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, map] {
        bool known = false;
        qint64 const announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if ((known && announced > MAX_IMAGE_BYTES) || !map || map->pendingImageReply.data() != reply)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > MAX_IMAGE_BYTES)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, geographicBox, sceneBox] { handleImageReply(reply, geographicBox, sceneBox); });
}

void MapPlot::handleImageReply(QNetworkReply* reply, QRectF const& geographicBox, QRectF const& sceneBox)
{
    if (reply != pendingImageReply.data())
        return;
    pendingImageReply.clear();
    if (reply->error() != QNetworkReply::NoError)
        return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    QByteArray body = reply->read(MAX_IMAGE_BYTES + 1);
    if (body.size() > MAX_IMAGE_BYTES)
        return;
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImage const image = readBoundedImage(&buffer);
    if (image.isNull())
        return;
    scaleAndCacheGpsImage(image, geographicBox, sceneBox);
}

void MapPlot::scaleAndCacheGpsImage(QImage image, QRectF const& geographicBox, QRectF const& sceneBox)
{
    QSizeF const size = requestedImageSize(sceneBox);
    QSize const pixels(int(size.width()), int(size.height()));
    if (image.isNull() || pixels.isEmpty())
        return;
    QImage const scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    placeGpsImage(QPixmap::fromImage(scaled), sceneBox);
    if (!QDir().mkpath(getCacheFolder()))
        return;
    QSaveFile file(getCacheFileName(geographicBox));
    if (!file.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&file, "png");
    if (writer.write(scaled))
        file.commit();
    else
        file.cancelWriting();
}

void MapPlot::placeGpsImage(QPixmap const& pixmap, QRectF const& sceneBox)
{
    gpsImageItem.reset();
    if (pixmap.isNull())
        return;
    gpsImageItem.reset(new QGraphicsPixmapItem(pixmap));
    gpsImageItem->setTransform(QTransform::fromScale(std::abs(sceneBox.width()) / pixmap.width(),
                                                     std::abs(sceneBox.height()) / pixmap.height()));
    gpsImageItem->setPos(-std::abs(sceneBox.width()) / 2, -std::abs(sceneBox.height()) / 2);
    gpsImageItem->setZValue(-2);
    scene()->addItem(gpsImageItem.data());
}

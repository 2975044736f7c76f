// The satellite image behind the map: its boxes, the request sent, the cache and every way a
// reply can fail. The image service is a loopback HTTPS server.

#include "MapFixtures.h"
#include "MapImageServer.h"

#include "settings/JyxSettings.h"

#include "model/platform/JyxNetworkAccessManager.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QNetworkReply>

namespace pellwick::test {
namespace {

// Checks how a map plot asks for the picture behind its traces, places it, keeps it in a cache
// folder and copes with bad answers. The fixture points the service setting at a local HTTPS
// server and empties the cache, so a test starts with no stored picture. Adding traces with the
// image switched on either reads the cache file named after the latitude/longitude box or sends a
// request. Tests then wait for the request to end and compare three things: the item in the scene,
// the file on disk and the targets the server logged. The helpers here make picture bytes in a
// chosen format and read files back.
QByteArray imageBytes(int width, int height, char const* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and has to be open before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray contentOf(QString const& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a check on its first bytes fails instead of
    // needing a separate test for existence.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pngBytes(int width, int height)
{
    return imageBytes(width, height, "PNG");
}

// Members are built in the order they are declared and destroyed in reverse, so the plot goes
// before the server and the plot state it works with. The plot is also built before SetUp() sets
// the service address, which works because the address is looked up for each request.
class MapImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JyxSettings::setMapImageService(server.baseUrl());
        // The default answer is a valid PNG, so a test that expects failure has to spoil exactly
        // one thing.
        server.behaviour.body = pngBytes(64, 48);
        // A picture left by an earlier test would be used in place of a request, and the counts of
        // logged targets would be wrong.
        QDir(MapPlot::getCacheFolder()).removeRecursively();
    }

    std::unique_ptr<MapPlot> trustingPlot()
    {
        auto p = shownPlot();
        // The server's certificate is signed by a test authority that the system does not know.
        // Without this the TLS handshake fails and no image arrives.
        p->setTrustedCertificates(MapImageServer::trustedCas());
        return p;
    }

    // Shows the circuits with the image switched on and waits for the request to end.
    void show(MapPlot& p, QList<Circuit> const& circuits)
    {
        addCircuits(p, circuits, 60, true);
        waitForRequest(p);
    }

    static void waitForRequest(MapPlot& p)
    {
        EXPECT_TRUE(QTest::qWaitFor([&p] { return !p.isImageRequestRunning(); }, 10000));
        // Replies released with deleteLater() remain children of the network object until this
        // event is delivered. Tests that count the remaining replies need them gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Waits until every reply of the network has ended and was deleted.
    static bool noRepliesLeft()
    {
        return QTest::qWaitFor([] { return getNetwork()->findChildren<QNetworkReply*>().isEmpty(); }, 30000);
    }

    QString cacheFile(MapPlot const& p) const
    {
        // The name follows from the traces the plot holds at this moment, so it has to be asked
        // for before the traces are cleared or replaced.
        return MapPlot::getCacheFileName(p.scaleBoundingRectForGpsQuery().first);
    }

    ScopedPlotState state;
    MapImageServer server;
    std::unique_ptr<MapPlot> plot = trustingPlot();
    Circuit circuit;
};

TEST_F(MapImageTest, CacheNamesKeepWestNorthEastSouth)
{
    // Here y is the southern edge and y plus height the northern one: 47.25 + 0.01 gives 47a260,
    // and 8.5 + 0.02 gives 8a520. Three decimals are kept, a stands for the point and d separates
    // the numbers.
    EXPECT_EQ(MapPlot::getCacheBaseName(QRectF(8.5, 47.25, 0.02, 0.01)), "8a500d47a260d8a520d47a250.png");
    // The minus sign becomes b, so -0.25 turns into b0a250.
    EXPECT_EQ(MapPlot::getCacheBaseName(QRectF(-0.25, 51.5, 0.015, 0.01)), "b0a250d51a510db0a235d51a500.png");
    EXPECT_TRUE(MapPlot::getCacheFileName(QRectF(8.5, 47.25, 0.02, 0.01))
                    .endsWith("/imageCache/8a500d47a260d8a520d47a250.png"));
    EXPECT_TRUE(MapPlot::getCacheFolder().startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

TEST_F(MapImageTest, RequestSendsTheBoxAsWestSouthEastNorth)
{
    // The delay keeps the request open long enough to switch the image on a second time while it
    // runs.
    server.behaviour.delayMs = 200;
    addCircuits(*plot, {circuit}, 60, true);
    // The owner switching the image on after the batch keeps the running request. The server
    // answers from this thread's event loop, so none runs between the request's arrival and the
    // switch: the answer cannot come first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server.targets.isEmpty(); }, 30000));
    ASSERT_TRUE(plot->isImageRequestRunning());
    plot->enableGpsImage(true);
    waitForRequest(*plot);
    EXPECT_TRUE(plot->getGpsImageItem());
    ASSERT_EQ(server.targets.size(), 1);
    QSizeF const size = MapPlot::requestedImageSize(plot->scaleBoundingRectForGpsQuery().second);
    // The circuit spans 0.003 degrees of longitude and 0.002 of latitude. A margin of 0.00045, 15
    // % of the longitude span, is added on every side: 8.5 - 0.0015 - 0.00045 = 8.49805 and 47.25
    // + 0.001 + 0.00045 = 47.25145. Each number is padded with spaces to ten characters, hence two
    // encoded spaces before 8 and one before 47.
    QByteArray const expected
        = "/arcgis/rest/services/World_Imagery/MapServer/export?bbox=%20%208.498050%2C%2047.248550%2C%20%208.501950"
          "%2C%2047.251450&bboxSR=4326&layers=&layerDefs=&size="
          + QString::number(size.width(), 'g').toLatin1() + "%2C" + QString::number(size.height(), 'g').toLatin1()
          + "&imageSR=&format=png&transparent=false&dpi=&time=&layerTimeOptions=&dynamicLayers=&gdbVersion="
            "&mapScale=&f=image";
    EXPECT_EQ(server.targets.first(), expected);
    // 0.0039 degrees of longitude at this latitude are about 295 metres, so the bounds match
    // roughly one pixel per metre.
    EXPECT_GT(size.width(), 250);
    EXPECT_LT(size.width(), 350);
    EXPECT_TRUE(JyxSettings::getMapImageService().startsWith("https://"));
}

TEST_F(MapImageTest, BoxesUpToOneDegreeAreRequested)
{
    Circuit wide;
    wide.longitudeRadius = 0.3;
    wide.latitudeRadius = 0.1;
    addCircuits(*plot, {wide});
    auto const boxes = plot->scaleBoundingRectForGpsQuery();
    // The spans are 0.6 and 0.2 degrees, and both grow by 0.3 * 0.6 = 0.18.
    EXPECT_NEAR(boxes.first.width(), 0.78, 1e-4);
    EXPECT_NEAR(boxes.first.height(), 0.38, 1e-4);
    EXPECT_FALSE(MapPlot::constructArcGisQueryString(boxes.first, boxes.second).isEmpty());
    // About 60 km by 42 km: asked for at most 4096 pixels a side, aspect kept.
    QSizeF const size = MapPlot::requestedImageSize(boxes.second);
    EXPECT_DOUBLE_EQ(size.width(), 4096);
    EXPECT_NEAR(size.width() / size.height(), boxes.second.width() / boxes.second.height(), 1e-9);

    Circuit tooWide;
    tooWide.longitudeRadius = 0.4;
    tooWide.latitudeRadius = 0.05;
    addCircuits(*plot, {tooWide});
    auto const tooWideBoxes = plot->scaleBoundingRectForGpsQuery();
    EXPECT_NEAR(tooWideBoxes.first.width(), 1.04, 1e-4);
    // 0.8 * 1.3 = 1.04 degrees is over the limit. The empty query string is the sign that nothing
    // is to be asked for, and switching the image on below then starts no request.
    EXPECT_TRUE(MapPlot::constructArcGisQueryString(tooWideBoxes.first, tooWideBoxes.second).isEmpty());
    plot->enableGpsImage(true);
    EXPECT_FALSE(plot->isImageRequestRunning());
}

TEST_F(MapImageTest, BoxIsHeldWithinTheGlobe)
{
    Circuit dateLine;
    dateLine.centre = Location2D(10, -179.9995);
    addCircuits(*plot, {dateLine});
    auto const boxes = plot->scaleBoundingRectForGpsQuery();
    // Uncut, the western edge would lie at -179.9995 - 0.0015 - 0.00045 = -180.00145.
    EXPECT_DOUBLE_EQ(boxes.first.x(), -180);
    QRectF const g = plot->getTraceLatLonBoundingRect();
    QRectF const s = plot->getTraceBoundingRect();
    // Cutting the degrees box has to cut the scene box in the same proportion, or the picture
    // would be stretched over the wrong ground.
    EXPECT_NEAR(boxes.second.width() / s.width(), boxes.first.width() / g.width(), 1e-9);
    EXPECT_LT(boxes.first.width(), g.width() * 1.3 - 1e-6);
}

TEST_F(MapImageTest, ImageIsPlacedCentredAndCachedThenReadBack)
{
    show(*plot, {circuit});
    QGraphicsPixmapItem* const item = plot->getGpsImageItem();
    ASSERT_TRUE(item);
    // The grid has z value -1, so the picture lies beneath it.
    EXPECT_EQ(item->zValue(), -2);
    QRectF const sceneBox = plot->scaleBoundingRectForGpsQuery().second;
    QRectF const placed = item->sceneBoundingRect();
    // The projection centre is the middle of the circuit and the margins are symmetric, so the box
    // is centred on the scene's origin.
    EXPECT_NEAR(placed.center().x(), 0, 1e-6);
    EXPECT_NEAR(placed.center().y(), 0, 1e-6);
    EXPECT_NEAR(placed.width(), sceneBox.width(), 1e-6);
    EXPECT_NEAR(placed.height(), sceneBox.height(), 1e-6);
    QImage const cached(cacheFile(*plot));
    ASSERT_FALSE(cached.isNull());
    // The server sends 64 by 48 pixels whatever was asked for, so a file of the box's size holds
    // the picture after scaling.
    EXPECT_EQ(cached.size(), QSize(int(sceneBox.width()), int(sceneBox.height())));
    EXPECT_TRUE(getNetwork()->findChildren<QNetworkReply*>().isEmpty());

    // Again, in this plot and in a new one: from the cache, nothing sent.
    show(*plot, {circuit});
    EXPECT_TRUE(plot->getGpsImageItem());
    auto other = trustingPlot();
    show(*other, {circuit});
    EXPECT_TRUE(other->getGpsImageItem());
    EXPECT_EQ(server.targets.size(), 1);

    plot->enableGpsImage(false);
    EXPECT_FALSE(plot->getGpsImageItem());
}

TEST_F(MapImageTest, UnreadableCacheFileIsFetchedAgain)
{
    // Bytes that are no PNG image, a picture of another format among them: nothing but the PNG
    // reader is asked.
    for (QByteArray const& content : {QByteArray("not a picture"), imageBytes(64, 48, "BMP")}) {
        server.targets.clear();
        // With the image off, the traces can be set and the cache name worked out before any
        // request starts. In the second round this also removes the picture placed in the first.
        plot->enableGpsImage(false);
        addCircuits(*plot, {circuit});
        QString const file = cacheFile(*plot);
        QDir().mkpath(MapPlot::getCacheFolder());
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
        // The bytes have to be on disk before the plot looks for the file.
        damaged.close();
        plot->enableGpsImage(true);
        waitForRequest(*plot);
        EXPECT_EQ(server.targets.size(), 1);
        EXPECT_TRUE(plot->getGpsImageItem());
        EXPECT_TRUE(contentOf(file).startsWith("\x89PNG"));
    }
}

TEST_F(MapImageTest, AServiceAddressThatIsNotHttpsIsNeverAsked)
{
    MessageCatcher messages;
    // Only the scheme changes, the port is still the listening one, so an empty target list means
    // that the plot refused by itself.
    JyxSettings::setMapImageService(server.baseUrl().replace("https://", "http://"));
    show(*plot, {circuit});
    EXPECT_TRUE(server.targets.isEmpty());
    EXPECT_FALSE(plot->getGpsImageItem());
    ASSERT_FALSE(messages.problems().isEmpty());
    EXPECT_TRUE(messages.problems().first().startsWith("The satellite image service address is not https"));
}

TEST_F(MapImageTest, FailedRepliesLeaveNoImageAndNoFile)
{
    struct Case
    {
        char const* name;
        MapImageServer::Behaviour behaviour;
    } const cases[] = {
        {"404", {404, pngBytes(64, 48), 0, false}},
        {"500", {500, pngBytes(64, 48), 0, false}},
        {"not an image", {200, "<html>busy</html>", 0, false}},
        {"an image that is no PNG", {200, imageBytes(64, 48, "BMP"), 0, false}},
        {"connection reset", {200, {}, 0, true}},
        {"image larger than 4096 pixels", {200, pngBytes(5000, 8), 0, false}},
        // A body announced as over 32 MiB that never ends: only the cap ends the request.
        {"body over 32 MiB", {200, pngBytes(64, 48), 0, false, 33 * 1024 * 1024}},
    };
    for (Case const& c : cases) {
        // All cases use the same circuit and so the same cache file. A file written by one case
        // would satisfy the next without a request, and the count of targets would stay at zero.
        server.behaviour = c.behaviour;
        server.targets.clear();
        show(*plot, {circuit});
        // The network layer may retry a reset connection.
        EXPECT_GE(server.targets.size(), 1) << c.name;
        EXPECT_FALSE(plot->getGpsImageItem()) << c.name;
        EXPECT_FALSE(QFile::exists(cacheFile(*plot))) << c.name;
        EXPECT_TRUE(getNetwork()->findChildren<QNetworkReply*>().isEmpty()) << c.name;
    }
}

TEST_F(MapImageTest, UntrustedServerGivesNoImage)
{
    auto untrusting = shownPlot();
    // The answer itself is a good PNG. The only difference from the other tests is that this plot
    // was not given the test authority.
    show(*untrusting, {circuit});
    EXPECT_FALSE(untrusting->getGpsImageItem());
    EXPECT_FALSE(QFile::exists(cacheFile(*untrusting)));
}

TEST_F(MapImageTest, OnlyTheLatestRequestPlacesAnImage)
{
    server.behaviour.delayMs = 300;
    Circuit other = circuit;
    // A different centre gives a different box and so a second cache file, which lets the checks
    // tell the two requests apart.
    other.centre = Location2D(47.3, 8.6);
    addCircuits(*plot, {circuit}, 60, true);
    ASSERT_TRUE(plot->isImageRequestRunning());
    QString const firstFile = cacheFile(*plot);
    addCircuits(*plot, {other}, 60, true);
    waitForRequest(*plot);
    // The first reply has ended too, and had its chance to place its image.
    ASSERT_TRUE(noRepliesLeft());
    EXPECT_EQ(server.targets.size(), 2);
    EXPECT_TRUE(plot->getGpsImageItem());
    EXPECT_TRUE(QFile::exists(cacheFile(*plot)));
    EXPECT_FALSE(QFile::exists(firstFile));

    // Switched off, cleared, or traces that need no image: a late reply places nothing.
    QDir(MapPlot::getCacheFolder()).removeRecursively();
    std::function<void()> const stops[] = {
        [this] { plot->enableGpsImage(false); },
        [this] { plot->clear(); },
        [this] {
            Circuit huge;
            // A span of 2 degrees grows to 2.6, beyond the one-degree limit, so these traces start
            // no request of their own while the earlier one is dropped.
            huge.longitudeRadius = 1;
            addCircuits(*plot, {huge}, 60, true);
        },
    };
    for (auto const& stop : stops) {
        addCircuits(*plot, {circuit}, 60, true);
        ASSERT_TRUE(plot->isImageRequestRunning());
        // Taken before stop(), because two of the stops remove or replace the traces the name is
        // made from.
        QString const file = cacheFile(*plot);
        stop();
        // The late reply ends (answered or stopped) and goes.
        ASSERT_TRUE(noRepliesLeft());
        EXPECT_FALSE(plot->getGpsImageItem());
        EXPECT_FALSE(QFile::exists(file));
    }
}

} // namespace
} // namespace pellwick::test

// The share dialog and the download dialog as a person sees them, with realistic data: what they
// show, and their pictures (saved into $PELLWICK_SHOT_DIR when set, e.g. under Xvfb for a look).
#include "support_CloudUiFixture.h"

#include "cloud/SessionDataDownloadDialog.h"
#include "cloud/ShareRunDialog.h"
#include "cloud/ShareWithWidget.h"
#include "cloud/SharedWithWidget.h"
#include "cloud/data/ChannelDataCodec.h"
#include "model/entities/Lap.h"
#include "model/entities/Team.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QUrlQuery>
#include <QtTest/QTest>

#include <cstdlib>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace pellwick::test::sharing_screens_test {
namespace {

using Request = LoopbackHttpsServer::Request;
using Response = LoopbackHttpsServer::Response;

// Shows the window, lets it lay out and returns its picture; saved as <name>.png when asked.
QImage shoot(QWidget& window, QString const& name)
{
    window.show();
    window.raise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::sendPostedEvents(); // the layout requests of the shown window
    QCoreApplication::processEvents();
    QImage const picture = window.grab().toImage();
    QString const folder = qEnvironmentVariable("PELLWICK_SHOT_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return picture;
}

// The pixels of the colour within the widget's place in its window's picture.
int pixelsOf(QImage const& picture, QWidget const* widget, QColor const& colour)
{
    qreal const ratio = picture.devicePixelRatio();
    QRect const place(widget->mapTo(widget->window(), QPoint(0, 0)) * ratio, widget->size() * ratio);
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            count += picture.valid(x, y) && QColor(picture.pixel(x, y)) == colour ? 1 : 0;
    return count;
}

class SharingScreens : public CloudUiTest
{
protected:
    void SetUp() override
    {
        CloudUiTest::SetUp();
        ASSERT_TRUE(logIn());
    }

    JyxReference<::Run> session(QString const& id, QString const& name, int minutes)
    {
        JyxReference<::Run> run = cloudRun(id, USER_ID);
        run->setName(name);
        run->setStartTime(QDateTime(QDate(2026, 6, 14), QTime(10, minutes)));
        return run;
    }
};

TEST_F(SharingScreens, ShareDialogWithOwnerTeamAndInvitations)
{
    QImage face(64, 64, QImage::Format_RGB32);
    face.fill(QColor(40, 90, 160));
    QPainter(&face).fillRect(20, 12, 24, 24, QColor(240, 200, 170));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    cloud->server().handle("GET", QStringLiteral("/avatar.png"), [png](Request const&) {
        return Response(200, png, "Content-Type: image/png\r\n");
    });

    JyxReference<Driver> me = cloudDriver(USER_ID, QStringLiteral("maria.k"), QStringLiteral("Maria Keller"));
    QjStore::setQjAvatarUrl(me.data(), cloud->root() + QStringLiteral("/avatar.png"));
    JyxReference<Driver> coach = cloudDriver(QStringLiteral("d-coach"), QStringLiteral("coach_tom"), QStringLiteral("Tom"));
    JyxReference<Team> team = store->newTeam();
    team->setName(QStringLiteral("Redline Karting"));
    QjStore::setQjHandle(team.data(), QStringLiteral("redline"));
    JyxReference<Vehicle> kart = store->newVehicle();
    kart->setName(QStringLiteral("Rotax Max #27"));
    QjStore::setQjId(kart.data(), QStringLiteral("v-27"));
    JyxReference<Track> track = store->newTrack();
    QjStore::setQjHandle(track.data(), QStringLiteral("lonato"));
    JyxReference<TrackLayout> layout = track->newTrackLayout();
    layout->setName(QStringLiteral("South Garda Karting"));

    QString const id = QStringLiteral("7b2d41aa-0000-4000-8000-000000000010");
    JyxReference<::Run> run = session(id, QStringLiteral("Qualifying"), 40);
    run->setDriver(me);
    run->setVehicle(kart);
    run->setTrackLayout(layout);
    qint64 const second = 1000000000LL;
    for (qint64 time : {52 * second + 310000000LL, 51 * second + 874000000LL, 52 * second + 12000000LL})
        run->newLap()->setSplitTimes({time});
    run->shareWith(coach);
    run->shareWith(team);
    run->inviteToShare(id, QStringLiteral("dad@example.org"), QStringLiteral("user"), QString());
    cloud->handleApi("GET", QStringLiteral("invitations"), [id](Request const&) {
        return Response(200, QStringLiteral(R"([{"recipientType": "team", "recipientObject": {"handle": "junior-squad"}, "targetId": "%1"}])")
                                 .arg(id)
                                 .toUtf8());
    });
    cloud->handleApi("GET", QStringLiteral("handles"), [](Request const&) { return Response(200, "[]"); });

    ShareRunDialog dialog(run, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog.form()->sharedWith->row(QStringLiteral("junior-squad")); }));
    waitFor([&] { return dialog.form()->labelDriverImage->isVisibleTo(&dialog); });
    dialog.form()->shareWith->lineEditWidget()->setText(QStringLiteral("alex@example.org"));
    QImage const picture = shoot(dialog, QStringLiteral("share-dialog"));

    // The rows: the owner, the driver and the team shared with, the invitation made here and the
    // service's one; each with the icon of its kind, an envelope for an invitation, and a remove
    // control where the user may take it back.
    SharedWithWidget const* const list = dialog.form()->sharedWith;
    EXPECT_EQ(list->names(),
              (QStringList{"coach_tom", "dad@example.org", "junior-squad", "maria.k", "redline"}));
    struct Row
    {
        QString name;
        bool team, invitation, removable;
    };
    QImage userIcon, teamIcon;
    for (Row const& expected : {Row{"maria.k", false, false, false}, Row{"coach_tom", false, false, true},
                                Row{"redline", true, false, true}, Row{"dad@example.org", false, true, true},
                                Row{"junior-squad", true, true, false}}) {
        SCOPED_TRACE(expected.name.toStdString());
        QFrame* const row = list->row(expected.name);
        ASSERT_TRUE(row);
        QList<QLabel*> const labels = row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_GE(labels.size(), 2);
        ASSERT_FALSE(labels.at(0)->pixmap(Qt::ReturnByValue).isNull());
        QImage const icon = labels.at(0)->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(labels.at(1)->text(), expected.name);
        QImage& kind = expected.team ? teamIcon : userIcon;
        if (kind.isNull())
            kind = icon;
        EXPECT_EQ(icon, kind);
        bool invitation = false;
        bool removable = false;
        for (QLabel const* label : labels) {
            invitation = invitation || label->toolTip().contains(QLatin1String("Invitation"));
            removable = removable || label->toolTip() == QLatin1String("Remove");
        }
        EXPECT_EQ(invitation, expected.invitation);
        EXPECT_EQ(removable, expected.removable);
    }
    EXPECT_NE(userIcon, teamIcon);

    // The driver's picture, from the service: blue with the face square.
    QLabel const* const driverImage = dialog.form()->labelDriverImage;
    EXPECT_TRUE(driverImage->isVisibleTo(&dialog));
    ASSERT_FALSE(driverImage->pixmap(Qt::ReturnByValue).isNull());
    QImage const shown = driverImage->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.size(), QSize(64, 64));
    EXPECT_EQ(QColor(shown.pixel(4, 4)), QColor(40, 90, 160));
    EXPECT_EQ(QColor(shown.pixel(32, 24)), QColor(240, 200, 170));
    // And on screen: the window's picture shows it where the label is, the whole of it.
    EXPECT_EQ(pixelsOf(picture, driverImage, QColor(40, 90, 160)), 64 * 64 - 24 * 24);
    EXPECT_EQ(pixelsOf(picture, driverImage, QColor(240, 200, 170)), 24 * 24);
}

TEST_F(SharingScreens, DownloadDialogAtTheSecondOfThree)
{
    QList<JyxReference<::Run>> runs;
    for (int i = 1; i <= 3; ++i) {
        QString const id = QStringLiteral("7b2d41aa-0000-4000-8000-00000000002%1").arg(i);
        runs << session(id, QStringLiteral("Race %1").arg(i), 10 * i);
        QVector<Measurement> samples;
        for (int s = 0; s < 600; ++s)
            samples.append({s * 100000000LL, 40.0 + s % 50});
        cloud->storeEntityFile(id, 2000,
            ChannelDataCodec::measurementsToProtobuf(samples, Channel::TYPE_GPS_SPEED, QDateTime::currentDateTimeUtc()));
    }
    cloud->handleApi("GET", QStringLiteral("entityfiles"), [this](Request const& request) {
        QString const entity = QUrlQuery(request.url).queryItemValue(QStringLiteral("entityid"));
        QJsonArray rows;
        for (QJsonObject record : cloud->entityFiles())
            if (record.value("entityId").toString() == entity) {
                record.insert("typeSubCategoryId", Channel::getQuorvaneIdByType(Channel::TYPE_GPS_SPEED));
                rows.append(record);
            }
        return Response(200, QJsonDocument(rows).toJson());
    });
    RunSet set;
    for (JyxReference<::Run> const& run : runs)
        set.insert(run);
    // The sessions download oldest first, whatever the set's order: the one the set lists first
    // starts second, and its file arrives slowly (the first half, then nothing more for now).
    QList<JyxReference<::Run>> const listed = set.values();
    QDateTime const earliest(QDate(2026, 6, 14), QTime(10, 10));
    listed.at(0)->setStartTime(earliest.addSecs(600));
    listed.at(1)->setStartTime(earliest);
    listed.at(2)->setStartTime(earliest.addSecs(1200));
    QString const second = QjStore::getQjId(listed.at(0).data());
    cloud->server().handle("GET", QStringLiteral("/blob/*"), [this, second](Request const& request) {
        QString const path = QUrl::fromPercentEncoding(request.url.path().toUtf8());
        QByteArray const bytes = cloud->blob(path.section(QLatin1Char('/'), 3));
        Response response(200, bytes);
        if (path.contains(second)) {
            response.body = bytes.left(bytes.size() / 2);
            response.announcedLength = bytes.size();
            response.holdOpen = true;
        }
        return response;
    });
    SessionDataDownloadDialog dialog(store, set, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return dialog.form()->label->text() == QStringLiteral("Downloading session 2 of 3")
            && dialog.form()->progressBar->value() > 0;
    })) << dialog.form()->label->text().toStdString() << " " << dialog.form()->progressBar->value();
    QImage const picture = shoot(dialog, QStringLiteral("download-dialog"));
    ASSERT_FALSE(picture.isNull());
    // What the user sees: which session of how many, and a bar part of the way through it.
    EXPECT_TRUE(dialog.form()->label->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.form()->label->text(), QStringLiteral("Downloading session 2 of 3"));
    QProgressBar const* const bar = dialog.form()->progressBar;
    EXPECT_TRUE(bar->isVisibleTo(&dialog));
    EXPECT_GT(bar->value(), bar->minimum());
    EXPECT_LT(bar->value(), bar->maximum());
    // On screen: the label's text in its colour, and the bar filled at its start, empty at its end.
    EXPECT_GT(pixelsOf(picture, dialog.form()->label, dialog.form()->label->palette().color(QPalette::WindowText)), 20);
    qreal const ratio = picture.devicePixelRatio();
    QPoint const barAt = bar->mapTo(&dialog, QPoint(0, bar->height() / 2)) * ratio;
    QColor const start(picture.pixel(barAt + QPoint(int(4 * ratio), 0)));
    QColor const end(picture.pixel(barAt + QPoint(int((bar->width() - 5) * ratio), 0)));
    // The filled part in the highlight's hue (the style shades it), the rest not.
    int const hue = bar->palette().color(QPalette::Highlight).hue();
    EXPECT_LE(std::abs(start.hue() - hue), 10) << start.name().toStdString();
    EXPECT_GT(std::abs(end.hue() - hue), 10) << end.name().toStdString();
    EXPECT_EQ(dialog.result(), 0) << "still running";
}

} // namespace
} // namespace pellwick::test::sharing_screens_test

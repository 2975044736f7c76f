// What the program asks of the network at a start without network: the update check and the
// satellite images behind the track map, the later image request replacing the earlier one while
// that one still looks up its host. Each request ends with its own error; Qt reports nothing of
// its own (no reply errored twice, no request lost by the connection, no refused timer).

#include "MapFixtures.h"

#include "settings/JyxSettings.h"
#include "update/UpdateManager.h"

#include "model/platform/JyxNetworkAccessManager.h"

#include "TestSupport.h"
#include "UpdateTestKey.h"

#include <QNetworkReply>

namespace pellwick::test {
namespace {

// Hosts that resolve nowhere ("invalid" is reserved): one for updates, one for images, as the
// program's services are two hosts.
QString const UPDATES = QStringLiteral("https://updates.invalid");
QString const IMAGES = QStringLiteral("https://images.invalid");

TEST(OfflineRequests, AStartWithAnUnreachableHostLogsNoInternalWarnings)
{
    // As the program does first thing; this process has asked nothing of the network yet.
    disableNetworkConfigurationPolling();
    MessageCatcher catcher;
    ScopedPlotState state;
    JyxSettings::setMapImageService(IMAGES);

    // A build with an update key asks for updates at start.
    UpdateManager updates(nullptr, UPDATES, {}, {}, updatePublicKey());
    updates.checkForUpdate();

    Circuit other;
    other.centre = Location2D(47.3, 8.6);
    {
        auto plot = shownPlot();
        // Images one after the other, the later replacing the earlier after a few events, while
        // that one still looks up its host or has just failed to.
        for (int round = 0; round < 12; ++round) {
            Circuit const& circuit = round % 2 == 0 ? Circuit() : other;
            plot->clear();
            plot->beginAddingTraces();
            plot->projectionCenter = circuit.centre;
            plot->addTrace(circuit.latitude(60), circuit.longitude(60));
            plot->enableGpsImage(true);
            plot->endAddingTraces(true);
            ASSERT_TRUE(plot->isImageRequestRunning());
            for (int pass = 0; pass < round % 4; ++pass)
                QCoreApplication::processEvents();
        }
    }
    // The map is gone while its requests still run: they end by themselves, when the host lookup
    // they wait for fails (a later request to the same host waits for the same lookup).
    QNetworkReply* const probe = getNetwork()->get(QNetworkRequest(QUrl(IMAGES + QStringLiteral("/probe"))));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return updates.state() == UpdateManager::Error && probe->isFinished()
                && getNetwork()->findChildren<QNetworkReply*>().size() == 1;
        },
        20000));
    EXPECT_EQ(probe->error(), QNetworkReply::HostNotFoundError);
    delete probe;

    for (QString const& problem : catcher.problems())
        EXPECT_EQ(problem, QStringLiteral("Host updates.invalid not found"));
}

} // namespace
} // namespace pellwick::test

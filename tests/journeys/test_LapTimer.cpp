// From a lap timer on its USB cable to the lap panel: Import -> From USB, the session selector that
// finds the cable, authenticates and lists the runs the lap timer holds, "Download all", the
// download window, the import window's review of each run, and the lap panel. The lap timer is the
// simulated one behind a pseudo-terminal, for the real serial-port code; its runs are written as
// the lap timer writes them: a run header, RPM and speed samples, lap markers, and the sector
// records that time them.

#include "support_Journey.h"

#include "../core/devices/torvix/PtyTorvix.h"
#include "../core/import/torvix/support_TorvixFiles.h"

#include "windows/import/ImportMenu.h"
#include "windows/import/ImportWidget.h"
#include "windows/import/ImportWindow.h"
#include "windows/import/TorvixDownloadDialog.h"
#include "windows/import/TorvixLinkFactory.h"
#include "windows/import/TorvixSessionSelector.h"
#include "windows/main/MainWindowForm.h"

#include "devices/torvix/TorvixDiscoverer.h"
#include "devices/torvix/TorvixUSBConnection.h"
#include "model/channels/Channel.h"
#include "model/values/ValueFormatter.h"
#include "settings/JyxSettings.h"

#include "QStringPrinter.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <numeric>

using namespace pellwick::test;

namespace {

// The cable is plugged in: each search finds it.
class CableDiscoverer : public TorvixDiscoverer
{
public:
    bool stopDiscovery() override { return true; }
    bool beginDiscovery() override
    {
        emit usbServiceDiscovered(QSerialPortInfo());
        emit discoveryComplete(true);
        return true;
    }
    void disconnectDiscoverer() override {}
};

int constexpr PERIOD_MS = 100;

// The samples of a lap of `milliseconds`: one every period from the lap's start, RPM and speed
// (tenths of km/h) going three times up and down.
int samplesIn(qint64 milliseconds)
{
    return int((milliseconds + PERIOD_MS - 1) / PERIOD_MS);
}
quint16 rpmAt(qint64 t, qint64 milliseconds)
{
    return quint16(6000 + 4000 * std::sin(double(t) / double(milliseconds) * 6 * M_PI));
}
quint16 speedAt(qint64 t, qint64 milliseconds)
{
    return quint16(900 + 500 * std::sin(double(t) / double(milliseconds) * 6 * M_PI));
}

// A run as the lap timer keeps it: who, where, when, and its lap times (ms) between the markers.
struct TimerRun
{
    QByteArray driver;
    QByteArray layout;
    QDateTime started;
    qint64 outLapMs;
    QList<qint64> lapsMs;
    qint64 inLapMs;

    qint64 bestMs() const { return *std::min_element(lapsMs.begin(), lapsMs.end()); }
    // The last lap marker: the out lap and the laps.
    qint64 inLapStartMs() const { return std::accumulate(lapsMs.begin(), lapsMs.end(), outLapMs); }
    // The in lap ends with its last sample.
    qint64 inLapTimeMs() const { return (samplesIn(inLapMs) - 1) * PERIOD_MS; }
};

// Writes the run at `start` of the flash as run `index`, with its sector records at `sectorAt` of
// the sectors block: the out lap's, then a record for each lap (one magnet, one sector a lap).
// Returns where the next run's sector records may go.
quint32 store(SimulatedTorvix& logger, int index, quint32 start, quint32 sectorAt, TimerRun const& run)
{
    using namespace pellwick::test::torvix;
    Header header(Header::BRENLOW);
    header.channel(1, 41).channel(28, 47).period(PERIOD_MS / 10).trigger(1, 1);
    header.date(quint8(run.started.date().day()), quint8(run.started.date().month()),
                quint8(run.started.date().year() - 2000));
    header.set(7, quint8(run.started.time().hour())).set(8, quint8(run.started.time().minute())).set(9, 0);
    header.layoutName(run.layout).driverName(run.driver);
    QByteArray record = header.bytes;
    auto const samples = [&](qint64 milliseconds) {
        for (int i = 0; i < samplesIn(milliseconds); ++i)
            record += le16(rpmAt(i * PERIOD_MS, milliseconds)) + le16(speedAt(i * PERIOD_MS, milliseconds));
    };
    QList<qint64> sectors{run.outLapMs};
    sectors += run.lapsMs;
    for (int lap = 0; lap < sectors.size(); ++lap) {
        samples(sectors.at(lap));
        QByteArray const sector = sectorRecord(quint8(lap + 1), 1, quint32(sectors.at(lap)));
        logger.flash.replace(int(sectorAt), sector.size(), sector);
        record += lapMarker(sectorAt);
        sectorAt += quint32(sector.size());
    }
    samples(run.inLapMs);
    logger.addRecord(index, start, record, quint8(run.lapsMs.size()));
    SimulatedTorvix::putLe(logger.eeprom, (SimulatedTorvix::FIRST_SUMMARY_PAGE + index) * SimulatedTorvix::PAGE_BYTES + 7,
                           quint32(run.bestMs()), 3);
    return sectorAt;
}

class LapTimer : public SessionJourneyTest
{
protected:
    SimulatedTorvix logger;
    std::unique_ptr<PtyTorvix> peer;

    void SetUp() override
    {
        SessionJourneyTest::SetUp();
        logger.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
    }
    void plugIn()
    {
        peer = std::make_unique<PtyTorvix>(logger);
        ASSERT_FALSE(peer->portName().isEmpty());
        TorvixLinkFactory factory;
        factory.makeUSBDiscoverer = [] { return new CableDiscoverer; };
        QString const port = peer->portName();
        factory.makeUSBConnection = [port](QSerialPortInfo const&, QObject* parent) -> TorvixConnection* {
            return new TorvixUSBConnection(port, parent);
        };
        TorvixLinkFactory::install(factory);
    }
    void TearDown() override
    {
        TorvixLinkFactory::install(TorvixLinkFactory());
        SessionJourneyTest::TearDown();
        peer.reset();
    }
};

QStringList rowTexts(QAbstractItemModel const* model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

TEST_F(LapTimer, TheRunsOnTheLapTimerBecomeTheRunsAndLapsOfTheLapPanel)
{
    QList<TimerRun> const held{
        {"Mao", "Kerpen", QDateTime(QDate(2026, 4, 25), QTime(10, 12)), 71480, {61234, 60871, 60552, 61090, 60644}, 52310},
        {"Mao", "Kerpen", QDateTime(QDate(2026, 4, 25), QTime(11, 40)), 69950, {60398, 60127, 60733, 59984}, 48720},
    };
    logger.setParameters(quint16(held.size()), 0x1000);
    quint32 sectorAt = 0;
    for (int i = 0; i < held.size(); ++i)
        sectorAt = store(logger, i, 0x60000 + quint32(i) * 0x10000, sectorAt, held.at(i));
    ASSERT_LE(sectorAt, 0x1000u);
    plugIn();
    openMainWindow();
    MainDockingWindow* const window = m_window.get();

    QList<QStringList> listed;
    QList<QStringList> reviewed;
    auto const reviewStep = [&](int number) {
        return Step{QStringLiteral("import-review-%1").arg(number),
            [&reviewed, number]() -> QWidget* {
                auto* importWindow = qobject_cast<ImportWindow*>(QApplication::activeModalWidget());
                if (!importWindow || !importWindow->widget()->form()->buttonImportLeaveOnDevice->isEnabled())
                    return nullptr;
                QAbstractItemModel const* model = importWindow->widget()->form()->tableLaps->model();
                if (!model || model->rowCount() == 0)
                    return nullptr;
                QStringList times;
                for (int row = 0; row < model->rowCount(); ++row)
                    times.append(model->index(row, 1).data().toString());
                // The next run is on screen once its laps replaced the last one's.
                if (reviewed.size() != number - 1 || (!reviewed.isEmpty() && reviewed.last() == times))
                    return nullptr;
                return importWindow;
            },
            [&reviewed](QWidget* shown) {
                Ui_ImportWidget* form = static_cast<ImportWindow*>(shown)->widget()->form();
                QAbstractItemModel* model = form->tableLaps->model();
                QStringList times;
                for (int row = 0; row < model->rowCount(); ++row)
                    times.append(model->index(row, 1).data().toString());
                reviewed.append(times);
                QTest::mouseClick(form->buttonImportLeaveOnDevice, Qt::LeftButton);
            }};
    };
    walk(
        [&] {
            window->form()->actionImport->trigger();
            QAction* fromUsb = nullptr;
            for (QAction* action : window->importMenu()->actions()) {
                if (action->text().startsWith(QStringLiteral("From USB")))
                    fromUsb = action;
            }
            ASSERT_NE(fromUsb, nullptr);
            passed(window->importMenu(), QStringLiteral("import-menu"));
            fromUsb->trigger();
            window->importMenu()->close();
        },
        {{QStringLiteral("session-selector"),
             []() -> QWidget* {
                 auto* selector = qobject_cast<TorvixSessionSelector*>(QApplication::activeModalWidget());
                 if (!selector || selector->form().stackedWidget->currentWidget() != selector->form().pageSessions
                     || selector->form().tableSessions->rowCount() == 0)
                     return nullptr;
                 return selector;
             },
             [&listed](QWidget* shown) {
                 auto* selector = static_cast<TorvixSessionSelector*>(shown);
                 QTableWidget* table = selector->form().tableSessions;
                 for (int row = 0; row < table->rowCount(); ++row)
                     listed.append(rowTexts(table->model(), row));
                 QTest::mouseClick(selector->downloadAllButton(), Qt::LeftButton);
             }},
            reviewStep(1), reviewStep(2)});

    // The selector listed what the lap timer holds.
    ASSERT_EQ(listed.size(), held.size());
    for (int i = 0; i < held.size(); ++i) {
        TimerRun const& run = held.at(i);
        EXPECT_EQ(listed.at(i),
                  (QStringList{QLocale::system().toString(run.started, QLocale::ShortFormat), "Mao", "Kerpen",
                               QString::number(run.lapsMs.size()),
                               formatTimeDelta(run.bestMs() * TD_ONE_MSECOND, false)}));
    }
    // Each review and the lap panel show the run's laps at the lap timer's times: the out lap,
    // the laps, the in lap to the last sample.
    auto const lapTimes = [](TimerRun const& run) {
        QList<qint64> times{run.outLapMs};
        times += run.lapsMs;
        times.append(run.inLapTimeMs());
        return times;
    };
    auto const shownTimes = [](QStringList const& texts) {
        QList<qint64> times;
        for (QString const& text : texts)
            times.append(millisecondsOf(text));
        return times;
    };
    ASSERT_EQ(reviewed.size(), held.size());
    for (int i = 0; i < held.size(); ++i)
        EXPECT_EQ(shownTimes(reviewed.at(i)), lapTimes(held.at(i))) << reviewed.at(i).join(QStringLiteral(" | ")).toStdString();

    // The lap panel: a run for each, with the lap timer's laps.
    RunList runs = m_store->getRuns();
    ASSERT_EQ(runs.size(), held.size());
    std::sort(runs.begin(), runs.end(),
              [](RunRef const& a, RunRef const& b) { return a->getStartTime() < b->getStartTime(); });
    for (int i = 0; i < held.size(); ++i) {
        RunRef const run = runs.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(run->getStartTime(), held.at(i).started);
        QStringList const panelTimes = lapPanelTimes(run);
        EXPECT_EQ(shownTimes(panelTimes), lapTimes(held.at(i))) << panelTimes.join(QStringLiteral(" | ")).toStdString();
        // The RPM samples: the first at the run's start, the last the in lap's last, timed from
        // the last marker.
        QVector<Measurement> const rpm = channelSamples(run).value(Channel::TYPE_RPM);
        ASSERT_FALSE(rpm.isEmpty());
        TimerRun const& timer = held.at(i);
        EXPECT_EQ(rpm.first(), Measurement(0, rpmAt(0, timer.outLapMs)));
        qint64 const lastMs = timer.inLapStartMs() + timer.inLapTimeMs();
        EXPECT_EQ(rpm.last(), Measurement(lastMs * TD_ONE_MSECOND, rpmAt(timer.inLapTimeMs(), timer.inLapMs)));
    }
    passed(window, QStringLiteral("imported"));
}

} // namespace

// The text export of an hour's session from the main window's File menu, as a racer runs it: the
// run of a store file, every channel chosen, written to a TSV file.
//
//   ./build/bench/export_hour
//
// The session is made at bench time (a smoke run: 5 minutes): an hour with 60 channels, 56 at
// 100 Hz and the four GPS channels at 10 Hz, in 35 laps of about 103 s, in a fresh store file.
//
// Writer/real_time: the floor, the run's rows through its own text writer into a QSaveFile, the
// header first, the series read from the store each time (as the window's export reads them).
// Window/real_time: the window's export of the same run to a file of the same kind, from the
// menu's request to the committed file (the save and channel questions answered at once).
// Counters: median_s and the spread (min_s, max_s) of the runs' wall times; ratio_to_writer, the
// median over the Writer median of the same run; rows; load1, the machine's one-minute load when
// the case ended; still_ms (Window), the longest time the export's progress bar stood at one value
// (from the start to its first move, between moves, from its last move to the end), the largest
// of the runs.
//
// Runs on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "windows/main/MainDockingWindow.h"

#include "state/GlobalState.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/export/TextExport.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Measurement.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

double const SESSION_SECONDS = bySize(3600.0, 300.0);
int const LAPS = 35;
int const RATE = 100; // Hz
int const GPS_RATE = 10; // Hz
int const CHANNELS = 60;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

struct Session
{
    QTemporaryDir folder;
    JyxReference<Store> store;
    RunRef run;
    ChannelList channels;

    Session()
    {
        store = SqliteStore::getStore(folder.filePath(QStringLiteral("store.jyxdb")), nullptr, false);
        GlobalState::instance()->setStore(store);
        run = store->newRun();
        run->setName(QStringLiteral("Hour"));
        run->setStartTime(QDateTime(QDate(2024, 6, 1), QTime(14, 0), Qt::UTC));
        int const samples = int(SESSION_SECONDS * RATE) + 1;
        Channel::Type const gps[] = {Channel::TYPE_GPS_SPEED, Channel::TYPE_LATITUDE, Channel::TYPE_LONGITUDE,
                                     Channel::TYPE_ALTITUDE};
        for (int c = 0; c < CHANNELS; ++c) {
            bool const isGps = c < 4;
            JyxReference<Channel> const channel
                = isGps ? store->getChannelByType(gps[c]) : store->createChannel(Channel::TYPE_OTHER);
            if (!isGps)
                channel->setDisplayName(QStringLiteral("Sensor %1").arg(c));
            int const step = isGps ? RATE / GPS_RATE : 1;
            QVector<Measurement> values;
            values.reserve(samples / step + 1);
            for (int i = 0; i < samples; i += step)
                values.append(Measurement(qint64(i) * (TD_ONE_SECOND / RATE),
                                          50 + 40 * std::sin(i * (0.001 + c * 0.0001)) + 0.5 * std::sin(i * 0.37)));
            run->newData(channel, false)->setRawValues(values);
            channels.append(channel);
        }
        qint64 const lap = qint64(SESSION_SECONDS / LAPS * 1e9);
        LapList const laps = run->newLaps(LAPS);
        for (LapRef const& each : laps)
            each->setSplitTimes({lap / 3, lap / 3, lap - 2 * (lap / 3)});
    }

    static std::unique_ptr<Session>& held()
    {
        static std::unique_ptr<Session> s_session;
        return s_session;
    }
    static Session& instance()
    {
        if (!held()) {
            held() = std::make_unique<Session>();
            qAddPostRoutine([] {
                GlobalState::instance()->closeStore();
                held().reset();
            });
        }
        return *held();
    }
};

class AnsweringWindow : public MainDockingWindow
{
public:
    AnsweringWindow(JyxReference<Store>& store, QString fileName, ChannelList channels)
        : MainDockingWindow(store)
        , m_fileName(std::move(fileName))
        , m_channels(std::move(channels))
    {
    }

protected:
    QString askSaveFileName(QString const&, QString const&) override { return m_fileName; }
    ExportChoice askExportChoice(bool, bool, ChannelSet const&, ChannelSet const&) override
    {
        ExportChoice choice;
        choice.accepted = true;
        choice.channels = m_channels;
        return choice;
    }
    void showError(QString const& title, QString const& text) override
    {
        qFatal("%s: %s", qPrintable(title), qPrintable(text));
    }

private:
    QString m_fileName;
    ChannelList m_channels;
};

double& writerMedian()
{
    static double s_median = 0;
    return s_median;
}

void report(benchmark::State& state, std::vector<double> times, QString const& fileName)
{
    std::sort(times.begin(), times.end());
    double const median = times.empty() ? 0 : times[times.size() / 2];
    state.counters["median_s"] = median;
    state.counters["min_s"] = times.empty() ? 0 : times.front();
    state.counters["max_s"] = times.empty() ? 0 : times.back();
    QFile file(fileName);
    qint64 rows = 0;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray block(1 << 20, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = file.read(block.data(), block.size())) > 0)
            rows += std::count(block.constData(), block.constData() + read, '\n');
    }
    state.counters["rows"] = double(rows);
    if (writerMedian() > 0)
        state.counters["ratio_to_writer"] = median / writerMedian();
    state.counters["load1"] = loadAverage();
}

void Writer(benchmark::State& state)
{
    Session& session = Session::instance();
    QString const fileName = session.folder.filePath(QStringLiteral("writer.tsv"));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            LoadedSeriesRelease const release;
            QSaveFile file(fileName);
            file.open(QIODevice::WriteOnly | QIODevice::Text);
            QTextStream stream(&file);
            stream.setCodec("UTF-8");
            stream.setRealNumberNotation(QTextStream::FixedNotation);
            stream.setLocale(QLocale::c());
            TextExport::exportRawDataHeaderToStream(stream, session.channels.getDisplayNames(), QStringLiteral("\t"));
            session.run->exportRawDataToStream(stream, session.channels, QStringLiteral("\t"), 0);
            stream.flush();
            file.commit();
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    writerMedian() = 0;
    report(state, times, fileName);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    writerMedian() = sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

void Window(benchmark::State& state)
{
    Session& session = Session::instance();
    QString const fileName = session.folder.filePath(QStringLiteral("window.tsv"));
    AnsweringWindow window(session.store, fileName, session.channels);
    std::vector<double> times;
    double still = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        qint64 lastMove = 0;
        // The bar of the export's progress dialog, from the moment it is there.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = window.findChild<QProgressDialog*>();
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            if (!bar)
                return;
            watch.stop();
            QObject::connect(bar, &QProgressBar::valueChanged, [&] {
                qint64 const now = timer.nsecsElapsed();
                still = std::max(still, double(now - lastMove) / 1e6);
                lastMove = now;
            });
        });
        watch.start();
        timer.start();
        window.exportRunTriggered(session.run, ExportMenu::RAW_TSV);
        qint64 const end = timer.nsecsElapsed();
        times.push_back(double(end) / 1e9);
        still = std::max(still, double(end - lastMove) / 1e6);
    }
    report(state, times, fileName);
    state.counters["still_ms"] = still;
}

} // namespace

BENCHMARK(Writer)->Iterations(bySize(7, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Window)->Iterations(bySize(7, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    installLoggerChannelTables();
    Store::registerMetaTypes();
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickExportHourBench"));
}

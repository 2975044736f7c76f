// The import window on a long AiM export:
//
//   ./build/bench/import_ui_window
//
// A generated export of one hour (a smoke run: 10 s) at 100 Hz with 50 columns (time, distance, 8 channels of the
// AiM table, 40 columns no table knows) is written to a temporary folder and read once.
// TimeToFirstReview: the window is fed and loadFirstFile() parses the file until the run is on
// screen; the counter maxStallMs is the longest time the event loop went without running
// (a 1 ms timer's longest gap) during the parse. ImportRun: the reviewed run is imported into
// an in-memory SQLite user store (one iteration: parse untimed, import timed).
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "windows/import/ImportWidget.h"
#include "windows/import/ImportWindow.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "store/engine/SqliteStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString const& exportFile()
{
    static QString const path = [] {
        char const* const known[] = {"RPM", "Speed", "Water Temp", "Throttle", "Gear", "Oil Pressure", "GPS_Latitude",
            "GPS_Longitude"};
        QString const name = folder().filePath("hour.csv");
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        int const rows = bySize(360000, 1000);
        // Sixty laps, the last marker inside the recording at every size.
        double const lapSeconds = rows / 100.0 / 60;
        QByteArray head = "Format,AiM CSV File\nSession,Bench\nRacer,Driver\nSample Rate,100\n\"Beacon Markers\"";
        for (int lap = 1; lap < 60; ++lap)
            head += ",\"" + QByteArray::number(lap * lapSeconds, 'f', 3) + "\"";
        head += "\n\nTime,Distance";
        QByteArray units = "s,m";
        for (int c = 0; c < 48; ++c) {
            head += ',';
            head += c < 8 ? QByteArray(known[c]) : "Probe " + QByteArray::number(c);
            units += c < 8 ? ",#" : ",V";
        }
        file.write(head + '\n' + units + "\n\n");
        QByteArray row;
        for (int i = 0; i < rows; ++i) {
            row = QByteArray::number(i / 100.0, 'f', 2) + ',' + QByteArray::number(i * 0.3, 'f', 1);
            for (int c = 0; c < 48; ++c) {
                row += ',';
                if (c == 6)
                    row += QByteArray::number(50.43 + (i % 6000) * 1e-6, 'f', 7);
                else if (c == 7)
                    row += QByteArray::number(5.97 + (i % 6000) * 1e-6, 'f', 7);
                else
                    row += QByteArray::number((i + c * 7) % 1000);
            }
            row += '\n';
            file.write(row);
        }
        file.close();
        readOnce(name);
        return name;
    }();
    return path;
}

struct StallMeter
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;

    StallMeter()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            qint64 const now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

void TimeToFirstReview(benchmark::State& bench)
{
    installLoggerChannelTables();
    QString const file = exportFile();
    JyxReference<SqliteStore> const user = SqliteStore::getStore(true);
    double stall = 0;
    for (auto _ : bench) {
        ImportWindow window(nullptr);
        window.setStore(user);
        window.setFileNames({file});
        window.show();
        StallMeter meter;
        window.loadFirstFile();
        stall = std::max(stall, double(meter.longest));
        if (!window.widget()->getCurrentRun())
            bench.SkipWithError("no run on screen");
    }
    bench.counters["maxStallMs"] = stall;
    user->close();
}
BENCHMARK(TimeToFirstReview)->Unit(benchmark::kMillisecond)->Iterations(bySize(2, 1));

void ImportRun(benchmark::State& bench)
{
    installLoggerChannelTables();
    QString const file = exportFile();
    for (auto _ : bench) {
        bench.PauseTiming();
        JyxReference<SqliteStore> const user = SqliteStore::getStore(true);
        {
            ImportWidget widget;
            widget.setActualStore(user);
            widget.setFileNames({file});
            widget.loadFirstFile();
            bench.ResumeTiming();
            widget.importRun();
            bench.PauseTiming();
            if (user->getRuns().size() != 1)
                bench.SkipWithError("not imported");
        }
        user->close();
        bench.ResumeTiming();
    }
}
BENCHMARK(ImportRun)->Unit(benchmark::kMillisecond)->Iterations(bySize(2, 1));

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickImportUiBench"));
}

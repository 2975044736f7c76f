// A lap-timer download through the download dialog against the same download on a worker thread
// without any window, both over the USB connection's serial-port code to the simulated lap timer
// on an unpaced pseudo-terminal (the link's own cost and the dialog's are all that is measured).
//
//   ./build-rel/bench/torvix_dialogs
//
// LinkAlone/<bytes>: the baseline: the connection, authenticated and with its run chosen, moved
// to a worker thread that runs beginDownload; the clock stops at downloadComplete.
// Dialog/<bytes>: TorvixDownloadDialog given the same kind of connection and run; the clock runs
// from the dialog's creation until exec() returns with the downloaded folder.
// Connecting, authenticating and finding the run are outside the clock in both. Each iteration
// downloads the run once (the same bytes) into the data folder's "Temp".
// Goal: Dialog's time at most 1.05 x LinkAlone's at 262144 bytes (256 kB).

#include "WidgetBenchMain.h"

#include "PtyTorvix.h"
#include "SimulatedTorvix.h"

#include "windows/import/TorvixDownloadDialog.h"

#include "application/JyxApplication.h"
#include "settings/JyxSettings.h"
#include "startup/Startup.h"

#include "devices/torvix/TorvixUSBConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using pellwick::test::chooseAllRuns;
using pellwick::test::PtyTorvix;
using pellwick::test::SimulatedTorvix;
using pellwick::test::WorkerDownload;

namespace {

constexpr quint32 START = 0x60000;

SimulatedTorvix& logger(quint32 size)
{
    static SimulatedTorvix simulated;
    simulated = SimulatedTorvix();
    simulated.passCode = TORVIX_DEFAULT_PASSWORD.toLatin1();
    simulated.setParameters(1, 0x100);
    simulated.addRun(0, START, size, 5);
    return simulated;
}

// A connection on the peer, authenticated, with its one run chosen; null when that failed.
TorvixConnection* readyConnection(PtyTorvix& peer)
{
    auto* connection = new TorvixUSBConnection(peer.portName());
    QEventLoop opened;
    QObject::connect(connection, &TorvixConnection::stateChanged, &opened, &QEventLoop::quit);
    QTimer::singleShot(2000, &opened, &QEventLoop::quit);
    connection->connect();
    opened.exec();
    if (connection->getState() == TorvixConnection::Connected) {
        connection->authenticate(TORVIX_DEFAULT_PASSWORD);
        if (connection->getState() == TorvixConnection::Authenticated && chooseAllRuns(*connection) == 1)
            return connection;
    }
    delete connection;
    return nullptr;
}

QString tempFolder()
{
    return QDir(JyxApplication::dataFolder()).filePath(Startup::TEMP_FOLDER);
}

void LinkAlone(benchmark::State& state)
{
    quint32 const size = quint32(state.range(0));
    PtyTorvix peer(logger(size));
    for (auto _ : state) {
        TorvixConnection* connection = readyConnection(peer);
        if (!connection) {
            state.SkipWithError("cannot reach the simulated lap timer");
            break;
        }
        connection->setDownloadParentFolder(tempFolder());
        QElapsedTimer clock;
        clock.start();
        WorkerDownload const download(connection);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (download.folder.isEmpty() || download.errors) {
            state.SkipWithError("the download failed");
            break;
        }
        QDir(download.folder).removeRecursively();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * size);
}

void Dialog(benchmark::State& state)
{
    quint32 const size = quint32(state.range(0));
    PtyTorvix peer(logger(size));
    for (auto _ : state) {
        TorvixConnection* connection = readyConnection(peer);
        if (!connection) {
            state.SkipWithError("cannot reach the simulated lap timer");
            break;
        }
        QList<Torvix::RunSummary> const runs = connection->getRunsToDownload();
        QElapsedTimer clock;
        clock.start();
        TorvixDownloadDialog dialog(TorvixAddress(), connection, runs, nullptr);
        dialog.exec(); // closes by itself once the download completed
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (dialog.getDownloadDirectory().isEmpty()) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.SetBytesProcessed(qint64(state.iterations()) * size);
}

} // namespace

BENCHMARK(LinkAlone)->Arg(8 * 1024)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Dialog)->Arg(8 * 1024)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickTorvixDialogsBench"));
}

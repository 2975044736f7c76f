// The lap-timer link's flash download over the USB connection's serial-port code, against the
// simulated lap timer on a pseudo-terminal paced like the logger's serial line: 75,000 bytes a
// second each way. A 4-packet command is a 258-byte frame out and 4 x 257 bytes back, so the line
// carries at most 1024 payload bytes per 1286 bytes: 59.7 KB/s.
//
//   ./build-rel/bench/torvix_link
//
// BareExchange/<bytes>: the baseline: the same commands written to the terminal and their
// replies read back with plain blocking system calls, no link code.
// LinkDownload/<bytes>: saveFlashToStream of the same range through TorvixUSBConnection.
// Counters: bytes_per_second (payload), cpu_share (CPU time of the benchmark's thread, which runs
// the link and its event loop, over wall time).
// Goals: LinkDownload's rate at least 95 % of BareExchange's at the same size; its cpu_share at
// most 0.10.

#include "BenchSupport.h"

#include "PtyTorvix.h"
#include "SimulatedTorvix.h"

#include "devices/torvix/TorvixUSBConnection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

using pellwick::test::PtyTorvix;
using pellwick::test::SimulatedTorvix;

namespace {

constexpr int LINE_RATE = 75000; // bytes a second, each way
constexpr quint32 START = 0x60000;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

SimulatedTorvix& logger()
{
    static SimulatedTorvix* const simulated = [] {
        auto* made = new SimulatedTorvix;
        made->addRun(0, START, 0x40000);
        return made;
    }();
    return *simulated;
}

void setCounters(benchmark::State& state, qint64 bytes, double cpu, double wall)
{
    state.SetBytesProcessed(bytes);
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}

// Reads exactly `length` bytes or gives up after a second of silence.
bool readExactly(int fd, char* into, int length)
{
    int got = 0;
    while (got < length) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            return false;
        ssize_t const n = ::read(fd, into + got, size_t(length - got));
        if (n <= 0)
            return false;
        got += int(n);
    }
    return true;
}

void BareExchange(benchmark::State& state)
{
    quint32 const length = quint32(state.range(0));
    PtyTorvix peer(logger(), 1 << 20, LINE_RATE);
    int const fd = ::open(peer.portName().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    QByteArray reply(4 * 257, '\0');
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        double const cpu0 = threadCpuSeconds();
        double const wall0 = wallSeconds();
        for (quint32 done = 0; done < length; done += 4 * 256) {
            quint32 const address = START + done;
            QByteArray const frame = TorvixConnection::makeCommand(
                TorvixConnection::ReadFlashPackets,
                QByteArray(1, char(address & 0xFF)) + char((address >> 8) & 0xFF) + char((address >> 16) & 0xFF) + char(4));
            if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size()
                || !readExactly(fd, reply.data(), reply.size())) {
                state.SkipWithError("the exchange failed");
                break;
            }
        }
        cpu += threadCpuSeconds() - cpu0;
        wall += wallSeconds() - wall0;
    }
    ::close(fd);
    setCounters(state, qint64(state.iterations()) * length, cpu, wall);
}

void LinkDownload(benchmark::State& state)
{
    quint32 const length = quint32(state.range(0));
    PtyTorvix peer(logger(), 1 << 20, LINE_RATE);
    TorvixUSBConnection connection(peer.portName());
    {
        QEventLoop opened;
        QObject::connect(&connection, &TorvixConnection::stateChanged, &opened, &QEventLoop::quit);
        QTimer::singleShot(2000, &opened, &QEventLoop::quit);
        connection.connect();
        opened.exec();
    }
    if (connection.getState() != TorvixConnection::Connected) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QByteArray bytes;
        bytes.reserve(int(length) + 64);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        double const cpu0 = threadCpuSeconds();
        double const wall0 = wallSeconds();
        bool const ok = connection.saveFlashToStream(START, length, stream, [](double) {});
        cpu += threadCpuSeconds() - cpu0;
        wall += wallSeconds() - wall0;
        if (!ok || bytes != logger().flash.mid(int(START), int(length))) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    setCounters(state, qint64(state.iterations()) * length, cpu, wall);
}

} // namespace

BENCHMARK(BareExchange)->Arg(8 * 1024)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LinkDownload)->Arg(8 * 1024)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

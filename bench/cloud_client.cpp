// The cloud client's JSON paths against plain QJsonDocument work on the same bytes.
//
//   ./build-rel/bench/cloud_client
//
// SyncAnswer: a sync answer of 10,000 diffs (about 5 MB: sessions with one or two laps, layouts with
// segments, deletes, posts and patches), from the finished reply to clientStateResponseHandled,
// one diff per event-loop turn with every typed signal received (Client), against parsing the
// bytes and reading every value of every diff (Baseline). The answer-file job runs beside the
// client on the thread pool and is waited for outside the measured time.
//
// Session: a 500-lap session written (createJsonSession, compact JSON) and read back
// (parseJsonSession) (Client), against serialising and parsing the same JSON object (Baseline).
//
// The goal of each pair: Client at most 3 times Baseline, in the same run.

#include "BenchSupport.h"

#include "cloud/client/QuorvaneAuth.h"
#include "cloud/client/QuorvaneIds.h"
#include "cloud/client/QuorvaneJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

// Drops every Qt log message once main has installed it, so that printing costs no measured time
// and does not mix with the result table. A fatal message still ends the program, but without its
// text.
void noMessages(QtMsgType, QMessageLogContext const&, QString const&)
{
}

// A finished reply holding the answer's bytes.
class BufferReply : public QNetworkReply
{
public:
    // The reply is complete from the start: opened for reading, status 200 and marked finished.
    // setFinished only sets the state and emits no finished signal, so the benchmark hands the
    // reply to the client itself.
    explicit BufferReply(QByteArray body)
        : m_body(std::move(body))
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    // Adds what QIODevice holds in its own buffer, because readData has already moved m_at past
    // those bytes. With a body of 100 bytes, 64 of them buffered and 10 of these read, this gives
    // 36 + 54 = 90; without the base's part, 54 bytes would seem to be gone.
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    // Copies at most what is left of the body; at its end it copies nothing and returns 0.
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 const count = qMin(maxSize, qint64(m_body.size() - m_at));
        std::memcpy(data, m_body.constData() + m_at, size_t(count));
        m_at += count;
        return count;
    }

private:
    QByteArray m_body;
    // Index of the next byte to hand to QIODevice, from 0 to the body's size. It only moves
    // forward, so a reply can be read once.
    qint64 m_at = 0;
};

// A UUID-shaped text whose last group is n in decimal, padded with zeros to 12 digits: id(7) ends
// in -000000000007. Different n give different ids, and the same n gives the same id in each run.
QString id(int n)
{
    return QStringLiteral("6f1d2c3b-4a5e-4f60-8a71-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A fixed morning plus the given seconds, two hours ahead of UTC: stamp(60) is 08:01:00 local,
// 06:01:00 UTC. No clock is read, so the generated bytes stay the same from run to run.
QString stamp(int seconds)
{
    return Quorvane::formatDateTime(
        QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::OffsetFromUTC, 7200).addSecs(seconds), 123456);
}

QJsonObject sessionEntity(int n)
{
    QJsonArray laps;
    // One lap for an even n, two for an odd one, each 60 s long and starting where the one before
    // ends. The session's own totals below are constants, not sums over these laps.
    for (int l = 0; l < 1 + n % 2; ++l) {
        laps.append(QJsonObject{{"description", ""}, {"start", stamp(n + l * 60)}, {"finish", stamp(n + l * 60 + 60)},
            {"topSpeed", 31.25}, {"lowSpeed", 12.5}, {"avgSpeed", 22.75}, {"distance", 1230.25}, {"duration", 61234.567891},
            {"order", l}, {"lapType", 0}, {"sessionId", id(n)}, {"hidden", false}});
    }
    return QJsonObject{{"id", id(n)}, {"name", QStringLiteral("Session %1").arg(n)}, {"description", "Dry"},
        {"start", stamp(n)}, {"finish", stamp(n + 300)}, {"fastestLap", 59999.5}, {"topSpeed", 31.25}, {"lowSpeed", 12.5},
        {"avgSpeed", 22.75}, {"distance", 3690.75}, {"duration", 183703.7}, {"laps", laps}, {"ownerId", id(1)},
        {"layoutId", id(2)}, {"vehicleId", id(3)}, {"vehicleName", "Kart 7"}, {"createdOn", stamp(n)},
        {"updatedOn", stamp(n + 1)}, {"deleted", false}, {"rowVersion", "AAAAAAAAB9E="}, {"driverId", id(4)},
        {"driverName", "Ana Ruiz"}, {"visibility", 1}, {"source", 3015}, {"notes", QJsonArray{"rain"}}, {"type", "Session"}};
}

QJsonObject layoutEntity(int n)
{
    QJsonArray segments;
    for (int s = 0; s < 4; ++s)
        segments.append(QJsonObject{{"lat", 45.1 + s * 0.001}, {"lon", 10.2 + s * 0.001}});
    return QJsonObject{{"id", id(n)}, {"name", QStringLiteral("Layout %1").arg(n)}, {"createdOn", stamp(n)},
        {"updatedOn", stamp(n + 1)}, {"deleted", false}, {"rowVersion", "AAE="}, {"isClockwise", true},
        {"ownerId", id(1)}, {"segments", segments}, {"startPointLat", 45.1}, {"startPointLong", 10.2}, {"trackId", id(5)},
        {"turnCount", 12}, {"magnetCount", 1}, {"receiverType", "GPS"}, {"startPointAngle", 12.5}};
}

// 10,000 diffs: 30 % sessions (add, update), 15 % layouts (add, update), 55 % deletes, posts and patches.
QByteArray const& syncAnswer()
{
    // Built at the first call and kept, so both benchmarks of the pair work on the same bytes.
    // They call this before their timed loops, which keeps the building out of the measurement.
    static QByteArray const answer = [] {
        QJsonArray diffs;
        char const* const idOps[] = {"delete", "post", "patch"};
        for (int n = 0, count = bySize(10000, 200); n < count; ++n) { // 200 in a smoke run
            // Each block of 20 diffs has the same mix: kinds 0 to 5 are sessions, 6 to 8 layouts
            // and 9 to 19 carry an id without an entity. For 10,000 diffs that makes 3,000, 1,500
            // and 5,500.
            int const kind = n % 20;
            if (kind < 6) {
                diffs.append(QJsonObject{{"op", kind % 2 ? "update" : "add"}, {"type", "session"}, {"id", id(n)},
                    {"entity", sessionEntity(n)}});
            } else if (kind < 9) {
                diffs.append(QJsonObject{{"op", kind % 2 ? "update" : "add"}, {"type", "layout"}, {"id", id(n)},
                    {"entity", layoutEntity(n)}});
            } else {
                // The operation follows n % 3 and the type n % 2, so all six pairs occur: 9 is a
                // session delete, 10 a layout post, 11 a session patch, 12 a layout delete, 13 a
                // session post, 14 a layout patch.
                diffs.append(QJsonObject{{"op", idOps[n % 3]}, {"type", n % 2 ? "session" : "layout"}, {"id", id(n)}});
            }
        }
        return QJsonDocument(diffs).toJson(QJsonDocument::Compact);
    }();
    return answer;
}

// Reads every value of a JSON value, as a plain walk would.
double walk(QJsonValue const& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        double sum = 0;
        QJsonObject const object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            sum += walk(it.value()) + it.key().size();
        return sum;
    }
    case QJsonValue::Array: {
        double sum = 0;
        for (QJsonValue const element : value.toArray())
            sum += walk(element);
        return sum;
    }
    case QJsonValue::String: return value.toString().size();
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    default: return 0;
    }
}

void BM_SyncAnswer_Baseline(benchmark::State& state)
{
    QByteArray const& bytes = syncAnswer();
    for (auto _ : state) {
        QJsonDocument const document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(walk(document.array()));
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_SyncAnswer_Client(benchmark::State& state)
{
    QByteArray const& bytes = syncAnswer();
    QTemporaryDir folder;
    QString const previous = QDir::currentPath();
    // Files written by relative path land in the temporary folder. The old directory is set again
    // before the folder is destroyed, as the process should not stay in a directory that is being
    // removed.
    QDir::setCurrent(folder.path());
    Quorvane::Auth auth(Quorvane::Auth::Configuration{});
    int received = 0;
    // These slots use their arguments and add to a running count over all iterations. Connected
    // without a context object, they run directly inside the emit, so their small cost is part of
    // the measured time.
    QObject::connect(&auth, &Quorvane::Auth::addSessionRequested, [&received](Quorvane::Session const& s) { received += s.laps.size(); });
    QObject::connect(&auth, &Quorvane::Auth::updateSessionRequested, [&received](Quorvane::Session const& s) { received += s.laps.size(); });
    QObject::connect(&auth, &Quorvane::Auth::addLayoutRequested, [&received](Quorvane::Layout const& l) { received += l.segments.size(); });
    QObject::connect(&auth, &Quorvane::Auth::updateLayoutRequested, [&received](Quorvane::Layout const& l) { received += l.segments.size(); });
    // The six signals share one signature, a single text, which is what lets one list and one loop
    // connect them all.
    for (auto const signal : {&Quorvane::Auth::deleteSessionRequested, &Quorvane::Auth::postSessionRequested,
             &Quorvane::Auth::patchSessionRequested, &Quorvane::Auth::deleteLayoutRequested,
             &Quorvane::Auth::postLayoutRequested, &Quorvane::Auth::patchLayoutRequested})
        QObject::connect(&auth, signal, [&received](QString const& text) { received += text.size() > 0; });
    QEventLoop loop;
    // The signal has to come while loop.exec() is running: a quit sent before it is lost, and exec
    // would then wait forever.
    QObject::connect(&auth, &Quorvane::Auth::clientStateResponseHandled, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        // A new reply for each iteration, because reading uses it up. It is built before the clock
        // starts.
        BufferReply reply(bytes);
        auto const start = std::chrono::steady_clock::now();
        auth.handleClientStateResponse(&reply);
        loop.exec();
        auto const end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Without this wait, pool work left from one iteration would run beside the next and
        // disturb its time.
        QThreadPool::globalInstance()->waitForDone();
    }
    QDir::setCurrent(previous);
    benchmark::DoNotOptimize(received);
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

Quorvane::Session const& longSession()
{
    static Quorvane::Session const session = [] {
        // Parsing a generated session fills the general fields; its two laps are then replaced by
        // the long list.
        Quorvane::Session s = Quorvane::parseJsonSession(sessionEntity(7));
        // A local run's start, as the sync engine hands it over.
        s.start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);
        s.laps.clear();
        for (int l = 0, count = bySize(500, 20); l < count; ++l) { // 20 in a smoke run
            Quorvane::Lap lap;
            // Each lap is 1,000 ns longer than the one before, so the durations differ. Lap 1 has
            // 61234568891 ns, which is 61234.568891 in milliseconds; both fields must describe the
            // same time.
            lap.durationNs = 61234567891 + l * 1000;
            lap.duration = double(lap.durationNs) / 1e6;
            lap.topSpeed = 31.25;
            lap.lowSpeed = 12.5;
            lap.avgSpeed = 22.75;
            lap.distance = 1230.25;
            lap.order = l;
            s.laps.append(lap);
        }
        return s;
    }();
    return session;
}

void BM_Session_Baseline(benchmark::State& state)
{
    // Converted once outside the loop, so only the JSON text work is timed, on the same object
    // that the client benchmark creates anew each time.
    QJsonObject const json = Quorvane::createJsonSession(longSession(), false);
    for (auto _ : state) {
        QByteArray const bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object().size());
    }
}

void BM_Session_Client(benchmark::State& state)
{
    Quorvane::Session const& session = longSession();
    for (auto _ : state) {
        // The full round trip: session to object, to bytes, back to an object and to a session. It
        // contains the baseline's work, so the difference between the two is the cost of both
        // conversions.
        QByteArray const bytes = QJsonDocument(Quorvane::createJsonSession(session, false)).toJson(QJsonDocument::Compact);
        Quorvane::Session const read = Quorvane::parseJsonSession(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(read.laps.size());
    }
}

BENCHMARK(BM_SyncAnswer_Baseline)->Unit(benchmark::kMillisecond);
// Manual time makes the library use the value given to SetIterationTime; otherwise the wait for
// the thread pool would count too.
BENCHMARK(BM_SyncAnswer_Client)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Session_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Session_Client)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks run, as the client's event loop
    // depends on it.
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(noMessages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

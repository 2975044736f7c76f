// The main window as a racer keeps it while overlaying the laps of a stint: the graphs with GPS
// Speed and RPM rows and the time lost below them, the current values and the track map docks
// open, over an hour-long session in a store file.
//
//   ./build/bench/main_window_cursor
//
// The session is made at bench time: one run of an hour (a smoke run: 5 minutes) with 60 channels
// at 100 Hz (distance, RPM and 54 sensors of the catalogue's types; GPS speed, latitude, longitude
// and altitude at 10 Hz), 35 laps of about 103 s on a 4.5 km circuit, each cut into three
// sectors, written into a fresh store file. The window is 1600 x 1000, offscreen.
//
// CursorMove/<laps>: one mouse move over the graphs, from the event until every view that follows
// the cursor has done its work and painted (the event loop is idle again).
// PanStep/<laps>: one step of a left-button drag over the graphs (the view moves by 6 pixels),
// until the event loop is idle again.
// <laps> of the run's laps are selected (2, 10, 34), from its second lap on.
// Counters: median_ms and p95_ms, the main thread's CPU time of one step (the figure the load of
// the machine disturbs least); wall_ms, the median wall time; ratio_to_2, the median at this many
// laps over the median at 2 laps in the same run; load1, the machine's one-minute load average
// when the case ended.
//
// Runs on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "plots/channel/ChannelButton.h"
#include "plots/common/CommonAxisPlot.h"
#include "plots/graphs/GraphsTabWidget.h"
#include "plots/graphs/GraphsWidget.h"
#include "state/GlobalState.h"
#include "windows/main/MainDockingWindow.h"
#include "windows/main/MainWindowForm.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/Channel.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/Measurement.h"
#include "store/engine/SqliteStore.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

double const SESSION_SECONDS = bySize(3600.0, 300.0);
int const LAPS = 35;
int const RATE = 100; // Hz
int const GPS_RATE = 10; // Hz
int const SENSORS = bySize(54, 6);

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// The car's way round the circuit: metres driven at each 100 Hz sample, the speed varying along
// the lap (slow corners, fast straights) and a little from lap to lap.
struct Motion
{
    std::vector<double> metres; // at i / RATE seconds
    double circuit = 0;

    Motion()
    {
        int const samples = int(SESSION_SECONDS * RATE) + 1;
        metres.resize(size_t(samples));
        double const nominal = 4500.0;
        double s = 0;
        for (int i = 0; i < samples; ++i) {
            metres[size_t(i)] = s;
            double const phase = std::fmod(s, nominal) / nominal * 2 * M_PI;
            int const lap = int(s / nominal);
            double const v = (44 + 14 * std::sin(3 * phase) + 6 * std::cos(5 * phase)) * (1 + 0.006 * std::sin(lap * 1.7));
            s += v / RATE;
        }
        // 34 whole laps and most of a 35th (the in lap), at every session length.
        circuit = s / (LAPS - 0.2);
    }

    double at(double seconds) const
    {
        double const index = std::min(seconds * RATE, double(metres.size() - 1));
        size_t const i = size_t(index);
        double const f = index - double(i);
        return i + 1 < metres.size() ? metres[i] * (1 - f) + metres[i + 1] * f : metres[i];
    }

    // The time at which the car has driven `distance` metres.
    double timeAt(double distance) const
    {
        auto const it = std::lower_bound(metres.begin(), metres.end(), distance);
        if (it == metres.begin())
            return 0;
        if (it == metres.end())
            return double(metres.size() - 1) / RATE;
        size_t const i = size_t(it - metres.begin());
        double const f = (distance - metres[i - 1]) / (metres[i] - metres[i - 1]);
        return (double(i - 1) + f) / RATE;
    }
};

struct Session
{
    QTemporaryDir folder;
    JyxReference<Store> store;
    JyxReference<Run> run;
    JyxReference<Channel> gpsSpeed;
    JyxReference<Channel> rpm;

    Session()
    {
        store = SqliteStore::getStore(folder.filePath(QStringLiteral("store.jyxdb")), nullptr, false);
        GlobalState::instance()->setStore(store);
        Motion const motion;
        run = store->newRun();
        run->setStartTime(QDateTime(QDate(2024, 6, 1), QTime(14, 0), Qt::UTC));

        int const samples = int(motion.metres.size());
        auto record = [&](Channel::Type type, int rate, auto&& value) {
            JyxReference<Channel> const channel = store->getChannelByType(type);
            int const step = RATE / rate;
            QVector<Measurement> values;
            values.reserve(samples / step + 1);
            for (int i = 0; i < samples; i += step)
                values.append(Measurement(qint64(i) * (TD_ONE_SECOND / RATE), value(i)));
            run->newData(channel, false)->setRawValues(values);
            return channel;
        };
        double const circuit = motion.circuit;
        auto speedAt = [&motion](int i) {
            int const j = std::min(i + 1, int(motion.metres.size()) - 1);
            return (motion.metres[size_t(j)] - motion.metres[size_t(j - 1)]) * RATE;
        };
        record(Channel::TYPE_DISTANCE, RATE, [&](int i) { return motion.metres[size_t(i)]; });
        rpm = record(Channel::TYPE_RPM, RATE, [&](int i) { return 4000 + 160 * speedAt(i); });
        gpsSpeed = record(Channel::TYPE_GPS_SPEED, GPS_RATE, [&](int i) { return speedAt(i) * 3.6; });
        // A rounded circuit near 50° N: the lap's share of the way gives the angle.
        auto location = [&](int i, bool latitude) {
            double const angle = std::fmod(motion.metres[size_t(i)], circuit) / circuit * 2 * M_PI;
            double const radius = circuit / (2 * M_PI);
            double const east = radius * 1.4 * std::cos(angle) + 90 * std::cos(3 * angle);
            double const north = radius * 0.7 * std::sin(angle) + 60 * std::sin(2 * angle);
            return latitude ? 50.33 + north / 111200.0 : 6.94 + east / (111200.0 * std::cos(50.33 * M_PI / 180));
        };
        record(Channel::TYPE_LATITUDE, GPS_RATE, [&](int i) { return location(i, true); });
        record(Channel::TYPE_LONGITUDE, GPS_RATE, [&](int i) { return location(i, false); });
        record(Channel::TYPE_ALTITUDE, GPS_RATE, [&](int i) { return 600 + 5 * std::sin(motion.metres[size_t(i)] / 700); });
        // The sensors: the catalogue's types from 5 on, the GPS ones taken out.
        Channel::Type const sensors[] = {Channel::TYPE_LONGITUDINAL_ACCELERATION, Channel::TYPE_LATERAL_ACCELERATION,
            Channel::TYPE_TEMPERATURE, Channel::TYPE_PRESSURE, Channel::TYPE_BATTERY_VOLTAGE, Channel::TYPE_GEAR,
            Channel::TYPE_STEERING_ANGLE, Channel::TYPE_THROTTLE_POSITION, Channel::TYPE_SLIP, Channel::TYPE_HEADING,
            Channel::TYPE_POSITIONAL_DOP, Channel::TYPE_HORIZONTAL_DOP, Channel::TYPE_VERTICAL_DOP,
            Channel::TYPE_INTERNAL_TEMPERATURE, Channel::TYPE_BAROMETRIC_TEMPERATURE,
            Channel::TYPE_NUMBER_OF_SATELLITES, Channel::TYPE_BRAKE, Channel::TYPE_SPEED_FRONT_RIGHT,
            Channel::TYPE_SPEED_FRONT_LEFT, Channel::TYPE_SPEED_REAR_LEFT, Channel::TYPE_SPEED_REAR_RIGHT,
            Channel::TYPE_WATER_TEMPERATURE, Channel::TYPE_CYLINDER_TEMPERATURE, Channel::TYPE_EXHAUST_TEMPERATURE,
            Channel::TYPE_POWER_VALVE, Channel::TYPE_LAMBDA, Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE,
            Channel::TYPE_LAMBDA_STATUS, Channel::TYPE_BRAKE_PRESSURE, Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT,
            Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT, Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT,
            Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT, Channel::TYPE_ACCELEROMETER_X_AXIS,
            Channel::TYPE_ACCELEROMETER_Y_AXIS, Channel::TYPE_ACCELEROMETER_Z_AXIS, Channel::TYPE_GYROSCOPE_X_AXIS,
            Channel::TYPE_GYROSCOPE_Y_AXIS, Channel::TYPE_GYROSCOPE_Z_AXIS, Channel::TYPE_POSITION,
            Channel::TYPE_GAP_FRONT, Channel::TYPE_GAP_BEHIND, Channel::TYPE_GAP_TO_LEADER, Channel::TYPE_TIME_TO_GO,
            Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_RIGHT, Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_LEFT,
            Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_RIGHT, Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_LEFT,
            Channel::TYPE_AIRSPEED_PRESSURE, Channel::TYPE_INVERSE_CORNER_RADIUS, Channel::TYPE_POTENTIOMETER,
            Channel::TYPE_RATIO, Channel::TYPE_THROTTLE_RATE, Channel::TYPE_MANIFOLD_ABSOLUTE_PRESSURE};
        static_assert(sizeof sensors / sizeof sensors[0] == 54, "60 channels in all");
        for (int c = 0; c < SENSORS; ++c)
            record(sensors[c], RATE, [&](int i) {
                double const phase = motion.metres[size_t(i)] / circuit * 2 * M_PI;
                return 50 + 40 * std::sin((c % 5 + 1) * phase + c) + 0.5 * std::sin(i * 0.37);
            });

        // Laps at every crossing of the line, three sectors each; the last one ends with the data.
        LapList const laps = run->newLaps(LAPS);
        double start = 0;
        for (int k = 0; k < LAPS; ++k) {
            QList<qint64> splits;
            double sectorStart = start;
            for (int s = 1; s <= 3; ++s) {
                double const end = std::min(motion.timeAt((k + s / 3.0) * circuit), SESSION_SECONDS);
                splits.append(qint64(std::llround((end - sectorStart) * 1e9)));
                sectorStart = end;
            }
            laps.at(k)->setSplitTimes(splits);
            start = sectorStart;
        }
    }

    static std::unique_ptr<Session>& held()
    {
        static std::unique_ptr<Session> s_session;
        return s_session;
    }
    static Session& instance()
    {
        if (!held())
            held() = std::make_unique<Session>();
        return *held();
    }
};

struct Window
{
    std::unique_ptr<MainDockingWindow> window;
    GraphsWidget* graphs = nullptr;

    Window()
    {
        Session& session = Session::instance();
        window = std::make_unique<MainDockingWindow>(session.store, MainWindowViews::standard());
        window->setWindowState(Qt::WindowNoState);
        window->resize(1600, 1000);
        window->show();
        window->form()->actionGraph->setChecked(true);
        window->currentValuesToggle()->setChecked(true);
        window->trackMapToggle()->setChecked(true);
        settle();
        auto* tabs = qobject_cast<GraphsTabWidget*>(window->centralView());
        graphs = tabs ? qobject_cast<GraphsWidget*>(tabs->currentWidget()) : nullptr;
        if (!graphs)
            std::abort();
    }

    static std::unique_ptr<Window>& held()
    {
        static std::unique_ptr<Window> s_window;
        return s_window;
    }
    static Window& instance()
    {
        if (!held()) {
            held() = std::make_unique<Window>();
            // Gone before the application object, the store last.
            qAddPostRoutine([] {
                held().reset();
                GlobalState::instance()->closeStore();
                Session::held().reset();
            });
        }
        return *held();
    }

    void select(int count)
    {
        Session& session = Session::instance();
        GlobalState* state = GlobalState::instance();
        state->selectRun(session.run);
        LapSet laps;
        for (int i = 1; i <= count && i < session.run->getLapCount(); ++i)
            laps.insert(session.run->getLapAt(i));
        state->setSelectedLaps(laps);
        ChannelSet channels;
        channels.insert(session.gpsSpeed);
        channels.insert(session.rpm);
        graphs->getChannelButton()->selectChannels(channels, true);
        if (!graphs->deltaAction->isChecked())
            graphs->deltaAction->setChecked(true);
        settle();
        // Everything built, once, before the timed steps.
        move(plot()->width() / 2, Qt::NoButton);
        settle();
    }

    CommonAxisPlot* plot() const { return graphs->getPlot(); }

    static void settle()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }

    // Until nothing is left to do: queued calls, timers due and paints.
    static void idle()
    {
        while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
        }
    }

    void send(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QPoint const at(x, plot()->height() / 4);
        QMouseEvent event(type, at, plot()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(plot(), &event);
    }

    void move(int x, Qt::MouseButtons buttons) { send(QEvent::MouseMove, x, Qt::NoButton, buttons); }
};

std::map<int, double>& medians(char const* name)
{
    static std::map<std::string, std::map<int, double>> s_medians;
    return s_medians[name];
}

struct Timings
{
    std::vector<double> cpu;
    std::vector<double> wall;

    void report(benchmark::State& state, char const* name)
    {
        int const laps = int(state.range(0));
        double const median = percentile(cpu, 0.5);
        medians(name)[laps] = median;
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = percentile(cpu, 0.95);
        state.counters["wall_ms"] = percentile(wall, 0.5);
        auto const two = medians(name).find(2);
        if (two != medians(name).end() && two->second > 0)
            state.counters["ratio_to_2"] = median / two->second;
        state.counters["load1"] = loadAverage();
    }
};

void CursorMove(benchmark::State& state)
{
    Window& window = Window::instance();
    window.select(int(state.range(0)));
    CommonAxisPlot* plot = window.plot();
    int const left = plot->width() / 6;
    int const right = plot->width() * 5 / 6;
    int x = left;
    Timings timings;
    QElapsedTimer wall;
    for (auto _ : state) {
        x = x >= right ? left : x + 9;
        double const cpu = threadCpuMs();
        wall.start();
        window.move(x, Qt::NoButton);
        Window::idle();
        timings.cpu.push_back(threadCpuMs() - cpu);
        timings.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    timings.report(state, "CursorMove");
}

void PanStep(benchmark::State& state)
{
    Window& window = Window::instance();
    window.select(int(state.range(0)));
    CommonAxisPlot* plot = window.plot();
    // A closer view first, so that the drag has room both ways.
    plot->zoomIn();
    plot->zoomIn();
    plot->zoomIn();
    Window::idle();
    int const middle = plot->width() / 2;
    int x = middle;
    int step = 6;
    window.send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
    Window::idle();
    Timings timings;
    QElapsedTimer wall;
    for (auto _ : state) {
        if (x > middle + 150 || x < middle - 150)
            step = -step;
        x += step;
        double const cpu = threadCpuMs();
        wall.start();
        window.move(x, Qt::LeftButton);
        Window::idle();
        timings.cpu.push_back(threadCpuMs() - cpu);
        timings.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    window.send(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton);
    plot->zoomToEntirePlot();
    Window::idle();
    timings.report(state, "PanStep");
}

} // namespace

BENCHMARK(CursorMove)->Arg(2)->Arg(10)->Arg(34)->Iterations(bySize(60, 3))->Unit(benchmark::kMillisecond);
BENCHMARK(PanStep)->Arg(2)->Arg(10)->Arg(34)->Iterations(bySize(40, 3))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    installLoggerChannelTables();
    Store::registerMetaTypes();
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickMainWindowCursorBench"));
}

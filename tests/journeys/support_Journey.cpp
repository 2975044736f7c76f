/*
 * Drives the program's windows through user journeys in one test process and supplies the data and
 * comparisons they check against. A synthetic circuit is written as a CSV export, while the
 * returned session keeps the exact motion and beacon times. Each journey gets a temporary folder
 * and home, then opens the main window directly or lets the startup code make it. Windows that
 * block in their own event loop are handled by a polling timer that finds each expected window in
 * turn and acts on it. Teardown needs its order: window, deferred deletions, shared state, then
 * store.
 */
#include "support_Journey.h"

#include "application/JyxApplication.h"
#include "cloud/QuorvaneSyncManager.h"
#include "devices/DeviceNotifier.h"
#include "settings/JyxSettings.h"
#include "startup/Startup.h"
#include "state/GlobalState.h"
#include "update/UpdateManager.h"
#include "windows/main/ProgramHost.h"

#include "cloud/client/QuorvaneAuth.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/values/Data.h"
#include "store/engine/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellwick::test {

namespace {

// The circuit: two straights of 1100 m joined by half circles of 180 m radius (3331 m), the
// line in the middle of the first straight; near Spa, so the trace lies where a circuit lies.
double constexpr STRAIGHT = 1100.0;
double constexpr RADIUS = 180.0;
// The point that positionAt calls (0, 0), the centre of the second turn, lies at this latitude and
// longitude. writeCircuitExport and distanceOf both convert around it, so they must keep using the
// same origin and the same EARTH radius to be inverses of each other.
double constexpr LATITUDE = 50.4372;
double constexpr LONGITUDE = 5.9714;
double constexpr EARTH = 6371000.0;

// The two half circles add up to one full circle, so the sum is 2200 + 1130.97 = 3330.97 m.
// Distances past the line are wrapped with this length.
double circuitLength()
{
    return 2 * STRAIGHT + 2 * M_PI * RADIUS;
}

// Metres east and north of the first turn's opposite centre, `s` metres past the line.
QPointF positionAt(double s)
{
    double const length = circuitLength();
    // The first straight starts half a straight before the line, so u counts from there: s = 0
    // gives u = 550. std::fmod keeps the sign of its input, so s = -600 gives -50, which the next
    // step lifts to 3280.97, near the end of the second turn.
    double u = std::fmod(s + STRAIGHT / 2, length);
    if (u < 0)
        u += length;
    if (u < STRAIGHT)
        return {u, -RADIUS};
    u -= STRAIGHT;
    if (u < M_PI * RADIUS) {
        // Runs from -90 to +90 degrees about (STRAIGHT, 0), so the turn begins where the first
        // straight ends and leaves at y = +RADIUS, where the second straight begins.
        double const angle = -M_PI / 2 + u / RADIUS;
        return {STRAIGHT + RADIUS * std::cos(angle), RADIUS * std::sin(angle)};
    }
    u -= M_PI * RADIUS;
    if (u < STRAIGHT)
        return {STRAIGHT - u, RADIUS};
    u -= STRAIGHT;
    // Runs from 90 to 270 degrees about (0, 0) and ends at (0, -RADIUS), the point where u = 0
    // starts, which closes the circuit without a jump.
    double const angle = M_PI / 2 + u / RADIUS;
    return {RADIUS * std::cos(angle), RADIUS * std::sin(angle)};
}

// m/s: fast down the straights, 28 m/s through the turns.
double speedAt(double s)
{
    double const length = circuitLength();
    double u = std::fmod(s + STRAIGHT / 2, length);
    if (u < 0)
        u += length;
    // Each half of the circuit is a straight followed by a turn, so one speed profile serves both
    // halves once the first half is subtracted.
    double const half = STRAIGHT + M_PI * RADIUS;
    double const along = u < half ? u : u - half;
    if (along >= STRAIGHT)
        return 28.0;
    // The sine is 0 at both ends of the straight, so the speed meets the 28 m/s of the turns
    // without a step. On the line, along is 550, the sine is 1 and the speed peaks at 55 m/s.
    return 28.0 + 27.0 * std::sin(M_PI * along / STRAIGHT);
}

// Makes one CSV line with its line break. Cells go in as they are, with no escaping, so they must
// not contain a double quote; an empty cell becomes a pair of quotes.
QString quoted(QStringList const& cells)
{
    QStringList out;
    for (QString const& cell : cells)
        out.append(QLatin1Char('"') + cell + QLatin1Char('"'));
    return out.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace

// Neighbouring markers bound a lap, so n markers give n - 1 times and fewer than two give an empty
// list. The difference is rounded, not cut: 80.456 - 8.123 may come out a hair under 72.333 in
// binary, and truncating would then lose a millisecond.
QList<qint64> CircuitSession::lapTimesMs() const
{
    QList<qint64> times;
    for (int i = 1; i < beaconMarkers.size(); ++i)
        times.append(qint64(std::llround((beaconMarkers.at(i) - beaconMarkers.at(i - 1)) * 1000.0)));
    return times;
}

// Finds the time at a distance by interpolating between the two samples around it. The samples
// hold time in x and distance in y and must be sorted by distance. Between (10.0 s, 100 m) and
// (10.1 s, 105 m), a distance of 102 m gives 10.04 s.
double CircuitSession::timeAt(double distance) const
{
    auto const after = std::lower_bound(motion.cbegin(), motion.cend(), distance,
                                         [](QPointF const& sample, double d) { return sample.y() < d; });
    // There must be a sample on both sides. A distance beyond the last sample gives NaN, and so
    // does one at or before the first, even exactly at it.
    if (after == motion.cbegin() || after == motion.cend())
        return std::nan("");
    QPointF const before = *(after - 1);
    return before.x() + (after->x() - before.x()) * (distance - before.y()) / (after->y() - before.y());
}

double CircuitSession::circuitLength()
{
    // The qualified name is needed: without it the call would find this member itself and recurse
    // without end.
    return pellwick::test::circuitLength();
}

// Undoes the conversion to degrees in writeCircuitExport, then searches for the nearest point of
// the circuit. A location off the circuit still gets the distance of the point closest to it.
double CircuitSession::distanceOf(Location2D const& location)
{
    QPointF const p((location.longitude - LONGITUDE) * M_PI / 180.0 * EARTH * std::cos(LATITUDE * M_PI / 180.0),
                    (location.latitude - LATITUDE) * M_PI / 180.0 * EARTH);
    // The squared distance is enough to compare candidates and spares a square root in thousands
    // of calls.
    auto const gap = [&](double s) {
        QPointF const d = positionAt(s) - p;
        return d.x() * d.x() + d.y() * d.y();
    };
    // Metre by metre round the circuit, then to the millimetre about the nearest.
    double best = 0.0;
    for (double s = 0.0; s < pellwick::test::circuitLength(); s += 1.0)
        best = gap(s) < gap(best) ? s : best;
    double const coarse = best;
    // The search may step just outside one lap, for example to -0.4 when the coarse result is 0.
    // positionAt wraps such values, so the line is no barrier to the search.
    for (double s = coarse - 1.0; s <= coarse + 1.0; s += 0.001)
        best = gap(s) < gap(best) ? s : best;
    // Brings the result back into one lap: -0.4 becomes 3330.57, and a value just past the full
    // length becomes a small positive one.
    return std::fmod(best + pellwick::test::circuitLength(), pellwick::test::circuitLength());
}

// Reads a lap time as shown on screen, with optional minutes and exactly three decimals.
// "1:23.456" and "83.456" both give 83456. Text of another form gives -1, which can't be mistaken
// for a time because the pattern accepts no sign.
qint64 millisecondsOf(QString const& text)
{
    static QRegularExpression const TIME(QStringLiteral("^\\s*(?:(\\d+):)?(\\d+)\\.(\\d{3})\\s*$"));
    QRegularExpressionMatch const match = TIME.match(text);
    if (!match.hasMatch())
        return -1;
    qint64 const minutes = match.captured(1).isEmpty() ? 0 : match.captured(1).toLongLong();
    return (minutes * 60 + match.captured(2).toLongLong()) * 1000 + match.captured(3).toLongLong();
}

// Collects the raw samples of a run, keyed by channel type. A null run gives an empty map. A
// channel whose data is null still gets an entry, with an empty vector, so samplesDifference can
// name it.
QMap<int, QVector<Measurement>> channelSamples(RunRef const& run)
{
    QMap<int, QVector<Measurement>> samples;
    if (!run)
        return samples;
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        int const type = int(channel->getType());
        // The map has room for one channel per type. A second one fails the test here, because its
        // insert would silently replace the first one's samples.
        EXPECT_FALSE(samples.contains(type)) << "two channels of type " << type;
        JyxReference<Data> const data = run->getData(channel, false);
        samples.insert(type, data ? data->getRawValues() : QVector<Measurement>());
    }
    return samples;
}

// Returns an empty string when both maps hold the same samples, otherwise a description of the
// first difference. The checks go from types to samples to counts.
QString samplesDifference(QMap<int, QVector<Measurement>> const& expected, QMap<int, QVector<Measurement>> const& actual)
{
    QStringList const expectedTypes = [&] {
        QStringList types;
        for (int type : expected.keys())
            types.append(QString::number(type));
        return types;
    }();
    QStringList actualTypes;
    for (int type : actual.keys())
        actualTypes.append(QString::number(type));
    // QMap keeps its keys sorted, so the two lists compare equal whatever order the channels were
    // read in.
    if (expectedTypes != actualTypes)
        return QStringLiteral("channel types %1, expected %2").arg(actualTypes.join(QLatin1Char(',')), expectedTypes.join(QLatin1Char(',')));
    // Two empty maps are equal but prove nothing, so that is reported as a difference; the check
    // for an empty expected vector below does the same for a single channel.
    if (expected.isEmpty())
        return QStringLiteral("no channel holds data");
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVector<Measurement> const& want = it.value();
        QVector<Measurement> const& have = actual.value(it.key());
        if (want.isEmpty())
            return QStringLiteral("type %1: no samples").arg(it.key());
        // The common part is compared before the sizes, so a wrong sample is reported with its
        // index and values rather than hidden behind a differing count.
        for (int i = 0; i < qMin(want.size(), have.size()); ++i) {
            if (want.at(i) != have.at(i)) {
                // Seventeen significant digits tell any two different doubles apart, so values
                // that differ in the last bit don't print the same.
                return QStringLiteral("type %1, sample %2: (%3 ns, %4), expected (%5 ns, %6)")
                    .arg(it.key()).arg(i).arg(have.at(i).time).arg(have.at(i).value, 0, 'g', 17)
                    .arg(want.at(i).time).arg(want.at(i).value, 0, 'g', 17);
            }
        }
        if (want.size() != have.size())
            return QStringLiteral("type %1: %2 samples, expected %3").arg(it.key()).arg(have.size()).arg(want.size());
    }
    return QString();
}

namespace {

// What the program's singletons hold, back to what a new process finds: no sync manager, no
// device notifier, no store, nothing selected and no cursor, the cloud client logged out and
// aimed at the program's own addresses, the sample session beside the program. The journeys
// share one process: without this, a journey met the runs and laps an earlier one had selected
// (in the lap panel, the Split Times view and the video dock) and the store, log-in or addresses
// it had left, and a journey that installs a notifier of its own lost the one an earlier main
// window had made (a leak).
void resetProgramState()
{
    if (QuorvaneSyncManager* const manager = JyxApplication::getSyncManager()) {
        manager->stopSyncing();
        delete manager;
    }
    // The program's own notifier, made for the Devices menu (the application object deletes it
    // at quit); a journey that installed one of its own has taken it back before.
    delete DeviceNotifier::getNotifier();
    GlobalState* const state = GlobalState::instance();
    state->reset();
    state->setStore(JyxReference<Store>());
    JyxApplication::setLoginState(JyxApplication::LOGGED_OUT);
    Quorvane::Auth::instance().setConfiguration(Quorvane::Auth::defaultConfiguration());
    Quorvane::Auth::instance().environment = Quorvane::Auth::ENVIRONMENT_NONE;
    SampleData::setFolder(QString());
}

} // namespace

void JourneyTest::SetUp()
{
    // Must be settled before the current folder changes below. A relative default taken later
    // would lie in the temporary folder and vanish with it.
    m_shotFolder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (m_shotFolder.isEmpty())
        m_shotFolder = QDir::current().absoluteFilePath(QStringLiteral("journey-screenshots"));
    // Installed ahead of the other steps, so messages logged during the rest of the setup are
    // caught too and judged in TearDown.
    m_messages = std::make_unique<MessageCatcher>();
    m_folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_folder->isValid());
    m_previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder->path()));
    // Before the home changes: reading the settings makes their file.
    resetProgramState();
    // A home of the journey's own, without a settings file: no mode, window layout, agreement or
    // user of an earlier journey is found there.
    QDir const home(m_folder->filePath(QStringLiteral("home")));
    for (char const* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        // The old value is kept before it is overwritten, so TearDown can put the environment back
        // for the next journey in this process.
        m_homeBefore.append({QByteArray(variable), qgetenv(variable)});
        QByteArray const path = QByteArray(variable) == "HOME" ? home.path().toUtf8()
            : QByteArray(variable) == "XDG_CONFIG_HOME"        ? home.filePath(QStringLiteral(".config")).toUtf8()
            : QByteArray(variable) == "XDG_DATA_HOME"          ? home.filePath(QStringLiteral(".local/share")).toUtf8()
                                                               : home.filePath(QStringLiteral(".cache")).toUtf8();
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(path)));
        qputenv(variable, path);
    }
    installLoggerChannelTables();
}

void JourneyTest::TearDown()
{
    // Pictures stay in memory during the journey and reach the disk only when it failed. This
    // comes first because the windows still open must be grabbed before they are destroyed.
    if (HasFailure()) {
        QString const test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir folder(m_shotFolder);
        folder.mkpath(test);
        folder.cd(test);
        // The two-digit number keeps the files in the order the windows were passed: a first
        // picture named main-window becomes 01-main-window.png.
        for (int i = 0; i < m_pictures.size(); ++i)
            m_pictures.at(i).second.save(folder.filePath(QStringLiteral("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(m_pictures.at(i).first)));
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                widget->grab().save(folder.filePath(QStringLiteral("open-%1-%2.png").arg(++open).arg(widget->objectName())));
        }
        std::fprintf(stderr, "Pictures of the windows passed: %s\n", qPrintable(folder.absolutePath()));
    }
    // The window goes while its store is still open and the shared state is still set. The store
    // is closed last, after the window and the global state have let go of it.
    m_window.reset();
    // What the windows left to be deleted goes now, not in the next journey.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetProgramState();
    if (m_store)
        m_store->close();
    m_store = JyxReference<Store>();
    QDir::setCurrent(m_previousFolder);
    for (auto const& variable : m_homeBefore)
        qputenv(variable.first.constData(), variable.second);
    m_homeBefore.clear();
    // Judged after the windows and the shared state are torn down, so warnings from their
    // destruction count as well. A message passes by the plugin prefix or by matching an expected
    // warning exactly.
    for (QString const& problem : m_messages->problems())
        EXPECT_TRUE(problem.startsWith(QStringLiteral("This plugin does not support ")) || m_expectedWarnings.contains(problem))
            << problem.toStdString();
    m_messages.reset();
}

// Keeps a picture of the window as it looks now, since it may be gone by the time a failure is
// known. A null window is ignored.
void JourneyTest::passed(QWidget* window, QString const& name)
{
    if (window)
        m_pictures.append({name, window->grab().toImage()});
}

// Handles events until the condition holds, and returns false after two minutes. The condition is
// tested first, so one that already holds returns true without any event being processed.
bool JourneyTest::waitUntil(std::function<bool()> const& condition)
{
    // A safety net against a journey that lost its way, not a measure of anything.
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Calling processEvents outside a running event loop leaves deleteLater() requests
        // pending, so they are delivered by hand. Otherwise a condition waiting for a widget to go
        // might not come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs `start`, which may block inside a modal window, while a timer takes the steps in order. The
// timer keeps firing in nested event loops, and this is how a window opened by `start` or by an
// earlier step gets its answer. The list is taken by value because it is used up on the way.
void JourneyTest::walk(std::function<void()> const& start, QList<Step> steps)
{
    // Both the name of the step that was not reached and the flag that stops the polling.
    QString lost;
    QElapsedTimer sinceLastStep;
    sinceLastStep.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Ticks may still arrive in nested loops after the last step or after the journey is lost;
        // they must do nothing then.
        if (steps.isEmpty() || !lost.isEmpty())
            return;
        Step const& step = steps.first();
        if (QWidget* window = step.find()) {
            // The step leaves the list before its act runs. If the act opens a window, the ticks
            // inside that window's loop must look for the next step, not repeat this one. The copy
            // is needed because `step` refers to the element being removed.
            Step const current = steps.takeFirst();
            passed(window, current.name);
            // Acted on from a call of its own: a window the act opens runs its loop there, while
            // this timer goes on answering.
            QPointer<QWidget> const target(window);
            // With the window as context, the call is dropped if the window is destroyed first.
            // The guarded pointer covers the same case inside the call.
            QTimer::singleShot(0, window, [current, target] {
                if (target)
                    current.act(target);
            });
            // The limit of 60 seconds applies to each step, not to the whole walk.
            sinceLastStep.restart();
            return;
        }
        // A safety net: the window of the step never came; close what is open (menus, then modal
        // windows) so the test ends.
        if (sinceLastStep.elapsed() > 60000) {
            lost = step.name;
            QWidget* const top = QApplication::activeModalWidget();
            std::fprintf(stderr, "Journey lost at %s; on top: %s \"%s\"\n", qPrintable(lost),
                         top ? top->metaObject()->className() : "nothing", top ? qPrintable(top->windowTitle()) : "");
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible())
                    passed(widget, QStringLiteral("open-") + QString::fromLatin1(widget->metaObject()->className()));
            }
            while (QWidget* popup = QApplication::activePopupWidget()) {
                passed(popup, QStringLiteral("left-open"));
                popup->close();
                // A popup that refuses to close would be found again for ever, so the loop gives
                // up on it; the loop over the modal windows below has the same exit.
                if (QApplication::activePopupWidget() == popup)
                    break;
            }
            while (QWidget* top = QApplication::activeModalWidget()) {
                passed(top, QStringLiteral("left-open"));
                top->close();
                // A dialog may ignore close(), so reject() is called as well to end its exec() and
                // let the blocked `start` return.
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                QCoreApplication::processEvents();
                if (QApplication::activeModalWidget() == top)
                    break;
            }
        }
    });
    poll.start();
    start();
    // Steps that follow the last modal window (the main window's own views) run here.
    waitUntil([&] { return steps.isEmpty() || !lost.isEmpty(); });
    // The timer's handler works on the local variables here, so it is stopped before the remaining
    // steps are read.
    poll.stop();
    EXPECT_TRUE(lost.isEmpty()) << "never reached: " << lost.toStdString();
    // After a lost journey the steps still in the list, including the one that was lost, are each
    // reported as a failure.
    for (Step const& step : steps)
        ADD_FAILURE() << "step not taken: " << step.name.toStdString();
}

// Simulates a drive at ten samples a second and writes it as a CSV export. The returned session
// holds the same drive as numbers, so a test can compare what the program shows with what was
// driven. For `laps` laps there are `laps` + 1 beacon markers.
CircuitSession JourneyTest::writeCircuitExport(QString const& fileName, int laps)
{
    CircuitSession session;
    session.path = QDir(m_folder->path()).absoluteFilePath(fileName);
    double const length = circuitLength();
    // Must agree with the "Sample Rate" row of 10 written below.
    double const dt = 0.1;
    // Out of the pit lane 400 m before the line, the laps, then 600 m of in lap.
    double s = -400.0;
    double const end = laps * length + 600.0;
    QString rows;
    double t = 0.0;
    int lap = 0;
    while (s <= end) {
        // Each lap its own pace, so the lap times differ as on a real day.
        double const pace = 1.0 - 0.012 * ((lap * 7) % 5) / 4.0;
        double const v = speedAt(s) * pace;
        QPointF const p = positionAt(s);
        double const latitude = LATITUDE + p.y() / EARTH * 180.0 / M_PI;
        // A degree of longitude shrinks with the cosine of the latitude, so the metres east are
        // divided by it. distanceOf multiplies by the same cosine.
        double const longitude = LONGITUDE + p.x() / (EARTH * std::cos(LATITUDE * M_PI / 180.0)) * 180.0 / M_PI;
        session.motion.append(QPointF(t, s));
        // The file's distance starts at 0 where the drive starts, while `motion` counts from the
        // line and starts at -400. The speed goes from m/s to km/h.
        rows += quoted({QString::number(t, 'f', 3), QString::number(s + 400.0, 'f', 1), QString::number(v * 3.6, 'f', 2),
                        QString::number(latitude, 'f', 8), QString::number(longitude, 'f', 8),
                        QString::number(int(3000 + v * 180)), QString::number(88.0 + std::sin(t / 60.0), 'f', 1)});
        // The speed is held constant over one step, so the linear crossing time below is exact for
        // this motion, not an estimate.
        double const next = s + v * dt;
        // The beacon: the time the line is passed, between the two samples.
        double const line = (std::floor(s / length) + 1) * length;
        if (s < line && next >= line && line >= 0 && line <= laps * length) {
            double const crossing = t + (line - s) / v;
            // Rounded to the millisecond as in the file, so lap times expected from the session
            // match those derived from the written markers.
            session.beaconMarkers.append(std::round(crossing * 1000.0) / 1000.0);
            ++lap;
        }
        s = next;
        t += dt;
    }
    QStringList markers;
    for (double marker : session.beaconMarkers)
        markers.append(QString::number(marker, 'f', 3));
    QString text;
    text += quoted({"Format", "AiM CSV File"});
    text += quoted({"Session", "Circuit de Test"});
    text += quoted({"Vehicle", "RSV4"});
    text += quoted({"Racer", "Mao"});
    text += quoted({"Championship", ""});
    text += quoted({"Comment", "Morning, dry"});
    text += quoted({"Date", "Saturday, April 25, 2026"});
    text += quoted({"Time", "2:58 PM"});
    text += quoted({"Sample Rate", "10"});
    // t has already moved one step past the last sample, so the duration covers that sample's
    // interval too.
    text += quoted({"Duration", QString::number(t, 'f', 3)});
    text += quoted({"Segment", "Session"});
    text += quoted(QStringList{"Beacon Markers"} + markers);
    text += quoted({"Segment Times"});
    text += QLatin1String("\n");
    // The names and the units below must keep the order and number of the seven cells in each data
    // row.
    text += quoted({"Time", "Distance", "GPS Speed", "GPS Latitude", "GPS Longitude", "RPM dup 2", "Water Temp"});
    text += quoted({"s", "m", "km/h", "deg", "deg", "rpm", "C"});
    text += QLatin1String("\n");
    text += rows;
    QFile file(session.path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return session;
}

// Opens the store and shows the main window on it, for journeys that skip the startup code. A
// failed ASSERT leaves just this function, so the caller goes on unless it checks for the failure.
void JourneyTest::openMainWindow()
{
    m_store = QjStore::getStore(QString(), QString(), nullptr);
    ASSERT_TRUE(m_store);
    GlobalState::instance()->setStore(m_store);
    m_window = std::make_unique<MainDockingWindow>(m_store);
    m_window->resize(1600, 1000);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    passed(m_window.get(), QStringLiteral("main-window"));
}

namespace {

// The program's windows at start; the journey runs in place of the event loop.
class JourneyHost : public ProgramHost
{
public:
    // Both functions must be set before the startup code runs, because calling an empty
    // std::function throws.
    std::function<void(MainDockingWindow*)> made;
    std::function<void()> journey;

    std::unique_ptr<QWidget> createMainWindow(StoreRef& store) override
    {
        std::unique_ptr<QWidget> window = ProgramHost::createMainWindow(store);
        made(static_cast<MainDockingWindow*>(window.get()));
        return window;
    }
    // Tests never reach the internet: a manager without the update key asks nobody.
    UpdateManager* createUpdateManager(QWidget* window) override
    {
        auto* manager = new UpdateManager(window, QString(), {}, {}, QByteArray());
        static_cast<MainDockingWindow*>(window)->setUpdateManager(manager);
        return manager;
    }
    // The journey runs to its end inside this call, and the startup code then sees a loop that
    // ended with exit code 0.
    int runEventLoop() override
    {
        journey();
        return 0;
    }
};

} // namespace

// Runs the real startup code. The windows it shows before the main window are answered by
// `beforeMainWindow` through walk, then the host calls the journey where the event loop would run.
// Returns the exit code of the startup.
int JourneyTest::startProgram(QList<Step> const& beforeMainWindow, std::function<void()> const& journey)
{
    // The journey's home has no settings file yet, so nothing was agreed to.
    EXPECT_FALSE(QFileInfo::exists(JyxSettings::settingsFileName()));
    // The sample session the build writes (an installed program finds it beside itself).
    SampleData::setFolder(QStringLiteral(PELLWICK_BUILT_SAMPLE_FOLDER));
    JourneyHost host;
    host.made = [this](MainDockingWindow* window) {
        ++m_mainWindowsMade;
        m_startedWindow = window;
    };
    host.journey = [&] {
        // Here the startup code opened the store, not openMainWindow, so it is fetched for the
        // journey to use and for TearDown to close.
        m_store = GlobalState::instance()->getStore();
        bool const shown = m_startedWindow && QTest::qWaitForWindowExposed(m_startedWindow.data());
        EXPECT_TRUE(shown);
        if (shown) {
            passed(m_startedWindow, QStringLiteral("main-window"));
            journey();
        }
        // Tested again because the journey may have destroyed the window; the guarded pointer is
        // null then.
        if (m_startedWindow)
            m_startedWindow->close();
    };
    int exitCode = -1;
    walk([&] {
        Startup startup(host);
        exitCode = startup.run();
    }, beforeMainWindow);
    return exitCode;
}

} // namespace pellwick::test

// ---- Journeys over one imported session ----

#include "windows/import/ImportMenu.h"
#include "windows/import/ImportWidget.h"
#include "windows/import/ImportWindow.h"
#include "windows/laps/LapModel.h"
#include "windows/laps/LapSelectionWidget.h"
#include "windows/laps/SessionWidget.h"
#include "windows/main/MainWindowForm.h"
#include "windows/tables/RunSplitTimeAnalysisTable.h"
#include "windows/tables/RunSplitTimeAnalysisWidget.h"
#include "windows/tables/SplitTimeAnalysisWidget.h"
#include "windows/tracks/LapTraceWidget.h"
#include "windows/tracks/SetSplitsDialog.h"
#include "windows/tracks/SplitPointForms.h"
#include "windows/tracks/TrackManagementWindow.h"
#include "windows/tracks/TrackManagementWindowForm.h"

#include "plots/channel/ChannelPlot.h"
#include "plots/common/CommonAxisPlot.h"
#include "widgets/ListViews.h"

#include "model/entities/TrackReceiver.h"
#include "model/values/Units.h"
#include "model/views/DataView.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

namespace pellwick::test {

// The move is sent ahead of the click so that a plot which follows the pointer already has it at
// this position when the button goes down.
void clickOnPlot(QWidget* plot, QPoint const& at)
{
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
}

QPushButton* pushButtonWithText(QWidget* window, QString const& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // The ampersand marks the shortcut letter, so "&OK" is found as "OK". text() returns a
        // copy, and the button keeps its own text.
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    }
    return nullptr;
}

void chooseInFileDialog(QWidget* dialog, QString const& path)
{
    // This is the name of the line edit inside Qt's own file dialog. A native dialog has no such
    // child, so the journey needs the Qt one.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Imports a file through the menu, the file dialog and the review window, and returns the lap
// times the review showed. They are read before the import button is clicked, while the review's
// table is there.
QStringList SessionJourneyTest::importFromFile(QString const& path)
{
    MainDockingWindow* const window = mainWindow();
    QStringList reviewedTimes;
    walk(
        [&] {
            window->form()->actionImport->trigger();
            QAction* fromFile = nullptr;
            for (QAction* action : window->importMenu()->actions()) {
                // Matched by its beginning, so an ellipsis after the words does no harm.
                if (action->text().startsWith(QStringLiteral("From file")))
                    fromFile = action;
            }
            ASSERT_NE(fromFile, nullptr);
            fromFile->trigger();
            window->importMenu()->close();
        },
        {{QStringLiteral("file-dialog"), modal<QFileDialog>(),
             [path](QWidget* shown) { chooseInFileDialog(shown, path); }},
            {QStringLiteral("import-review"),
                []() -> QWidget* {
                    auto* importWindow = qobject_cast<ImportWindow*>(QApplication::activeModalWidget());
                    // The window alone is not enough: the step counts as reached once the import
                    // button is enabled and the table has rows. Acting earlier would read an empty
                    // list or click a disabled button.
                    if (!importWindow || !importWindow->widget()->form()->buttonImportLeaveOnDevice->isEnabled()
                        || !importWindow->widget()->form()->tableLaps->model()
                        || importWindow->widget()->form()->tableLaps->model()->rowCount() == 0)
                        return nullptr;
                    return importWindow;
                },
                [&reviewedTimes](QWidget* shown) {
                    Ui_ImportWidget* form = static_cast<ImportWindow*>(shown)->widget()->form();
                    QAbstractItemModel* model = form->tableLaps->model();
                    for (int row = 0; row < model->rowCount(); ++row)
                        reviewedTimes.append(model->index(row, 1).data().toString());
                    QTest::mouseClick(form->buttonImportLeaveOnDevice, Qt::LeftButton);
                }}});
    return reviewedTimes;
}

// Waits until the lap panel has an expanded widget for the run, asking the panel afresh each time.
// Returns null on a time-out, which lapPanelTimes turns into an empty list and selectLapRows into
// a failure.
SessionWidget* SessionJourneyTest::sessionOf(RunRef const& run)
{
    LapSelectionWidget* const panel = mainWindow()->lapSelectionWidget();
    if (!waitUntil([&] { return panel->sessionWidget(run) && panel->sessionWidget(run)->isExpanded(); }))
        return nullptr;
    return panel->sessionWidget(run);
}

QStringList SessionJourneyTest::lapPanelTimes(RunRef const& run)
{
    QStringList times;
    SessionWidget* const session = sessionOf(run);
    if (!session)
        return times;
    LapModel* const model = session->lapModel();
    for (int row = 0; row < model->rowCount(); ++row)
        times.append(model->index(row, 0).data(LapModel::RightTextRole).toString());
    return times;
}

void SessionJourneyTest::selectLapRows(RunRef const& run, QList<int> const& rows)
{
    SessionWidget* const session = sessionOf(run);
    ASSERT_NE(session, nullptr);
    QListView* const list = session->form()->listLaps;
    bool first = true;
    for (int row : rows) {
        QModelIndex const index = list->model()->index(row, 0);
        // Scrolled into view first, because the click goes to a point of the viewport and a row
        // outside it has no point there to hit.
        list->scrollTo(index);
        // The plain first click replaces the selection, and the following ones with Control held
        // add to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualRect(index).center());
        first = false;
    }
    passed(mainWindow(), QStringLiteral("laps-selected"));
}

// Sets two split points on a track by clicking in its speed trace, and returns the split list as
// the dialog showed it. The steps follow the windows as they stack: tracks, splits over it, the
// question, then tracks again. `clicked` may be null; otherwise it receives the clicked positions.
QStringList SessionJourneyTest::splitTrack(QString const& layoutName, QList<double>* clicked)
{
    QStringList splitRows;
    walk([&] { mainWindow()->form()->actionTracks->trigger(); },
        {{QStringLiteral("tracks"), modal<TrackManagementWindow>(),
             [layoutName](QWidget* shown) {
                 Ui_TrackManagementWindow* form = static_cast<TrackManagementWindow*>(shown)->form();
                 QList<QListWidgetItem*> const found = form->listTracks->findItems(layoutName, Qt::MatchStartsWith);
                 // The prefix must fit exactly one track, or the splits could go to another one.
                 ASSERT_EQ(found.size(), 1);
                 form->listTracks->setCurrentItem(found.first());
                 form->comboStartFinishReceiver->setCurrentIndex(
                     form->comboStartFinishReceiver->findData(int(TrackReceiver::GPS)));
                 ASSERT_TRUE(form->pushButtonEditSplitPoints->isEnabled());
                 QTest::mouseClick(form->pushButtonEditSplitPoints, Qt::LeftButton);
             }},
            {QStringLiteral("set-splits"),
                []() -> QWidget* {
                    auto* dialog = qobject_cast<SetSplitsDialog*>(QApplication::activeModalWidget());
                    // The dialog can be open before its trace is; the clicks need the page with
                    // the lap trace in front.
                    if (!dialog || dialog->form()->stackedTraceWidget->currentWidget() != dialog->form()->pageLapTrace)
                        return nullptr;
                    return dialog;
                },
                [&](QWidget* shown) {
                    auto* dialog = static_cast<SetSplitsDialog*>(shown);
                    CommonAxisPlot* plot = dialog->lapTrace()->form()->speedTrace;
                    QCPAxis* axis = plot->getLastAxis();
                    ASSERT_NE(axis, nullptr);
                    // Copied before the first click, so both shares refer to the same range even
                    // if the plot changes its axis in between.
                    QCPRange const shownRange = axis->range();
                    int const y = (plot->getSelectionTop() + plot->getSelectionBottom()) / 2;
                    ASSERT_TRUE(dialog->lapTrace()->getSpeedView());
                    Unit const* const unit = dialog->lapTrace()->getSpeedView()->getDisplayXUnit();
                    Unit const* const metres = Unit::getSpecificUnit(Unit::METERS);
                    for (double share : {0.33, 0.66}) {
                        // Over a range of 0 to 3000, the shares fall at 990 and 1980, each cut to
                        // a whole pixel.
                        int const x = int(axis->coordToPixel(shownRange.lower + share * shownRange.size()));
                        clickOnPlot(plot, QPoint(x, y));
                        // Records the value under the pixel that was really clicked, since cutting
                        // to a whole pixel shifts it slightly from the share. It is converted from
                        // the display unit to metres; without a unit the axis value is kept as it
                        // is.
                        if (clicked)
                            clicked->append(unit ? unit->convertTo(metres, axis->pixelToCoord(x)) : axis->pixelToCoord(x));
                        QCoreApplication::processEvents();
                    }
                    QCoreApplication::processEvents();
                    passed(dialog, QStringLiteral("set-splits-clicked"));
                    for (int row = 0; row < dialog->form()->listSplits->count(); ++row)
                        splitRows.append(dialog->form()->listSplits->item(row)->text());
                    QTest::mouseClick(dialog->form()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
                }},
            {QStringLiteral("recalculate-question"), modal<QMessageBox>(QStringLiteral("Recalculate Split Times")),
                [](QWidget* shown) {
                    QPushButton* all = pushButtonWithText(shown, QStringLiteral("Recalculate all sessions"));
                    ASSERT_NE(all, nullptr);
                    QTest::mouseClick(all, Qt::LeftButton);
                }},
            {QStringLiteral("tracks-again"), modal<TrackManagementWindow>(),
                [](QWidget* shown) {
                    QTest::mouseClick(static_cast<TrackManagementWindow*>(shown)->form()->buttonBox->button(QDialogButtonBox::Ok),
                                      Qt::LeftButton);
                }}});
    return splitRows;
}

// Opens the Split Times view and returns its rows as text. It expects exactly one run in the view;
// with none or several, the wait times out and the list is empty.
QStringList SessionJourneyTest::splitTimesRows()
{
    QStringList shownRows;
    mainWindow()->form()->actionSplit_Times->trigger();
    SplitTimeAnalysisWidget* view = nullptr;
    bool const shown = waitUntil([&] {
        view = qobject_cast<SplitTimeAnalysisWidget*>(mainWindow()->centralView());
        // A table that still has a refresh pending may show old rows, so it must be up to date and
        // filled before it is read.
        return view && view->stackedRunWidgets().size() == 1
            && !view->stackedRunWidgets().first()->table()->isRefreshPending()
            && view->stackedRunWidgets().first()->table()->rowCount() > 0;
    });
    // Taken before the result is checked, so a time-out leaves a picture of what was on screen.
    passed(mainWindow(), QStringLiteral("split-times"));
    if (!shown)
        return shownRows;
    RunSplitTimeAnalysisTable* table = view->stackedRunWidgets().first()->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The row header comes first. Missing items become empty cells, so the columns keep their
        // places: header A, a cell 1 and a missing item give "A | 1 | ".
        QStringList cells{table->verticalHeaderItem(row) ? table->verticalHeaderItem(row)->text() : QString()};
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column) ? table->item(row, column)->text() : QString());
        shownRows.append(cells.join(QStringLiteral(" | ")));
    }
    return shownRows;
}

// Imitates quitting and starting again within the same process. The home and the current folder
// stay, so the new window finds the settings saved there.
void SessionJourneyTest::restart()
{
    passed(m_window.get(), QStringLiteral("before-restart"));
    // Closed before it is destroyed, because deleting a widget sends it no close event and what
    // the window does on closing would be skipped.
    m_window->close();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The process ends here: nothing of the shared state outlives it but what it saved.
    GlobalState::instance()->reset();
    GlobalState::instance()->setStore(JyxReference<Store>());
    // Closed once the window and the global state no longer use it; openMainWindow then gets a
    // store anew, with the same arguments as the first time.
    m_store->close();
    m_store = JyxReference<Store>();
    openMainWindow();
}

} // namespace pellwick::test

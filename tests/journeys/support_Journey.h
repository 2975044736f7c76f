#pragma once
// Fixture of the journeys: a racer's way through the whole program, on the real main window over
// the user's store in a fresh data folder, driven through its own actions, menus and dialogs.
//
// A journey step answers one window: it waits until that window is on top (or a condition on it
// holds), takes its picture, and acts on it as a person would. The pictures of every window passed
// are saved when the test fails (in PELLWICK_SCREENSHOTS, else in "journey-screenshots" beside the
// test program), so a failure shows where the way went wrong.
//
// The data are made by the fixture: an AiM-style CSV export (every cell quoted, a duplicated RPM
// column) of a motorcycle session on a circuit of 3.3 km, with its GPS trace, out lap, laps and in
// lap.

#include "windows/main/MainDockingWindow.h"

#include "cloud/sync/QjStore.h"
#include "model/values/Location2D.h"
#include "model/values/Measurement.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest prints a sample as its time and value.
inline void PrintTo(Measurement const& sample, std::ostream* out)
{
    *out << "(" << sample.time << " ns, " << sample.value << ")";
}

namespace pellwick::test {

// A session on the circuit: where the export puts the beacon and what it holds.
struct CircuitSession
{
    QString path;
    QList<double> beaconMarkers; // s, as written (three decimals)
    // Every sample written: time (s) and metres past the line (negative before the first pass).
    // Between two samples the export moves at the earlier sample's speed.
    QVector<QPointF> motion;
    // Lap times (ms) of the complete laps between the first and the last marker.
    QList<qint64> lapTimesMs() const;
    // The time (s) at which the export is `distance` metres past the line.
    double timeAt(double distance) const;
    // The circuit's length (m), and the metres past the line (0 to the length) of the point of
    // the circuit nearest the location.
    static double circuitLength();
    static double distanceOf(Location2D const& location);
};

// Every journey starts clean, whatever ran before it in the process: a data folder and a home of
// its own, and the program's singletons (the shared state's store, selection and cursors, the
// cloud client, the sync manager) as a new process has them; TearDown leaves them so again.
class JourneyTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One window to answer: `find` gives the window (nullptr while it is not there or not ready);
    // `act` works on it.
    struct Step
    {
        QString name;
        std::function<QWidget*()> find;
        std::function<void(QWidget*)> act;
    };
    // The top modal window, when it is of class T (and, when given, has the title).
    template <typename T>
    static std::function<QWidget*()> modal(QString const& title = QString());

    // Runs `start` (which opens modal windows and returns when they closed) while the steps answer
    // the windows in order. A step that never finds its window fails the test and closes the
    // modal windows, so the journey ends instead of hanging.
    void walk(std::function<void()> const& start, QList<Step> steps);
    // Waits, running events, until the condition holds; false when it never did.
    bool waitUntil(std::function<bool()> const& condition);

    // Keeps a picture of the window, under a running number and the name.
    void passed(QWidget* window, QString const& name);

    // Writes the export of `laps` complete laps (with out and in lap) into the data folder.
    CircuitSession writeCircuitExport(QString const& fileName, int laps);

    // The main window as the program makes it, on the user's store of this data folder.
    void openMainWindow();

    // The program's start as a new racer meets it: a home of its own without a settings file,
    // the start-up with the program's own windows over the data folder. `beforeMainWindow`
    // answers the windows the start shows before the main window (the agreement); `journey` runs
    // in place of the program's event loop, with the main window shown (mainWindow()) over the
    // user's store (m_store), which it then closes as the user closes it. Returns the start-up's
    // exit code; m_mainWindowsMade counts the main windows it made.
    int startProgram(QList<Step> const& beforeMainWindow, std::function<void()> const& journey);
    // The main window of the journey: the one the fixture opened or the one the start made.
    MainDockingWindow* mainWindow() const { return m_window ? m_window.get() : m_startedWindow.data(); }

    // The offscreen platform notes what it cannot do for a window (size hints, raising, grabbing
    // the keyboard); any other warning fails the journey.
    std::unique_ptr<MessageCatcher> m_messages;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previousFolder;
    QString m_shotFolder;
    JyxReference<Store> m_store;
    std::unique_ptr<MainDockingWindow> m_window;
    QPointer<MainDockingWindow> m_startedWindow; // owned by the start-up
    QList<QPair<QByteArray, QByteArray>> m_homeBefore; // the variables the journey's home replaced
    int m_mainWindowsMade = 0;
    // Warnings the way is known to give (in the program's log as at any such start).
    QStringList m_expectedWarnings;
    QList<QPair<QString, QImage>> m_pictures;
};

template <typename T>
std::function<QWidget*()> JourneyTest::modal(QString const& title)
{
    return [title]() -> QWidget* {
        auto* top = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!top || !top->isVisible() || (!title.isEmpty() && top->windowTitle() != title))
            return nullptr;
        return top;
    };
}

// "1:23.456", "23.456": milliseconds; -1 for other texts.
qint64 millisecondsOf(QString const& text);

// The samples of every channel of the run that holds data, by channel type (a run has one
// channel of each type; a second one fails the test).
QMap<int, QVector<Measurement>> channelSamples(RunRef const& run);
// Empty when both hold the same channel types with the same samples, each channel some;
// otherwise where they first differ.
QString samplesDifference(QMap<int, QVector<Measurement>> const& expected,
                          QMap<int, QVector<Measurement>> const& actual);

} // namespace pellwick::test

#include <QObject>
#include <QUrl>

namespace pellwick::test {

// The system browser of a journey: keeps the addresses the program asks it to open
// (QDesktopServices::setUrlHandler), and opens none.
class JourneyBrowser : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(QUrl const& url) { opened.append(url); }
};

} // namespace pellwick::test

// ---- Journeys over one imported session ----

class QPushButton;
class SessionWidget;

namespace pellwick::test {

// A journey over a session imported from a logger's export: the import window, the lap panel,
// the Tracks window, the Split Times view, and the program closed and started again.
class SessionJourneyTest : public JourneyTest
{
protected:
    // Import -> From file, the path typed into the file dialog, the import window's review and
    // import; the lap times the review listed.
    QStringList importFromFile(QString const& path);
    // The lap panel's session of the run, once it is there (nullptr when it never came).
    SessionWidget* sessionOf(RunRef const& run);
    // The times the lap panel shows for the run's rows.
    QStringList lapPanelTimes(RunRef const& run);
    // Clicks the rows of the run's lap list: the first alone, the others with Ctrl held.
    void selectLapRows(RunRef const& run, QList<int> const& rows);
    // Tracks: the layout's start/finish timed by the GPS receiver, two split points clicked on the
    // Set Splits dialog's speed plot, all sessions recalculated; the rows of the dialog's list.
    // `clicked`: where the clicks fell on the plot's distance axis, in metres.
    QStringList splitTrack(QString const& layoutName, QList<double>* clicked = nullptr);
    // The Split Times view: the rows of its first session, "lap | time | sector | ...", once it
    // has them all.
    QStringList splitTimesRows();
    // The program closed as at quit (main window, store) and started again on the store of the
    // data folder that is current then.
    void restart();
};

// A real mouse on a plot: the move that puts the cursor there, then press and release.
void clickOnPlot(QWidget* plot, QPoint const& at);
// The push button of the window whose text, without its '&', is `text`.
QPushButton* pushButtonWithText(QWidget* window, QString const& text);
// A file dialog answered as a person would: the path typed into "File name", then Enter.
void chooseInFileDialog(QWidget* dialog, QString const& path);

} // namespace pellwick::test

// Work on another thread while this one reports: the reports go on while it runs, and a cancel
// asks the work to stop and is thrown on once it has ended, the reports going on meanwhile.

#include "import/framework/ImportDriver.h"
#include "model/foundation/Exception.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace {

// Counts the reports and tells `told` of each; cancels at report `cancelAt` (0: never).
class ProgressReceiver : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> reports{0};
    int cancelAt = 0;
    std::function<void()> told;

    Q_INVOKABLE void updateProgress(int, bool* cancel)
    {
        if (++reports == cancelAt)
            *cancel = true;
        if (told)
            told();
    }
};

// Work that runs until it has seen `reportsToEnd` reports, or until `reportsAfterStop` more
// once it is stopped (a step it finishes first).
class Work
{
public:
    Work(ProgressReceiver const& receiver, int reportsToEnd, int reportsAfterStop = 0)
        : m_receiver(receiver)
        , m_reportsToEnd(reportsToEnd)
        , m_reportsAfterStop(reportsAfterStop)
    {
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Bounded, so that a stop or a report that never comes fails the test instead of hanging it.
        m_endedInTime = m_changed.wait_for(lock, std::chrono::seconds(20), [this] {
            int const reports = m_receiver.reports.load();
            return (m_stops > 0 && reports >= m_reportsAtStop + m_reportsAfterStop)
                || (m_reportsToEnd > 0 && reports >= m_reportsToEnd);
        });
        m_ended = true;
    }
    void stop()
    {
        std::lock_guard<std::mutex> const lock(m_mutex);
        if (m_stops++ == 0)
            m_reportsAtStop = m_receiver.reports.load();
        m_changed.notify_all();
    }
    // Wakes the work to look at the reports again.
    void look() { m_changed.notify_all(); }
    bool ended() const { return m_ended; }
    bool endedInTime() const { return m_endedInTime; }
    int stops() const { return m_stops; }

private:
    ProgressReceiver const& m_receiver;
    int const m_reportsToEnd;
    int const m_reportsAfterStop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reportsAtStop = 0;
    bool m_endedInTime = false;
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_stops{0};
};

// runReporting starting the work, or waitReporting waiting for work already under way.
enum class Way { Run, Wait };

void reportWhileWorking(Way way, Work& work, Parser::ProgressReport& progress)
{
    auto const stop = [&work] { work.stop(); };
    if (way == Way::Run) {
        runReporting([&work] { work.run(); }, progress, 100, stop);
        return;
    }
    std::future<void> done = std::async(std::launch::async, [&work] { work.run(); });
    waitReporting(done, progress, 100, stop);
    done.get();
}

TEST(RunReporting, ReportsWhileTheWorkRunsAndStopsItAtACancel)
{
    for (Way const way : {Way::Run, Way::Wait}) {
        char const* const name = way == Way::Run ? "run" : "wait";
        // Every look at the clock finds a report due.
        std::atomic<qint64> now{0};
        auto const ticking = [&now] { return now += Parser::PROGRESS_INTERVAL_MS; };
        {
            // Work that ends by itself after three reports: no stop.
            ProgressReceiver receiver;
            Parser::ProgressReport progress(&receiver, "updateProgress");
            progress.setClock(ticking);
            Work work(receiver, 3);
            receiver.told = [&work] { work.look(); };
            reportWhileWorking(way, work, progress);
            EXPECT_TRUE(work.endedInTime()) << name;
            EXPECT_GE(receiver.reports.load(), 3) << name;
            EXPECT_EQ(work.stops(), 0) << name;
        }
        {
            // A cancel at the first report stops the work, which takes two reports more to end:
            // the cancel comes out once it has ended.
            ProgressReceiver receiver;
            receiver.cancelAt = 1;
            Parser::ProgressReport progress(&receiver, "updateProgress");
            progress.setClock(ticking);
            Work work(receiver, 0, 2);
            receiver.told = [&work] { work.look(); };
            bool endedWhenThrown = false;
            try {
                reportWhileWorking(way, work, progress);
                ADD_FAILURE() << name << ": no cancel";
            } catch (ParsingCancelledException const&) {
                endedWhenThrown = work.ended();
            }
            EXPECT_TRUE(endedWhenThrown) << name;
            EXPECT_TRUE(work.endedInTime()) << name;
            EXPECT_EQ(work.stops(), 1) << name;
            EXPECT_GE(receiver.reports.load(), 3) << name;
        }
    }
}

} // namespace

#include "test_RunReporting.moc"

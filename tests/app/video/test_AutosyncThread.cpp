// The automatic alignment from the dialog, on engines whose stages the test scripts: the progress
// bar, success and failure, a missing model, a run without speed, a second start, closing the
// dialog while it runs, and a run that outlives the dialog.

#include "support_SyncDialog.h"

#include "QStringPrinter.h"

#include <QAtomicInt>
#include <QDialogButtonBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace autosync_thread_test {

using namespace videotest;

namespace {

// Decodes by reporting progress every 5 ms until told to go on or stopped; counts the reports
// made after the thread was asked to stop.
struct ScriptedEngine
{
    QAtomicInt loadStarted{0};
    QAtomicInt decodeStarted{0};
    QAtomicInt goOn{0};
    QAtomicInt reportsAfterStop{0};
    QString decodedFile;
    double offset = 12.5;
    QString failure; // thrown by the search when set
    bool blockLoad = false;
    QSemaphore loadReleased; // the blocked load goes on once the test releases it

    AutosyncThread::Engine engine()
    {
        AutosyncThread::Engine e;
        e.loadModel = [this](QString const&) {
            loadStarted.storeRelease(1);
            if (blockLoad)
                loadReleased.acquire();
        };
        e.decode = [this](QString const& file, ProgressReceiver const& progress) {
            decodedFile = file;
            decodeStarted.storeRelease(1);
            while (!goOn.loadAcquire()) {
                if (QThread::currentThread()->isInterruptionRequested())
                    reportsAfterStop.fetchAndAddRelaxed(1);
                progress(0.5);
                QThread::msleep(5);
            }
            progress(1);
            return QVector<short>(100);
        };
        e.spectrogram = [](QVector<short> const&, ProgressReceiver const& progress) {
            progress(1);
            return QVector<float>(10);
        };
        e.search = [this](QVector<float> const&, QVector<double> const&, QVector<double> const&, double,
                          ProgressReceiver const& progress) {
            progress(1);
            if (!failure.isEmpty())
                throw Exception(failure);
            return offset;
        };
        return e;
    }
};

class AutosyncThreadTest : public SyncDialogFixture
{
protected:
    RunRef speedRun() { return runWith({Channel::TYPE_GPS_SPEED}, 300); }

    // The run's own log lines, and nothing else, were warnings.
    void expectOnlyAlignmentWarnings(int count)
    {
        QStringList problems = messages.catcher().problems();
        problems.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        EXPECT_EQ(problems.size(), count) << problems.join('\n').toStdString();
        for (QString const& problem : problems)
            EXPECT_TRUE(problem.startsWith(QLatin1String("AutoSync"))) << problem.toStdString();
        messages.catcher().clear();
    }

    static bool finished(VideoSyncDialog const& dialog)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QString const text = dialog.form()->buttonAutosync->text();
        return !dialog.getAutosyncThread() && dialog.form()->autosyncProgressBar->isHidden()
            && text != QLatin1String("Align automatically") && !text.endsWith(QLatin1String("..."));
    }
};

TEST_F(AutosyncThreadTest, ProgressThenTheOffsetFoundOnTheFirstChapter)
{
    QString const second = frameClip(QStringLiteral("second.mp4"), 2.0);
    WorkingVideoMultiMap videos = chain(0, {100});
    WorkingVideo next = videos.values().first();
    next.path = QFileInfo(second);
    next.offset = 100 * TD_ONE_SECOND;
    videos.insert(next);
    auto dialog = open(speedRun(), videos);
    ScriptedEngine script;
    dialog->setAutosyncEngine(script.engine());
    dialog->form()->buttonAutosync->click();
    ASSERT_TRUE(waitFor([&] { return dialog->form()->autosyncProgressBar->value() == 77; }));
    EXPECT_FALSE(dialog->form()->autosyncProgressBar->isHidden());
    EXPECT_FALSE(dialog->form()->groupData->isEnabled());
    EXPECT_FALSE(dialog->form()->buttonAutosync->isEnabled());
    EXPECT_EQ(dialog->form()->buttonAutosync->text(), QStringLiteral("Aligning ..."));
    script.goOn.storeRelease(1);
    ASSERT_TRUE(waitFor([&] { return finished(*dialog); }));
    EXPECT_EQ(script.decodedFile, QFileInfo(frameClip(QStringLiteral("sync.mp4"), 2.0)).absoluteFilePath());
    EXPECT_DOUBLE_EQ(dialog->getOffset(), 12.5);
    EXPECT_EQ(dialog->form()->buttonAutosync->text(), QStringLiteral("Finished aligning"));
    EXPECT_FALSE(dialog->form()->buttonAutosync->isEnabled());
    EXPECT_TRUE(dialog->form()->groupData->isEnabled());
    EXPECT_FALSE(dialog->form()->labelPleaseUpgrade->isHidden());
}

TEST_F(AutosyncThreadTest, FailuresAreShownWithTheirMessage)
{
    struct Case
    {
        bool speed;
        bool realEngine;
        QString detail;
    };
    for (Case const& c : {Case{true, false, QStringLiteral("Not enough data in the video")},
                          Case{true, true, QStringLiteral("Could not load model file")},
                          Case{false, false, QStringLiteral("Cannot perform autosync on this run.")}}) {
        auto dialog = open(c.speed ? speedRun() : runWith({Channel::TYPE_RPM}, 300), chain(0, {100}));
        ScriptedEngine script;
        script.goOn.storeRelease(1);
        script.failure = c.detail;
        if (!c.realEngine)
            dialog->setAutosyncEngine(script.engine());
        ShownBox const box = boxDuring([&] { dialog->form()->buttonAutosync->click(); },
                                       [&] { return finished(*dialog) && !QApplication::activeModalWidget(); });
        EXPECT_TRUE(box.shown) << c.detail.toStdString();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QStringLiteral("Aligning failed"));
        EXPECT_EQ(box.text,
                  QStringLiteral("I am sorry. Something went wrong while trying to align the video with the data."));
        EXPECT_EQ(box.detail, c.detail);
        EXPECT_EQ(dialog->form()->buttonAutosync->text(), QStringLiteral("Aligning failed"));
        EXPECT_DOUBLE_EQ(dialog->getOffset(), 0);
        expectOnlyAlignmentWarnings(1);
    }
}

TEST_F(AutosyncThreadTest, ASecondStartStopsTheFirstWithoutAWord)
{
    auto dialog = open(speedRun(), chain(0, {100}));
    ScriptedEngine first;
    dialog->setAutosyncEngine(first.engine());
    dialog->on_buttonAutosync_clicked();
    ASSERT_TRUE(waitFor([&] { return first.decodeStarted.loadAcquire() == 1; }));
    QPointer<AutosyncThread> const firstThread = dialog->getAutosyncThread();
    ScriptedEngine second;
    second.goOn.storeRelease(1);
    second.offset = -7;
    dialog->setAutosyncEngine(second.engine());
    ShownBox const box = boxDuring([&] { dialog->on_buttonAutosync_clicked(); },
                                   [&] { return finished(*dialog) && firstThread.isNull(); });
    EXPECT_FALSE(box.shown);
    EXPECT_TRUE(firstThread.isNull());
    EXPECT_DOUBLE_EQ(dialog->getOffset(), -7);
    EXPECT_EQ(dialog->form()->buttonAutosync->text(), QStringLiteral("Finished aligning"));
    expectOnlyAlignmentWarnings(1); // the first run's interruption, logged only
}

TEST_F(AutosyncThreadTest, ClosingTheDialogEndsTheRunAtItsNextReport)
{
    auto dialog = open(speedRun(), chain(0, {100}));
    ScriptedEngine script;
    dialog->setAutosyncEngine(script.engine());
    dialog->form()->buttonAutosync->click();
    ASSERT_TRUE(waitFor([&] { return script.decodeStarted.loadAcquire() == 1; }));
    QPointer<AutosyncThread> const thread = dialog->getAutosyncThread();
    dialog.reset();
    EXPECT_TRUE(thread.isNull());
    EXPECT_EQ(script.reportsAfterStop.loadAcquire(), 1);
    expectOnlyAlignmentWarnings(1);
}

// A step that does not report (here a model load the test holds) outlives the dialog's stop wait:
// the dialog closes without it, and the run ends alone once the step returns and deletes itself.
TEST_F(AutosyncThreadTest, ARunThatOutlivesTheDialogEndsAlone)
{
    auto dialog = open(speedRun(), chain(0, {100}));
    dialog->setAutosyncStopWait(20);
    ScriptedEngine script;
    script.blockLoad = true;
    auto const releaseLoad = qScopeGuard([&] { script.loadReleased.release(); });
    dialog->setAutosyncEngine(script.engine());
    dialog->form()->buttonAutosync->click();
    ASSERT_TRUE(waitFor([&] { return script.loadStarted.loadAcquire() == 1; }));
    QPointer<AutosyncThread> const thread = dialog->getAutosyncThread();
    dialog.reset();
    ASSERT_FALSE(thread.isNull());
    EXPECT_TRUE(thread->isRunning());
    EXPECT_EQ(thread->parent(), nullptr);
    EXPECT_EQ(script.decodeStarted.loadAcquire(), 0);
    script.loadReleased.release();
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return thread.isNull();
    }));
    // It went on to the decoding, whose first report stopped it.
    EXPECT_EQ(script.decodeStarted.loadAcquire(), 1);
    EXPECT_EQ(script.reportsAfterStop.loadAcquire(), 1);
    expectOnlyAlignmentWarnings(1);
}

} // namespace

} // namespace autosync_thread_test

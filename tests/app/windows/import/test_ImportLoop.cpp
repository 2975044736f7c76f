// The import widget's file queue, parse loop, progress label, error report and close protocol,
// and the window's exec and runsImported around them.

#include "support_ImportFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace pellwick::test;

namespace {

using ImportLoop = ImportFixture;

TEST_F(ImportLoop, QueueDropsTwinsCaseSensitively)
{
    struct Case
    {
        QStringList given;
        QStringList queued;
    };
    Case const cases[] = {
        {{"a.xrz", "a.xrk"}, {"a.xrk"}},
        {{"a.xrz"}, {"a.xrz"}},
        {{"b.log", "b.lap"}, {"b.lap"}},
        {{"b.log"}, {"b.log"}},
        {{"c.lap", "c.LOG"}, {"c.LOG", "c.lap"}},
        {{"z.csv", "d.lap", "d.log", "a.XRZ", "a.xrk"}, {"a.XRZ", "a.xrk", "d.lap", "z.csv"}},
    };
    for (Case const& c : cases) {
        ImportWidget widget;
        widget.setFileNames(c.given);
        EXPECT_EQ(widget.getQueue(), c.queued) << c.given.join(",").toStdString();
        EXPECT_EQ(widget.getSessionCount(), c.queued.size());
        // One file: two buttons, "Cancel" skips it.
        EXPECT_EQ(widget.form()->buttonIgnoreRun->text(), c.queued.size() == 1 ? "&Cancel" : "&Ignore session");
    }
}

TEST_F(ImportLoop, SessionsAreCountedAsFilesTurnOutToHoldRuns)
{
    ReportWatcher watcher;
    auto widget = start({write("a.fake", "3"), write("b.fake", "fail")});
    Ui_ImportWidget* ui = widget->form();
    EXPECT_EQ(ui->labelProgress->text(), "Reviewing session 1 of 4:");
    EXPECT_EQ(ui->buttonIgnoreRun->text(), "&Ignore session");
    EXPECT_TRUE(ui->tabLayoutRunInfoChannels->isEnabled());
    EXPECT_TRUE(ui->buttonImportLeaveOnDevice->isEnabled());
    QSignalSpy finished(widget.get(), &ImportWidget::finished);
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(ui->labelProgress->text(), "Reviewing session 2 of 4:");
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(ui->labelProgress->text(), "Reviewing session 3 of 4:");
    EXPECT_TRUE(watcher.reports.isEmpty());
    // Past the third run the second file fails: its error shows, the count drops, and the
    // widget finishes.
    QTest::mouseClick(ui->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_EQ(widget->getSessionCount(), 3);
    ASSERT_EQ(watcher.reports.size(), 1);
    EXPECT_EQ(watcher.reports.first(), QStringList{"b.fake: There are no runs in that file."});
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(store->getRuns().isEmpty());
}

TEST_F(ImportLoop, FailingFirstFileReportsAtOnceThenTheNextIsShown)
{
    ReportWatcher watcher;
    auto widget = start({write("a.fake", "fail"), write("b.fake", "2")});
    ASSERT_EQ(watcher.reports.size(), 1);
    EXPECT_EQ(watcher.reports.first(), QStringList{"a.fake: There are no runs in that file."});
    EXPECT_TRUE(widget->getCurrentRun());
    EXPECT_EQ(widget->form()->labelProgress->text(), "Reviewing session 1 of 2:");
}

TEST_F(ImportLoop, WarningsShowBeforeTheRunOfThatFile)
{
    ReportWatcher watcher;
    QString const path = write("w.fake", "warn");
    auto widget = start({path});
    ASSERT_EQ(watcher.reports.size(), 1);
    EXPECT_EQ(watcher.reports.first(), QStringList{path + ": odd line"});
    EXPECT_TRUE(widget->getCurrentRun());
}

TEST_F(ImportLoop, LoneFailingFileEndsTheWindowBeforeExec)
{
    ReportWatcher watcher;
    ImportWindow window(nullptr);
    window.widget()->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("bad.fake", "fail")});
    window.show();
    window.loadFirstFile();
    QSignalSpy imported(&window, &ImportWindow::runsImported);
    EXPECT_EQ(window.exec(), 1);
    EXPECT_EQ(imported.count(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(watcher.reports.size(), 1);
}

TEST_F(ImportLoop, CloseDuringParseCancelsReportsEarlierRunsAndErrors)
{
    // Run 1 of a.fake is imported, b.fake fails (its report deferred by Import all would show
    // at once here), then c.fake is parsed slowly and the window is closed meanwhile.
    ReportWatcher watcher;
    ImportWindow window(nullptr);
    ImportWidget* widget = window.widget();
    widget->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("a.fake", "1"), write("c.fake", "slow")});
    window.show();
    window.loadFirstFile();
    QSignalSpy imported(&window, &ImportWindow::runsImported);
    int reports = 0;
    parser.onProgress = [&] {
        if (++reports == 3)
            window.close();
    };
    int result = -1;
    QTimer::singleShot(0, &window, [&] { QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton); });
    result = window.exec();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reports, 3);
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.first().first().value<RunSet>().size(), 1);
    EXPECT_EQ(store->getRuns().size(), 1);
    // The cancelled file stays unparsed: nothing of it reached the store.
    EXPECT_FALSE(widget->getParseStore());
}

// Records the text a label or line edit shows each time it is painted.
class PaintedTexts : public QObject
{
public:
    explicit PaintedTexts(QWidget* widget)
    {
        widget->installEventFilter(this);
    }

    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                texts.append(label->text());
            else if (auto* edit = qobject_cast<QLineEdit*>(watched))
                texts.append(edit->text());
        }
        return false;
    }
};

// Cancel pressed after the parse's last report, while the file's runs are prepared or its source
// files copied, ends the window before anything of the review is drawn.
TEST_F(ImportLoop, CancelWhileReadingDrawsNothingOfTheReview)
{
    ReportWatcher watcher;
    ImportWindow window(nullptr);
    ImportWidget* widget = window.widget();
    widget->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("a.fake", "warn")});
    window.show();
    settle();
    Ui_ImportWidget* ui = widget->form();
    PaintedTexts label(ui->labelProgress);
    PaintedTexts name(ui->lineEditName);
    QSignalSpy finished(widget, &ImportWidget::finished);
    // The fake file gives no report of its own, the preparation after it does: the click waits
    // for the bar to show the read done (its last report), looking again at each look at events.
    QPushButton* const cancel = ui->buttonIgnoreRun;
    QProgressBar* const bar = ui->progressImportRunTracker;
    std::function<void()> clickOnceRead;
    clickOnceRead = [&] {
        if (bar->value() < int(bar->maximum() * 0.95)) {
            QMetaObject::invokeMethod(cancel, clickOnceRead, Qt::QueuedConnection);
            return;
        }
        EXPECT_EQ(cancel->text(), "&Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    QMetaObject::invokeMethod(cancel, clickOnceRead, Qt::QueuedConnection);
    window.loadFirstFile();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(window.isImportFinished());
    ASSERT_FALSE(label.texts.isEmpty());
    for (QString const& text : label.texts)
        EXPECT_TRUE(text.startsWith("Reading session 1 of 1:")) << text.toStdString();
    EXPECT_EQ(name.texts.filter(QRegularExpression(".")), QStringList());
    // The file's warning is told once, as the window ends.
    EXPECT_EQ(watcher.reports.size(), 1);
    EXPECT_TRUE(store->getRuns().isEmpty());
}

TEST_F(ImportLoop, EscapeWaitsForTheOutermostBusySection)
{
    auto widget = start({write("a.fake", "2")});
    QSignalSpy finished(widget.get(), &ImportWidget::finished);
    widget->disableAll();
    widget->disableAll();
    EXPECT_FALSE(widget->close());
    EXPECT_EQ(finished.count(), 0);
    widget->enableAll();
    // Still busy, with no work that could be cancelled: every control stays off.
    EXPECT_FALSE(widget->form()->tabLayoutRunInfoChannels->isEnabled());
    EXPECT_FALSE(widget->form()->buttonIgnoreRun->isEnabled());
    EXPECT_EQ(finished.count(), 0);
    widget->enableAll();
    EXPECT_EQ(finished.count(), 1);
    // A later close (the queue found empty again) does not finish twice.
    widget->close();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ImportLoop, EscapeInTheWindowEndsItWithTheImportedRuns)
{
    ImportWindow window(nullptr);
    window.widget()->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("a.fake", "3")});
    window.show();
    window.loadFirstFile();
    QSignalSpy imported(&window, &ImportWindow::runsImported);
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.widget()->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(window.exec(), 0);
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(store->getRuns().size(), 1);
}

TEST_F(ImportLoop, NoSessionsLabelPumpsNothing)
{
    ImportWidget widget;
    bool posted = false;
    QTimer::singleShot(0, &widget, [&] { posted = true; });
    widget.updateProgressBar(100);
    EXPECT_EQ(widget.form()->labelProgress->text(), "No Sessions to Import");
    EXPECT_EQ(widget.form()->progressImportRunTracker->value(), 0);
    EXPECT_FALSE(posted);
    settle();
}

TEST_F(ImportLoop, ReturnImportsTheRunOnScreen)
{
    auto widget = start({write("a.fake", "2")});
    QTest::keyClick(widget->form()->lineEditName, Qt::Key_Return);
    EXPECT_EQ(store->getRuns().size(), 1);
    EXPECT_EQ(widget->form()->labelProgress->text(), "Reviewing session 2 of 2:");
}

TEST_F(ImportLoop, DestroyingTheWidgetClosesItsScratchStore)
{
    auto widget = start({write("a.fake", "1")});
    JyxReference<Store> const scratch = widget->getParseStore();
    ASSERT_TRUE(scratch);
    widget.reset();
    EXPECT_THROW(scratch->getRuns(), StoreClosedException);
}

} // namespace

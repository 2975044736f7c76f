// The import window while it works, as drawn: the bar fills as a file is read and is full only
// once it is read; the copy of a run into the user's store shows its own bar; the first button
// reads Cancel and stops the work where that loses nothing (a parse, the copy into the store,
// Import all between its runs), and each leaves the store as it was.

#include "support_ImportFixture.h"

#include "../../../core/import/aim/support_DrkImage.h"
#include "../../../core/import/support_GzipFiles.h"

#include "import/aim/AIMDRKParser.h"

#include <QDirIterator>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace pellwick::test;
namespace drk = pellwick::test::drk;

namespace {

// The logger parser with its reports due at every check (its clock moves 100 ms at each look),
// so that a small file reports as often as a long one does.
class HastyDRKParser : public AIMDRKParser
{
protected:
    std::function<qint64()> progressClock() const override
    {
        auto const now = std::make_shared<qint64>(0);
        return [now] { return *now += 100; };
    }
};

// What the progress row showed at one change of the bar.
struct Shown
{
    int value;
    int maximum;
    bool visible;
    QString label;
    bool parsed; // the parse had returned
    bool cancelEnabled;
    QString cancelText;
    bool importEnabled;
};

// Whether the drawn bar is filled at its left end and empty at its right end.
bool drawnPartlyFilled(QProgressBar* bar)
{
    QImage const image = bar->grab().toImage();
    int const y = image.height() / 2;
    QColor const left = image.pixelColor(4, y);
    QColor const right = image.pixelColor(image.width() - 5, y);
    return left != right;
}

class ImportProgress : public ImportFixture
{
protected:
    // Records the progress row at every change of the bar, and calls `at` with what it showed.
    void watch(ImportWidget* widget, std::function<void(Shown const&)> at = {})
    {
        Ui_ImportWidget* ui = widget->form();
        QObject::connect(ui->progressImportRunTracker, &QProgressBar::valueChanged, widget, [=](int value) {
            Shown const now{value, ui->progressImportRunTracker->maximum(),
                !ui->progressImportRunTracker->isHidden(), ui->labelProgress->text(), bool(widget->getParseStore()),
                ui->buttonIgnoreRun->isEnabled(), ui->buttonIgnoreRun->text(), ui->buttonImportLeaveOnDevice->isEnabled()};
            shown.append(now);
            if (at)
                at(now);
        });
    }

    // The entries of one stage by the start of its label.
    QList<Shown> during(QString const& label) const
    {
        QList<Shown> found;
        for (Shown const& entry : shown) {
            if (entry.label.startsWith(label))
                found.append(entry);
        }
        return found;
    }

    // A click on the button as the user makes it: delivered when the window next serves events.
    static void clickLater(QPushButton* button)
    {
        QMetaObject::invokeMethod(
            button, [button] { QTest::mouseClick(button, Qt::LeftButton); }, Qt::QueuedConnection);
    }

    // A session of the logger: a channel of each name holding the samples, and two laps.
    static drk::Session twoLaps(QList<QByteArray> const& names, QVector<qint16> const& samples, quint32 lapMs)
    {
        drk::Session session;
        for (QByteArray const& name : names) {
            drk::Channel channel;
            channel.name = name;
            channel.samples = samples;
            session.channels.append(channel);
        }
        session.laps = {drk::Lap{lapMs, 0, 0, 0}, drk::Lap{lapMs, 1, 0, 0}};
        return session;
    }

    // A minute of the logger's GPS trace at 10 Hz, as its GPK companion holds it.
    static QByteArray gpsMinute()
    {
        QList<drk::GpsPoint> points;
        for (int i = 0; i < 600; ++i)
            points.append(drk::GpsPoint{50.3356 + 0.002 * std::sin(i * 0.01), 6.9475, 600.0, quint32(i * 100)});
        return drk::gpkImage(drk::Reference{50.3356, 6.9475, 600.0}, points);
    }

    QList<Shown> shown;
};

TEST_F(ImportProgress, TheBarFillsAsTheFileIsReadAndIsFullOnlyOnceItIsRead)
{
    // A session of the logger whose file is read whole before its samples are converted.
    QVector<qint16> samples(1 << 18);
    for (int k = 0; k < samples.size(); ++k)
        samples[k] = qint16(k % 3000);
    QString const path = write("hour.drk", drk::drkImage(twoLaps({"RPM", "Water Temp"}, samples, 1000000)));
    write("hour.gpk", gpsMinute());

    ReportWatcher watcher;
    HastyDRKParser parser;
    ImportWindow window(nullptr);
    ImportWidget* widget = window.widget();
    widget->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({path});
    window.show();
    bool drawnMidway = false;
    watch(widget, [&](Shown const& now) {
        if (!drawnMidway && now.value > now.maximum * 2 / 5 && now.value < now.maximum * 3 / 5)
            drawnMidway = drawnPartlyFilled(widget->form()->progressImportRunTracker);
    });
    window.loadFirstFile();
    ASSERT_TRUE(widget->getCurrentRun());

    QList<Shown> const reading = during("Reading session 1 of 1:");
    ASSERT_GE(reading.size(), 10);
    for (int i = 0; i < reading.size(); ++i) {
        Shown const& entry = reading.at(i);
        EXPECT_TRUE(entry.visible);
        // Never back, and never full while the parse goes on: its source files are copied after.
        if (i > 0) {
            EXPECT_GE(entry.value, reading.at(i - 1).value) << i;
        }
        if (!entry.parsed) {
            EXPECT_LT(entry.value, entry.maximum) << i;
        }
        // The Cancel button works meanwhile; the review's own buttons wait.
        EXPECT_TRUE(entry.cancelEnabled) << i;
        EXPECT_EQ(entry.cancelText, "&Cancel") << i;
        EXPECT_FALSE(entry.importEnabled) << i;
    }
    // Full once the file is read and its sources copied, and only then.
    EXPECT_EQ(reading.last().value, reading.last().maximum);
    EXPECT_TRUE(reading.last().parsed);
    // The values spread over the range as the samples are converted.
    QList<int> values;
    for (Shown const& entry : reading)
        values.append(entry.value);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_GE(values.size(), 8);
    EXPECT_TRUE(drawnMidway);

    // Reviewing: the bar goes, the first button is the review's again.
    EXPECT_EQ(widget->form()->labelProgress->text(), "Reviewing session 1 of 1:");
    EXPECT_TRUE(widget->form()->progressImportRunTracker->isHidden());
    EXPECT_TRUE(widget->form()->buttonIgnoreRun->isEnabled());
    EXPECT_NE(widget->form()->buttonIgnoreRun->text(), "&Cancel");
}

// The work after a file is read (the series read back, the search for stray GPS fixes, the
// distance, the GPS accelerations, the GPS quality) reports at each of its steps, so the bar rises
// through the last part of the parse's range and is full before the review shows; a compressed
// file's bar rises past the inflation's first tenth as the inflated file is read. Counted with the
// logger parser's clock, which makes every report due.
TEST_F(ImportProgress, TheBarRisesThroughTheWorkAfterReadingAndIsFullBeforeTheReview)
{
    QVector<qint16> samples(1 << 16);
    for (int k = 0; k < samples.size(); ++k)
        samples[k] = qint16(500 + k % 700);
    drk::Session const session = twoLaps({"Speed", "RPM"}, samples, 300000);
    QByteArray const gpk = gpsMinute();

    // The bar's share that each part of reading a file fills in the drawn window: reading a file
    // fills 95 % (copying its sources the rest), of which inflating a compressed one the first
    // tenth and the parser's reading 70 %; the work after it the rest up to 95 %.
    double const inflated = 0.95 * 0.1;
    double const parsed = 0.95 * 0.7;
    double const prepared = 0.95;
    for (bool const compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        shown.clear();
        QString const name = compressed ? QStringLiteral("packed") : QStringLiteral("plain");
        QString path = write(name + ".drk", drk::drkImage(session));
        write(name + ".gpk", gpk);
        if (compressed) {
            ASSERT_TRUE(pellwick::test::writeGzipRepeating(path + ".gz", drk::drkImage(session), QByteArray(), 0));
            QFile::remove(path);
            path += ".gz";
        }
        HastyDRKParser parser;
        ImportWindow window(nullptr);
        ImportWidget* widget = window.widget();
        widget->setParsers({&parser});
        window.setStore(store);
        window.setFileNames({path});
        window.show();
        watch(widget);
        window.loadFirstFile();
        ASSERT_TRUE(widget->getCurrentRun());

        QList<Shown> const reading = during("Reading session 1 of 1:");
        ASSERT_FALSE(reading.isEmpty());
        int const maximum = reading.first().maximum;
        auto const share = [maximum](Shown const& entry) { return double(entry.value) / maximum; };
        QList<int> afterReading;
        int lastBeforeReview = -1;
        for (int i = 0; i < reading.size(); ++i) {
            if (i > 0) {
                EXPECT_GE(reading.at(i).value, reading.at(i - 1).value) << i;
            }
            if (reading.at(i).parsed)
                continue;
            lastBeforeReview = reading.at(i).value;
            if (share(reading.at(i)) >= parsed - 0.001 && !afterReading.contains(reading.at(i).value))
                afterReading.append(reading.at(i).value);
        }
        if (compressed) {
            // Past the inflation's tenth while the inflated file is read.
            EXPECT_TRUE(std::any_of(reading.begin(), reading.end(), [&](Shown const& entry) {
                return share(entry) > inflated + 0.01 && share(entry) < parsed - 0.01;
            }));
        }
        // The work after reading: a value at its start and at the end of each of its six steps at
        // least, and the parse's part full before the parse hands its runs over.
        EXPECT_GE(afterReading.size(), 7) << afterReading.size();
        EXPECT_EQ(lastBeforeReview, int(65536 * prepared));
        EXPECT_EQ(widget->form()->labelProgress->text(), "Reviewing session 1 of 1:");
        window.close();
        settle();
    }
}

TEST_F(ImportProgress, CancelDuringAParseEndsTheImportAndKeepsTheFile)
{
    ImportWindow window(nullptr);
    ImportWidget* widget = window.widget();
    widget->setParsers({&parser});
    window.setStore(store);
    window.setFileNames({write("a-slow.fake", "slow"), write("b-later.fake", "1")});
    window.show();
    int reports = 0;
    parser.onProgress = [&] {
        if (++reports != 500)
            return;
        // Drawn as the user sees it: a bar part filled, and a Cancel button that can be pressed.
        Ui_ImportWidget* ui = widget->form();
        EXPECT_TRUE(ui->buttonIgnoreRun->isEnabled());
        EXPECT_EQ(ui->buttonIgnoreRun->text(), "&Cancel");
        EXPECT_FALSE(ui->buttonImportLeaveOnDevice->isEnabled());
        EXPECT_TRUE(drawnPartlyFilled(ui->progressImportRunTracker));
        // A report of the parse's end (as the preparation of its runs makes when it is done)
        // leaves room for the copy of the file's sources, which comes after it.
        bool cancel = false;
        widget->updateProgressBar(65536, &cancel);
        EXPECT_LT(ui->progressImportRunTracker->value(), ui->progressImportRunTracker->maximum());
        EXPECT_GT(ui->progressImportRunTracker->value(), ui->progressImportRunTracker->maximum() * 9 / 10);
        clickLater(ui->buttonIgnoreRun);
    };
    QSignalSpy finished(widget, &ImportWidget::finished);
    window.loadFirstFile();
    // The click is served at that report and answered at the next: the parse stops there, the
    // window ends, the later file is never read.
    EXPECT_EQ(reports, 501);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(window.isImportFinished());
    EXPECT_FALSE(widget->getParseStore());
    EXPECT_TRUE(store->getRuns().isEmpty());
    QStringList kept;
    QDirIterator files(work.filePath("UnimportedFiles"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        kept.append(QFileInfo(files.next()).fileName());
    EXPECT_EQ(kept, QStringList{"a-slow.fake"});
    EXPECT_FALSE(QFileInfo::exists(work.filePath("ImportedFiles")));
}

// Cancel while a reviewed run is copied into the user's store undoes the copy: the run stays on
// screen, the store is as it was, and the run can be imported again. In Import all it also ends
// the loop, there at the run being copied, or between two runs.
TEST_F(ImportProgress, CancelDuringTheCopyIntoTheStoreUndoesItAndKeepsTheRunOnScreen)
{
    enum class When {
        CopyingTheRun, // "Import run", its copy under way
        CopyingInImportAll, // Import all, the second run's copy under way
        BetweenRunsOfImportAll, // Import all, the first run stored, the second not started
    };
    struct Case
    {
        When when;
        int storedAfterCancel;
        int onScreenAfterCancel; // the run's index in the file
    };
    for (Case const& c : {Case{When::CopyingTheRun, 0, 0}, Case{When::CopyingInImportAll, 1, 1},
             Case{When::BetweenRunsOfImportAll, 1, 1}}) {
        SCOPED_TRACE(int(c.when));
        shown.clear();
        JyxReference<Store> const own = SqliteStore::getStore(true);
        ImportWindow window(nullptr);
        ImportWidget* widget = window.widget();
        widget->setParsers({&parser});
        window.setStore(own);
        window.setFileNames({write("three.fake", "3")});
        window.show();
        window.loadFirstFile();
        RunList const parsed = widget->getParseStore()->getRuns();
        ASSERT_EQ(parsed.size(), 3);
        Ui_ImportWidget* ui = widget->form();

        int copies = 0; // copies into the store begun
        bool clicked = false;
        bool drawnWhileCopying = false;
        watch(widget, [&](Shown const& now) {
            if (!now.label.startsWith("Importing session"))
                return;
            if (now.value == 0)
                ++copies;
            if (clicked)
                return;
            int const target = c.when == When::CopyingTheRun ? 1 : 2;
            // Midway through the run's series (its later fields and the commit come after them).
            if (c.when != When::BetweenRunsOfImportAll && copies == target && now.value > 0
                && now.value < now.maximum * 4 / 5) {
                drawnWhileCopying = drawnPartlyFilled(ui->progressImportRunTracker);
                // Return, which imports the run on screen, waits while it is being imported.
                QMetaObject::invokeMethod(
                    widget, [widget] { QTest::keyClick(widget, Qt::Key_Return); }, Qt::QueuedConnection);
                clickLater(ui->buttonIgnoreRun);
                clicked = true;
            } else if (c.when == When::BetweenRunsOfImportAll && copies == 1 && now.value == now.maximum) {
                // The first run is committed; the click comes before the loop takes the next.
                clickLater(ui->buttonIgnoreRun);
                clicked = true;
            }
        });
        if (c.when == When::CopyingTheRun)
            QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        else
            QTest::mouseClick(ui->buttonAddAll, Qt::LeftButton);
        while (widget->getBusyDepth() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(clicked);

        // While the copy went on its bar showed, with Cancel the only control to press.
        QList<Shown> const copying = during("Importing session");
        ASSERT_FALSE(copying.isEmpty());
        for (Shown const& entry : copying) {
            EXPECT_TRUE(entry.visible);
            EXPECT_TRUE(entry.cancelEnabled);
            EXPECT_EQ(entry.cancelText, "&Cancel");
            EXPECT_FALSE(entry.importEnabled);
        }
        if (c.when != When::BetweenRunsOfImportAll) {
            EXPECT_TRUE(drawnWhileCopying);
        }
        // The bar rose as the series were copied: it showed them part done.
        EXPECT_TRUE(std::any_of(copying.begin(), copying.end(), [](Shown const& entry) {
            return entry.value > 0 && entry.value < entry.maximum * 4 / 5;
        }));

        EXPECT_EQ(own->getRuns().size(), c.storedAfterCancel);
        EXPECT_FALSE(window.isImportFinished());
        EXPECT_EQ(widget->getCurrentRun(), parsed.at(c.onScreenAfterCancel));
        EXPECT_EQ(ui->labelProgress->text(), QStringLiteral("Reviewing session %1 of 3:").arg(c.onScreenAfterCancel + 1));
        EXPECT_EQ(ui->buttonIgnoreRun->text(), "&Ignore session");
        EXPECT_TRUE(ui->buttonImportLeaveOnDevice->isEnabled());

        // What was undone can be imported after all.
        QTest::mouseClick(ui->buttonImportLeaveOnDevice, Qt::LeftButton);
        EXPECT_EQ(own->getRuns().size(), c.storedAfterCancel + 1);
        EXPECT_EQ(widget->getCurrentRun(), parsed.value(c.onScreenAfterCancel + 1));
        window.close();
        settle();
        own->close();
    }
}

} // namespace

// From a new racer's first start to sector times: the agreement accepted, the main window with the
// sample session, Import -> From file, the import window's review and import, the lap panel,
// Tracks with the GPS receiver, split points clicked on the Set Splits dialog's speed plot,
// "Recalculate all sessions", and the Split Times view. And the start of a racer who rejects the
// agreement.

#include "support_Journey.h"

#include "settings/JyxSettings.h"
#include "settings/settingnames.h"
#include "windows/dialogs/EULAWindow.h"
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
#include "state/GlobalState.h"

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/TrackReceiver.h"

#include "QStringPrinter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace pellwick::test;

namespace {

class FileToSectors : public SessionJourneyTest
{
protected:
    // From the main window of the first start to the sector times of the export's laps.
    void fromSampleToSectors(CircuitSession const& session, int laps);
    // The agreement dialog answered with its button of the role; `text`: what the button said.
    static Step answerAgreement(QDialogButtonBox::StandardButton role, QString* text);
};

JourneyTest::Step FileToSectors::answerAgreement(QDialogButtonBox::StandardButton role, QString* text)
{
    return {QStringLiteral("agreement"),
        []() -> QWidget* {
            auto* dialog = qobject_cast<EULAWindow*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() ? dialog : nullptr;
        },
        [role, text](QWidget* shown) {
            QPushButton* const answer = static_cast<EULAWindow*>(shown)->form()->buttonBox->button(role);
            ASSERT_NE(answer, nullptr);
            *text = answer->text();
            QTest::mouseClick(answer, Qt::LeftButton);
        }};
}

TEST_F(FileToSectors, ARacerWhoRejectsTheAgreementGetsNoWindowAndIsAskedAgainNextTime)
{
    QString rejected;
    bool journeyRan = false;
    int const exitCode = startProgram({answerAgreement(QDialogButtonBox::Cancel, &rejected)}, [&] { journeyRan = true; });
    EXPECT_EQ(rejected, QStringLiteral("Reject"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(m_mainWindowsMade, 0);
    EXPECT_FALSE(journeyRan);
    EXPECT_FALSE(JyxSettings().contains(AGREED_EULA_VERSION));
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("*.jyxdb")}).isEmpty()) << "no store was opened";
}

TEST_F(FileToSectors, AFirstStartThenAnExportBecomesLapsThenSectorsAsTheExportDroveThem)
{
    int const laps = 8;
    CircuitSession const session = writeCircuitExport(QStringLiteral("RSV4_Circuit de Test_a_0042.csv"), laps);
    ASSERT_EQ(session.lapTimesMs().size(), laps);

    // The first start: the agreement, accepted; then the main window over the sample session.
    QString accepted;
    int const exitCode
        = startProgram({answerAgreement(QDialogButtonBox::Ok, &accepted)}, [&] { fromSampleToSectors(session, laps); });
    EXPECT_EQ(accepted, QStringLiteral("Accept"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(m_mainWindowsMade, 1);
    EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), 1);
}

void FileToSectors::fromSampleToSectors(CircuitSession const& session, int laps)
{
    QList<qint64> const fileLaps = session.lapTimesMs();
    MainDockingWindow* const window = mainWindow();

    // The sample session is there, open in the lap panel with two of its laps selected.
    RunList const before = m_store->getRuns();
    ASSERT_EQ(before.size(), 1);
    RunRef const sample = before.first();
    EXPECT_EQ(sample->getName(), QStringLiteral("sampledata1"));
    SessionWidget* const sampleSession = sessionOf(sample);
    ASSERT_NE(sampleSession, nullptr);
    EXPECT_GT(sampleSession->lapModel()->rowCount(), 2);
    EXPECT_EQ(sampleSession->form()->listLaps->selectionModel()->selectedRows().size(), 2);
    passed(window, QStringLiteral("sample"));

    // Import -> From file ..., the file chosen in the file dialog, the session reviewed and imported.
    QStringList const reviewedTimes = importFromFile(session.path);
    // The review listed the out lap, the laps and the in lap with the file's times.
    ASSERT_EQ(reviewedTimes.size(), laps + 2) << reviewedTimes.join(QStringLiteral(" | ")).toStdString();
    for (int i = 0; i < laps; ++i)
        EXPECT_EQ(millisecondsOf(reviewedTimes.at(i + 1)), fileLaps.at(i)) << reviewedTimes.at(i + 1).toStdString();

    // The lap panel shows the session with the file's laps.
    RunList const runs = m_store->getRuns();
    ASSERT_EQ(runs.size(), 2);
    RunRef const run = runs.first() == sample ? runs.last() : runs.first();
    QStringList const panelTimes = lapPanelTimes(run);
    ASSERT_EQ(panelTimes.size(), laps + 2) << panelTimes.join(QStringLiteral(" | ")).toStdString();
    for (int i = 0; i < laps; ++i)
        EXPECT_EQ(millisecondsOf(panelTimes.at(i + 1)), fileLaps.at(i)) << panelTimes.at(i + 1).toStdString();
    passed(window, QStringLiteral("imported"));

    // Tracks: the session's layout timed by GPS, a start/finish line and two splits clicked on the
    // speed plot, all sessions recalculated.
    QList<double> clicked;
    QStringList const splitRows = splitTrack(QStringLiteral("Circuit de Test"), &clicked);
    EXPECT_EQ(splitRows.size(), 4) << splitRows.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(clicked.size(), 2);

    // One sample: the export's longest travel between two samples.
    double sampleMetres = 0.0;
    for (int i = 1; i < session.motion.size(); ++i)
        sampleMetres = std::max(sampleMetres, session.motion.at(i).y() - session.motion.at(i - 1).y());
    // What a shown time may differ from the export's motion. A crossing between two samples is
    // placed as if the vehicle kept the speed of the half second before the closest sample; the
    // export changes its speed by up to 8 % a second, and the scan reads a position within 1 ms
    // of a sample as that sample's. The method's steps run on this export's samples put every
    // crossing, for a line every 7 m of the lap, within 1.5 ms of the export's own; a cell is the
    // difference of two crossings, each cut at a whole millisecond: 2 x 1.5 + 1 = 4 ms. (The
    // cells here are off by up to 1.2 ms; crossings snapped to the 100 ms scan step, by 86 ms.)
    double const toleranceMs = 4.0;
    // The layout's lines, in metres past the beacon: the start/finish line at the beacon, and the
    // split lines where the clicks fell on the shown lap (metres past its start/finish line).
    LocationList const points = run->getTrackLayout()->getSplitPoints();
    ASSERT_EQ(points.size(), 3);
    double const length = CircuitSession::circuitLength();
    QList<double> lines{std::remainder(CircuitSession::distanceOf(points.at(0)), length)};
    EXPECT_NEAR(lines.first(), 0.0, sampleMetres);
    for (int i = 1; i < points.size(); ++i) {
        double const past = std::fmod(CircuitSession::distanceOf(points.at(i)) - lines.first() + length, length);
        EXPECT_NEAR(past, clicked.at(i - 1), sampleMetres) << "split " << i;
        lines.append(lines.first() + past);
    }
    lines.append(lines.first() + length);
    // Lap n's sectors from the export's own motion: from its n-th pass of the start/finish line
    // to the split lines and the next pass.
    auto const expectedMs = [&](int lap, int sector) {
        double const from = lines.at(sector == 0 ? 0 : sector - 1);
        double const to = lines.at(sector == 0 ? 3 : sector);
        return 1000.0 * (session.timeAt((lap - 1) * length + to) - session.timeAt((lap - 1) * length + from));
    };

    // Split Times: the file's laps, each with its time and three sectors as the export drove
    // them; the theoretical best is the sum of the best sectors.
    window->form()->actionSplit_Times->trigger();
    // The view stacks the sessions that have selected laps: the sample's and the export's.
    RunSplitTimeAnalysisWidget* shownRun = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* view = qobject_cast<SplitTimeAnalysisWidget*>(window->centralView());
        shownRun = nullptr;
        for (RunSplitTimeAnalysisWidget* stacked : view ? view->stackedRunWidgets() : QList<RunSplitTimeAnalysisWidget*>()) {
            if (stacked->getRun() == run)
                shownRun = stacked;
        }
        return shownRun && !shownRun->table()->isRefreshPending() && shownRun->table()->rowCount() > 0;
    }));
    passed(window, QStringLiteral("split-times"));
    RunSplitTimeAnalysisTable* table = shownRun->table();
    QStringList shownRows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells{table->verticalHeaderItem(row) ? table->verticalHeaderItem(row)->text() : QString()};
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column) ? table->item(row, column)->text() : QString());
        shownRows.append(cells.join(QStringLiteral(" | ")));
    }
    SCOPED_TRACE(shownRows.join(QLatin1Char('\n')).toStdString());
    ASSERT_EQ(table->columnCount(), 4) << "the lap time and three sectors";
    auto const cellMs = [&](int row, int column) {
        return table->item(row, column) ? millisecondsOf(table->item(row, column)->text()) : -1;
    };
    QStringList rowNames;
    QList<int> lapsShown;
    QVector<qint64> bestSectors(4, -1);
    int theoretical = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        QString const name = table->verticalHeaderItem(row) ? table->verticalHeaderItem(row)->text().trimmed() : QString();
        rowNames.append(name);
        if (name.contains(QStringLiteral("Theoretical"), Qt::CaseInsensitive))
            theoretical = row;
        bool numbered = false;
        int const lap = name.toInt(&numbered);
        if (!numbered || lap < 1 || lap > laps)
            continue;
        lapsShown.append(lap);
        for (int column = 0; column < 4; ++column) {
            qint64 const shown = cellMs(row, column);
            EXPECT_NEAR(double(shown), expectedMs(lap, column), toleranceMs) << "lap " << lap << ", column " << column;
            if (column > 0 && shown > 0 && (bestSectors[column] < 0 || shown < bestSectors[column]))
                bestSectors[column] = shown;
        }
    }
    EXPECT_EQ(lapsShown.size(), laps) << rowNames.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(theoretical, 0) << rowNames.join(QStringLiteral(" | ")).toStdString();
    // Each cell is rounded to the millisecond on its own.
    EXPECT_NEAR(double(cellMs(theoretical, 0)), double(bestSectors[1] + bestSectors[2] + bestSectors[3]), 2.0);
    for (int column = 1; column < 4; ++column)
        EXPECT_EQ(cellMs(theoretical, column), bestSectors[column]) << "column " << column;
    EXPECT_TRUE(rowNames.join(QLatin1Char('|')).contains(QStringLiteral("Rolling"), Qt::CaseInsensitive))
        << rowNames.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

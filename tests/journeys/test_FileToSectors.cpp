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

TEST_F(FileToSectors, AFirstStartThenAnExportBecomesLapsThenSectorsThatAddUpToEachLap)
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
    QStringList const splitRows = splitTrack(QStringLiteral("Circuit de Test"));
    EXPECT_EQ(splitRows.size(), 4) << splitRows.join(QStringLiteral(" | ")).toStdString();

    // Split Times: three sectors per lap, each lap's sectors add up to its time; the laps are the
    // file's laps, timed now at the clicked line a few metres past the beacon.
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
    QStringList rowNames;
    int lapRows = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        QString const name = table->verticalHeaderItem(row) ? table->verticalHeaderItem(row)->text() : QString();
        rowNames.append(name);
        QTableWidgetItem* const lapItem = table->item(row, 0);
        qint64 const lap = lapItem ? millisecondsOf(lapItem->text()) : -1;
        if (lap < 0)
            continue;
        qint64 sum = 0;
        bool complete = true;
        for (int column = 1; column < 4; ++column) {
            qint64 const sector = table->item(row, column) ? millisecondsOf(table->item(row, column)->text()) : -1;
            complete = complete && sector > 0;
            sum += sector;
        }
        if (!complete)
            continue;
        // Each cell is rounded to the millisecond on its own.
        EXPECT_NEAR(double(sum), double(lap), 2.0) << name.toStdString();
        if (name.trimmed().toInt() >= 1 && name.trimmed().toInt() <= laps) {
            ++lapRows;
            EXPECT_NEAR(double(lap), double(fileLaps.at(name.trimmed().toInt() - 1)), 100.0) << name.toStdString();
        }
    }
    EXPECT_GE(lapRows, laps - 1) << rowNames.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(rowNames.join(QLatin1Char('|')).contains(QStringLiteral("Theoretical"), Qt::CaseInsensitive))
        << rowNames.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(rowNames.join(QLatin1Char('|')).contains(QStringLiteral("Rolling"), Qt::CaseInsensitive))
        << rowNames.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

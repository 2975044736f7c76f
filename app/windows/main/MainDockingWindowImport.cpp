// The main window's import entry points and the selection after an import.

#include "windows/main/MainDockingWindow.h"

#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "import/framework/ParserRegistry.h"

#include "model/entities/SortPredicates.h"
#include "model/storage/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isUsableFolder(QString const& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

QStringList MainDockingWindow::askOpenFileNames(QString const& caption, QString const& folder,
                                                QStringList const& filters)
{
    QString selected = filters.isEmpty() ? QString() : filters.last();
    return QFileDialog::getOpenFileNames(this, caption, folder, filters.join(QStringLiteral(";;")), &selected);
}

void MainDockingWindow::runImportWindow(QStringList const& fileNames)
{
    // The import window is not part of this build; its entry points stay disabled.
    Q_UNUSED(fileNames);
}

void MainDockingWindow::on_actionImport_triggered()
{
    importFromFile(QString(), QStringList());
}

void MainDockingWindow::importFromFile(QString const& folder, QStringList const& filters)
{
    GlobalState::instance()->setPlayMode(false);

    bool const callerFolderUsed = isUsableFolder(folder);
    QString start = folder;
    if (!callerFolderUsed) {
        start = JyxUserSettings::getLastOpenedDirectory();
        if (!isUsableFolder(start))
            start = QDir::homePath();
    }
    QStringList const shownFilters = filters.isEmpty() ? getFileNameFilters() : filters;

    QStringList const files = askOpenFileNames(tr("Import Files"), start, shownFilters);
    if (files.isEmpty())
        return;
    if (!callerFolderUsed)
        JyxUserSettings::setLastOpenedDirectory(QFileInfo(files.first()).absolutePath());
    runImportWindow(files);
}

void MainDockingWindow::on_actionImport_Sample_Data_triggered()
{
    if (m_store)
        m_store->addSampleData(0);
}

void MainDockingWindow::handleRunsImported(RunSet const& runs)
{
    autoSelectRunsAfterImport(runs);
    checkForMissingGPSSplitsAfterImport(runs);
}

void MainDockingWindow::autoSelectRunsAfterImport(RunSet const& runs)
{
    if (runs.isEmpty())
        return;
    GlobalState* state = GlobalState::instance();

    if (state->getSelectedRunSet().isEmpty()) {
        QList<QDateTime> starts;
        for (RunRef const& run : runs) {
            QDateTime const start = run ? run->getStartTime() : QDateTime();
            if (start.isValid())
                starts.append(start);
        }
        std::sort(starts.begin(), starts.end());
        state->beginSelectingRuns();
        if (!starts.isEmpty()) {
            QDateTime const threshold = starts.at(std::max(0, starts.size() - 3));
            for (RunRef const& run : runs) {
                QDateTime const start = run ? run->getStartTime() : QDateTime();
                if (start.isValid() && start >= threshold)
                    state->selectRun(run);
            }
        }
        state->endSelectingRuns();
    } else {
        state->beginSelectingRuns();
        if (runs.size() <= 3) {
            for (RunRef const& run : runs)
                state->selectRun(run);
        }
        state->endSelectingRuns();
    }

    RunSet const selected = state->getSelectedRunSet();
    if (selected.size() != 1)
        return;
    LapList laps = (*selected.begin())->getLaps();
    std::sort(laps.begin(), laps.end(), lapsLessThanByNotHiddenThenLapTime);
    state->beginSelectingLaps();
    for (int i = 0; i < 3 && i < laps.size(); ++i) {
        LapRef const& lap = laps.at(i);
        if (!lap || lap->isHidden())
            break;
        state->selectLap(lap);
    }
    state->endSelectingLaps();
}

void MainDockingWindow::checkForMissingGPSSplitsAfterImport(RunSet const& runs)
{
    // Offering split points for runs that were not cut into laps needs the track creation
    // dialog, which this build does not have.
    Q_UNUSED(runs);
}

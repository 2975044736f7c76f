// The main window's import entry points and the selection after an import.

#include "windows/main/MainDockingWindow.h"

#include "windows/import/ImportWindow.h"
#include "windows/import/TorvixDiscoveryDialog.h"
#include "windows/import/TorvixDownloadDialog.h"
#include "windows/import/TorvixSessionSelector.h"
#include "windows/main/MainWindowForm.h"
#include "windows/tracks/CreateTrackAndSetSplitsDialog.h"
#include "windows/tracks/TrackPrompts.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "state/GlobalState.h"

#include "import/framework/ParserRegistry.h"
#include "import/torvix/TorvixParser.h"
#include "model/foundation/Exception.h"

#include "model/entities/SortPredicates.h"
#include "model/storage/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Accepts only a non-empty path to an existing directory, so a remembered folder that was deleted,
// or that sat on a drive now unplugged, is refused and importFromFile moves on to its next choice.
bool isUsableFolder(QString const& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

// Shows the modal file dialog and returns the chosen paths, or an empty list when the user
// cancels; importFromFile takes an empty list as a cancel. Qt expects the filters in one string
// parted by ";;", so {"A (*.a)", "B (*.b)"} becomes "A (*.a);;B (*.b)".
QStringList MainDockingWindow::askOpenFileNames(QString const& caption, QString const& folder,
                                                QStringList const& filters)
{
    // The last filter starts out selected, so the order of the list matters to callers. An empty
    // list leaves no preselection, and last() must not be called on it.
    QString selected = filters.isEmpty() ? QString() : filters.last();
    return QFileDialog::getOpenFileNames(this, caption, folder, filters.join(QStringLiteral(";;")), &selected);
}

// Runs the import window modally over the given files and returns once it is closed. Both the file
// import and the lap timer download end here.
void MainDockingWindow::runImportWindow(QStringList const& fileNames)
{
    ImportWindow window(this);
    window.setStore(m_store);
    window.setFileNames(fileNames);
    window.show();
    window.loadFirstFile();
    // Selecting the new runs and checking their GPS hang on this signal, so they happen while the
    // import window still exists, not after exec() returns.
    connect(&window, &ImportWindow::runsImported, this, &MainDockingWindow::handleRunsImported);
    window.exec();
}

void MainDockingWindow::on_actionImport_triggered()
{
    // The button is null when the tool bar holds no widget for the action; then, as when there is
    // no menu, the click goes straight to the file import.
    QToolButton* button = qobject_cast<QToolButton*>(ui->toolBar->widgetForAction(ui->actionImport));
    if (!m_importMenu || !button) {
        importFromFile(QString(), QStringList());
        return;
    }
    // The point (0, height) is the button's lower left corner, so the menu drops down beneath it.
    // popup() returns at once and does not wait for a choice.
    m_importMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void MainDockingWindow::importMenuTriggered(ImportMenu::SourceType source)
{
    switch (source) {
    case ImportMenu::FROM_BLUETOOTH:
        // No device is known yet, so a default address is passed; the handler opens the discovery
        // dialog when the address it gets is null.
        handleImportFromTorvixBluetooth(TorvixAddress());
        break;
    case ImportMenu::FROM_USB:
        handleImportFromTorvixUSB();
        break;
    case ImportMenu::FROM_FILE:
        importFromFile(QString(), QStringList());
        break;
    }
}

// Skips the discovery that Bluetooth goes through: the session selector starts with a default
// address and no connection, and downloadFromTorvix asks it for the address afterwards.
void MainDockingWindow::handleImportFromTorvixUSB()
{
    GlobalState::instance()->setPlayMode(false);
    downloadFromTorvix(TorvixAddress(), nullptr);
}

// Shows the warning unless it is switched off, stops playback, finds a device if the caller named
// none, and hands over to downloadFromTorvix. Cancelling the discovery ends it without a download.
void MainDockingWindow::handleImportFromTorvixBluetooth(TorvixAddress const& address)
{
    // Despite its name this setting governs the warning on both branches below, on macOS and
    // elsewhere.
    if (JyxSettings::torvixBluetoothOnMacWarningEnabled()) {
        // The address goes into an href attribute of rich text, where a bare quote or ampersand
        // could break the markup.
        QString const cablePage = JyxSettings::getTorvixUsbCablePage().toHtmlEscaped();
#ifdef Q_OS_MACOS
        QMessageBox box(QMessageBox::Warning, tr("Bluetooth problems on Mac"),
                        tr("Unfortunately, some Macs have problems connecting to the Brenlow via Bluetooth."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.setInformativeText(tr("We recommend downloading sessions one at a time, or purchasing "
                                  "<a href=\"%1\">the USB cable from Torvix</a>. ")
                                   .arg(cablePage));
#else
        QMessageBox box(QMessageBox::Warning, tr("Bluetooth downloads"),
                        tr("Downloading over Bluetooth needs BlueZ, the Linux Bluetooth service, running and the "
                           "lap timer paired in your system's Bluetooth settings."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.setInformativeText(tr("Should the connection drop, download sessions one at a time, or use "
                                  "<a href=\"%1\">the USB cable from Torvix</a>. ")
                                   .arg(cablePage));
#endif
        // Only this button switches the warning off. Leaving the box with OK keeps the setting, so
        // the warning comes back at the next Bluetooth import.
        QPushButton* never = box.addButton(tr("Never show this again"), QMessageBox::DestructiveRole);
        box.exec();
        if (box.clickedButton() == never)
            JyxSettings::setTorvixBluetoothOnMacWarningEnabled(false);
    }
    GlobalState::instance()->setPlayMode(false);

    TorvixAddress chosen = address;
    // The connection comes from a dialog that is destroyed at the end of the block below. A
    // QPointer turns null if the connection object is deleted, where a plain pointer would dangle.
    // It also stays null when the caller gave an address.
    QPointer<TorvixConnection> connection;
    if (chosen.isNull()) {
        TorvixDiscoveryDialog discovery(this);
        // An accepted dialog without a connection is treated like a cancel.
        if (discovery.exec() != QDialog::Accepted || !discovery.getSelectedConnection())
            return;
        chosen = discovery.getSelectedAddress();
        connection = discovery.getSelectedConnection();
    }
    downloadFromTorvix(chosen, connection);
}

// Chains two modal dialogs, one to pick the sessions and one to fetch them, then imports what
// arrived. A cancelled selector or an empty choice ends it before anything is downloaded.
void MainDockingWindow::downloadFromTorvix(TorvixAddress const& address, QPointer<TorvixConnection> connection)
{
    TorvixSessionSelector selector(address, connection, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    QList<Torvix::RunSummary> const runs = selector.getSelectedSessions();
    if (runs.isEmpty())
        return;
    // Taken from the selector rather than from the parameter, because the USB path passes in only
    // a default address. The driver name is later remembered under this one.
    TorvixAddress const deviceAddress = selector.getAddress();
    TorvixDownloadDialog download(deviceAddress, selector.getConnection(), runs, this);
    // The result of exec() is not looked at: the import goes ahead whenever the dialog reports a
    // download folder.
    download.exec();
    // The folder lives until the download dialog is destroyed, after the import.
    QString const folder = download.getDownloadDirectory();
    if (!folder.isEmpty())
        handleImportOfDownloadedTorvixFiles(folder, deviceAddress);
}

void MainDockingWindow::handleImportOfDownloadedTorvixFiles(QString const& folder, TorvixAddress const& address)
{
    GlobalState::instance()->setPlayMode(false);
    QStringList files;
    QDir const dir(folder);
    // Gives bare file names of this folder only, without subfolders; dir.filePath() adds the
    // folder again below. Sorting is left out here because the next step does it.
    QStringList names = dir.entryList({QStringLiteral("*") + TorvixParser::EXTENSION}, QDir::Files, QDir::Unsorted);
    // In the lap timer's order (the link names them Run1, Run2, ..., Run10), so that the last
    // run's driver is the one remembered below, whatever order the file system lists them in.
    std::sort(names.begin(), names.end(), [](QString const& a, QString const& b) {
        // Shorter names come first and equal lengths compare as text, so Run2 precedes Run10,
        // which a plain text comparison would put the other way round.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (QString const& name : names)
        files.append(dir.filePath(name));
    if (files.isEmpty()) {
        // Made on the heap because show() returns at once and the box must outlive this method;
        // the main window owns it as its parent.
        auto* box = new QMessageBox(QMessageBox::Information, tr("No runs"), tr("No runs were found on the lap timer."),
                                    QMessageBox::Ok, this);
        box->setModal(false);
        box->show();
        return;
    }
    // Blocks until the import window is closed. The loop below reads the same files again, so the
    // folder must still exist then.
    runImportWindow(files);

    QString driverName;
    // Each name that is read replaces the one before. With driver A in Run1, B in Run2 and a
    // DataException from Run3, B is kept; an empty name read last leaves nothing to remember.
    for (QString const& file : files) {
        try {
            driverName = TorvixParser::readDriverNameFromFile(file);
        } catch (DataException const& error) {
            qWarning("Got exception %d while reading driver name from file", error.getCode());
        }
    }
    if (!driverName.isEmpty())
        JyxSettings::rememberDriverNameForTorvixDevice(driverName, address);
}

// Both arguments are optional: an empty or unusable folder falls back to the last opened directory
// and then to the home directory, and empty filters to the window's full list.
void MainDockingWindow::importFromFile(QString const& folder, QStringList const& filters)
{
    GlobalState::instance()->setPlayMode(false);

    // Kept as a flag because it decides twice: where the dialog starts, and whether the folder the
    // user ends up in is remembered.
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
    // A start folder given by the caller leaves the remembered directory alone, so such an import
    // does not change where the next ordinary one opens.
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
    // The sessions opened for the import select laps of theirs, and every change of the lap
    // selection takes the extra cursor away. The import only adds: a cursor whose laps are all
    // still selected is put back where the user placed it.
    GlobalState* const state = GlobalState::instance();
    // Must be copied before the automatic selection, which can clear the cursor in the shared
    // state.
    CursorPosition const extra = state->getExtraCursorPosition();
    autoSelectRunsAfterImport(runs);
    bool placed = extra.xUnit && !extra.lapPositions.isEmpty() && !std::isnan(extra.rawValue);
    // Stops at the first lap that is no longer selected: a cursor over laps A and B is not
    // restored if only A is still chosen.
    for (auto lap = extra.lapPositions.keyBegin(); placed && lap != extra.lapPositions.keyEnd(); ++lap)
        placed = state->isLapSelected(*lap);
    // Skips the write when the cursor came through unchanged.
    if (placed && state->getExtraCursorPosition() != extra)
        state->setExtraCursorPosition(extra);
    // Comes last because it may open modal dialogs; the selection and the cursor are settled by
    // then.
    checkForMissingGPSSplitsAfterImport(runs);
}

// With nothing selected, opens the latest imported sessions; otherwise adds the import to the
// selection if it is small. If exactly one session is then selected, its best laps are selected
// too.
void MainDockingWindow::autoSelectRunsAfterImport(RunSet const& runs)
{
    if (runs.isEmpty())
        return;
    GlobalState* state = GlobalState::instance();

    if (state->getSelectedRunSet().isEmpty()) {
        QList<QDateTime> starts;
        for (RunRef const& run : runs) {
            // A null run or one without a valid start time is left out here and again below, so it
            // is not selected on this path.
            QDateTime const start = run ? run->getStartTime() : QDateTime();
            if (start.isValid())
                starts.append(start);
        }
        std::sort(starts.begin(), starts.end());
        state->beginSelectingRuns();
        if (!starts.isEmpty()) {
            // The third latest start is the limit. Five starts at 9, 10, 11, 12 and 13 give index
            // 2, so 11, 12 and 13 open; two starts give index 0 and both open. Equal starts at the
            // limit all pass: 10, 10, 11, 12 opens four.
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
        // An import of four or more runs adds nothing here, so the sessions already open stay as
        // they are.
        if (runs.size() <= 3) {
            for (RunRef const& run : runs)
                state->selectRun(run);
        }
        state->endSelectingRuns();
    }

    // Read again after the changes, so sessions opened before the import count as well.
    RunSet const selected = state->getSelectedRunSet();
    if (selected.size() != 1)
        return;
    LapList laps = (*selected.begin())->getLaps();
    // Visible laps come first, fastest leading, so the loop below can stop at the first hidden
    // one. Visible laps of 61, 59 and 60 seconds and a hidden one of 40 select 59, 60 and 61.
    std::sort(laps.begin(), laps.end(), lapsLessThanByNotHiddenThenLapTime);
    state->beginSelectingLaps();
    for (int i = 0; i < 3 && i < laps.size(); ++i) {
        LapRef const& lap = laps.at(i);
        if (!lap || lap->isHidden())
            break;
        state->selectLap(lap);
    }
    // A session of one segment (a test, a short run, a session the logger cut) has just that
    // lap, hidden as its out or in lap: it is selected all the same, so the session shows at once.
    if (laps.size() == 1 && laps.first() && laps.first()->getLapTime() > 0)
        state->selectLap(laps.first());
    state->endSelectingLaps();
}

// Offers to create a track for imported runs that have no layout and whose GPS quality suffices.
// Cancelling the check drops the offer, even for runs that already passed.
void MainDockingWindow::checkForMissingGPSSplitsAfterImport(RunSet const& runs)
{
    // Runs that were not cut into laps: no layout, one lap.
    RunList candidates;
    for (RunRef const& run : runs) {
        if (run && !run->getTrackLayout() && run->getLapCount() == 1)
            candidates.append(run);
    }
    if (candidates.isEmpty())
        return;
    std::sort(candidates.begin(), candidates.end(), Run::compareByStartTimeThenId);

    QProgressDialog progress(tr("Checking GPS quality of imported session(s)...", nullptr, runs.size()), tr("Cancel"),
                             0, candidates.size(), this);
    progress.setAutoClose(true);
    // In milliseconds: a check expected to finish within a second does not show the dialog.
    progress.setMinimumDuration(1000);
    progress.setWindowModality(Qt::WindowModal);
    TrackPrompts::observeProgress(&progress);
    double const minimum = Run::getMinimumViableGPSQuality(JyxSettings::getMode());
    RunList retained;
    for (int i = 0; i < candidates.size() && !progress.wasCanceled(); ++i) {
        // A NaN quality is not retained.
        if (candidates.at(i)->getGPSQuality() >= minimum)
            retained.append(candidates.at(i));
        // For a modal progress dialog setValue() also processes events, which is how a click on
        // Cancel gets through to the loop condition. Counting from i + 1 lets the last run reach
        // the maximum.
        progress.setValue(i + 1);
    }
    // Read before close(), because closing a QProgressDialog counts as cancelling it.
    bool const cancelled = progress.wasCanceled();
    progress.hide();
    progress.close();
    if (cancelled || retained.isEmpty())
        return;
    runCreateTrackAndSetSplitsDialog(retained);
}

void MainDockingWindow::runCreateTrackAndSetSplitsDialog(RunList const& runs)
{
    CreateTrackAndSetSplitsDialog dialog(m_store, runs, this);
    dialog.exec();
}

// TrackManagementWindow: saving the current layout to a track file, loading track files into the
// store, and editing the GPS split points of the current layout followed by the recalculation of
// the split times of its sessions.

#include "windows/tracks/TrackManagementWindow.h"

#include "windows/tracks/SetSplitsDialog.h"
#include "windows/tracks/TrackManagementWindowForm.h"
#include "windows/tracks/TrackPrompts.h"

#include "import/package/JyxParser.h"
#include "model/entities/Run.h"
#include "model/entities/TrackReceiver.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "state/GlobalState.h"
#include "store/engine/SqliteStore.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSaveFile>

namespace {

// The numbers of the run's selected laps: recalculating makes its laps anew, and the laps of the
// same numbers are selected again, so the views keep showing what the user was looking at.
QList<int> selectedLapNumbers(RunRef const& run)
{
    QList<int> numbers;
    for (LapRef const& lap : GlobalState::instance()->getSelectedLaps(run))
        numbers.append(lap->getLapNumberInRun());
    return numbers;
}

void selectLapNumbers(RunRef const& run, QList<int> const& numbers)
{
    // With nothing selected before, the selection is left alone rather than replaced by an empty
    // one.
    if (numbers.isEmpty())
        return;
    LapSet laps;
    for (LapRef const& lap : run->getLaps()) {
        // Hidden laps are never selected, and numbers that no longer exist drop out: with 2 and 5
        // noted and only four laps now, lap 2 alone is selected.
        if (!lap->isHidden() && numbers.contains(lap->getLapNumberInRun()))
            laps.insert(lap);
    }
    GlobalState::instance()->selectLaps(laps);
}

} // namespace

QString TrackManagementWindow::proposedTrackFileName(QString const& layoutName)
{
    static QString const removed = QStringLiteral("|<>!\\/:?\"@#$%^&*~{}[]`");
    // Outer blanks go first, then the name is cut to 255 characters, then single characters are
    // dropped. " Spa: GP/2 " becomes "Spa GP2.otrack"; blanks inside the name stay.
    QString name = layoutName.trimmed().left(255);
    QString kept;
    kept.reserve(name.size());
    for (QChar const c : qAsConst(name)) {
        if (!removed.contains(c) && c.isPrint())
            kept.append(c);
    }
    return kept + QStringLiteral(".otrack");
}

void TrackManagementWindow::saveActionTriggered()
{
    // The export reads the stored layout, not the working copy, so pending edits must be written
    // first. If that fails, apply() has already shown the error.
    if (!apply())
        return;
    // Fetched only after apply(), which replaces the copies: a new track has its stored layout
    // only from then on.
    UiTrackLayout const current = getCurrentLayout();
    if (current.isEmpty())
        return;
    if (!current.layout) {
        qWarning() << "Attempting to save a null track layout";
        return;
    }
    QStringList const chosen = TrackPrompts::askTrackFiles(this, true, proposedTrackFileName(current.name));
    if (chosen.isEmpty())
        return;
    // Written beside the target and moved over it at the end: a failure leaves an older file whole.
    QSaveFile file(chosen.first());
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else {
        try {
            JyxDataStream stream(&file);
            // Pins the serialization format, so the bytes written do not depend on the Qt version
            // the program is built with. Changing it changes the file format.
            stream.setVersion(17);
            JyxParser::exportOTrackFile(current.layout, stream);
            // commit() is reached only if the stream reported no error; it is the step that
            // replaces the target file.
            if (stream.status() != QDataStream::Ok || !file.commit())
                failure = file.errorString();
        } catch (Exception const& error) {
            failure = error.getMessage();
        }
    }
    if (!failure.isEmpty()) {
        file.cancelWriting();
        TrackPrompts::showError(
            this, tr("Track Management"), tr("The track could not be saved to %1:\n%2").arg(chosen.first(), failure));
    }
}

void TrackManagementWindow::loadActionTriggered()
{
    // Edits not applied yet would be lost when the loaded layouts are written and read back.
    if (!apply())
        return;
    QStringList const files = TrackPrompts::askTrackFiles(this, false, QString());
    if (files.isEmpty())
        return;
    JyxReference<Store> const scratch = SqliteStore::getStore(true);
    // Maps normalized names to the layouts already stored, to find out which loaded layouts would
    // replace one. If two share a name, the later one wins.
    QHash<QString, JyxReference<TrackLayout>> byName;
    for (JyxReference<TrackLayout> const& layout : store->getTrackLayouts())
        byName.insert(layout->getNormalizedName(), layout);

    QList<NewTrackLayoutPackage> packages;
    QStringList unreadable;
    for (QString const& path : files) {
        QFile file(path);
        JyxReference<TrackLayout> loaded;
        try {
            // A file that cannot be opened leaves loaded null, just as an exception does. Each
            // such file is listed at the end, and the others are still loaded.
            if (file.open(QIODevice::ReadOnly))
                loaded = readTrackFile(file, QString(), scratch);
        } catch (DataException const&) {
        } catch (StoreException const&) {
        }
        // A file without exactly one layout is as unusable as a damaged one.
        if (!loaded) {
            unreadable.append(path);
            continue;
        }
        // The second part is the stored layout of the same name, or null if the name is new.
        packages.append({loaded, byName.value(loaded->getNormalizedName())});
    }

    TrackLoaderResult const result = determineNewTracksOverwrites(packages);
    // The signals stay off while store, copies and list are changed, and come back only after the
    // current layout has been reloaded.
    disconnectSignals();
    QList<JyxReference<TrackLayout>> created;
    if (!result.cancelled) {
        try {
            // If this throws, created stays empty, so no layout from the failed write joins the
            // list; the rest of the method still runs and reconnects the signals.
            created = writePackages(store, result.packages);
        } catch (StoreException const& failure) {
            store->clearCache();
            TrackPrompts::showError(
                this, tr("Track Management"), tr("The tracks could not be loaded:\n%1").arg(failure.getMessage()));
        }
    }
    actionShowTracksWithRuns->setChecked(false);
    // Accepted overwrites may have changed layouts that already have working copies, so appending
    // would not be enough. Otherwise only the newly created ones are added, watched and sorted in.
    if (result.overwriteAccepted) {
        revert();
    } else {
        for (JyxReference<TrackLayout> const& layout : qAsConst(created)) {
            workingCopies.append(UiTrackLayout(layout));
            watch(layout);
        }
        sortWorkingCopies();
    }
    refreshTrackList();
    if (!unreadable.isEmpty())
        TrackPrompts::showInformation(this, tr("Sorry, I was unable to read %n file(s).", nullptr, unreadable.size()),
            unreadable.join(QStringLiteral("\n")));
    reloadCurrentLayout();
    connectSignals();
    try {
        // Closed last, because the packages refer to layouts read into this store. A failure to
        // close is ignored.
        scratch->close();
    } catch (Exception const&) {
    }
}

void TrackManagementWindow::on_pushButtonEditSplitPoints_clicked()
{
    // The dialog works on the stored layout, so pending edits are written first, and a new track
    // gets its layout here.
    if (!apply())
        return;
    UiTrackLayout const current = getCurrentLayout();
    if (current.isEmpty()) {
        qWarning() << "Trying to set splits on null ui track layout";
        return;
    }
    JyxReference<TrackLayout> const layout = current.layout;
    if (!layout) {
        qWarning() << "Trying to set splits on null track layout";
        return;
    }
    // Declared outside the block so that the old points outlive the dialog, which is destroyed
    // before any recalculation starts.
    LocationList before;
    {
        SetSplitsDialog dialog(store, this);
        if (!dialog.setTrackLayout(layout))
            return;
        dialog.setTrackName(current.name);
        // Must be read before the dialog runs, since the points are read from the same layout
        // again afterwards.
        before = layout->getSplitPoints();
        if (TrackPrompts::runSetSplitsDialog(dialog) != QDialog::Accepted)
            return;
    }
    LocationList const after = layout->getSplitPoints();
    // Differing counts settle it without the loop, which also keeps the index within both lists.
    // Coordinates are compared exactly, so even the smallest move counts as a change.
    bool same = after.size() == before.size();
    for (int i = 0; same && i < after.size(); ++i)
        same = after.at(i).latitude == before.at(i).latitude && after.at(i).longitude == before.at(i).longitude;
    // Accepting the dialog without moving a point recalculates nothing.
    if (same)
        return;

    QList<RunRef> runs;
    // In this mode the user is not asked: both receivers are set to GPS and every run of the
    // layout is taken.
    if (recalculateAll) {
        layout->setStartFinishReceiver(TrackReceiver::GPS);
        layout->setSplitReceiver(TrackReceiver::GPS);
        runs = store->getRuns(layout);
    } else {
        switch (TrackPrompts::askRecalculate(this)) {
        case TrackPrompts::Recalculation::OpenSessions:
            for (RunRef const& run : GlobalState::instance()->getSelectedRuns()) {
                // Selected runs may belong to other layouts, whose split points have not changed.
                if (run->getTrackLayout() == layout)
                    runs.append(run);
            }
            break;
        case TrackPrompts::Recalculation::AllSessions:
            runs = store->getRuns(layout);
            break;
        case TrackPrompts::Recalculation::None:
            break;
        }
    }
    // Reached with no runs if the user declined or none belong to the layout; the new split points
    // remain set.
    if (runs.isEmpty())
        return;

    QProgressDialog progress(tr("Recalculating laps") + QStringLiteral("..."), tr("Cancel"), 0, runs.size(), this);
    // In milliseconds: a recalculation expected to be done within a second shows no dialog.
    progress.setMinimumDuration(1000);
    progress.setWindowModality(Qt::WindowModal);
    TrackPrompts::observeProgress(&progress);
    // One selection change for the whole recalculation: the views never see the laps gone.
    GlobalState* const state = GlobalState::instance();
    state->beginSelectingLaps();
    // Ends the selection change on every way out, be it the end, a cancel or an exception, so that
    // begin and end stay paired.
    auto const selectionDone = qScopeGuard([state] { state->endSelectingLaps(); });
    for (int i = 0; i < runs.size(); ++i) {
        progress.setValue(i);
        // setValue() lets a modal progress dialog process events, so a click on Cancel shows up
        // here. Cancelling works between runs: at i = 3, runs 0 to 2 keep their new laps and the
        // rest keep their old ones.
        if (progress.wasCanceled())
            break;
        // Must be noted before the recalculation, which replaces the laps these numbers come from.
        QList<int> const selected = selectedLapNumbers(runs.at(i));
        if (runs.at(i)->recalculateLapsWithGPSTiming())
            selectLapNumbers(runs.at(i), selected);
    }
    progress.setValue(runs.size());
}

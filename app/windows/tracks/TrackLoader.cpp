/*
 * Builds the result by copying the whole input and then taking packages out of the copy, so
 * whatever is not refused stays in input order. One pass counts the packages with an existing
 * layout to choose the buttons; a second asks about them through TrackPrompts until an answer
 * settles the rest.
 */
#include "windows/tracks/TrackLoader.h"

#include "windows/tracks/TrackPrompts.h"

#include <utility>

TrackLoader::TrackLoaderResult::TrackLoaderResult(bool overwriteAccepted, bool cancelled,
                                                  QList<NewTrackLayoutPackage> packages)
    : overwriteAccepted(overwriteAccepted)
    , cancelled(cancelled)
    , packages(std::move(packages))
{
}

TrackLoader::TrackLoader(QWidget* parent)
    : JyxDialog(parent)
{
}

TrackLoader::TrackLoaderResult TrackLoader::determineNewTracksOverwrites(QList<NewTrackLayoutPackage> const& packages)
{
    TrackLoaderResult result(false, false, packages);
    int existing = 0;
    for (NewTrackLayoutPackage const& package : packages) {
        if (package.existingLayout)
            ++existing;
    }
    // The set depends on the whole input: the last of several questions still offers "to all".
    QMessageBox::StandardButtons const buttons = existing > 1
        ? QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel
        : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;

    bool noToAll = false;
    for (NewTrackLayoutPackage const& package : packages) {
        if (!package.existingLayout)
            continue;
        if (noToAll) {
            // The loop runs over the caller's list, so removing from the copy does not disturb it,
            // and later packages without an existing layout still stay.
            result.packages.removeAll(package);
            continue;
        }
        QString const name = package.newLayout ? package.newLayout->getName() : QString();
        switch (TrackPrompts::askOverwrite(this, name, buttons)) {
        case QMessageBox::Yes:
            result.overwriteAccepted = true;
            break;
        case QMessageBox::YesToAll:
            result.overwriteAccepted = true;
            // Packages not reached yet are kept unasked, while those refused earlier stay removed.
            return result;
        case QMessageBox::No:
            result.packages.removeAll(package);
            break;
        case QMessageBox::NoToAll:
            result.packages.removeAll(package);
            noToAll = true;
            break;
        default:
            // Drops even packages accepted before; overwriteAccepted may already be true here, so
            // cancelled has to be read first.
            result.packages.clear();
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

#include "windows/tracks/TrackLoader.h"

#include "windows/tracks/TrackPrompts.h"

#include "import/framework/ScratchStoreCloser.h"
#include "import/package/JyxParser.h"
#include "model/entities/Track.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/StoreTransaction.h"

#include <utility>

TrackLoader::TrackLoaderResult::TrackLoaderResult(
    bool overwriteAccepted, bool cancelled, QList<NewTrackLayoutPackage> packages)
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
            return result;
        case QMessageBox::No:
            result.packages.removeAll(package);
            break;
        case QMessageBox::NoToAll:
            result.packages.removeAll(package);
            noToAll = true;
            break;
        default:
            result.packages.clear();
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

JyxReference<TrackLayout> TrackLoader::readTrackFile(
    QIODevice& file, QString const& countryCode, JyxReference<Store> const& into)
{
    JyxDataStream stream(&file);
    stream.setVersion(17);
    JyxReference<Store> const parsed = JyxParser::parseOTrackFile(stream, JyxReference<Store>(), countryCode);
    ScratchStoreCloser const closer(parsed);
    QList<JyxReference<TrackLayout>> const layouts
        = parsed ? parsed->getTrackLayouts() : QList<JyxReference<TrackLayout>>();
    if (layouts.size() != 1)
        return {};
    JyxReference<TrackLayout> const loaded = layouts.first();
    JyxReference<Track> const track = into->newTrack();
    JyxReference<TrackLayout> const copy = track->newTrackLayout();
    if (JyxReference<Track> const loadedTrack = loaded->getTrack())
        track->overwriteFrom(loadedTrack);
    copy->overwriteFrom(loaded);
    return copy;
}

QList<JyxReference<TrackLayout>> TrackLoader::writePackages(JyxReference<Store> const& store,
    QList<NewTrackLayoutPackage> const& packages, std::function<void(int)> const& progress)
{
    QList<JyxReference<TrackLayout>> created;
    inStoreTransaction(store, "loadTrackLayouts", [&] {
        for (int i = 0; i < packages.size(); ++i) {
            if (progress)
                progress(i);
            NewTrackLayoutPackage const& package = packages.at(i);
            if (!package.newLayout)
                continue;
            JyxReference<TrackLayout> target = package.existingLayout;
            if (!target) {
                target = store->newTrack()->newTrackLayout();
                created.append(target);
            }
            JyxReference<Track> const loadedTrack = package.newLayout->getTrack();
            JyxReference<Track> const targetTrack = target->getTrack();
            if (loadedTrack && targetTrack)
                targetTrack->overwriteFrom(loadedTrack);
            target->overwriteFrom(package.newLayout);
        }
    });
    return created;
}

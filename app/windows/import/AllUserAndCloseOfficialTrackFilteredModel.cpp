/*
 * Decides once, while the constructor runs, which layouts are offered, and hands the finished list
 * to a TrackModel that this proxy owns. The run's midpoint and own layout are read first, because
 * useTrack tests candidates against them. Without a usable midpoint no candidate is tested, and
 * the store's list for the run's parser type is shown.
 */
#include "windows/import/AllUserAndCloseOfficialTrackFilteredModel.h"

#include "windows/models/TrackModel.h"

#include "model/entities/Track.h"

AllUserAndCloseOfficialTrackFilteredModel::AllUserAndCloseOfficialTrackFilteredModel(JyxReference<Run> const& run,
    JyxReference<TrackLayout> const& layout, JyxReference<Store> const& store, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    if (run) {
        midpoint = run->getGPSMidpoint();
        runLayout = run->getTrackLayout();
    }
    QList<JyxReference<TrackLayout>> const available = run && store
        ? store->getTrackLayoutsForParserType(run->getParserType())
        : QList<JyxReference<TrackLayout>>();
    QList<JyxReference<TrackLayout>> shown;
    if (layout)
        shown.append(layout);
    if (midpointPresent()) {
        for (JyxReference<TrackLayout> const& candidate : available) {
            // The given layout already heads the list, so a candidate equal to it would give a
            // second row.
            if (useTrack(candidate) && candidate != layout)
                shown.append(candidate);
        }
    } else {
        shown = available;
    }
    setSourceModel(new TrackModel(store, shown, this));
}

AllUserAndCloseOfficialTrackFilteredModel::~AllUserAndCloseOfficialTrackFilteredModel() = default;

bool AllUserAndCloseOfficialTrackFilteredModel::midpointPresent() const
{
    // Zero in either coordinate counts as no position.
    return midpoint.latitude != 0.0 && midpoint.longitude != 0.0;
}

bool AllUserAndCloseOfficialTrackFilteredModel::useTrack(JyxReference<TrackLayout> const& layout) const
{
    if (!midpointPresent())
        return true;
    if (!layout)
        return false;
    if (layout == runLayout || !layout->isOfficial())
        return true;
    Location2D position;
    bool found = false;
    JyxReference<Track> const track = layout->getTrack();
    if (track) {
        Location2D const location = track->getLocation();
        if (location.latitude != 0.0 && location.longitude != 0.0) {
            position = location;
            found = true;
        }
    }
    // The first split point stands in when the track gives no usable location.
    if (!found && !layout->getSplitPoints().isEmpty()) {
        position = layout->getSplitPoints().first();
        found = position.latitude != 0.0 && position.longitude != 0.0;
    }
    // With nothing to measure from, the layout stays on offer.
    if (!found)
        return true;
    return midpoint.distanceTo(position) <= CLOSE_DISTANCE;
}

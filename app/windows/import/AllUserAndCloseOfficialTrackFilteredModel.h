#pragma once
// AllUserAndCloseOfficialTrackFilteredModel: the track layouts worth offering for a run: the
// given layout, every layout of the user's own, and the official layouts within 10 km of the
// run's GPS midpoint (all layouts of the run's parser type when the run has no GPS). The choice
// is made once, at construction; the proxy passes its TrackModel's rows on unchanged.

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/storage/Store.h"
#include "model/values/Location2D.h"

#include <QSortFilterProxyModel>

class AllUserAndCloseOfficialTrackFilteredModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // The greatest distance in metres at which an official layout counts as close.
    static constexpr double CLOSE_DISTANCE = 10000.0;

    AllUserAndCloseOfficialTrackFilteredModel(JyxReference<Run> const& run, JyxReference<TrackLayout> const& layout,
        JyxReference<Store> const& store, QObject* parent);
    ~AllUserAndCloseOfficialTrackFilteredModel() override;

    bool useTrack(JyxReference<TrackLayout> const& layout) const;

private:
    bool midpointPresent() const;

    Location2D midpoint;
    JyxReference<TrackLayout> runLayout;
};

// The track layout record of the session package, read into a layout of a new track.
#include "RecordFuzz.h"

#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"

PELLWICK_RECORD_FUZZER([](JyxReference<Store> const& store) {
    return JyxReference<JyxExportableObject>(store->newTrack()->newTrackLayout());
})

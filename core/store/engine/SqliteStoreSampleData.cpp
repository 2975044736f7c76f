// The sample session of a new store: parsed from the package beside the program and copied in
// with its layout, vehicle and driver, matched by name against what the store holds.

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/entities/Video.h"
#include "model/foundation/Exception.h"
#include "model/storage/StoreTransaction.h"
#include "store/engine/SampleData.h"
#include "store/engine/SqliteStore.h"

#include <QFileInfo>

namespace {

// Closes the scratch store when the copy is over, however it ends.
class ScratchCloser
{
public:
    explicit ScratchCloser(JyxReference<Store> store)
        : m_store(std::move(store))
    {
    }
    ~ScratchCloser()
    {
        try {
            if (m_store)
                m_store->close();
        } catch (Exception const&) {
            // Nothing of the scratch store is needed any more.
        }
    }
    ScratchCloser(ScratchCloser const&) = delete;
    ScratchCloser& operator=(ScratchCloser const&) = delete;

private:
    JyxReference<Store> m_store;
};

} // namespace

void SqliteStore::addSampleData(int number)
{
    if (number > 1)
        return;
    SampleData::Reader const& reader = SampleData::getReader();
    if (!reader)
        throw StoreException(QStringLiteral("No package reader is installed for the sample data."));

    JyxReference<Store> const self(this);
    JyxReference<Store> const scratch = reader(SampleData::getFolder() + SampleData::fileName(1), self);
    ScratchCloser const closer(scratch);

    // One transaction: a failure leaves the store as it was, never half a sample.
    inStoreTransaction(self, "addSampleData", [&] {
        for (JyxReference<Run> const& run : scratch->getRuns()) {
            JyxReference<Vehicle> vehicle = getMostSimilarVehicle(run->getVehicle());
            if (!vehicle && run->getVehicle())
                vehicle = newVehicle(run->getVehicle());
            JyxReference<Driver> driver = getMostSimilarDriver(run->getDriver());
            if (!driver && run->getDriver())
                driver = newDriver(run->getDriver());
            JyxReference<TrackLayout> const runLayout = run->getTrackLayout();
            JyxReference<TrackLayout> layout = getMostSimilarTrackLayout(runLayout);
            if (!layout && runLayout) {
                JyxReference<Track> track = getMostSimilarTrack(runLayout->getTrack());
                if (!track)
                    track = newTrack(runLayout->getTrack());
                layout = track->newTrackLayout();
                layout->overwriteFrom(runLayout);
            }
            JyxReference<Run> const copy = importRun(run, layout, vehicle, driver);
            if (!copy)
                continue;
            // Only the file name of a video's path is kept: the videos ship beside the package.
            VideoMultiMap const videos = copy->getVideos();
            for (auto it = videos.cbegin(); it != videos.cend(); ++it) {
                QString const path = SampleData::repointToFolder(it.value()->getPath().filePath());
                if (!path.isNull())
                    it.value()->setPath(QFileInfo(path));
            }
        }
    });
}

// Split points read off a run's GPS trace: where the run's sector boundaries lie, grouped by
// place, one mean position per place seen at least twice.

#include "model/views/DataView.h"
#include "model/entities/Run.h"

namespace {

// Sums of the positions of one place.
struct LocationSum
{
    double latitude = 0.0;
    double longitude = 0.0;
    int count = 0;

    Location2D mean() const { return count == 0 ? Location2D() : Location2D(latitude / count, longitude / count); }
    void add(Location2D const& location)
    {
        latitude += location.latitude;
        longitude += location.longitude;
        ++count;
    }
};

// Boundaries are read as the mean over this share of their sector's length on either side.
constexpr double WINDOW_SHARE = 0.01;

} // namespace

LocationList Run::generateSplitPoints()
{
    LocationList result;
    ChannelSet const channels = getChannelsWithData();
    JyxReference<Channel> const latitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const longitudeChannel = channels.getFirstChannelWithType(Channel::TYPE_LONGITUDE);
    if (!latitudeChannel || !longitudeChannel)
        return result;
    JyxReference<DataView> const longitude = getDataView(longitudeChannel, QColor(), true, false, false);
    JyxReference<DataView> const latitude = getDataView(latitudeChannel, QColor(), true, false, false);
    if (!longitude || !latitude)
        return result;

    double const radius = getMinimumSplitSeparation(false);
    QList<LocationSum> groups;
    QList<DataView::XSegment> const segments = longitude->getXSegments(false);
    // The first segment starts at the start of the run, which is no boundary.
    for (int k = 1; k < segments.size(); ++k) {
        double const s = segments.at(k).startX;
        double const w = (segments.at(k).endX - s) * WINDOW_SHARE;
        Location2D const boundary(latitude->getValue(s - w, s + w), longitude->getValue(s - w, s + w));
        bool placed = false;
        for (LocationSum& group : groups) {
            if (group.mean().distanceTo(boundary) <= radius) {
                group.add(boundary);
                placed = true;
                break;
            }
        }
        if (!placed) {
            LocationSum group;
            group.add(boundary);
            groups.append(group);
        }
    }
    for (LocationSum const& group : qAsConst(groups)) {
        if (group.count >= 2)
            result.append(group.mean());
    }
    return result;
}

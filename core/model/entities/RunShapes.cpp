// The GPS trace of one lap of a run.

#include "model/channels/Channel.h"
#include "model/channels/ChannelOrder.h"
#include "model/views/DataView.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"

namespace {
// Sampling step of a lap's trace, in seconds.
constexpr double SHAPE_STEP = 0.1;
} // namespace

// Prefers the GPS trace and asks for the acceleration one only when that is empty, so a null lap
// or missing position channels lead to the fallback.
LocationList Run::getShape(JyxReference<Lap> const& lap)
{
    LocationList shape = getShapeFromGPS(lap);
    if (shape.isEmpty())
        shape = getShapeFromAcceleration(lap);
    return shape;
}

LocationList Run::getShapeFromGPS(JyxReference<Lap> const& lap)
{
    LocationList shape;
    if (!lap)
        return shape;
    JyxReference<Channel> latitudeChannel;
    JyxReference<Channel> longitudeChannel;
    // The first latitude and the first longitude channel in this order win; the null checks keep
    // later ones from replacing them.
    for (JyxReference<Channel> const& channel : channelsInIdOrder(getChannelsWithDataView(Jyx::MODE_NONE))) {
        if (!latitudeChannel && channel->getType() == Channel::TYPE_LATITUDE)
            latitudeChannel = channel;
        else if (!longitudeChannel && channel->getType() == Channel::TYPE_LONGITUDE)
            longitudeChannel = channel;
    }
    if (!latitudeChannel || !longitudeChannel)
        return shape;
    JyxReference<DataView> const latitude = getDataView(latitudeChannel, QColor(), false, false, false);
    JyxReference<DataView> const longitude = getDataView(longitudeChannel, QColor(), false, false, false);
    if (!latitude || !longitude)
        return shape;
    // The invalid marker must be caught before the division below, which would turn it into an
    // ordinary-looking time.
    qint64 const start = getLapStartInRun(lap);
    if (start == TD_INVALID)
        return shape;
    // Dividing as doubles keeps fractions of a second: a lap that starts at 60.5 s and lasts 90 s
    // gives the window 60.5 to 150.5.
    double const from = double(start) / double(TD_ONE_SECOND);
    double const to = double(start + lap->getLapTime()) / double(TD_ONE_SECOND);
    // Both views are read with the same window and step, so index i means the same moment in both
    // lists.
    QVector<double> const latitudes = latitude->getValues(from, to, SHAPE_STEP);
    QVector<double> const longitudes = longitude->getValues(from, to, SHAPE_STEP);
    // Positions are pairs: a trace of unequal halves is no trace.
    if (latitudes.size() != longitudes.size())
        return shape;
    shape.reserve(latitudes.size());
    for (int i = 0; i < latitudes.size(); ++i)
        shape.append(Location2D(latitudes.at(i), longitudes.at(i)));
    return shape;
}

LocationList Run::getShapeFromAcceleration(JyxReference<Lap> const&)
{
    return LocationList();
}

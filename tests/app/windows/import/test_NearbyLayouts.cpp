// The layouts offered for a run by where it was driven, and the choice of the best one.

#include "support_ImportFixture.h"

#include "windows/import/AllUserAndCloseOfficialTrackFilteredModel.h"
#include "windows/import/ImportChoiceModels.h"

#include "model/entities/Track.h"

#include <cmath>

using namespace pellwick::test;

namespace {

using NearbyLayouts = ImportFixture;

// A position `metres` north of the origin.
Location2D north(Location2D const& origin, double metres)
{
    // One degree of latitude in the flat projection of Location2D.
    double const perDegree = origin.distanceTo(Location2D(origin.latitude + 1.0, origin.longitude));
    // The scale is measured with the same distanceTo() the projection uses, so `metres` comes out
    // as that distance up to rounding. Longitude is unchanged, which keeps the offset purely
    // northward.
    return Location2D(origin.latitude + metres / perDegree, origin.longitude);
}

// Distance limits official layouts only. The user's own are offered wherever they are, and so is
// an official one whose track has no location.
TEST_F(NearbyLayouts, OfficialLayoutsWithinTenKilometresAndEveryOwnLayout)
{
    RunRef const run = store->newRun();
    run->setParserType(PARSER_TYPE_AIM_CSV);
    JyxReference<Channel> const latitude = store->createChannel(Channel::TYPE_LATITUDE);
    JyxReference<Channel> const longitude = store->createChannel(Channel::TYPE_LONGITUDE);
    // Both samples are at the same place, so the midpoint the layouts are measured from is that
    // place.
    run->newData(latitude, false)->setRawValues({{0, 50.0}, {TD_ONE_SECOND, 50.0}});
    run->newData(longitude, false)->setRawValues({{0, 6.0}, {TD_ONE_SECOND, 6.0}});
    Location2D const mid = run->getGPSMidpoint();
    // Stops here if the run yields no position, since every distance below is counted from this
    // point.
    ASSERT_NE(mid.latitude, 0.0);

    // With `located` false the track gets no location at all and `metres` is ignored.
    auto makeLayout = [&](QString const& name, bool official, double metres, bool located = true) {
        JyxReference<Track> const track = store->newTrack();
        track->setName(name);
        if (located)
            track->setLocation(north(mid, metres));
        JyxReference<TrackLayout> const layout = track->newTrackLayout();
        layout->setName(name);
        layout->setOfficial(official);
        layout->setSimulatorPlatform(SimulatorPlatform(0));
        return layout;
    };
    // One metre inside and one metre outside the limit of 10 km.
    JyxReference<TrackLayout> const near = makeLayout("Near", true, 9999);
    JyxReference<TrackLayout> const far = makeLayout("Far", true, 10001);
    JyxReference<TrackLayout> const own = makeLayout("Own", false, 500000);
    JyxReference<TrackLayout> const nowhere = makeLayout("Nowhere", true, 0, false);

    AllUserAndCloseOfficialTrackFilteredModel model(run, JyxReference<TrackLayout>(), store, nullptr);
    EXPECT_TRUE(model.useTrack(near));
    EXPECT_FALSE(model.useTrack(far));
    EXPECT_TRUE(model.useTrack(own));
    EXPECT_TRUE(model.useTrack(nowhere));
    // A null layout is refused, not dereferenced.
    EXPECT_FALSE(model.useTrack(JyxReference<TrackLayout>()));
    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row)
        listed.append(model.index(row, 0).data(Qt::EditRole).toString());
    // Sorted because the test is about which layouts are listed, not about their order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Near", "Nowhere", "Own"}));
}

// The run has no latitude or longitude data, so no distance can be taken and the official layout
// stays in the list although its track has a location.
TEST_F(NearbyLayouts, WithoutGpsEveryLayoutOfTheParserTypeIsListed)
{
    RunRef const run = store->newRun();
    run->setParserType(PARSER_TYPE_AIM_CSV);
    JyxReference<Track> const track = store->newTrack();
    track->setLocation(Location2D(10.0, 10.0));
    JyxReference<TrackLayout> const official = track->newTrackLayout();
    official->setName("Far away");
    official->setOfficial(true);
    AllUserAndCloseOfficialTrackFilteredModel model(run, JyxReference<TrackLayout>(), store, nullptr);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data(Qt::EditRole).toString(), "Far away");
}

} // namespace

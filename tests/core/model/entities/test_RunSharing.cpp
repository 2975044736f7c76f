// Small services of a run: invitations to share it, display names, sorted tags, videos by
// specifier and the run list as variants.

#include "support_RunDataFixture.h"

#include "model/foundation/ChangeMonitor.h"
#include "model/entities/Driver.h"
#include "model/entities/Invitation.h"
#include "model/entities/Video.h"

#include <gtest/gtest.h>

using namespace rundata;

namespace {

// Counts only the notifications that carry an invalid QVariant; a notification with a valid value
// passes without being counted.
struct EmptyValueCounter : ChangeMonitor
{
    int count = 0;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        if (!value.isValid())
            ++count;
    }
};

struct RunSharing : ::testing::Test
{
    JyxReference<TestStore> store{new TestStore};
    RunRef run = store->newRun();
};

TEST_F(RunSharing, InvitingTwiceGivesTheFirstInvitation)
{
    EmptyValueCounter monitor;
    run->addMonitor(&monitor);
    // No argument names the source type; the method fills in "session" itself, as the check below
    // shows.
    JyxReference<Invitation> const first = run->inviteToShare("run-1", "user-7", "user", "Look at this");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getSourceType(), QStringLiteral("session"));
    EXPECT_EQ(first->getDestinationType(), QStringLiteral("user"));
    // Source and destination id match the first call, while type and text differ. The pair of ids
    // alone finds the existing invitation, and the new type and text are dropped.
    JyxReference<Invitation> const again = run->inviteToShare("run-1", "user-7", "team", "Another text");
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->getMessage(), QStringLiteral("Look at this"));
    EXPECT_EQ(first->getDestinationType(), QStringLiteral("user"));
    // Two calls but one empty-value notification: the call that only finds an existing invitation
    // reports nothing.
    EXPECT_EQ(monitor.count, 1);
    // The monitor lives on the stack and is registered by address, so it has to be taken off the
    // run before it goes out of scope.
    run->removeMonitor(&monitor);

    JyxReference<Invitation> const other = run->inviteToShare("run-1", "team-2", "team", QString());
    EXPECT_NE(other, first);
    EXPECT_EQ(run->getInvitations("run-1"), (QList<JyxReference<Invitation>>{first, other}));
    EXPECT_TRUE(run->getInvitations("run-2").isEmpty());
}

TEST_F(RunSharing, NamesTagsVideosAndVariants)
{
    EXPECT_EQ(run->getDriverName(), QStringLiteral("Unknown"));
    EXPECT_EQ(run->getVehicleName(), QStringLiteral("Unknown"));
    EXPECT_EQ(run->getTrackLayoutName(), QStringLiteral("Unknown"));
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName("Alex");
    run->setDriver(driver);
    EXPECT_EQ(run->getDriverName(), QStringLiteral("Alex"));

    run->setTags({"beta", "Alpha", "gamma"});
    EXPECT_EQ(run->getSortedTags(), (QStringList{"Alpha", "beta", "gamma"}));

    // B is created before A, so the expected order {a, b} can come from the paths but not from the
    // order of creation.
    JyxReference<Video> const b = run->newVideo();
    b->setPath(QFileInfo("/videos/B.mp4"));
    JyxReference<Video> const a = run->newVideo();
    a->setPath(QFileInfo("/videos/A.mp4"));
    EXPECT_EQ(run->getDefaultVideos(), (QList<JyxReference<Video>>{a, b}));
    EXPECT_EQ(run->getVideoByPath(QFileInfo("/videos/B.mp4")), b);
    EXPECT_FALSE(run->getVideoByPath(QFileInfo("/videos/C.mp4")));

    // A null run keeps its place in the list. Its variant still has the type RunRef and holds a
    // null handle, so positions in the variant list match those in the run list.
    QList<QVariant> const variants = RunList({run, RunRef()}).toVariantList();
    ASSERT_EQ(variants.size(), 2);
    EXPECT_EQ(variants.at(0).value<RunRef>(), run);
    EXPECT_EQ(QString(variants.at(1).typeName()), QStringLiteral("RunRef"));
    EXPECT_FALSE(variants.at(1).value<RunRef>());
}

} // namespace

/*
 * Checks how a channel copies its settings, keeps its logger ids, classifies its type and reports
 * changes, and how channel sets and lists are searched and sorted. Most tests build a TestChannel,
 * which records its setter calls and can be told to refuse the ids of a logger family. In the copy
 * test a monitor listens beside that record, so calls made and changes announced can be compared
 * separately. The expected orders are part of the contract: a reordered copy fails even if the
 * final values are right.
 */
#include "model/foundation/ChangeMonitor.h"
#include "model/channels/Channel.h"
#include "support_TestChannel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns the TestChannel type rather than Channel, so that tests can reach setterCalls and
// refusingFamilies.
JyxReference<TestChannel> channel(QString const& name, Channel::Type type = Channel::TYPE_NONE)
{
    return JyxReference<TestChannel>(new TestChannel(name, type));
}

// Keeps the field number of each notification in order of arrival. A value that toField cannot
// read is stored as -1, so a stray notification would also upset the comparison.
class RecordingMonitor : public ChangeMonitor
{
public:
    QList<int> fields;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        fields.append(Channel::toField(value));
    }
};

} // namespace

TEST(Channel, SetFromCopiesEverySettingInOrderAndRemovesANoneLoggerId)
{
    auto const source = channel(QStringLiteral("Water"), Channel::TYPE_WATER_TEMPERATURE);
    source->setShortDisplayName(QStringLiteral("H2O"));
    source->setColor(Qt::blue);
    source->setUnit(Unit::getSpecificUnit(Unit::Specific(1)));
    source->setDisplayUnit(Unit::getSpecificUnit(Unit::Specific(2)));
    source->setInterpolationMethod(InterpolationMethod::s_averagingMethod);
    source->setFormatter(Channel::getNewFormatterByType(Channel::TYPE_WATER_TEMPERATURE));
    source->setSmoothing(250);
    source->setDisplayBounds(qMakePair(-1.0, 2.0));
    source->setMotecChannelId(7);
    // The source was never given a Dramo id. The copy below depends on this, because it must carry
    // the none value over to a target that has an id.
    ASSERT_EQ(source->getDramoChannelId(), 136);

    auto const target = channel(QStringLiteral("Old"), Channel::TYPE_RPM);
    // These two ids exist only to be removed: the source has neither, so the copy must take them
    // back to 136 and 0.
    target->setDramoChannelId(12);
    target->setAIMChannelId(4);
    ASSERT_EQ(target->getDramoChannelId(), 12);
    // Forgets the calls made while preparing the target. The monitor is also added only after
    // this, so both records cover setFrom alone.
    target->setterCalls.clear();
    RecordingMonitor monitor;
    target->addMonitor(&monitor);

    target->setFrom(source);

    EXPECT_EQ(target->getDisplayName(), QStringLiteral("Water"));
    EXPECT_EQ(target->getShortDisplayName(), QStringLiteral("H2O"));
    EXPECT_EQ(target->getColor(), QColor(Qt::blue));
    EXPECT_EQ(target->getUnit(), source->getUnit());
    EXPECT_EQ(target->getDisplayUnit(), source->getDisplayUnit());
    EXPECT_EQ(target->getInterpolationMethod(), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(target->getFormatter(), source->getFormatter());
    EXPECT_EQ(target->getType(), Channel::TYPE_WATER_TEMPERATURE);
    EXPECT_EQ(target->getSmoothing(), 250);
    EXPECT_EQ(target->getDisplayBounds(), qMakePair(-1.0, 2.0));
    // Dramo id 136 is "none": copying it removes the target's id.
    EXPECT_EQ(target->getDramoChannelId(), 136);
    EXPECT_FALSE(target->getProperties().contains(WithProperties::DRAMO_CHANNEL_ID));
    EXPECT_EQ(target->getAIMChannelId(), 0);
    EXPECT_EQ(target->getMotecChannelId(), 7);

    // All 27 setters are expected, even for ids that are unset on both sides. Settings come first,
    // then the 17 logger ids.
    QList<int> const expectedOrder{Channel::FIELD_DISPLAY_NAME, Channel::FIELD_SHORT_DISPLAY_NAME, Channel::FIELD_COLOR,
        Channel::FIELD_UNIT, Channel::FIELD_DISPLAY_UNIT, Channel::FIELD_INTERPOLATION_METHOD, Channel::FIELD_FORMATTER,
        Channel::FIELD_TYPE, Channel::FIELD_SMOOTHING, Channel::FIELD_DISPLAY_BOUNDS, Channel::FIELD_DRAMO_ID,
        Channel::FIELD_HARVEL_ID, Channel::FIELD_AIM_ID, Channel::FIELD_IRACING_ID, Channel::FIELD_MOTEC_ID,
        Channel::FIELD_ASSETTO_CORSA_ID, Channel::FIELD_RACEPAK_ID, Channel::FIELD_TORVIX_ID, Channel::FIELD_PE_ID,
        Channel::FIELD_BOSCH_CSV_ID, Channel::FIELD_RACELOGIC_VBO_ID, Channel::FIELD_ASLABS_ID,
        Channel::FIELD_TRAQMATE_ID, Channel::FIELD_APEXPRO_ID, Channel::FIELD_CMS_LAP_TIMER_ID,
        Channel::FIELD_RACE_TECHNOLOGY_ID, Channel::FIELD_GENERIC_TEXT_PARSER_ID};
    EXPECT_EQ(target->setterCalls, expectedOrder);
    // Every change reached the monitor, each as its Fields value.
    QList<int> const changed{Channel::FIELD_DISPLAY_NAME, Channel::FIELD_SHORT_DISPLAY_NAME, Channel::FIELD_COLOR,
        Channel::FIELD_UNIT, Channel::FIELD_DISPLAY_UNIT, Channel::FIELD_INTERPOLATION_METHOD, Channel::FIELD_FORMATTER,
        Channel::FIELD_TYPE, Channel::FIELD_SMOOTHING, Channel::FIELD_DISPLAY_BOUNDS, Channel::FIELD_DRAMO_ID,
        Channel::FIELD_AIM_ID, Channel::FIELD_MOTEC_ID};
    // Only 13 of the 27 calls change something. Among the ids these are Dramo (12 to 136), AIM (4
    // to 0) and MoTeC (-1 to 7); the other 14 already match and must stay silent.
    EXPECT_EQ(monitor.fields, changed);
    // The target was given the address of a local object that is destroyed before the target
    // itself, so it must be taken off here.
    target->removeMonitor(&monitor);
}

TEST(Channel, SetFromANullChannelChangesNothing)
{
    auto const target = channel(QStringLiteral("Keep"), Channel::TYPE_RPM);
    // Starts from an empty record, so that even a setter called with an unchanged value would
    // show.
    target->setterCalls.clear();
    target->setFrom(JyxReference<Channel>());
    EXPECT_TRUE(target->setterCalls.isEmpty());
    EXPECT_EQ(target->getDisplayName(), QStringLiteral("Keep"));
}

TEST(Channel, TrySetReportsARefusedIdAndSetFromCarriesOn)
{
    auto const source = channel(QStringLiteral("S"));
    source->setAIMChannelId(5);
    source->setPEChannelId(9);
    auto const target = channel(QStringLiteral("T"));
    // From here on the target turns down any AIM id, while other families still accept theirs.
    target->refusingFamilies.insert(Channel::LOGGER_AIM);
    // Must exist before the first refusal, or that message would not be caught.
    pellwick::test::MessageCatcher catcher;
    EXPECT_FALSE(target->trySetAIMChannelId(5));
    EXPECT_TRUE(target->trySetPEChannelId(3));
    EXPECT_EQ(target->getPEChannelId(), 3);
    target->setFrom(source);
    EXPECT_EQ(target->getAIMChannelId(), 0);
    // PE comes after AIM in the copy order, so the change from 3 to 9 proves that the refused AIM
    // id did not end the copy.
    EXPECT_EQ(target->getPEChannelId(), 9);
    // One message comes from the direct trySetAIMChannelId call and the other from setFrom, which
    // meets the same refusal.
    EXPECT_EQ(
        catcher.texts(QtInfoMsg), QStringList({QStringLiteral("id 5 is taken"), QStringLiteral("id 5 is taken")}));
}

TEST(Channel, LoggerIdsReadTheirNoneValueWhenUnset)
{
    auto const c = channel(QStringLiteral("C"));
    for (int f = 0; f < Channel::LOGGER_FAMILY_COUNT; ++f) {
        auto const family = static_cast<Channel::LoggerFamily>(f);
        // Dramo uses 136 for none, MoTeC and Assetto Corsa use -1, and the remaining families use
        // 0. A new family with another none value needs its own branch here.
        int const none = family == Channel::LOGGER_DRAMO                                   ? 136
            : (family == Channel::LOGGER_MOTEC || family == Channel::LOGGER_ASSETTO_CORSA) ? -1
                                                                                           : 0;
        EXPECT_EQ(Channel::getLoggerIdInfo(family).noneValue, none) << f;
        EXPECT_EQ(c->getChannelId(family), none) << f;
        // 42 differs from all three none values, so reading it back shows that the id was really
        // stored.
        c->setChannelId(family, 42);
        EXPECT_EQ(c->getChannelId(family), 42) << f;
    }
    // A family added to the enum but left out of the copy order makes these sizes differ.
    EXPECT_EQ(Channel::getLoggerFamiliesInCopyOrder().size(), Channel::LOGGER_FAMILY_COUNT);
}

TEST(Channel, TypeTests)
{
    struct Case
    {
        Channel::Type type;
        bool distance, speed, gps, resetEachLap;
    };
    // The four answers are independent of each other. GPS distance is distance, GPS and reset each
    // lap at once; time is reset without being a distance; rear lockup counts as speed, while
    // shock velocity does not, whatever its name suggests.
    Case const cases[] = {
        {Channel::TYPE_GPS_DISTANCE, true, false, true, true},
        {Channel::TYPE_GPS_SPEED, false, true, true, false},
        {Channel::TYPE_DISTANCE, true, false, false, true},
        {Channel::TYPE_TIME, false, false, false, true},
        {Channel::TYPE_REAR_LOCKUP, false, true, false, false},
        {Channel::TYPE_SHOCK_VELOCITY_FRONT_LEFT, false, false, false, false},
        {Channel::TYPE_HEADING, false, false, true, false},
        {Channel::TYPE_NONE, false, false, false, false},
    };
    for (auto const& c : cases) {
        auto const ch = channel(QStringLiteral("x"), c.type);
        EXPECT_EQ(ch->isDistanceChannel(), c.distance) << c.type;
        EXPECT_EQ(ch->isSpeedChannel(), c.speed) << c.type;
        EXPECT_EQ(ch->isGPSChannel(), c.gps) << c.type;
        EXPECT_EQ(ch->isResetEachLap(), c.resetEachLap) << c.type;
    }
}

TEST(Channel, FieldsTravelAsRegisteredEnumOrPlainInt)
{
    // The registered name is compared as text, so it must keep its class prefix.
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<Channel::Fields>()), "Channel::Fields");
    EXPECT_EQ(Channel::toField(QVariant::fromValue(Channel::FIELD_COLOR)), 6);
    EXPECT_EQ(Channel::toField(QVariant(26)), 26);
    // An empty variant, text that is no number and a number beyond the fields all give -1, so a
    // caller can test for one value.
    EXPECT_EQ(Channel::toField(QVariant()), -1);
    EXPECT_EQ(Channel::toField(QVariant(QStringLiteral("x"))), -1);
    EXPECT_EQ(Channel::toField(QVariant(99)), -1);
}

TEST(ChannelSet, SortsByNameIgnoringCase)
{
    ChannelSet const set{channel(QStringLiteral("b")), channel(QStringLiteral("A")), channel(QStringLiteral("c"))};
    EXPECT_EQ(set.getChannelListSortedByName().getDisplayNames(),
        QStringList({QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    // Names that differ only in case must not sort before one another in either direction. If both
    // calls returned true, the comparison would be no valid order for a sort.
    EXPECT_FALSE(Channel::compareByName(channel(QStringLiteral("Speed")), channel(QStringLiteral("speed"))));
    EXPECT_FALSE(Channel::compareByName(channel(QStringLiteral("speed")), channel(QStringLiteral("Speed"))));
}

TEST(ChannelSet, QueriesByTypeAndDramoId)
{
    auto const rpm = channel(QStringLiteral("RPM"), Channel::TYPE_RPM);
    auto const speed = channel(QStringLiteral("Speed"), Channel::TYPE_SPEED);
    // Only this channel gets an id; the RPM channel stays unset so that it can answer for the none
    // value below.
    speed->setDramoChannelId(5);
    ChannelSet const set{rpm, speed};
    EXPECT_EQ(set.getChannelsWithType(Channel::TYPE_RPM), ChannelSet({rpm}));
    EXPECT_TRUE(set.containsChannelsWithType(Channel::TYPE_SPEED));
    EXPECT_FALSE(set.containsChannelsWithType(Channel::TYPE_GEAR));
    EXPECT_EQ(set.getChannelMappedToDramo(5), JyxReference<Channel>(speed));
    // 136 is the none value: the channel without a Dramo id answers to it.
    EXPECT_EQ(set.getChannelMappedToDramo(136), JyxReference<Channel>(rpm));
    EXPECT_FALSE(set.getChannelMappedToDramo(6));
    ChannelSet const empty;
    EXPECT_TRUE(empty.getChannelsWithType(Channel::TYPE_RPM).isEmpty());
    EXPECT_FALSE(empty.containsChannelsWithType(Channel::TYPE_RPM));
    // Asking for 136 finds a channel without an id, not a default, so an empty set still gives a
    // null reference.
    EXPECT_FALSE(empty.getChannelMappedToDramo(136));
    EXPECT_TRUE(empty.getChannelListSortedByName().isEmpty());
}

TEST(ChannelList, QueriesKeepListOrder)
{
    // The names run against the alphabet, so a query that sorted its result would fail.
    auto const a = channel(QStringLiteral("Zed"), Channel::TYPE_SPEED);
    auto const b = channel(QStringLiteral("Nothing"), Channel::TYPE_NONE);
    auto const c = channel(QStringLiteral("Alpha"), Channel::TYPE_SPEED);
    ChannelList const list{a, b, c};
    EXPECT_EQ(list.getChannelsWithType(Channel::TYPE_SPEED), ChannelList({a, c}));
    // TYPE_NONE is searched for like any other type and does not act as a wildcard.
    EXPECT_TRUE(list.containsChannelsWithType(Channel::TYPE_NONE));
    EXPECT_EQ(list.getDisplayNames(),
        QStringList({QStringLiteral("Zed"), QStringLiteral("Nothing"), QStringLiteral("Alpha")}));
    // DashWare names follow the type, not the display name: "Zed" and "Alpha" both give "Speed". A
    // type without such a name leaves a null string in its place, so indexes still match the list.
    QStringList const dashware = list.getDashWareNames();
    ASSERT_EQ(dashware.size(), 3);
    EXPECT_EQ(dashware.at(0), QStringLiteral("Speed"));
    EXPECT_TRUE(dashware.at(1).isNull());
    EXPECT_EQ(dashware.at(2), QStringLiteral("Speed"));
    EXPECT_TRUE(ChannelList().getDisplayNames().isEmpty());
}

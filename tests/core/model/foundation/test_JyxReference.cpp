/*
 * Checks the counting handle JyxReference on an object built from virtual bases, and the
 * stored-or-default lookup of WithProperties. Thing adds one to an int of the test in its
 * destructor, so a test can still tell when and how often an object died after it is gone. Handles
 * of different base types share the count inside the object; the tests drop them step by step and
 * compare that count and the int. The int has to outlive the handles, so it is declared before
 * them.
 */
#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/WithProperties.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// An object combined from several virtual bases, as the entities are; counts its destructions.
class Thing : public virtual JyxRemovableObject, public virtual JyxMonitorableObject, public virtual Identifiable
{
public:
    explicit Thing(int* destroyed, int id = 0)
        : m_destroyed(destroyed)
        , m_id(id)
    {
    }
    ~Thing() override { ++*m_destroyed; }

    void setRemoved(bool removed) override { m_removed = removed; }
    bool isRemoved() const override { return m_removed; }
    int getId() const override { return m_id; }

    JyxReference<Thing> child;

private:
    int* m_destroyed;
    int m_id;
    bool m_removed = false;
};

class OtherThing : public virtual JyxObject
{
};

} // namespace

// The tests below rely on this for the short name ThingRef, which is also the type name QVariant
// reports.
JYX_DECLARE_REFERENCE(Thing)

TEST(JyxReference, IsOnePointerAndCountsOncePerObject)
{
    static_assert(sizeof(ThingRef) == sizeof(void*), "a handle is one pointer");
    int destroyed = 0;
    Thing* thing = new Thing(&destroyed);
    // No handle exists yet, so the count is 0 and nothing would delete the object; the first
    // handle makes it 1.
    EXPECT_EQ(thing->getReferenceCount(), 0);
    {
        ThingRef a(thing);
        JyxReference<JyxObject> b = a;
        JyxReference<JyxMonitorableObject> c = a;
        JyxReference<JyxRemovableObject> d(c);
        EXPECT_EQ(thing->getReferenceCount(), 4);
        EXPECT_TRUE(d);
        EXPECT_EQ(d.data(), static_cast<JyxRemovableObject*>(thing));
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(JyxReference, DropsObjectExactlyOnceWhenLastHandleGoes)
{
    int destroyed = 0;
    ThingRef a(new Thing(&destroyed));
    ThingRef b = a;
    a.clear();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(destroyed, 0);
    // A move hands the count over: b becomes null and the object keeps a single handle, now moved.
    ThingRef moved = std::move(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(destroyed, 0);
    moved = ThingRef::null;
    EXPECT_EQ(destroyed, 1);
}

TEST(JyxReference, AssignmentTakesNewObjectBeforeReleasingOld)
{
    int destroyed = 0;
    ThingRef handle(new Thing(&destroyed));
    ThingRef& self = handle;
    // Releasing first would take the count from 1 to 0 and delete the object that is about to be
    // assigned back.
    handle = self;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(handle->getReferenceCount(), 1);

    // The old object holds the only handle to the new one.
    handle->child = new Thing(&destroyed, 7);
    // The right side is a member of the object this assignment destroys. Taking the inner Thing
    // first raises its count to 2; the old Thing then dies with its child handle, which leaves 1.
    handle = handle->child;
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->getId(), 7);
    EXPECT_EQ(handle->getReferenceCount(), 1);
    handle.clear();
    EXPECT_EQ(destroyed, 2);
}

TEST(JyxReference, EqualityIsIdentity)
{
    int destroyed = 0;
    ThingRef a(new Thing(&destroyed, 1));
    ThingRef sameAsA = a;
    ThingRef b(new Thing(&destroyed, 1));
    JyxReference<JyxObject> aAsObject = a;

    EXPECT_TRUE(a == sameAsA);
    EXPECT_EQ(qHash(a), qHash(sameAsA));
    EXPECT_TRUE(a == aAsObject);
    // Both handles refer to one object, whatever their base type; equal handles with unequal
    // hashes would get lost in a QHash or QSet.
    EXPECT_EQ(qHash(a), qHash(aAsObject));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a != ThingRef::null);
    EXPECT_TRUE(ThingRef::null == ThingRef());
    EXPECT_TRUE(a == a.data());
    EXPECT_TRUE(ThingRef::null == nullptr);
    EXPECT_TRUE(*a.object() == *aAsObject.object());
    EXPECT_TRUE(*a.object() != *b.object());
}

TEST(JyxReference, NullSortsFirstAndHashesToZero)
{
    int destroyed = 0;
    ThingRef a(new Thing(&destroyed));
    ThingRef b(new Thing(&destroyed));
    EXPECT_EQ(qHash(ThingRef::null), 0u);
    EXPECT_EQ(ThingRef::null.hash(), 0u);
    // The address is shifted right by four bits and cut to uint: 0x12340 gives 0x1234.
    EXPECT_EQ(a.hash(), uint(quintptr(a.object()) >> 4));

    QMap<ThingRef, int> map;
    map.insert(a, 1);
    map.insert(b, 2);
    map.insert(ThingRef::null, 0);
    EXPECT_TRUE(map.firstKey().isNull());
    EXPECT_EQ(map.first(), 0);
    EXPECT_TRUE(ThingRef::null < a);
    EXPECT_FALSE(a < ThingRef::null);
    EXPECT_FALSE(ThingRef::null < ThingRef::null);
    // Which of the two comes first depends on their addresses, so the test asks just that exactly
    // one order holds.
    EXPECT_TRUE((a < b) != (b < a));

    QSet<ThingRef> set{a, b, a, ThingRef::null, ThingRef()};
    EXPECT_EQ(set.size(), 3);
}

TEST(JyxReference, DynamicCastToWrongTypeGivesNull)
{
    int destroyed = 0;
    JyxReference<JyxObject> object = ThingRef(new Thing(&destroyed, 3));
    JyxReference<OtherThing> other(object);
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(object.dynamicCast<OtherThing>().isNull());

    ThingRef thing(object);
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->getId(), 3);
    // Across sibling bases of the same object.
    JyxReference<JyxRemovableObject> removable{JyxReference<JyxMonitorableObject>(thing)};
    ASSERT_TRUE(removable);
    // m_removed changes in Thing::setRemoved alone, so this call through the base has to reach
    // that override.
    removable->remove();
    EXPECT_TRUE(thing->isRemoved());

    EXPECT_TRUE(JyxReference<Thing>(JyxReference<JyxObject>::null).isNull());
    object.clear();
    thing.clear();
    removable.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST(JyxReference, TravelsInQVariantUnderShorthandName)
{
    int destroyed = 0;
    ThingRef thing(new Thing(&destroyed));
    QVariant value = QVariant::fromValue(thing);
    EXPECT_STREQ(value.typeName(), "ThingRef");
    EXPECT_EQ(value.value<ThingRef>(), thing);
    // Counts thing and the copy inside the variant; the temporary handle from the comparison above
    // is already gone.
    EXPECT_EQ(thing->getReferenceCount(), 2);
    value.clear();
    thing.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST(JyxReference, CountIsAtomicAcrossThreads)
{
    int destroyed = 0;
    ThingRef shared(new Thing(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads run 20000 rounds with two handles, 160000 increments and as many
        // decrements. A plain integer count could lose some and not return to 1. The handle shared
        // stays alive throughout, so no worker destroys the object.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                ThingRef copy = shared;
                JyxReference<JyxObject> base = copy;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->getReferenceCount(), 1);
    shared.clear();
    EXPECT_EQ(destroyed, 1);
}

namespace {
// Keeps the properties in a map; the getProperty calls below come from WithProperties and reach
// the stored values through getProperties.
class PropertyHolder : public virtual WithProperties
{
public:
    QMap<PropertyKey, QVariant> getProperties() const override { return m_properties; }
    void setProperty(PropertyKey key, QVariant const& value) override { m_properties.insert(key, value); }
    void clearProperty(PropertyKey const& key) override { m_properties.remove(key); }

private:
    QMap<PropertyKey, QVariant> m_properties;
};
} // namespace

TEST(WithProperties, GetPropertyFallsBackToDefaultAndPairHasItsTypeName)
{
    PropertyHolder holder;
    EXPECT_EQ(holder.getProperty(WithProperties::DRAMO_CHANNEL_ID, 136), QVariant(136));
    holder.setProperty(WithProperties::DRAMO_CHANNEL_ID, 12);
    EXPECT_EQ(holder.getProperty(WithProperties::DRAMO_CHANNEL_ID, 136), QVariant(12));
    holder.setProperty(WithProperties::CLOUD_ID, QVariant());
    // A stored value, even an empty one, wins over the default.
    EXPECT_FALSE(holder.getProperty(WithProperties::CLOUD_ID, QStringLiteral("x")).isValid());
    holder.clearProperty(WithProperties::DRAMO_CHANNEL_ID);
    EXPECT_EQ(holder.getProperty(WithProperties::DRAMO_CHANNEL_ID, 136), QVariant(136));

    QVariant const change = WithProperties::makeChangeValue(WithProperties::DIRTY_FLAG, 2);
    EXPECT_STREQ(change.typeName(), "WithProperties::PropertyPair");
    auto const pair = change.value<WithProperties::PropertyPair>();
    EXPECT_EQ(pair.first, WithProperties::DIRTY_FLAG);
    EXPECT_EQ(pair.second, QVariant(2));
    // Pins the enumerator's number, so a change to the keys that shifts it fails here.
    EXPECT_EQ(int(WithProperties::DATA_DOWNLOADED), 35);
}

/*
 * Checks how an object hands its values to the monitors attached to it, and how both sides keep
 * their lists of each other in step. An Observable raises values through callMonitors, and a Probe
 * records what arrives and can run a callback in the middle of a delivery, from which the tests
 * attach, detach, delete or raise more values. A value raised on an object during its own delivery
 * waits until the current one has reached its monitors. Objects live by the reference count of
 * their handles, while monitors are plain pointers owned by the tests, so either side must unhook
 * itself from the other when it is destroyed.
 */
#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/JyxMonitorableObject.h"
#include "model/foundation/SimpleChangeMonitor.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace jyx_monitorable_object_test {

namespace {

// The smallest object that can be monitored. It can count its destructions, so the tests see
// whether it was deleted, and whether that happened exactly once.
class Observable : public virtual JyxMonitorableObject
{
public:
    explicit Observable(int* destroyed = nullptr)
        : m_destroyed(destroyed)
    {
    }
    ~Observable() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    // A setter as the entities write them.
    void setValue(int value) { callMonitors(value); }

private:
    // Not owned and may be null. The counter must outlive the object, because the destructor
    // writes to it.
    int* m_destroyed;
};

using ObservableRef = JyxReference<Observable>;
// Everything every probe received, in delivery order.
using Log = QList<QPair<QString, QVariant>>;

// Records the values it is told and then runs an optional callback.
class Probe : public ChangeMonitor
{
public:
    Probe(QString name, Log* log)
        : name(std::move(name))
        , log(log)
    {
    }
    // The value is recorded before the callback runs, so the log keeps the order of delivery even
    // if the callback raises further values.
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override
    {
        received << value;
        if (log)
            log->append({name, value});
        // Must stay the last step: a callback may delete this probe, and no member can be touched
        // after that.
        if (onChange)
            onChange(object, value);
    }

    QString name;
    // Shared between probes to show the order among them; null when a test needs just the values
    // of each probe.
    Log* log;
    QList<QVariant> received;
    std::function<void(JyxReference<JyxMonitorableObject> const&, QVariant const&)> onChange;
};

QList<QVariant> values(std::initializer_list<int> numbers)
{
    QList<QVariant> result;
    for (int n : numbers)
        result << QVariant(n);
    return result;
}

} // namespace

TEST(ChangeNotification, ValueWithoutMonitorsIsDropped)
{
    ObservableRef object(new Observable);
    // Nobody is attached yet, so value 1 is lost. It is not kept for the monitor that comes next.
    object->setValue(1);
    Probe probe(QStringLiteral("p"), nullptr);
    object->addMonitor(&probe);
    object->setValue(2);
    EXPECT_EQ(probe.received, values({2}));
}

TEST(ChangeNotification, MonitorAttachedDuringDispatchReceivesCurrentValue)
{
    ObservableRef object(new Observable);
    Probe first(QStringLiteral("first"), nullptr);
    Probe late(QStringLiteral("late"), nullptr);
    // The callback runs again for value 2, and the check keeps it from attaching the late monitor
    // a second time.
    first.onChange = [&](auto const& changed, QVariant const&) {
        if (!changed->hasMonitor(&late))
            changed->addMonitor(&late);
    };
    object->addMonitor(&first);
    object->setValue(1);
    EXPECT_EQ(first.received, values({1}));
    // The late monitor joins at the end of the list while value 1 is still going round, so the
    // same round reaches it.
    EXPECT_EQ(late.received, values({1}));
    object->setValue(2);
    EXPECT_EQ(late.received, values({1, 2}));
}

TEST(ChangeNotification, MonitorThatDetachesItselfReceivesNothingMore)
{
    ObservableRef object(new Observable);
    Probe leaving(QStringLiteral("leaving"), nullptr);
    Probe staying(QStringLiteral("staying"), nullptr);
    leaving.onChange = [&](auto const& changed, QVariant const&) {
        changed->removeMonitor(&leaving);
        // A value raised now is still delivered, but not to the monitor that left.
        if (changed->getMonitors().size() == 1)
            object->setValue(99);
    };
    object->addMonitor(&leaving);
    object->addMonitor(&staying);
    object->setValue(1);
    object->setValue(2);
    EXPECT_EQ(leaving.received, values({1}));
    // The 99 is raised while value 1 is being delivered, so it waits until this monitor has seen
    // 1. Both are done before setValue(2) is called.
    EXPECT_EQ(staying.received, values({1, 99, 2}));
    EXPECT_TRUE(leaving.getMonitoredObjects().isEmpty());
}

TEST(ChangeNotification, MonitorDetachedBeforeItsTurnIsNotTold)
{
    ObservableRef object(new Observable);
    Probe a(QStringLiteral("a"), nullptr);
    Probe b(QStringLiteral("b"), nullptr);
    // Whichever is told first detaches the other.
    a.onChange = [&](auto const& changed, QVariant const&) { changed->removeMonitor(&b); };
    b.onChange = [&](auto const& changed, QVariant const&) { changed->removeMonitor(&a); };
    object->addMonitor(&a);
    object->addMonitor(&b);
    object->setValue(1);
    // The sum is checked because the test does not depend on which of the two comes first: one is
    // told, and the other is gone before its turn.
    EXPECT_EQ(a.received.size() + b.received.size(), 1);
}

// The list changing before the monitor being told (one told already detached, one attached
// in its place) moves every later monitor: each is still told once, in list order.
TEST(ChangeNotification, ListChangedAheadOfTheTurnStillTellsEveryLaterMonitorOnce)
{
    ObservableRef object(new Observable);
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    for (char const* name : {"a", "b", "c", "d", "e"})
        probes.push_back(std::make_unique<Probe>(QString::fromLatin1(name), &log));
    Probe late(QStringLiteral("late"), &log);
    // While b is being told, the list changes from a, b, c, d, e to b, c, d, e, late, a. With b
    // now at index 0 instead of 1, simply going on to index 2 would skip c. Since a has already
    // had the value, its new place at the end must not bring it a second time.
    probes[1]->onChange = [&](auto const& changed, QVariant const&) {
        changed->removeMonitor(probes[0].get());
        changed->addMonitor(&late);
        changed->addMonitor(probes[0].get());
    };
    for (auto const& probe : probes)
        object->addMonitor(probe.get());
    object->setValue(1);
    QStringList order;
    for (auto const& entry : log)
        order << entry.first;
    EXPECT_EQ(order, QStringList({"a", "b", "c", "d", "e", "late"}));
    // A second value goes round the changed list once more.
    log.clear();
    // Without its callback b leaves the list alone, so the second round shows the order the first
    // one left behind.
    probes[1]->onChange = nullptr;
    object->setValue(2);
    order.clear();
    for (auto const& entry : log)
        order << entry.first;
    EXPECT_EQ(order, QStringList({"b", "c", "d", "e", "late", "a"}));
}

TEST(ChangeNotification, SetterInsideObjectChangedIsDeliveredAfterEveryMonitorHasCurrentValue)
{
    ObservableRef object(new Observable);
    Log log;
    Probe a(QStringLiteral("a"), &log);
    Probe b(QStringLiteral("b"), &log);
    Probe c(QStringLiteral("c"), &log);
    int depth = 0;
    int maxDepth = 0;
    // Only value 1 raises more values, so the chain ends. The depth would reach 2 if a raised
    // value were delivered from inside the callback instead of waiting.
    auto raise = [&](auto const&, QVariant const& value) {
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        if (value.toInt() == 1) {
            object->setValue(2);
            object->setValue(3);
        }
        --depth;
    };
    a.onChange = raise;
    b.onChange = raise;
    // The third probe has no callback. It comes last and so shows whether value 1 gets to the end
    // of the list before 2 and 3 start.
    for (Probe* probe : {&a, &b, &c})
        object->addMonitor(probe);
    object->setValue(1);

    EXPECT_EQ(maxDepth, 1) << "the loop was re-entered";
    // Five values go round three monitors: the first 1, then 2 and 3 raised by a, then 2 and 3
    // raised by b. ASSERT is used because the slices below rely on this size.
    ASSERT_EQ(log.size(), 3 * 5);
    // Value 1 reaches all three monitors before any later value, and the later values come in
    // the order they were raised (2, 3 from the first monitor told, then 2, 3 from the second).
    QList<int> order;
    for (auto const& entry : log)
        order << entry.second.toInt();
    EXPECT_EQ(order.mid(0, 3), (QList<int>{1, 1, 1}));
    EXPECT_EQ(order.mid(3, 3), (QList<int>{2, 2, 2}));
    EXPECT_EQ(order.mid(6, 3), (QList<int>{3, 3, 3}));
    EXPECT_EQ(order.mid(9, 3), (QList<int>{2, 2, 2}));
    EXPECT_EQ(order.mid(12, 3), (QList<int>{3, 3, 3}));
    for (Probe* probe : {&a, &b, &c})
        EXPECT_EQ(probe->received, values({1, 2, 3, 2, 3}));
}

TEST(ChangeNotification, ChangeOfAnotherObjectIsDeliveredAtOnce)
{
    ObservableRef first(new Observable);
    ObservableRef second(new Observable);
    Log log;
    Probe onFirst(QStringLiteral("onFirst"), &log);
    Probe onSecond(QStringLiteral("onSecond"), &log);
    onFirst.onChange = [&](auto const&, QVariant const& value) {
        // Waiting applies to each object separately: second is not being delivered, so its value
        // goes out although first is still busy.
        if (value.toInt() == 1)
            second->setValue(10);
    };
    first->addMonitor(&onFirst);
    second->addMonitor(&onSecond);
    first->setValue(1);
    EXPECT_EQ(log, (Log{{QStringLiteral("onFirst"), 1}, {QStringLiteral("onSecond"), 10}}));
}

TEST(ChangeNotification, MonitorAttachedTwiceGetsEachValueOnce)
{
    ObservableRef object(new Observable);
    Probe probe(QStringLiteral("p"), nullptr);
    object->addMonitor(&probe);
    object->addMonitor(&probe);
    // Attaching twice makes two entries on both sides, yet a value is delivered once per monitor
    // and not once per entry.
    EXPECT_EQ(object->getMonitors().size(), 2);
    EXPECT_EQ(probe.getMonitoredObjects().size(), 2);
    object->setValue(1);
    EXPECT_EQ(probe.received, values({1}));

    // Takes out one of the two entries, so the probe is still attached and goes on receiving
    // values.
    object->removeMonitor(&probe);
    EXPECT_EQ(object->getMonitors().size(), 1);
    EXPECT_EQ(probe.getMonitoredObjects().size(), 1);
    object->setValue(2);
    EXPECT_EQ(probe.received, values({1, 2}));

    object->removeMonitor(&probe);
    object->removeMonitor(&probe); // not attached: changes nothing
    EXPECT_TRUE(object->getMonitors().isEmpty());
    EXPECT_TRUE(probe.getMonitoredObjects().isEmpty());
}

TEST(ChangeNotification, RemoveMonitorByItsMonitoredList)
{
    ObservableRef object(new Observable);
    Probe a(QStringLiteral("a"), nullptr);
    Probe b(QStringLiteral("b"), nullptr);
    object->addMonitor(&a);
    object->addMonitor(&b);
    // This overload takes the address of the monitor's own list of objects in place of the
    // monitor. The getter returns a const reference, so the const has to be cast away to fit the
    // parameter.
    object->removeMonitor(const_cast<QList<JyxMonitorableObject*>*>(&b.getMonitoredObjects()));
    EXPECT_EQ(object->getMonitors(), (QList<ChangeMonitor*>{&a}));
    EXPECT_TRUE(b.getMonitoredObjects().isEmpty());
}

TEST(ChangeNotification, AddUniqueMonitorToAllAttachesOncePerObject)
{
    ObservableRef a(new Observable);
    ObservableRef b(new Observable);
    Probe probe(QStringLiteral("p"), nullptr);
    b->addMonitor(&probe);
    // The probe already watches b, and a is passed twice. Neither may lead to a second entry, and
    // b stays first in the probe's list because it was attached first.
    JyxMonitorableObject::addUniqueMonitorToAll(&probe, QList<ObservableRef>{a, b, a});
    EXPECT_EQ(a->getMonitors().size(), 1);
    EXPECT_EQ(b->getMonitors().size(), 1);
    EXPECT_EQ(probe.getMonitoredObjects(), (QList<JyxMonitorableObject*>{b.data(), a.data()}));
}

TEST(ChangeNotification, DroppingLastHandleInsideObjectChangedDeletesOnceAfterDispatch)
{
    int destroyed = 0;
    ObservableRef object(new Observable(&destroyed));
    // The handle is emptied during the delivery, so the test needs a plain pointer to go on using
    // the object.
    Observable* raw = object.data();
    Probe dropper(QStringLiteral("dropper"), nullptr);
    Probe other(QStringLiteral("other"), nullptr);
    // Starts at -1, so the value 0 expected later also proves that the callback ran.
    int destroyedSeenInside = -1;
    dropper.onChange = [&](auto const& changed, QVariant const& value) {
        if (value.toInt() == 1) {
            object.clear();
            // Still alive: the dispatch holds it, and a value raised now is still delivered.
            raw->setValue(2);
            destroyedSeenInside = destroyed;
            EXPECT_EQ(changed->getReferenceCount(), 2); // the dispatch and the handle given to us
        }
    };
    raw->addMonitor(&dropper);
    raw->addMonitor(&other);
    // The object is gone when this call returns, and raw must not be used after it.
    raw->setValue(1);
    EXPECT_EQ(destroyedSeenInside, 0);
    // Deleted once, and only after value 2 had also been delivered, as the values of the other
    // probe show.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(other.received, values({1, 2}));
    // The monitors no longer point at the deleted object.
    EXPECT_TRUE(dropper.getMonitoredObjects().isEmpty());
    EXPECT_TRUE(other.getMonitoredObjects().isEmpty());
}

TEST(ChangeNotification, ObjectNotYetHeldByAHandleSurvivesItsDispatch)
{
    int destroyed = 0;
    // Owned by a unique_ptr and held by no handle, so its reference count is 0. The handle passed
    // to the monitor during delivery raises the count, and its return to 0 must not delete the
    // object, or the unique_ptr would delete it again.
    auto object = std::make_unique<Observable>(&destroyed);
    Probe probe(QStringLiteral("p"), nullptr);
    object->addMonitor(&probe);
    object->setValue(1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 0);
    EXPECT_EQ(probe.received, values({1}));
    object.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ChangeNotification, DestroyingAMonitorUnhooksItFromEveryObject)
{
    QList<ObservableRef> objects;
    for (int i = 0; i < 10; ++i)
        objects << ObservableRef(new Observable);
    Probe keeper(QStringLiteral("keeper"), nullptr);
    {
        Probe watcher(QStringLiteral("watcher"), nullptr);
        for (auto const& object : objects) {
            object->addMonitor(&watcher);
            object->addMonitor(&keeper);
        }
        // A second entry on the same object makes eleven in all. When the watcher is destroyed,
        // both of its entries there must go.
        objects[3]->addMonitor(&watcher);
        EXPECT_EQ(watcher.getMonitoredObjects().size(), 11);
    }
    for (auto const& object : objects) {
        EXPECT_EQ(object->getMonitors(), (QList<ChangeMonitor*>{&keeper}));
        // An entry left over from the destroyed watcher would be called here through a dangling
        // pointer.
        object->setValue(5);
    }
    EXPECT_EQ(keeper.received.size(), 10);

    // And the other way round.
    objects.clear();
    // Clearing the list dropped the last handles, and each object took itself out of the keeper's
    // list as it was deleted.
    EXPECT_TRUE(keeper.getMonitoredObjects().isEmpty());
}

// A monitor of many objects (a run watching its laps) loses each object that goes, whether they
// go first to last, last to first or from the middle, and keeps the others in their order; an
// object keeps its other monitors in theirs.
TEST(ChangeNotification, ObjectsLetGoInAnyOrderLeaveTheOthersInOrder)
{
    QList<ObservableRef> objects;
    for (int i = 0; i < 9; ++i)
        objects << ObservableRef(new Observable);
    Probe watcher(QStringLiteral("watcher"), nullptr);
    Probe before(QStringLiteral("before"), nullptr);
    Probe after(QStringLiteral("after"), nullptr);
    for (auto const& object : objects) {
        object->addMonitor(&before);
        object->addMonitor(&watcher);
        object->addMonitor(&after);
    }
    // Builds the expected list from the handles that are left, in their order, at the time of the
    // call.
    auto left = [&] {
        QList<JyxMonitorableObject*> expected;
        for (auto const& object : objects)
            expected << object.data();
        return expected;
    };
    // Numbering the objects 0 to 8, these three calls let go of 0, 8 and 4, which leaves 1, 2, 3,
    // 5, 6 and 7. Index 1 below is then object 2, and the last but one is object 6.
    objects.removeAt(0);
    objects.removeAt(objects.size() - 1);
    objects.removeAt(3);
    EXPECT_EQ(watcher.getMonitoredObjects(), left());
    objects[1]->removeMonitor(&watcher);
    EXPECT_EQ(objects[1]->getMonitors(), (QList<ChangeMonitor*>{&before, &after}));
    objects[objects.size() - 2]->removeMonitor(&before);
    EXPECT_EQ(objects[objects.size() - 2]->getMonitors(), (QList<ChangeMonitor*>{&watcher, &after}));
    QList<JyxMonitorableObject*> watched = left();
    // Object 2 is still alive but no longer watched, so it has to come out of the expected list by
    // hand.
    watched.removeAt(1);
    EXPECT_EQ(watcher.getMonitoredObjects(), watched);
    while (!objects.isEmpty())
        objects.removeLast();
    EXPECT_TRUE(watcher.getMonitoredObjects().isEmpty());
    EXPECT_TRUE(before.getMonitoredObjects().isEmpty());
}

// A monitor of thousands of objects (a run watching its laps) and an object of thousands of
// monitors (a run its laps watch) let them go, first to last or last to first, in work that grows
// with their number: each detachment looks at a few entries of the lists, not at every entry
// before the one it takes out.
TEST(ChangeNotification, LettingManyGoLooksAtAFewEntriesEach)
{
    constexpr int COUNT = 3000;
    // The step counter is static and keeps growing, so the work is the difference between two
    // readings. The limit is four steps per detachment, 12000 in all, while a search from the
    // front for entries at the far end would take about 4.5 million.
    auto work = [](char const* what, std::function<void()> const& letGo) {
        quint64 const before = JyxMonitorableObject::detachSearchSteps();
        letGo();
        quint64 const steps = JyxMonitorableObject::detachSearchSteps() - before;
        EXPECT_LE(steps, quint64(4 * COUNT)) << what << ": " << steps << " entries looked at";
    };
    for (bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst ? "last to first" : "first to last");
        Probe watcher(QStringLiteral("watcher"), nullptr);
        QList<ObservableRef> objects;
        for (int i = 0; i < COUNT; ++i) {
            objects << ObservableRef(new Observable);
            objects.last()->addMonitor(&watcher);
        }
        // Removing a handle from the list deletes its object, which then has to find its own entry
        // in the watcher's long list.
        work("objects let go", [&] {
            while (!objects.isEmpty())
                lastFirst ? objects.removeLast() : objects.removeFirst();
        });
        EXPECT_TRUE(watcher.getMonitoredObjects().isEmpty());

        ObservableRef hub(new Observable);
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < COUNT; ++i) {
            probes.push_back(std::make_unique<Probe>(QStringLiteral("p"), nullptr));
            hub->addMonitor(probes.back().get());
        }
        // Now the long list is on the object's side, and the probes stay alive while they are
        // detached one by one.
        work("monitors detached", [&] {
            for (int i = 0; i < COUNT; ++i)
                hub->removeMonitor(probes.at(std::size_t(lastFirst ? COUNT - 1 - i : i)).get());
        });
        EXPECT_TRUE(hub->getMonitors().isEmpty());
        // The previous step detached all the probes. They are attached again so that their
        // destructors do the detaching this time.
        for (auto const& probe : probes)
            hub->addMonitor(probe.get());
        work("monitors destroyed", [&] {
            while (!probes.empty()) {
                if (lastFirst)
                    probes.pop_back();
                else
                    probes.erase(probes.begin());
            }
        });
        EXPECT_TRUE(hub->getMonitors().isEmpty());
    }
}

TEST(ChangeNotification, MonitorsDestroyedDuringDispatchAreSkippedSafely)
{
    ObservableRef object(new Observable);
    // Allocated with new because these probes are deleted in the middle of a delivery. The array
    // below keeps track of which victims are still alive.
    auto* selfDeleting = new Probe(QStringLiteral("self"), nullptr);
    auto* victimA = new Probe(QStringLiteral("victimA"), nullptr);
    auto* victimB = new Probe(QStringLiteral("victimB"), nullptr);
    Probe survivor(QStringLiteral("survivor"), nullptr);
    Probe* victims[] = {victimA, victimB};
    int victimCalls = 0;
    selfDeleting->onChange = [&](auto const&, QVariant const&) {
        // Deletes whichever victims are still alive and not yet told, then itself.
        for (Probe*& victim : victims) {
            // A victim that has already been told is spared. In list order that is victimA, while
            // victimB comes after the deleting probe and is deleted untold.
            if (victim && victim->received.isEmpty()) {
                delete victim;
                victim = nullptr;
            }
        }
        // Must be the last statement, since the lambda is stored in this probe and is destroyed
        // along with it.
        delete selfDeleting;
    };
    auto countCall = [&](auto const&, QVariant const&) { ++victimCalls; };
    victimA->onChange = countCall;
    victimB->onChange = countCall;
    object->addMonitor(victimA);
    object->addMonitor(selfDeleting);
    object->addMonitor(&survivor);
    object->addMonitor(victimB);
    object->setValue(1);
    object->setValue(2);
    // The probe after the one that deleted itself still gets value 1, so the delivery finds its
    // place again when the current entry vanishes.
    EXPECT_EQ(survivor.received, values({1, 2}));
    // Victims told before the deletion keep their value; the others were never called.
    EXPECT_LE(victimCalls, 2);
    // Deleted victims were set to null in the array, and deleting null does nothing, so just the
    // survivors are freed here.
    for (Probe* victim : victims)
        delete victim;
    EXPECT_EQ(object->getMonitors(), (QList<ChangeMonitor*>{&survivor}));
}

TEST(ChangeNotification, ObserverExceptionLeavesCallMonitorsAndKeepsPendingValues)
{
    int destroyed = 0;
    ObservableRef object(new Observable(&destroyed));
    Probe thrower(QStringLiteral("thrower"), nullptr);
    thrower.onChange = [&](auto const& changed, QVariant const& value) {
        if (value.toInt() == 1) {
            // The handle passed in is of the base type, which has no setValue, so it is cast
            // first. Value 2 is raised during the delivery of 1 and is therefore still waiting
            // when the exception is thrown.
            changed.template dynamicCast<Observable>()->setValue(2);
            throw std::runtime_error("observer failed");
        }
    };
    object->addMonitor(&thrower);
    EXPECT_THROW(object->setValue(1), std::runtime_error);
    // The exception has passed through callMonitors, and no reference taken for the delivery may
    // be left over: the one remaining is the test's own handle.
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(thrower.received, values({1}));
    // The next change resumes dispatching and first delivers what was still pending.
    object->setValue(3);
    // Value 2 comes before 3, so what was waiting keeps its place in front of newer values.
    EXPECT_EQ(thrower.received, values({1, 2, 3}));
    object.clear();
    // Would stay 0 if the interrupted delivery had left a reference behind.
    EXPECT_EQ(destroyed, 1);
}

namespace {
// Overriding one overload of objectChanged hides the others of that name in the base class; the
// using declaration keeps them visible.
class CountingSimpleMonitor : public SimpleChangeMonitor
{
public:
    using SimpleChangeMonitor::objectChanged;
    void objectChanged(JyxReference<JyxMonitorableObject> const& object) override
    {
        ++calls;
        // Keeps a handle and so adds to the reference count of the object for as long as it is
        // stored.
        last = object;
    }
    int calls = 0;
    JyxReference<JyxMonitorableObject> last;
};
} // namespace

TEST(ChangeNotification, SimpleChangeMonitorIgnoresTheValue)
{
    ObservableRef object(new Observable);
    CountingSimpleMonitor monitor;
    object->addMonitor(&monitor);
    object->setValue(1);
    // An invalid QVariant still counts as a change, so the monitor is called for it as well.
    object->callMonitors(QVariant());
    EXPECT_EQ(monitor.calls, 2);
    EXPECT_TRUE(monitor.last == object);
    // Gives up the extra reference, leaving the test's own handle to decide when the object is
    // deleted.
    monitor.last.clear();
}

} // namespace jyx_monitorable_object_test

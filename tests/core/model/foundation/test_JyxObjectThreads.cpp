// Objects bound to a thread: a last handle dropped on another thread leaves the destruction to
// the owning thread's event loop; copies dropped concurrently destroy the object exactly once.

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace jyx_object_threads_test {

namespace {

class Bound : public JyxObject
{
public:
    Bound(QThread* owner, QAtomicInt* destructions, QThread** destroyedOn)
        : m_destructions(destructions)
        , m_destroyedOn(destroyedOn)
    {
        bindToThread(owner);
    }
    ~Bound() override
    {
        *m_destroyedOn = QThread::currentThread();
        m_destructions->ref();
    }

private:
    QAtomicInt* m_destructions;
    QThread** m_destroyedOn;
};

struct Probe
{
    QAtomicInt destructions;
    QThread* destroyedOn = nullptr;
    JyxReference<Bound> make(QThread* owner)
    {
        return JyxReference<Bound>(new Bound(owner, &destructions, &destroyedOn));
    }
};

void dropOnWorker(JyxReference<Bound>& handle)
{
    std::thread([held = std::move(handle)]() mutable { held.clear(); }).join();
}

} // namespace

TEST(JyxObjectThreads, LastReleaseOffTheOwningThreadRunsOnIt)
{
    Probe probe;
    JyxReference<Bound> handle = probe.make(QThread::currentThread());
    dropOnWorker(handle);
    EXPECT_EQ(probe.destructions.loadAcquire(), 0) << "destroyed on the worker";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(probe.destructions.loadAcquire(), 1);
    EXPECT_EQ(probe.destroyedOn, QThread::currentThread());
}

TEST(JyxObjectThreads, OnTheOwningThreadAndUnboundTheLastReleaseDestroysAtOnce)
{
    Probe bound;
    JyxReference<Bound> handle = bound.make(QThread::currentThread());
    handle.clear();
    EXPECT_EQ(bound.destructions.loadAcquire(), 1);

    Probe unbound;
    JyxReference<Bound> free = unbound.make(nullptr);
    dropOnWorker(free);
    EXPECT_EQ(unbound.destructions.loadAcquire(), 1);
    EXPECT_NE(unbound.destroyedOn, QThread::currentThread());
}

// A handle taken again before the owning thread runs the posted release keeps the object.
TEST(JyxObjectThreads, APostedReleaseOnlyDropsItsOwnHandle)
{
    Probe probe;
    JyxReference<Bound> handle = probe.make(QThread::currentThread());
    Bound* const raw = handle.data();
    dropOnWorker(handle);
    JyxReference<Bound> again(raw);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(probe.destructions.loadAcquire(), 0);
    EXPECT_EQ(again->getReferenceCount(), 1);
    again.clear();
    EXPECT_EQ(probe.destructions.loadAcquire(), 1);
}

TEST(JyxObjectThreads, CopiesDroppedOnManyWorkersDestroyOnce)
{
    Probe probe;
    JyxReference<Bound> handle = probe.make(QThread::currentThread());
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([copy = handle]() mutable {
            for (int k = 0; k < 2000; ++k)
                JyxReference<Bound> const another(copy);
            copy.clear();
        });
    }
    handle.clear();
    for (std::thread& worker : workers)
        worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(probe.destructions.loadAcquire(), 1);
    EXPECT_EQ(probe.destroyedOn, QThread::currentThread());
}

// A thread that has ended runs no event loop: the release happens where the handle is dropped.
TEST(JyxObjectThreads, AnEndedOwningThreadLeavesTheReleaseToTheDroppingThread)
{
    QThread owner;
    owner.start();
    owner.quit();
    ASSERT_TRUE(owner.wait(10000));
    Probe probe;
    JyxReference<Bound> handle = probe.make(&owner);
    dropOnWorker(handle);
    EXPECT_EQ(probe.destructions.loadAcquire(), 1);
}

} // namespace jyx_object_threads_test

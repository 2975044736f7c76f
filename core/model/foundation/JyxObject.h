#pragma once
// Base of every shared model object.
//
// A JyxObject is created on the heap with a reference count of 0 and is owned by the
// JyxReference handles that point to it: the last handle to go deletes it. Nothing else deletes
// a JyxObject. The count is changed only atomically, so handles may be copied and dropped on
// worker threads; everything else about the objects belongs to the GUI thread.
//
// An object whose destructor must run on one thread (a store and its rows, whose destructors
// touch the store's connection and caches) binds itself to that thread with bindToThread. When
// the last handle of a bound object is dropped on another thread, that release is posted to the
// owning thread's event loop and happens there: the object stays alive (and can be handed out
// again) until the owning thread runs it. The owning thread must therefore run its event loop;
// a thread without one (or one that has ended) gets the release on the dropping thread.
//
// The entity interfaces inherit JyxObject virtually, so an object combined from several
// interfaces still carries exactly one count.

#include <QAtomicInt>
#include <QtGlobal>

class JyxMonitorableObject;
class QThread;
template <class T> class JyxReference;

class JyxObject
{
public:
    JyxObject() noexcept
        : m_referenceCount(0)
        , m_owningThread(nullptr)
    {
    }
    // A copy is a new object: it starts without handles.
    JyxObject(JyxObject const&) noexcept
        : m_referenceCount(0)
        , m_owningThread(nullptr)
    {
    }
    // Assignment copies content only; the count belongs to the object.
    JyxObject& operator=(JyxObject const&) noexcept { return *this; }

    // Identity: true only for the same object.
    virtual bool operator==(JyxObject const& other) const;
    virtual bool operator!=(JyxObject const& other) const;
    // The address of the JyxObject part shifted right by 4 bits.
    virtual uint hash() const;
    virtual ~JyxObject();

    // Number of handles (and running change dispatches) holding the object; for diagnostics.
    int getReferenceCount() const noexcept { return m_referenceCount.loadAcquire(); }

    // The thread the object is bound to, or null for an object that may go on any thread.
    QThread* getOwningThread() const noexcept { return m_owningThread; }

protected:
    // Binds the object to the thread (see above); called once, by the constructor, before any
    // handle is handed to another thread.
    void bindToThread(QThread* thread) noexcept { m_owningThread = thread; }

private:
    template <class T> friend class JyxReference;
    friend class JyxMonitorableObject;

    void retain() const noexcept { m_referenceCount.ref(); }
    // Returns true when this call took the count to 0.
    bool release() const noexcept { return m_owningThread ? releaseBound() : !m_referenceCount.deref(); }
    // release() of a bound object: the last release off its thread is posted to the thread.
    bool releaseBound() const noexcept;

    mutable QAtomicInt m_referenceCount;
    QThread* m_owningThread;
};

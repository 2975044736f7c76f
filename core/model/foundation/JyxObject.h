#pragma once
// Base of every shared model object.
//
// A JyxObject is created on the heap with a reference count of 0 and is owned by the
// JyxReference handles that point to it: the last handle to go deletes it. Nothing else deletes
// a JyxObject. The count is changed only atomically, so handles may be copied and dropped on
// worker threads; everything else about the objects belongs to the GUI thread.
//
// The entity interfaces inherit JyxObject virtually, so an object combined from several
// interfaces still carries exactly one count.

#include <QAtomicInt>
#include <QtGlobal>

class JyxMonitorableObject;
template <class T> class JyxReference;

class JyxObject
{
public:
    JyxObject() noexcept
        : m_referenceCount(0)
    {
    }
    // A copy is a new object: it starts without handles.
    JyxObject(JyxObject const&) noexcept
        : m_referenceCount(0)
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

private:
    template <class T> friend class JyxReference;
    friend class JyxMonitorableObject;

    void retain() const noexcept { m_referenceCount.ref(); }
    // Returns true when this call took the count to 0.
    bool release() const noexcept { return !m_referenceCount.deref(); }

    mutable QAtomicInt m_referenceCount;
};

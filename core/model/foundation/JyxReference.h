#pragma once
// JyxReference<T>: the one-pointer handle through which every shared model object is passed.
//
// Making a handle from a pointer or copying a handle raises the object's reference count;
// destroying or overwriting a handle lowers it and deletes the object when it reaches 0.
// Assignment takes the new object before it lets the old one go, so self-assignment is safe.
//
// A handle converts implicitly to a handle of a base class, and explicitly (by a dynamic cast)
// to a handle of a derived or sibling class; the latter gives the null handle when the object is
// not of that class. The null handle is equal only to null handles, sorts before every other
// handle and hashes to 0. Every handle type has a shared null handle, JyxReference<T>::null,
// for operations that have no object to return.
//
// Shorthands: a header that defines an entity class Foo declares its handle type next to it with
// JYX_DECLARE_REFERENCE(Foo), which gives the typedef FooRef and registers it for QVariant under
// the name "FooRef". A header that only needs the name uses JYX_FORWARD_REFERENCE(Foo).
// For queued signals, call qRegisterMetaType<FooRef>("FooRef") once at start-up.

#include "model/foundation/JyxObject.h"

#include <QMetaType>
#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <utility>

template <class T> class JyxReference
{
public:
    using element_type = T;

    constexpr JyxReference() noexcept
        : m_object(nullptr)
    {
    }
    constexpr JyxReference(std::nullptr_t) noexcept
        : m_object(nullptr)
    {
    }
    JyxReference(T* object) noexcept
        : m_object(object)
    {
        if (m_object)
            base(m_object)->retain();
    }
    JyxReference(JyxReference const& other) noexcept
        : JyxReference(other.m_object)
    {
    }
    JyxReference(JyxReference&& other) noexcept
        : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    // Handle of a base class: implicit.
    template <class U, std::enable_if_t<std::is_convertible<U*, T*>::value, int> = 0>
    JyxReference(JyxReference<U> const& other) noexcept
        : JyxReference(static_cast<T*>(other.data()))
    {
    }
    // Handle of a derived or other class: a dynamic cast, null when the object is not a T.
    template <class U, std::enable_if_t<!std::is_convertible<U*, T*>::value, int> = 0>
    explicit JyxReference(JyxReference<U> const& other) noexcept
        : JyxReference(dynamic_cast<T*>(other.data()))
    {
    }

    ~JyxReference()
    {
        if (m_object)
            release(m_object);
    }

    JyxReference& operator=(JyxReference const& other) noexcept
    {
        T* const previous = m_object;
        if (other.m_object)
            base(other.m_object)->retain();
        m_object = other.m_object;
        if (previous)
            release(previous);
        return *this;
    }
    JyxReference& operator=(JyxReference&& other) noexcept
    {
        if (this != &other) {
            T* const previous = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (previous)
                release(previous);
        }
        return *this;
    }

    // Lets the object go and leaves the handle null.
    void clear() noexcept
    {
        T* const previous = m_object;
        m_object = nullptr;
        if (previous)
            release(previous);
    }

    // The dynamic cast to another handle type: null when the object is not a U.
    template <class U> JyxReference<U> dynamicCast() const noexcept
    {
        return JyxReference<U>(dynamic_cast<U*>(m_object));
    }

    T* data() const noexcept { return m_object; }
    bool isNull() const noexcept { return m_object == nullptr; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool operator!() const noexcept { return m_object == nullptr; }
    T* operator->() const noexcept
    {
        Q_ASSERT(m_object);
        return m_object;
    }
    T& operator*() const noexcept
    {
        Q_ASSERT(m_object);
        return *m_object;
    }

    // The JyxObject part of the object, or null.
    JyxObject const* object() const noexcept { return m_object ? base(m_object) : nullptr; }

    template <class U> bool operator==(JyxReference<U> const& other) const
    {
        JyxObject const* const a = object();
        JyxObject const* const b = other.object();
        if (!a || !b)
            return a == b;
        return *a == *b;
    }
    template <class U> bool operator!=(JyxReference<U> const& other) const { return !(*this == other); }
    // Null first, then by the address of the JyxObject part.
    template <class U> bool operator<(JyxReference<U> const& other) const
    {
        return std::less<JyxObject const*>()(object(), other.object());
    }
    template <class U> bool operator>(JyxReference<U> const& other) const { return other < *this; }
    template <class U> bool operator<=(JyxReference<U> const& other) const { return !(other < *this); }
    template <class U> bool operator>=(JyxReference<U> const& other) const { return !(*this < other); }
    // Comparing with a raw pointer never makes a temporary handle (which could delete an
    // object that no handle holds yet).
    bool operator==(T const* pointer) const noexcept { return m_object == pointer; }
    bool operator!=(T const* pointer) const noexcept { return m_object != pointer; }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return m_object != nullptr; }

    // 0 for the null handle, otherwise JyxObject::hash() of the object.
    uint hash() const { return m_object ? base(m_object)->hash() : 0u; }

    void swap(JyxReference& other) noexcept { std::swap(m_object, other.m_object); }

    static JyxReference const null;

private:
    static JyxObject const* base(T const* object) noexcept { return object; }
    static void release(T* object) noexcept
    {
        JyxObject const* const part = base(object);
        if (part->release())
            delete part;
    }

    T* m_object;
};

template <class T> JyxReference<T> const JyxReference<T>::null;

template <class T> inline uint qHash(JyxReference<T> const& reference, uint seed = 0)
{
    return reference.hash() ^ seed;
}

template <class T> inline void swap(JyxReference<T>& a, JyxReference<T>& b) noexcept
{
    a.swap(b);
}

namespace std {
template <class T> struct hash<JyxReference<T>>
{
    size_t operator()(JyxReference<T> const& reference) const { return reference.hash(); }
};
} // namespace std

// Declares FooRef for a class Foo that is only forward-declared here.
#define JYX_FORWARD_REFERENCE(Class)                                                                                   \
    class Class;                                                                                                       \
    typedef JyxReference<Class> Class##Ref;

// Declares FooRef next to the definition of Foo and registers it for QVariant as "FooRef".
#define JYX_DECLARE_REFERENCE(Class)                                                                                   \
    typedef JyxReference<Class> Class##Ref;                                                                            \
    Q_DECLARE_METATYPE(Class##Ref)

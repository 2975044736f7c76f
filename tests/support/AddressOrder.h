#pragma once
// Maps and sets keyed by handles or pointers list their keys by address, which changes from run
// to run. A test of an order the user sees gives the object at the higher address the first
// place, so that listing by address shows the wrong order every time, not by chance.

#include <functional>
#include <utility>

namespace pellwick::test {

// The two objects, the one at the higher address first (handles compare by address).
template <class T> std::pair<T, T> higherAddressFirst(T const& a, T const& b)
{
    if (a < b)
        return std::make_pair(b, a);
    return std::make_pair(a, b);
}

// The same for raw pointers, which need std::less to be compared.
template <class T> std::pair<T*, T*> higherAddressFirst(T* a, T* b)
{
    if (std::less<T*>()(a, b))
        return std::make_pair(b, a);
    return std::make_pair(a, b);
}

} // namespace pellwick::test

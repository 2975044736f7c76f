#include "model/foundation/JyxObject.h"

bool JyxObject::operator==(JyxObject const& other) const
{
    return this == &other;
}

bool JyxObject::operator!=(JyxObject const& other) const
{
    return !(*this == other);
}

uint JyxObject::hash() const
{
    return uint(quintptr(this) >> 4);
}

JyxObject::~JyxObject() = default;

#pragma once
// An object with a row id in its store.
// Objects are always destroyed through JyxObject, hence the protected, non-virtual destructor.

class Identifiable
{
public:
    virtual int getId() const = 0;

protected:
    ~Identifiable() = default;
};

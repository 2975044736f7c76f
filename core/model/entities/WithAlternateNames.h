#pragma once
// Other names under which an entity is known (for instance the names a logger file gives a
// track). Names are kept in normalised form (accents removed, lower case). Changing them sends
// no change value. Objects are always destroyed through JyxObject, hence the protected,
// non-virtual destructor.

#include <QSet>
#include <QString>

class WithAlternateNames
{
public:
    virtual QSet<QString> getAlternateNames() const = 0;
    virtual void setAlternateNames(QSet<QString> const& names) = 0;
    // Adds the normalised form of the name to the set.
    virtual void addAlternateName(QString const& name);

protected:
    ~WithAlternateNames() = default;
};

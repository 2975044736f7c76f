#pragma once
// A team of the cloud service that runs can be shared with.
// An interface: the store's team row supplies every operation.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

class Driver;
class Run;

class Team : public virtual JyxRemovableObject, public virtual Identifiable, public virtual Syncable
{
public:
    // Change values; 0 to 5 are Syncable's.
    enum Fields : int {
        REMOVED = 7,
        NAME = 8,
        DESCRIPTION = 9,
        OWNER = 10,
        MEMBERS = 11,
    };

    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;
    virtual QString getDescription() = 0;
    virtual void setDescription(QString const& description) = 0;
    virtual JyxReference<Driver> getOwner() = 0;
    virtual void setOwner(JyxReference<Driver> const& owner) = 0;
    virtual QSet<JyxReference<Driver>> getMembers() = 0;
    virtual void addMember(JyxReference<Driver> const& member) = 0;
    virtual void removeMember(JyxReference<Driver> const& member) = 0;
    virtual QList<JyxReference<Run>> getRunsSharedWith() = 0;

protected:
    Team() = default;
};

JYX_DECLARE_REFERENCE(Team)

Q_DECLARE_METATYPE(Team::Fields)

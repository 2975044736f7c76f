#pragma once
// A vehicle of the user's library with its current and named setups.
// An interface: the store's vehicle row supplies the stored fields.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"
#include "model/entities/WithAlternateNames.h"

#include <QMap>
#include <QString>

class Vehicle : public virtual JyxRemovableObject,
                public virtual Identifiable,
                public virtual JyxExportableObject,
                public virtual WithAlternateNames,
                public virtual Syncable
{
public:
    // Change values, sent as plain ints; 0 to 5 are Syncable's.
    enum Fields : int {
        REMOVED = 7,
        CURRENT_SETUP = 8,
        SETUPS = 9,
        NAME = 10,
    };

    virtual QMap<QString, QString> getCurrentSetup() = 0;
    virtual void setCurrentSetup(QMap<QString, QString> const& setup) = 0;
    virtual QMap<QString, QMap<QString, QString>> getSetups() = 0;
    virtual bool hasSetup(QString const& name) = 0;
    // The setup stored under the name; an empty map when there is none.
    virtual QMap<QString, QString> getSetup(QString const& name);
    virtual void setSetups(QMap<QString, QMap<QString, QString>> const& setups) = 0;
    virtual void addSetup(QString const& name, QMap<QString, QString> const& setup) = 0;
    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;

    QString getNormalizedName();

protected:
    Vehicle() = default;
};

JYX_DECLARE_REFERENCE(Vehicle)

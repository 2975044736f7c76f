#pragma once
// A driver of the user's library; drivers also stand for cloud users that runs are shared with.
// An interface: the store's driver row supplies the stored fields.

#include "model/foundation/Identifiable.h"
#include "model/foundation/JyxExportableObject.h"
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/Syncable.h"
#include "model/entities/WithAlternateNames.h"

#include <QList>
#include <QString>

class Run;

class Driver : public virtual JyxRemovableObject,
               public virtual Identifiable,
               public virtual JyxExportableObject,
               public virtual WithAlternateNames,
               public virtual Syncable
{
public:
    // Change values, sent as plain ints; 0 to 5 are Syncable's.
    enum Fields : int {
        REMOVED = 7,
        ICON = 8,
        NAME = 9,
    };

    // An icon name of the driver icons.
    virtual QString getIcon() = 0;
    virtual void setIcon(QString const& icon) = 0;
    virtual QString getName() = 0;
    virtual void setName(QString const& name) = 0;
    virtual QList<JyxReference<Run>> getRunsSharedWith() = 0;

    QString getNormalizedName();

protected:
    Driver() = default;
};

JYX_DECLARE_REFERENCE(Driver)

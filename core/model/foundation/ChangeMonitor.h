#pragma once
// An observer of JyxMonitorableObjects. Attach it with JyxMonitorableObject::addMonitor; it then
// receives every change value of the object through objectChanged until it is detached or either
// side is destroyed. Usually inherited virtually by the classes that observe.

#include "model/foundation/JyxReference.h"

#include <QList>
#include <QVariant>

class JyxMonitorableObject;

class ChangeMonitor
{
public:
    ChangeMonitor();
    // A copy is not attached to anything.
    ChangeMonitor(ChangeMonitor const& other);
    ChangeMonitor& operator=(ChangeMonitor const& other);

    // The object changed; value names what changed (a Fields value, a property pair, or empty
    // for a change of anything).
    virtual void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) = 0;
    virtual ~ChangeMonitor();

    // The objects this monitor is attached to, one entry per attachment.
    QList<JyxMonitorableObject*> const& getMonitoredObjects() const { return m_monitored; }

private:
    friend class JyxMonitorableObject;
    QList<JyxMonitorableObject*> m_monitored;
};

#pragma once
// An object that tells attached ChangeMonitors about its own changes.
//
// A setter that changed something calls callMonitors with one change value. Values are queued:
// a value raised while the object is already delivering (for instance by an observer that calls
// a setter of the same object) is delivered by the running loop after the current value has
// reached every monitor. Each value reaches every monitor attached during its delivery exactly
// once, also monitors attached while it is being delivered; a monitor detached before its turn
// does not receive it. The loop holds a handle to the object, so an observer may drop the last
// outside handle; the object is then deleted when the loop ends.
//
// Destroying either side unhooks both without telling anybody. GUI thread only.

#include "model/foundation/JyxObject.h"
#include "model/foundation/JyxReference.h"

#include <QList>
#include <QQueue>
#include <QSet>
#include <QVariant>

class ChangeMonitor;

class JyxMonitorableObject : public virtual JyxObject
{
public:
    JyxMonitorableObject();
    // A copy starts without monitors and without pending values.
    JyxMonitorableObject(JyxMonitorableObject const& other);
    JyxMonitorableObject& operator=(JyxMonitorableObject const& other);
    ~JyxMonitorableObject() override;

    // Attaches the monitor; attaching twice keeps two entries (each value still reaches it once).
    void addMonitor(ChangeMonitor* monitor);
    // Detaches one attachment of the monitor; a monitor that is not attached changes nothing.
    void removeMonitor(ChangeMonitor* monitor);
    // Detaches the attached monitor whose monitored list is the given one.
    void removeMonitor(QList<JyxMonitorableObject*>* monitored);
    // Delivers a change value to every monitor, see above.
    void callMonitors(QVariant const& value);

    QList<ChangeMonitor*> const& getMonitors() const { return m_monitors; }
    // How many list entries the detachments of monitors from objects have looked at so far, over
    // all objects: the work of letting objects and monitors go, for tests that bound it.
    static quint64 detachSearchSteps();
    // How many times a monitor has been told a value so far, over all objects: the work of
    // change notification, for tests that bound it.
    static quint64 deliveryCount();
    bool hasMonitor(ChangeMonitor* monitor) const { return m_monitors.contains(monitor); }

    // Attaches the monitor to every object of the list, in order, unless the object already has it.
    // Every handle of the list must be non-null.
    template <class T> static void addUniqueMonitorToAll(ChangeMonitor* monitor, QList<JyxReference<T>> const& objects)
    {
        for (JyxReference<T> const& object : objects) {
            JyxMonitorableObject* const observable = object.data();
            Q_ASSERT(observable);
            if (!observable->hasMonitor(monitor))
                observable->addMonitor(monitor);
        }
    }

private:
    friend class ChangeMonitor;
    // Removes one attachment of a monitor that is being destroyed.
    void forgetMonitor(ChangeMonitor* monitor);

    QList<ChangeMonitor*> m_monitors;
    QQueue<QVariant> m_pending;
    // Monitors that already received the value being delivered.
    QSet<ChangeMonitor*> m_told;
    bool m_dispatching = false;
};

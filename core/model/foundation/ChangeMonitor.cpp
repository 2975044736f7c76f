/*
 * Detaches a destroyed observer from its objects; copying or assigning leaves attachments as they
 * are.
 */
#include "model/foundation/ChangeMonitor.h"

#include "model/foundation/JyxMonitorableObject.h"

ChangeMonitor::ChangeMonitor() = default;

ChangeMonitor::ChangeMonitor(ChangeMonitor const&)
{
}

ChangeMonitor& ChangeMonitor::operator=(ChangeMonitor const&)
{
    return *this;
}

ChangeMonitor::~ChangeMonitor()
{
    // Iterates over a copy, because the loop shortens m_monitored.
    QList<JyxMonitorableObject*> const monitored = m_monitored;
    for (JyxMonitorableObject* object : monitored) {
        m_monitored.removeOne(object);
        object->forgetMonitor(this);
    }
}

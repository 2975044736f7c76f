/*
 * Forwards a change to the one-argument objectChanged, dropping the QVariant.
 */
#include "SimpleChangeMonitor.h"

#include "JyxMonitorableObject.h"

void SimpleChangeMonitor::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const&)
{
    objectChanged(object);
}

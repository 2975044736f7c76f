/*
 * Passes each change on to the one-argument overload without its value.
 */
#include "model/foundation/SimpleChangeMonitor.h"

#include "model/foundation/JyxMonitorableObject.h"

void SimpleChangeMonitor::objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const&)
{
    objectChanged(object);
}

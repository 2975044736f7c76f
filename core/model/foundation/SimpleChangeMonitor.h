#pragma once
// A ChangeMonitor that reacts the same way to every change and ignores the change value.

#include "model/foundation/ChangeMonitor.h"

class SimpleChangeMonitor : public ChangeMonitor
{
public:
    void objectChanged(JyxReference<JyxMonitorableObject> const& object, QVariant const& value) override;
    virtual void objectChanged(JyxReference<JyxMonitorableObject> const& object) = 0;
};

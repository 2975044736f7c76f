#include "model/foundation/JyxObject.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

bool JyxObject::operator==(JyxObject const& other) const
{
    return this == &other;
}

bool JyxObject::operator!=(JyxObject const& other) const
{
    return !(*this == other);
}

uint JyxObject::hash() const
{
    return uint(quintptr(this) >> 4);
}

JyxObject::~JyxObject() = default;

bool JyxObject::releaseBound() const noexcept
{
    for (;;) {
        int const count = m_referenceCount.loadAcquire();
        if (count == 1 && QThread::currentThread() != m_owningThread) {
            // The dispatcher is a QObject of the owning thread that lives as long as its event
            // loop can run; the handle being dropped stays counted until the posted call.
            if (QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance(m_owningThread)) {
                JyxObject const* const self = this;
                QMetaObject::invokeMethod(
                    dispatcher,
                    [self] {
                        if (self->release())
                            delete self;
                    },
                    Qt::QueuedConnection);
                return false;
            }
        }
        if (m_referenceCount.testAndSetOrdered(count, count - 1))
            return count == 1;
    }
}

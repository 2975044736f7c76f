#pragma once
// Turns of the event loop, as code that runs on them sees them.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace pellwick::test {

// Counts the events by which the loop calls back into code that had returned to it (a timer, a
// queued call, a socket that became ready, a deferred delete): a handler called again after such
// a return sees a higher count, one called again without returning sees the same. Events sent
// from inside a handler (a child added, say) are not counted.
class LoopTurns : public QObject
{
public:
    LoopTurns() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::SockAct:
        case QEvent::DeferredDelete: ++count; break;
        default: break;
        }
        return false;
    }

    quint64 count = 0;
};

} // namespace pellwick::test

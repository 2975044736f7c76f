#include "autosync/foundation/BackgroundRelease.h"

#include <QThreadPool>

namespace autosync {

void destroyInBackground(std::shared_ptr<void> holder)
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    // The task holds the only reference: the buffer goes with the task, on the pool's thread.
    pool->start([holder = std::move(holder)]() mutable { holder.reset(); });
}

} // namespace autosync

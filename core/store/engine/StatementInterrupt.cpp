/*
 * Lets one thread stop a statement another is running: the constructor picks the handle, run()
 * marks the span in which a request counts, and interrupt() acts only within it.
 */
#include "store/engine/StatementInterrupt.h"

#include "store/engine/SqliteStore.h"

namespace {

using InterruptFunction = void (*)(void*);

InterruptFunction interruptFunction()
{
    static InterruptFunction const function
        = reinterpret_cast<InterruptFunction>(SqliteStore::sqliteFunction("sqlite3_interrupt"));
    return function;
}

void* interruptibleHandle(SqliteStore const& store)
{
    if (!interruptFunction() || store.hasUnfinishedStatement())
        return nullptr;
    return SqliteStore::sqliteHandle(store.getConnection());
}

} // namespace

StatementInterrupt::StatementInterrupt(SqliteStore const& store)
    : m_handle(interruptibleHandle(store))
{
}

void StatementInterrupt::run(std::function<void()> const& statement)
{
    {
        std::lock_guard<std::mutex> const lock(m_mutex);
        m_running = true;
    }
    // Cleared by a destructor, so the flag also falls when the statement throws.
    struct Ended
    {
        StatementInterrupt& interrupt;
        ~Ended()
        {
            std::lock_guard<std::mutex> const lock(interrupt.m_mutex);
            interrupt.m_running = false;
        }
    } const ended{*this};
    statement();
}

void StatementInterrupt::interrupt()
{
    // Held across the call into SQLite, so run() cannot return between the check and the request.
    std::lock_guard<std::mutex> const lock(m_mutex);
    if (!m_running || !m_handle)
        return;
    interruptFunction()(m_handle);
}

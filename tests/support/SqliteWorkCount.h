#pragma once
// Counts the work an SQLite store is asked to do, through the trace hook of the SQLite library
// that the store's driver loaded: the statements it runs (triggers' statements included) and the
// steps of SQLite's machine they take (each row a statement visits costs steps). Unlike a time,
// the counts do not depend on the machine or on what else runs on it, so a test can bound them.
//
// One counter per store connection at a time; it lets the connection go when it is destroyed or
// attached elsewhere. GUI thread only, as the store.

#include "store/engine/SqliteStore.h"

#include <QtGlobal>

namespace pellwick::test {

class SqliteWorkCount
{
public:
    SqliteWorkCount() = default;
    ~SqliteWorkCount() { detach(); }
    SqliteWorkCount(SqliteWorkCount const&) = delete;
    SqliteWorkCount& operator=(SqliteWorkCount const&) = delete;

    // Starts counting, from zero, the work of the store; false when SQLite cannot be asked.
    bool attach(JyxReference<SqliteStore> const& store)
    {
        detach();
        void* const handle = SqliteStore::sqliteHandle(store->getConnection());
        if (!trace() || !stepStatus() || !handle)
            return false;
        m_store = store;
        m_statements = 0;
        m_steps = 0;
        return trace()(handle, STMT | PROFILE, &SqliteWorkCount::onTrace, this) == 0;
    }

    void detach()
    {
        if (!m_store)
            return;
        if (void* const handle = SqliteStore::sqliteHandle(m_store->getConnection()))
            trace()(handle, 0, nullptr, nullptr);
        m_store.clear();
    }

    qint64 statements() const { return m_statements; }
    qint64 steps() const { return m_steps; }

private:
    // SQLITE_TRACE_STMT, SQLITE_TRACE_PROFILE and SQLITE_STMTSTATUS_VM_STEP.
    static constexpr unsigned STMT = 0x01;
    static constexpr unsigned PROFILE = 0x02;
    static constexpr int VM_STEP = 4;

    using Callback = int (*)(unsigned, void*, void*, void*);
    using Trace = int (*)(void*, unsigned, Callback, void*);
    using StepStatus = int (*)(void*, int, int);

    static Trace trace()
    {
        static Trace const function = reinterpret_cast<Trace>(SqliteStore::sqliteFunction("sqlite3_trace_v2"));
        return function;
    }
    static StepStatus stepStatus()
    {
        static StepStatus const function
            = reinterpret_cast<StepStatus>(SqliteStore::sqliteFunction("sqlite3_stmt_status"));
        return function;
    }

    static int onTrace(unsigned type, void* context, void* statement, void*)
    {
        SqliteWorkCount* const self = static_cast<SqliteWorkCount*>(context);
        if (type == STMT)
            ++self->m_statements;
        else if (type == PROFILE)
            self->m_steps += stepStatus()(statement, VM_STEP, 1);
        return 0;
    }

    JyxReference<SqliteStore> m_store;
    qint64 m_statements = 0;
    qint64 m_steps = 0;
};

} // namespace pellwick::test

#pragma once
// Stops a statement that another thread runs on a store's connection (SQLite's interrupt): the
// statement fails, the driver telling "interrupted", and SQLite rolls back what it wrote together
// with the transaction it ran in. SQLite looks for the request as the statement's program moves
// from one step to the next, not within a step: a statement that writes one long value notices it
// once the value is in the file, before anything is committed (at its triggers or its end).
//
// The request stays with the connection after the statement has ended, until a statement starts
// while none is under way. Asked just as the statement ends while another statement of the
// connection is unfinished (a SELECT whose rows were not all read), it would stop the store's next
// statements. So it is asked only while run() runs the statement, and only of a connection on
// which no other statement was unfinished when the statement began (the store's thread runs
// nothing on it meanwhile): the store's next statement then clears it.
//
// Made on the store's thread before the statement starts; run() on the thread that runs the
// statement; interrupt() on any thread.

#include <functional>
#include <mutex>

class SqliteStore;

class StatementInterrupt
{
public:
    explicit StatementInterrupt(SqliteStore const& store);
    StatementInterrupt(StatementInterrupt const&) = delete;
    StatementInterrupt& operator=(StatementInterrupt const&) = delete;

    // Runs `statement`, which runs the one statement on the store's connection.
    void run(std::function<void()> const& statement);
    // Asks SQLite to stop the statement while run() runs it; nothing otherwise, nor on a
    // connection that cannot be interrupted safely (see above) or when SQLite cannot be asked.
    void interrupt();

private:
    // The connection's SQLite handle; null when it is not to be interrupted.
    void* const m_handle;
    std::mutex m_mutex;
    bool m_running = false;
};
